// The POWERLINK device description: validity against the published schema,
// the object list, the module objects and when the command is offered.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include "core/text.h"
#include "core/xml_reader.h"
#include "exports/xdd.h"
#include "docs_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// The folder is set when the tests are built; the validation test skips when Powerlink_Main.xsd is
// not there.
const std::filesystem::path kSchemaFolder = KESTRION_XDD_SCHEMA_DIR;

// libxml2 error callback: formats one message into a 1024-byte buffer, cutting longer ones short,
// and appends it to the std::string passed as context.
void Collect(void* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[1024];
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *static_cast<std::string*>(out) += line;
}

// Validates against Powerlink_Main.xsd; the schema's messages on failure.
std::string SchemaErrors(const std::string& text) {
  // Parser and validator messages, errors and warnings alike, gather in this one string.
  std::string errors;
  auto* collect = &Collect;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt((kSchemaFolder / "Powerlink_Main.xsd").c_str());
  xmlSchemaSetParserErrors(parser, collect, collect, &errors);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  // A schema that fails to load is reported as such, so it is not mistaken for an invalid
  // document.
  if (schema == nullptr) return "schema not loaded: " + errors;
  // XML_PARSE_NONET keeps the parser from fetching anything over the network.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "generated.xdd", nullptr, XML_PARSE_NONET);
  xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(validator, collect, collect, &errors);
  // A text that does not parse counts as invalid.
  const int result = doc ? xmlSchemaValidateDoc(validator, doc) : -1;
  xmlSchemaFreeValidCtxt(validator);
  if (doc) xmlFreeDoc(doc);
  xmlSchemaFree(schema);
  return result == 0 ? std::string() : "invalid: " + errors;
}

test::DocsProject PowerlinkStation(const std::vector<std::string>& modules) {
  // An "IDB_Powerlink" project with one ZR-3165 station named kPowerlinkAdapterModel, the shape
  // for which the command tests below find XDD export offered.
  test::DocsProject doc("IDB_Powerlink");
  doc.AddStation("NA_ZR-3165", modules, kPowerlinkAdapterModel);
  return doc;
}

// Fails the test without stopping it when nothing is generated and returns an empty text, which
// the callers' Parse then rejects.
std::string Generated(const ProjectNode& project) {
  ScriptedPrompter prompter;
  std::optional<std::string> text = GenerateXddText(project, prompter);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

std::vector<std::string> Indexes(const XmlDocument& doc) {
  std::vector<std::string> indexes;
  for (XmlNodePtr o : doc.FindAll("/ISO15745ProfileContainer/ISO15745Profile/ProfileBody/ApplicationLayers/ObjectList/Object")) {
    indexes.push_back(Attribute(o, "index").value_or(""));
  }
  return indexes;
}

XmlNodePtr ObjectAt(const XmlDocument& doc, const std::string& index) {
  for (XmlNodePtr o : doc.FindAll("/ISO15745ProfileContainer/ISO15745Profile/ProfileBody/ApplicationLayers/ObjectList/Object")) {
    // An Object without an index gives an empty optional, which never equals the index sought;
    // nullptr when none matches.
    if (Attribute(o, "index") == index) return o;
  }
  return nullptr;
}

TEST(Xdd, EveryKindOfStationValidatesAgainstThePublishedSchema) {
  if (!std::filesystem::exists(kSchemaFolder / "Powerlink_Main.xsd")) {
    GTEST_SKIP() << "The XDD schema is not at " << kSchemaFolder << "; schema validation not run.";
  }
  const std::vector<std::vector<std::string>> stations = {
      {"IO_ZR-3108"},                                            // inputs
      {"IO_ZR-4104", "IO_ZR-4104"},                              // outputs
      {"IO_ZR-3108", "IO_ZR-1108", "IO_ZR-4104", "IO_ZR-2108"},  // mixed, with other modules
      {"IO_ZR-1108"},                                            // no parameter at all
      {},                                                        // no modules
  };
  for (const auto& modules : stations) {
    // On failure the trace names the module list of the station that failed.
    SCOPED_TRACE(::testing::PrintToString(modules));
    const test::DocsProject doc = PowerlinkStation(modules);
    EXPECT_EQ(SchemaErrors(Generated(*doc.project)), "");
  }
}

TEST(Xdd, ModuleObjectsComeFirstThenTheStandardObjectsInOrder) {
  const test::DocsProject doc = PowerlinkStation({"IO_ZR-3108", "IO_ZR-1108", "IO_ZR-4104"});
  const std::string text = Generated(*doc.project);
  const std::optional<XmlDocument> xdd = XmlDocument::Parse(text);
  ASSERT_TRUE(xdd.has_value());
  // One module object per module in slot order, 2101 to 2103, then the standard objects in
  // ascending order of index.
  EXPECT_EQ(Indexes(*xdd),
            (std::vector<std::string>{"2101", "2102", "2103", "1000", "1001", "1006", "1010", "1011", "1018", "1020",
                                      "1030", "1300", "1301", "1400", "1600", "1800", "1A00", "1C0B", "1C0C", "1C0D",
                                      "1C0F", "1C14", "1E40", "1E4A", "1F82", "1F83", "1F8C", "1F93", "1F98", "1F99",
                                      "1F9A", "1F9E"}));
  for (const char* mapping : {"1600", "1A00"}) {
    SCOPED_TRACE(mapping);
    const std::vector<XmlNodePtr> subs = ChildrenNamed(ObjectAt(*xdd, mapping), "SubObject");
    // Subindex 0 and 64 mapping entries: sub 0's default 0x40 is 64, and the last subIndex "40" is
    // hexadecimal 64.
    ASSERT_EQ(subs.size(), 65u);
    EXPECT_EQ(Attribute(subs[0], "defaultValue"), "0x40");
    EXPECT_EQ(Attribute(subs[1], "subIndex"), "01");
    EXPECT_EQ(Attribute(subs[64], "subIndex"), "40");
    EXPECT_EQ(Attribute(subs[64], "defaultValue"), "0x0000000000000000");
    // Only the fourth entry differs between the two objects; the fifth is not mappable in either.
    EXPECT_EQ(Attribute(subs[3], "PDOmapping"), std::string(mapping) == "1600" ? "optional" : "no");
    EXPECT_EQ(Attribute(subs[4], "PDOmapping"), "no");
  }
  // The header attributes stand on lines of their own, with the schema's spelling.
  EXPECT_NE(text.find("\r\n\tfileModificationDate=\"2013-01-29\""), std::string::npos);
  EXPECT_EQ(text.find("fileModificationdate"), std::string::npos);
}

TEST(Xdd, InputAndOutputModulesLinkTheirParameterAndOthersAreMappableSlots) {
  // Positions 0 input, 1 other, 2 output.
  const test::DocsProject doc = PowerlinkStation({"IO_ZR-3108", "IO_ZR-1108", "IO_ZR-4104"});
  const std::optional<XmlDocument> xdd = XmlDocument::Parse(Generated(*doc.project));
  ASSERT_TRUE(xdd.has_value());
  const std::vector<XmlNodePtr> structs = xdd->FindAll(
      "/ISO15745ProfileContainer/ISO15745Profile/ProfileBody/ApplicationProcess/dataTypeList/struct");
  // Only the input and the output module get a struct; the module at position 1 gets none.
  ASSERT_EQ(structs.size(), 2u);
  EXPECT_EQ(Attribute(structs[0], "uniqueID"), "IO_ZR-3108_Struct0");
  const XmlNodePtr declaration = FirstChildNamed(structs[0], "varDeclaration");
  EXPECT_EQ(Attribute(declaration, "size"), "8");
  EXPECT_EQ(Attribute(declaration, "name"), "IO_ZR-3108Channel0");
  const std::vector<XmlNodePtr> parameters = xdd->FindAll(
      "/ISO15745ProfileContainer/ISO15745Profile/ProfileBody/ApplicationProcess/parameterList/parameter");
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(Attribute(parameters[0], "access"), "read");
  EXPECT_EQ(TextContent(FirstChildNamed(parameters[0], "label")), "This is for 8 channel");
  EXPECT_EQ(Attribute(parameters[1], "uniqueID"), "IO_ZR-4104_1");
  EXPECT_EQ(Attribute(parameters[1], "access"), "write");

  const std::vector<XmlNodePtr> input = ChildrenNamed(ObjectAt(*xdd, "2101"), "SubObject");
  // The input object has 25 subobjects; sub 14 links the parameter by uniqueIDRef and carries no
  // dataType.
  ASSERT_EQ(input.size(), 25u);
  EXPECT_EQ(Attribute(ObjectAt(*xdd, "2101"), "name"), "IO_ZR-3108_0");
  EXPECT_EQ(Attribute(input[14], "uniqueIDRef"), "IO_ZR-3108_0");
  EXPECT_FALSE(Attribute(input[14], "dataType").has_value());
  EXPECT_EQ(Attribute(input[0], "defaultValue"), "41");
  // The module at position 1, neither input nor output, becomes a mappable slot named by its
  // position, with no subobject linked to a parameter.
  EXPECT_EQ(Attribute(ObjectAt(*xdd, "2102"), "name"), "Mappable_Ex_Slot_1");
  for (XmlNodePtr sub : ChildrenNamed(ObjectAt(*xdd, "2102"), "SubObject")) {
    EXPECT_FALSE(Attribute(sub, "uniqueIDRef").has_value());
  }
  const std::vector<XmlNodePtr> output = ChildrenNamed(ObjectAt(*xdd, "2103"), "SubObject");
  // In the output object the link sits on sub 13, and sub 14 carries a dataType.
  EXPECT_EQ(Attribute(output[13], "uniqueIDRef"), "IO_ZR-4104_1");
  EXPECT_EQ(Attribute(output[14], "dataType"), "0006");
}

TEST(Xdd, TheTenthModuleIsObject2110AndTwoRunsGiveTheSameBytes) {
  const test::DocsProject doc = PowerlinkStation(std::vector<std::string>(10, "IO_ZR-3108"));
  const std::string first = Generated(*doc.project);
  // Generation is deterministic: the second run gives the same bytes as the first.
  EXPECT_EQ(Generated(*doc.project), first);
  const std::optional<XmlDocument> xdd = XmlDocument::Parse(first);
  ASSERT_TRUE(xdd.has_value());
  // The index counts in decimal: the tenth module, position 9, is 2100 + 10 = "2110", not the
  // hexadecimal 2101 + 9 = 210A.
  EXPECT_EQ(Indexes(*xdd)[9], "2110");
  EXPECT_EQ(Attribute(ObjectAt(*xdd, "2110"), "name"), "IO_ZR-3108_9");
}

TEST(Xdd, TheFileIsWrittenOnlyWhenEveryModuleIdCanNameAnObject) {
  test::TempFolder folder;
  test::RecordingLog log;
  test::DocsProject doc = PowerlinkStation({"IO_ZR-3108"});
  ScriptedPrompter prompter;
  // Cancel writes nothing; a chosen file is written.
  EXPECT_EQ(GenerateXddFile(*doc.project, prompter, folder.path()), 2);
  prompter.file_choices.push_back((folder.path() / "a.xdd").string());
  EXPECT_EQ(GenerateXddFile(*doc.project, prompter, folder.path()), 1);
  EXPECT_EQ(folder.Read("a.xdd"), Generated(*doc.project));

  IODef bad;
  // An id with a space is refused as an object name, and the whole file with it.
  bad.id = "3 bad";
  auto module = std::make_unique<ModuleNode>();
  module->Bind(bad, 0);
  doc.project->Adapters()[0]->AppendModule(std::move(module));
  // 0 means failure, and no partial file is left behind.
  EXPECT_EQ(WriteXddFile(*doc.project, folder.path() / "b.xdd", prompter), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "b.xdd"));
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -4001] Not allowed value in xml file. Value: 3 bad.").size(),
            1u);
  // The user sees the same text as the log line.
  EXPECT_EQ(prompter.Texts().back(), log.Matching(LogCategory::Error, "Value: 3 bad").at(0));

  // A file that cannot be created is reported, never silently dropped.
  const test::DocsProject good = PowerlinkStation({});
  // A folder that does not exist makes opening the file fail, and that is logged.
  EXPECT_EQ(WriteXddFile(*good.project, folder.path() / "missing" / "c.xdd", prompter), 0);
  EXPECT_FALSE(log.Matching(LogCategory::Error, "Cannot open the file during saving").empty());
}

TEST(XddCommand, IsOfferedOnlyForAProjectWhoseOnlyAdapterIsThePowerlinkAdapter) {
  const test::DocsProject station = PowerlinkStation({"IO_ZR-3108"});
  // Offered with the project selected, not with its adapter or with nothing.
  EXPECT_TRUE(XddCommandEnabled(station.project));
  EXPECT_FALSE(XddCommandEnabled(station.project->Adapters()[0].get()));   // the adapter selected
  EXPECT_FALSE(XddCommandEnabled(nullptr));

  test::DocsProject two = PowerlinkStation({});
  two.AddStation("NA_ZR-3165", {}, kPowerlinkAdapterModel);
  // A second station of the same kind turns it off.
  EXPECT_FALSE(XddCommandEnabled(two.project));

  test::DocsProject renamed_other;
  renamed_other.AddStation("NA_ZX-3140", {}, kPowerlinkAdapterModel);
  // The name on another adapter model is not enough.
  EXPECT_FALSE(XddCommandEnabled(renamed_other.project));

  test::DocsProject other_name("IDB_Powerlink");
  other_name.AddStation("NA_ZR-3165", {}, "zr-3165");
  // The model alone is not enough either; the station must carry the name kPowerlinkAdapterModel.
  EXPECT_FALSE(XddCommandEnabled(other_name.project));

  test::DocsProject empty("IDB_Powerlink");
  // A project with no stations is refused.
  EXPECT_FALSE(XddCommandEnabled(empty.project));
}

}  // namespace
}  // namespace kestrion
