/*
 * Tests the XML layer end to end. XmlEscape and XmlLineWriter build documents held as UTF-8 and
 * encoded to EUC-KR on output, and WriteFileAtomically stores them. XmlDocument parses text or
 * loads files, converting an EUC-KR file to UTF-8. Lookups by path, child name and attribute name
 * ignore case and keep document order, while tag matching during parsing does not ignore case. The
 * later tests check that failures report an error text without printing, that moved-from documents
 * are empty, and that external entities and DTDs are never fetched while internal entities still
 * expand within limits.
 */
#include "core/atomic_file.h"
#include "core/xml_reader.h"
#include "core/xml_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace kestrion {
namespace {

namespace fs = std::filesystem;

TEST(XmlEscape, EntitiesReferencesAndDroppedControls) {
  struct Case {
    std::string value;
    std::string expected;
  };
  // Control bytes other than tab, newline and carriage return are not allowed in XML 1.0, so they
  // are dropped. Those three become character references, because a parser would otherwise
  // normalize them to spaces in attribute values. Escaping is not idempotent: "&amp;" is escaped
  // again.
  const Case cases[] = {
      {"", ""},
      {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"},
      {"&amp;", "&amp;amp;"},
      {"1\t2\n3\r4", "1&#9;2&#10;3&#13;4"},
      {std::string("x\0y\x01z\x1F!", 7), "xyz!"},
      {"\xED\x95\x9C\x7F", "\xED\x95\x9C\x7F"},  // multi-byte text and DEL pass through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    EXPECT_EQ(XmlEscape(c.value), c.expected);
  }
}

TEST(HasXmlInvalidControl, FlagsControlsButTabLfCr) {
  struct Case {
    std::string value;
    bool invalid;
  };
  // DEL (0x7F) is a legal XML 1.0 character, so it is not flagged. NUL and the other C0 controls
  // are.
  const Case cases[] = {
      {"", false},          {"plain \xED\x95\x9C", false}, {"a\tb\nc\rd", false},
      {"a\x01", true},      {std::string("\0", 1), true},  {"\x1F", true},
      {"\x7F", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    EXPECT_EQ(HasXmlInvalidControl(c.value), c.invalid);
  }
}

TEST(XmlLineWriter, StartsWithDeclarationAndEncodesEucKr) {
  XmlLineWriter writer;
  // A new writer already holds the EUC-KR declaration, so every document starts with it.
  EXPECT_EQ(writer.Utf8(), kXmlDeclarationEucKr);
  writer.Append("<A n=\"" + XmlEscape("\xED\x95\x9C<\xF0\x9F\x98\x80") + "\"/>\n");
  EXPECT_EQ(writer.Utf8(), std::string(kXmlDeclarationEucKr) +
                               "<A n=\"\xED\x95\x9C&lt;\xF0\x9F\x98\x80\"/>\n");
  // The character that EUC-KR can encode becomes its two-byte form. The four-byte character, which
  // EUC-KR cannot encode, becomes a numeric character reference. Escaped markup passes through
  // unchanged.
  EXPECT_EQ(writer.EncodedEucKr(),
            std::string(kXmlDeclarationEucKr) + "<A n=\"\xC7\xD1&lt;&#128512;\"/>\n");

  writer.Append("<B>\xC3</B>\n");  // not UTF-8
  // A lone 0xC3 starts a UTF-8 sequence that never ends, so the whole encoding returns nullopt
  // instead of a partial result.
  EXPECT_EQ(writer.EncodedEucKr(), std::nullopt);
}

// The sample mixes name cases and also includes a comment, a processing instruction, CDATA and
// empty elements. This lets the path and child tests check that each one is matched or skipped.
constexpr const char* kSample = R"(<?xml version="1.0"?>
<Kestrion Version="3">
  <!-- comment -->
  <Station Name="first">
    <Slot Id="1">one</Slot>
    <?pi data?>
    <slot id="2">two</slot>
  </Station>
  <STATION Name="second">
    <Module/>
    <SLOT ID="3">th<![CDATA[r<e]]>e</SLOT>
  </STATION>
  <Station Name="third">
    <Slot Id="4"/>
  </Station>
  <Other><Slot Id="x"/></Other>
</Kestrion>
)";

// Reads each node's id attribute regardless of case, using "?" for a node without one.
std::vector<std::string> Ids(const std::vector<XmlNodePtr>& nodes) {
  std::vector<std::string> ids;
  for (XmlNodePtr node : nodes) ids.push_back(Attribute(node, "id").value_or("?"));
  return ids;
}

TEST(XmlDocument, PathsMatchWithoutCaseInDocumentOrder) {
  std::string error;
  std::optional<XmlDocument> doc = XmlDocument::Parse(kSample, &error);
  ASSERT_TRUE(doc) << error;

  struct Case {
    std::string path;
    std::vector<std::string> ids;  // of FindAll; Find gives the first
  };
  // Steps match element children only, and the leading slash is optional. The first step must
  // match the root itself, and an empty step, as in "//", matches nothing.
  const Case cases[] = {
      {"/Kestrion/Station/Slot", {"1", "2", "3", "4"}},
      {"/kestrion/station/slot", {"1", "2", "3", "4"}},
      {"Kestrion/Station/Slot", {"1", "2", "3", "4"}},
      {"/Kestrion/Other/Slot", {"x"}},
      {"/Kestrion/Slot", {}},       // only element children, not deeper
      {"/Station/Slot", {}},        // the first step is the root
      {"/Kestrion/Station//Slot", {}},
      {"", {}},
      {"/", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<XmlNodePtr> all = doc->FindAll(c.path);
    EXPECT_EQ(Ids(all), c.ids);
    // Find must return the same node that FindAll lists first, or nullptr when FindAll finds none.
    XmlNodePtr first = doc->Find(c.path);
    if (c.ids.empty()) {
      EXPECT_EQ(first, nullptr);
    } else {
      EXPECT_EQ(first, all.front());
    }
  }

  XmlNodePtr root = doc->Find("/KESTRION");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, doc->Root());
  EXPECT_EQ(ElementName(root), "Kestrion");
  EXPECT_EQ(doc->FindAll("/Kestrion/Station").size(), 3u);
}

TEST(XmlDocument, FindLooksPastParentsWithoutTheChild) {
  std::optional<XmlDocument> doc = XmlDocument::Parse(
      "<R><Group><Other/></Group><Group><Item v='b'/></Group></R>");
  ASSERT_TRUE(doc);
  XmlNodePtr item = doc->Find("/R/Group/Item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Attribute(item, "v"), "b");
}

TEST(XmlDocument, ChildrenAttributesAndText) {
  std::optional<XmlDocument> doc = XmlDocument::Parse(kSample);
  ASSERT_TRUE(doc);
  XmlNodePtr first = doc->Find("/Kestrion/Station");
  ASSERT_NE(first, nullptr);

  // Comments, processing instructions and blank text are skipped.
  std::vector<std::string> names;
  for (XmlNodePtr child : ElementChildren(first)) names.push_back(ElementName(child));
  EXPECT_EQ(names, (std::vector<std::string>{"Slot", "slot"}));
  // The root has four element children: the three Station elements, whatever their case, and
  // Other.
  EXPECT_EQ(ElementChildren(doc->Root()).size(), 4u);

  EXPECT_EQ(Ids(ChildrenNamed(first, "SLOT")), (std::vector<std::string>{"1", "2"}));
  // Child names and attribute names are both matched regardless of case.
  EXPECT_EQ(Attribute(FirstChildNamed(first, "sLoT"), "ID"), "1");
  EXPECT_EQ(FirstChildNamed(first, "Module"), nullptr);

  EXPECT_EQ(Attribute(doc->Root(), "version"), "3");
  EXPECT_EQ(Attribute(doc->Root(), "Missing"), std::nullopt);
  EXPECT_EQ(Attribute(nullptr, "x"), std::nullopt);

  EXPECT_EQ(TextContent(doc->Find("/Kestrion/Station/Slot")), "one");
  // The third match is the SLOT whose text is split by CDATA. Its pieces are joined as "th", "r<e"
  // and "e", and the '<' inside CDATA is kept literally.
  EXPECT_EQ(TextContent(doc->FindAll("/Kestrion/Station/Slot")[2]), "thr<ee");
  // The path leads to the empty Module in the second station, which gives an empty string rather
  // than a failure.
  EXPECT_EQ(TextContent(doc->Find("/Kestrion/Station/Module")), "");
}

TEST(XmlDocument, EmptyAttributeIsNotMissing) {
  std::optional<XmlDocument> doc = XmlDocument::Parse("<R a='' b='&amp;&#x41;&#10;'/>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Attribute(doc->Root(), "a"), "");
  // References in attribute values are resolved: &amp; becomes '&', &#x41; becomes 'A', and &#10;
  // becomes a newline that is kept as a newline. An empty value is returned as "", not as nullopt.
  EXPECT_EQ(Attribute(doc->Root(), "B"), "&A\n");
}

TEST(XmlDocument, BadDocumentsFailWithAMessageAndPrintNothing) {
  // Each case fails in its own way: empty input, an unclosed element, an end tag in another case,
  // a repeated attribute, two roots, a control byte, and text with no element.
  const std::string cases[] = {
      "",
      "<R>",
      "<R></r>",
      "<R a='1' a='2'/>",
      "<R/><S/>",
      "<R>\x01</R>",
      "plain text",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    std::string error;
    ::testing::internal::CaptureStderr();
    std::optional<XmlDocument> doc = XmlDocument::Parse(bytes, &error);
    // Parser diagnostics must go only into error, never to stderr.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(doc);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(printed, "");
  }
}

TEST(XmlDocument, MovesOwnership) {
  std::optional<XmlDocument> doc = XmlDocument::Parse("<A><B/></A>");
  ASSERT_TRUE(doc);
  XmlDocument moved = std::move(*doc);
  // The moved-from document holds no root, and after assignment it finds nothing.
  EXPECT_EQ(doc->Root(), nullptr);
  EXPECT_EQ(ElementName(moved.Root()), "A");
  XmlDocument assigned;
  assigned = std::move(moved);
  EXPECT_NE(assigned.Find("/A/B"), nullptr);
  EXPECT_EQ(moved.Find("/A/B"), nullptr);
}

// A scratch folder removed after each test.
class XmlFileTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, and TearDown removes it with all its contents. Errors during
  // removal are ignored so cleanup never fails a test.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrion-xml-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // Binary mode writes the bytes exactly as given, with no newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

TEST_F(XmlFileTest, EucKrFileReadsAsUtf8) {
  const fs::path path = Write(
      "k.xml", std::string(kXmlDeclarationEucKr) +
                   "<Kestrion Name=\"\xC7\xD1\xB1\xB9\xBE\xEE\">\xB8\xF0\xB5\xE2&#128512;</Kestrion>\n");
  std::string error;
  std::optional<XmlDocument> doc = XmlDocument::Load(path, &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(Attribute(doc->Root(), "name"), "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4");
  EXPECT_EQ(TextContent(doc->Root()), "\xEB\xAA\xA8\xEB\x93\x88\xF0\x9F\x98\x80");
}

TEST_F(XmlFileTest, WrittenDocumentReadsBack) {
  const std::string value = "\xED\x95\x9C <\"&\">\t\n\xF0\x9F\x98\x80";
  XmlLineWriter writer;
  writer.Append("<Kestrion>\n");
  writer.Append("  <Item Value=\"" + XmlEscape(value) + "\"/>\n");
  writer.Append("</Kestrion>\n");
  // EncodedEucKr returns nullopt when any text is not valid UTF-8, so the result is checked before
  // writing.
  const std::optional<std::string> bytes = writer.EncodedEucKr();
  ASSERT_TRUE(bytes);
  const fs::path path = dir_ / "round.xml";
  ASSERT_TRUE(WriteFileAtomically(path, *bytes).ok);

  std::optional<XmlDocument> doc = XmlDocument::Load(path);
  ASSERT_TRUE(doc);
  // The value comes back byte for byte, including the tab and newline preserved by the character
  // references XmlEscape wrote.
  EXPECT_EQ(Attribute(doc->Find("/Kestrion/Item"), "Value"), value);
}

// A file that cannot be read is told apart from one that does not parse, and
// neither throws (a folder named like the file used to abort the process).
TEST_F(XmlFileTest, ReadFailuresAreToldApartFromParseFailures) {
  // A folder bearing a file's name makes the read fail with a directory error rather than a
  // missing-file error.
  fs::create_directories(dir_ / "folder.xml");
  struct Case {
    fs::path path;
    bool read_failed;
    const char* reason;
  };
  // Reasons are searched as substrings: the first two come from system error texts, and the last
  // from the parser's location.
  const Case cases[] = {
      {dir_ / "none.xml", true, "No such file"},
      {dir_ / "folder.xml", true, "Is a directory"},
      {Write("broken.xml", "<Kestrion><a></Kestrion>"), false, "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    // The flag starts at the opposite of the expected value, so the test fails unless Load sets it
    // either way.
    bool read_failed = !c.read_failed;
    EXPECT_FALSE(XmlDocument::Load(c.path, &error, &read_failed));
    EXPECT_EQ(read_failed, c.read_failed);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(XmlFileTest, ExternalEntitiesAndDtdsAreNeverRead) {
  const std::string secret = "kestrion-secret-7f3a";
  const fs::path secret_file = Write("secret.txt", secret);
  const fs::path dtd = Write("outside.dtd", "<!ENTITY leak \"" + secret +
                                                "\">\n<!ATTLIST R extra CDATA \"" + secret + "\">\n");
  // The same file is referred to both as a file URL and as a plain path.
  const std::string secret_url = "file://" + secret_file.string();
  const std::string dtd_url = "file://" + dtd.string();

  struct Case {
    std::string text;
    bool parses;  // false: refused because the entity it uses stays undeclared
  };
  // Every document refers to files in the scratch folder. If any were read, their text would show
  // in the content, the error or the extra attribute declared by the DTD.
  const Case cases[] = {
      // An external general entity.
      {"<!DOCTYPE R [<!ENTITY e SYSTEM \"" + secret_url + "\">]><R>&e;</R>", true},
      {"<!DOCTYPE R [<!ENTITY e SYSTEM \"" + secret_file.string() + "\">]><R><S>&e;</S></R>", true},
      // An external DTD that would declare an entity and add an attribute.
      {"<!DOCTYPE R SYSTEM \"" + dtd_url + "\"><R>&leak;</R>", true},
      // An external parameter entity pulling in the same DTD.
      {"<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + dtd_url + "\"> %p;]><R>x</R>", true},
      {"<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + dtd_url + "\"> %p;]><R>&leak;</R>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path path = Write("doc.xml", c.text);
    // Each case is checked twice: once parsed from memory and once loaded from the file on disk.
    for (const bool from_file : {false, true}) {
      std::string error;
      ::testing::internal::CaptureStderr();
      std::optional<XmlDocument> doc =
          from_file ? XmlDocument::Load(path, &error) : XmlDocument::Parse(c.text, &error);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(error.find(secret), std::string::npos);
      // When the parameter entity is not read, leak stays undeclared and parsing must fail with an
      // error naming it. In the other cases the document parses, but nothing from the files
      // appears in it.
      if (!c.parses) {
        EXPECT_FALSE(doc);
        EXPECT_NE(error.find("'leak' not defined"), std::string::npos) << error;
        continue;
      }
      ASSERT_TRUE(doc) << error;
      EXPECT_EQ(TextContent(doc->Root()).find(secret), std::string::npos);
      EXPECT_EQ(Attribute(doc->Root(), "extra"), std::nullopt);
    }
  }
}

// This internal entity is declared inside the document, so refusing external ones must not stop it
// expanding.
TEST(XmlDocument, InternalEntitiesStillExpandInText) {
  std::optional<XmlDocument> doc =
      XmlDocument::Parse("<!DOCTYPE R [<!ENTITY who \"Kestrion\">]><R>Hello &who;</R>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(TextContent(doc->Root()), "Hello Kestrion");
}

TEST(XmlDocument, EntityExpansionBombIsRefused) {
  std::string dtd = "<!DOCTYPE R [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
  // Each level refers ten times to the level below, so a12 would expand to 10^12 copies of a0's 40
  // characters, which is 4 × 10^13 bytes.
  for (int i = 1; i <= 12; ++i) {
    std::string refs;
    for (int k = 0; k < 10; ++k) refs += "&a" + std::to_string(i - 1) + ";";
    dtd += "<!ENTITY a" + std::to_string(i) + " \"" + refs + "\">";
  }
  dtd += "]>";
  // The same expansion must be refused both in element text and in an attribute value, with an
  // error text and nothing printed.
  for (const char* body : {"<R>&a12;</R>", "<R a='&a12;'/>"}) {
    SCOPED_TRACE(body);
    std::string error;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(XmlDocument::Parse(dtd + body, &error));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace kestrion
