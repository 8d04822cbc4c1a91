/*
 * Tests the text and error tables read from the catalog's XML files. Each test writes a file into
 * a temporary folder, parses it, and checks the lookups along with the exact lines a RecordingLog
 * captures while it is alive. The text table keeps the first entry for a repeated id, while the
 * error table lets a later entry replace an earlier one with the same key. In both tables a
 * missing attribute ends the file but keeps what was already read, and the parse still returns 1.
 */
#include <gtest/gtest.h>

#include "catalog/text_tables.h"
#include "core/euckr.h"
#include "core/prompter.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::RecordingLog;
using test::TempFolder;

// The repeated T_A keeps its first entry, "First". The XML comment between the two entries logs no
// error.
TEST(TextTable, FirstEntryCountsAndUnknownIdsAreLoggedPerLookup) {
  TempFolder folder;
  const auto path = folder.Write("listTextIdEng.xml", R"(<?xml version="1.0" encoding="euc-kr"?>
<TextList>
  <Text TextId="T_A" Value="First" DescValue="First desc"/>
  <!-- a note -->
  <Text TextId="T_A" Value="Second" DescValue="Second desc"/>
  <Text TextId="T_B" Value="" DescValue=""/>
</TextList>
)");
  RecordingLog log;
  TextTable table;
  // A result of 1 means the file was read. Passing no prompter is accepted when the file opens.
  ASSERT_EQ(table.ParseTextIdFile(path, nullptr), 1);
  std::string desc;
  EXPECT_EQ(table.GetTextIdValue("T_A", &desc), "First");
  EXPECT_EQ(desc, "First desc");
  EXPECT_EQ(table.NameOf("T_B"), "T_B");   // empty text falls back to the id
  // Here Matching is called with an empty text to check that the reads above logged no error line.
  EXPECT_TRUE(log.Matching(LogCategory::Error, "").empty());

  // Setting desc to "stale" first shows that a failed lookup clears the description instead of
  // leaving the old text.
  desc = "stale";
  EXPECT_EQ(table.GetTextIdValue("t_a", &desc), "");   // keys are exact
  EXPECT_EQ(desc, "");
  EXPECT_EQ(table.NameOf("T_Z"), "T_Z");
  // Each failed lookup logs its own line. The miss on t_a through GetTextIdValue and the miss on
  // T_Z through NameOf give two lines, so repeats are not merged.
  const auto lines = log.Matching(LogCategory::Error, "TextID is undefined");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[Error Code: -1001] TextID is undefined in listTextId.xml. TextID: t_a. Func: GetTextIdValue.");
  // Each parse is marked by a developer line at its start and an end line that carries the result.
  EXPECT_EQ(log.Matching(LogCategory::Developer, "Start parsing definition file. File:" + path.string()).size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Developer, "End parsing definition file. File:" + path.string() + ". Result: 1").size(), 1u);
}

// T_B has no DescValue, so parsing stops there. T_A stays, T_C is never read, and the result is
// still 1.
TEST(TextTable, MissingAttributeStopsTheFileButKeepsWhatWasRead) {
  TempFolder folder;
  const auto path = folder.Write("t.xml", R"(<TextList>
  <Text TextId="T_A" Value="A" DescValue=""/>
  <Text TextId="T_B" Value="B"/>
  <Text TextId="T_C" Value="C" DescValue=""/>
</TextList>)");
  RecordingLog log;
  TextTable table;
  EXPECT_EQ(table.ParseTextIdFile(path, nullptr), 1);
  EXPECT_EQ(table.Size(), 1u);
  const auto lines = log.Matching(LogCategory::Error, "Exception is happened");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[Error Code: -6001] Exception is happened. Attribute is missing: DescValue. Func:ParseTextIdFile. Loc:/TextList/Text. xml file: " +
                          path.string() + ".");
}

// No file is written, so opening it fails and the result is 0. The reason appears twice: in the
// prompter's box, with a newline before "XML File", and in one error log line, where that newline
// becomes a space.
TEST(TextTable, UnreadableFileReturnsZeroAndShowsTheBox) {
  TempFolder folder;
  RecordingLog log;
  ScriptedPrompter prompter;
  TextTable table;
  const auto path = folder.path() / "listTextIdEng.xml";
  EXPECT_EQ(table.ParseTextIdFile(path, &prompter), 0);
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0], "Cannot open the file. Check if the file exists or using.\nXML File: " + path.string() +
                                     ". Reason: No such file or directory.");
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1027] Cannot open the file. Check if the file exists or "
                                             "using. XML File: " + path.string() + ". Reason: No such file or directory.")
                .size(),
            1u);
}

// The file is stored in EUC-KR, as its declaration says, and the table gives back the Korean text
// as the UTF-8 that the test compares.
TEST(TextTable, KoreanTableInEucKr) {
  TempFolder folder;
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<TextList>\n"
                           "<Text TextId=\"T_NA\" Value=\"네트워크 어댑터\" DescValue=\"설명\"/>\n</TextList>\n";
  const std::optional<std::string> euckr = Utf8ToEucKr(utf8);
  ASSERT_TRUE(euckr.has_value());
  // Checks that the conversion changed the bytes, so the test cannot pass by reading UTF-8
  // straight from the file.
  ASSERT_NE(*euckr, utf8);
  folder.Write("Products/listTextIdKor.xml", *euckr);
  TextTable table;
  // TextTablePath joins the folder with listTextId and the language, here giving
  // Products/listTextIdKor.xml, the name the file was written under.
  ASSERT_EQ(table.ParseTextIdFile(TextTablePath(folder.path() / "Products", "Kor"), nullptr), 1);
  std::string desc;
  EXPECT_EQ(table.GetTextIdValue("T_NA", &desc), "네트워크 어댑터");
  EXPECT_EQ(desc, "설명");
  // ErrorTablePath builds its name the same way, with listError in place of listTextId.
  EXPECT_EQ(ErrorTablePath("/p/Products", "Xyz"), std::filesystem::path("/p/Products/listErrorXyz.xml"));
}

// Keys are the GeneratorID, an underscore and the Value text as written. So "-101" under ID_Kestre
// and "-101" under ID_Drv stay apart. The element name is not checked: the Anything element
// replaces the earlier Error that has the same key.
TEST(ErrorTable, KeysAsWrittenAndLaterEntriesReplace) {
  TempFolder folder;
  const auto path = folder.Write("listErrorEng.xml", R"(<ErrorList>
  <Category GeneratorID="ID_Kestre">
    <Error Value="-101" Class="Config" Description="Old" Action="Old action"/>
    <!-- replaced below -->
    <Anything Value="-101" Class="Config" Description="Too many modules." Action="Remove modules."/>
    <Error Value="07" Class="Comm" Description="Seven" Action=""/>
  </Category>
  <Category GeneratorID="ID_Drv">
    <Error Value="-101" Class="Driver" Description="Driver fault" Action="Restart"/>
  </Category>
</ErrorList>)");
  RecordingLog log;
  ErrorTable table;
  ASSERT_EQ(table.ParseErrorFile(path, nullptr), 1);
  std::string cls, description, action;
  // kGeneratorKestrion names the ID_Kestre category, as the logged line below shows.
  ASSERT_TRUE(table.GetErrInfo(kGeneratorKestrion, -101, &cls, &description, &action));
  EXPECT_EQ(description, "Too many modules.");
  EXPECT_EQ(action, "Remove modules.");
  ASSERT_TRUE(table.GetErrInfo("ID_Drv", -101, &cls, &description, &action));
  EXPECT_EQ(cls, "Driver");
  // "07" is kept under its text and never found for code 7.
  ASSERT_NE(table.Find("ID_Kestre_07"), nullptr);
  EXPECT_EQ(table.Find("ID_Kestre_07")->value, 7);
  // On a miss, GetErrInfo returns false, empties all three outputs and logs one line naming the
  // category and the code.
  EXPECT_FALSE(table.GetErrInfo(kGeneratorKestrion, 7, &cls, &description, &action));
  EXPECT_EQ(cls + description + action, "");
  const auto lines = log.Matching(LogCategory::Error, "Error value is undefined");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[Error Code: -1013] Error value is undefined in listError.xml. Category: ID_Kestre, Error Code: 7. Func: GetErrInfo.");
}

// Same stop rule as the text table. The second Error has no Action, so only the first entry is
// kept and the result stays 1.
TEST(ErrorTable, MissingAttributeStopsTheFile) {
  TempFolder folder;
  const auto path = folder.Write("e.xml", R"(<ErrorList>
  <Category GeneratorID="G">
    <Error Value="1" Class="C" Description="D" Action="A"/>
    <Error Value="2" Class="C" Description="D"/>
    <Error Value="3" Class="C" Description="D" Action="A"/>
  </Category>
</ErrorList>)");
  RecordingLog log;
  ErrorTable table;
  EXPECT_EQ(table.ParseErrorFile(path, nullptr), 1);
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, "Attribute is missing: Action. Func:ParseErrorFile. Loc:/ErrorList/Category/Error.").size(), 1u);
}

}  // namespace
}  // namespace kestrion
