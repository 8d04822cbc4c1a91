/*
 * Tests the XML settings file reader and writer. ParseConfigFile fills an AppConfig and returns 1
 * on success or 0 when the file cannot be opened; it reports problems through the log and the
 * prompter. ConfiguredLanguage reads only the language, silently. SaveConfig writes an EUC-KR file
 * through a temporary file that is then renamed, and ConfigFileText builds the text it writes.
 * FullFile builds a complete file around optional LogOption children, and the fixture's Parse
 * writes it as Kestrion.xml and checks the return value.
 */
#include "shell/config_file.h"

#include <gtest/gtest.h>

#include "core/euckr.h"
#include "shell/messages.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::RecordingLog;
using test::TempFolder;

// SaveConfig's output must start with exactly this declaration line.
const char* kHead = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n";

// The limits 200, 7 and 3 differ from the AppConfig defaults of 1000, 5 and 14, so a test can tell
// a parsed value from a kept default.
std::string FullFile(const std::string& log_option_children = "") {
  return std::string(kHead) +
         "<Kestrion Copyright=\"Copyright X\">\n"
         "<Options Language=\"Kor\"/>\n"
         "<StartUp Title=\"Plant A\" Path=\"http://example.test/start\"/>\n"
         "<Default ViewMode=\"Product View\" PrjUsrFolder=\"/srv/projects\"/>\n"
         "<LogOption MaxWndDisplay=\"200\" MaxLogFileSize=\"7\" EraseOldLogFileDays=\"3\">\n" +
         log_option_children + "</LogOption>\n</Kestrion>\n";
}

class ConfigFileTest : public ::testing::Test {
 protected:
  // expected_result defaults to 1, the success return.
  AppConfig Parse(const std::string& text, int expected_result = 1) {
    AppConfig config;
    std::filesystem::path file = folder.Write("Kestrion.xml", text);
    EXPECT_EQ(ParseConfigFile(file, config, prompter), expected_result);
    return config;
  }
  TempFolder folder;
  RecordingLog log;
  ScriptedPrompter prompter;
};

// Without LogOption the switches and limits keep their defaults. Parsing still completes, and
// exactly one -6001 line names the /Kestrion/LogOption location, with no prompt shown.
TEST_F(ConfigFileTest, MissingLogOptionKeepsLogDefaultsAndLogsTheGapOnce) {
  AppConfig c = Parse(std::string(kHead) +
                      "<Kestrion Copyright=\"C\">\n<Options Language=\"Kor\"/>\n"
                      "<StartUp Title=\"T\" Path=\"P\"/>\n"
                      "<Default ViewMode=\"Product View\" PrjUsrFolder=\"\"/>\n</Kestrion>\n");
  EXPECT_EQ(c.language, "Kor");
  EXPECT_EQ(c.startup_title, "T");
  EXPECT_EQ(c.startup_path, "P");
  EXPECT_EQ(c.view_mode, "Product View");
  AppConfig defaults;
  EXPECT_EQ(c.log, defaults.log);
  EXPECT_EQ(c.max_log_file_size, 5);
  EXPECT_EQ(c.erase_old_log_file_days, 14);

  std::vector<std::string> gaps = log.Matching(LogCategory::Error, "[Error Code: -6001] Exception is happened.");
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_NE(gaps[0].find("Func:ParseConfigFile. Loc:/Kestrion/LogOption. xml file: "), std::string::npos);
  EXPECT_EQ(log.Matching(LogCategory::Developer, "End parsing definition file.").size(), 1u);
  EXPECT_TRUE(prompter.shown.empty());
}

// A missing file and a folder in its place (which once aborted the start-up)
// both take the open-error path.
TEST_F(ConfigFileTest, UnreadableFileLogsAndShowsTheOpenError) {
  // Kestrion.xml in the temp root is never created, while the nested path is a directory. Both
  // cases must return 0 and leave the config untouched. They must also show the reason once in the
  // box, with a newline before "XML File", and once in the log, with a space instead.
  std::filesystem::create_directories(folder.path() / "folder" / "Kestrion.xml");
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {folder.path() / "Kestrion.xml", "No such file or directory"},
      {folder.path() / "folder" / "Kestrion.xml", "Is a directory"}};
  for (const auto& [unreadable, reason] : cases) {
    SCOPED_TRACE(unreadable.string());
    ScriptedPrompter box;
    AppConfig c;
    EXPECT_EQ(ParseConfigFile(unreadable, c, box), 0);
    EXPECT_EQ(c, AppConfig{});
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Cannot open the file. Check if the file exists or using.\nXML File: " +
                                     unreadable.string() + ". Reason: " + reason + ".");
    EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1027] Cannot open the file. Check if the file exists "
                                               "or using. XML File: " + unreadable.string() + ". Reason: " + reason +
                                               ".").size(), 1u);
  }
}

// The language is peeked before any window exists: silently, English when unreadable.
TEST_F(ConfigFileTest, ConfiguredLanguageIsReadQuietlyAndFallsBackToEnglish) {
  // A missing file, a directory, a file without Options and a truncated file all give "Eng";
  // nothing may reach the log, as no window exists yet at that point.
  std::filesystem::create_directories(folder.path() / "folder" / "Kestrion.xml");
  folder.Write("kor.xml", "<Kestrion Copyright=\"C\"><Options Language=\"Kor\"/></Kestrion>");
  folder.Write("none.xml", "<Kestrion Copyright=\"C\"><StartUp Title=\"T\" Path=\"P\"/></Kestrion>");
  folder.Write("broken.xml", "<Kestrion><Options Language=\"Kor\"");
  EXPECT_EQ(ConfiguredLanguage(folder.path() / "kor.xml"), "Kor");
  for (const char* name : {"missing.xml", "folder/Kestrion.xml", "none.xml", "broken.xml"}) {
    EXPECT_EQ(ConfiguredLanguage(folder.path() / name), "Eng") << name;
  }
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ConfigFileTest, FlagsFollowTheChildPositionsAndIgnoreExtraChildren) {
  // Window flags go by child position: General, Error, Communication, Developer; the fifth Assign
  // has no flag and is ignored.
  const std::string wnd_five =
      "<WndEnable><Assign Value=\"0\"/><Assign Value=\"0\"/><Assign Value=\"1\"/>"
      "<Assign Value=\"1\"/><Assign Value=\"0\"/></WndEnable>\n";
  // The whitespace before the first Assign does not take position 0, because that Assign still
  // sets General. The comment node does take position 1.
  const std::string file_two =
      "<FileEnable>\n  <Assign Value=\"0\"/>\n  <!-- counts as a position -->\n</FileEnable>\n";
  AppConfig c = Parse(FullFile(wnd_five + file_two));
  EXPECT_FALSE(c.log.wnd_general);
  EXPECT_FALSE(c.log.wnd_error);
  EXPECT_TRUE(c.log.wnd_communication);
  EXPECT_TRUE(c.log.wnd_developer);
  // The comment takes position 1 (Error), so Error keeps its default.
  EXPECT_FALSE(c.log.file_general);
  EXPECT_TRUE(c.log.file_error);
  EXPECT_FALSE(c.log.file_communication);
  EXPECT_EQ(c.max_log_file_size, 7);
  EXPECT_EQ(c.erase_old_log_file_days, 3);
  EXPECT_EQ(c.log.max_wnd_display, 200);
}

// With only two children, Communication and Developer keep their defaults (off).
TEST_F(ConfigFileTest, TwoAssignChildrenSetOnlyGeneralAndError) {
  AppConfig c = Parse(FullFile("<WndEnable><Assign Value=\"0\"/><Assign Value=\"0\"/></WndEnable>"
                               "<FileEnable><Assign Value=\"0\"/><Assign Value=\"0\"/></FileEnable>"));
  EXPECT_FALSE(c.log.wnd_general);
  EXPECT_FALSE(c.log.wnd_error);
  EXPECT_FALSE(c.log.file_general);
  EXPECT_FALSE(c.log.file_error);
  EXPECT_FALSE(c.log.wnd_communication);
  EXPECT_FALSE(c.log.file_developer);
}

TEST_F(ConfigFileTest, LimitsOutsideTheDialogRangesFallBackWithOneErrorLineEach) {
  // MaxWndDisplay 0 and MaxLogFileSize "abc" fall back to 1000 and 5, giving the two -4001 lines;
  // "12days" is read as 12. The empty WndEnable and FileEnable are present, so no -6001 gap is
  // logged.
  AppConfig c = Parse(std::string(kHead) +
                      "<Kestrion Copyright=\"C\"><Options Language=\"Eng\"/><StartUp Title=\"T\" Path=\"P\"/>"
                      "<Default ViewMode=\"\" PrjUsrFolder=\"\"/>"
                      "<LogOption MaxWndDisplay=\"0\" MaxLogFileSize=\"abc\" EraseOldLogFileDays=\"12days\">"
                      "<WndEnable/><FileEnable/></LogOption></Kestrion>");
  EXPECT_EQ(c.log.max_wnd_display, 1000);
  EXPECT_EQ(c.max_log_file_size, 5);
  EXPECT_EQ(c.erase_old_log_file_days, 12);   // leading digits count
  // The code of the same situation in the project file, not the parser's.
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -4001] Not allowed value in xml file.").size(), 2u);
  EXPECT_TRUE(log.Matching(LogCategory::Error, "-6001").empty());
}

// Names are matched without regard to case: "Product View" and "application view" give 1,
// "Product, Desc View" gives 2, and any other text gives 0. Empty text keeps the current index,
// e.g. "" with 2 stays 2.
TEST(ViewModeRule, IndexByNameWithoutRegardToCase) {
  struct Case {
    const char* text;
    int current;
    int expected;
  } cases[] = {
      {"Product View", 0, 1},       {"PRODUCT view", 0, 1},   {"application view", 2, 1},
      {"Product, Desc View", 0, 2}, {"User View", 2, 0},      {"Anything", 1, 0},
      {"", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ViewModeIndex(c.text, c.current), c.expected);
  }
}

TEST_F(ConfigFileTest, SavedFileReadsBackUnchangedIncludingSpecialCharacters) {
  AppConfig original;
  // The emoji has no EUC-KR form, so it must be written as the character reference &#128512;. The
  // whole file still decodes as EUC-KR, and every field, including the tab and newline in the path
  // and the boundary limits 65535, 100 and 1, must read back equal.
  original.startup_title = "Plant \"A\" & <B> 한국 \xF0\x9F\x98\x80";   // U+1F600 has no EUC-KR form
  original.startup_path = "C:\\dir\\a&b.htm?x=1\ty\nz";
  original.prj_usr_folder = "/home/me/projects";
  original.view_mode = "Product, Desc View";
  original.language = "Kor";
  original.log.wnd_developer = true;
  original.log.file_general = false;
  original.log.max_wnd_display = 65535;
  original.max_log_file_size = 100;
  original.erase_old_log_file_days = 1;
  ASSERT_EQ(SaveConfig(folder.path(), original, prompter), 1);

  std::string bytes = folder.Read("Kestrion.xml");
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n", 0), 0u);
  EXPECT_NE(bytes.find("Title=\"Plant &quot;A&quot; &amp; &lt;B&gt; "), std::string::npos);
  EXPECT_NE(bytes.find("&#128512;"), std::string::npos);
  EXPECT_EQ(EucKrToUtf8(bytes).has_value(), true);

  AppConfig read;
  ASSERT_EQ(ParseConfigFile(folder.path() / "Kestrion.xml", read, prompter), 1);
  EXPECT_EQ(read, original);
  EXPECT_TRUE(log.Matching(LogCategory::Error, "").empty());
  EXPECT_EQ(log.Matching(LogCategory::General, "Save configuration is completed. Path: ").size(), 1u);
}

TEST_F(ConfigFileTest, FailedSaveKeepsThePreviousFile) {
  const std::string previous = FullFile("<WndEnable/><FileEnable/>");
  folder.Write("Kestrion.xml", previous);
  // A folder in the way of the temporary file's rename makes the write fail.
  std::filesystem::path blocked = folder.path() / "blocked";
  std::filesystem::create_directories(blocked / "Kestrion.xml" / "inside");
  EXPECT_EQ(SaveConfig(blocked, AppConfig{}, prompter), 0);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_NE(prompter.shown[0].text.find("Error Code: -1006. Path: "), std::string::npos);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1006] Cannot save the file. Cause: ").size(), 1u);

  // And a folder that does not exist cannot even take the temporary file.
  EXPECT_EQ(SaveConfig(folder.path() / "no-such-folder", AppConfig{}, prompter), 0);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1003] Cannot open the file during saving.").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, ". Reason: No such file or directory.").size(), 1u);
  EXPECT_EQ(folder.Read("Kestrion.xml"), previous);
}

// A default config must give exactly 20 newline-terminated lines, with the 1000/5/14 limits, and
// with the window General and Error flags on and Communication off.
TEST(ConfigFileText, WritesTheTwentyLinesInOrder) {
  std::string text = ConfigFileText(AppConfig{});
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
  EXPECT_NE(text.find("<LogOption MaxWndDisplay=\"1000\" MaxLogFileSize=\"5\" EraseOldLogFileDays=\"14\">\n"
                      "<WndEnable>\n<Assign Value=\"1\" Desc=\"Wnd General Information\"/>\n"
                      "<Assign Value=\"1\" Desc=\"Wnd Error Information\"/>\n"
                      "<Assign Value=\"0\" Desc=\"Wnd Communication Information\"/>\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("</FileEnable>\n</LogOption>\n</Kestrion>\n"));
}

}  // namespace
}  // namespace kestrion
