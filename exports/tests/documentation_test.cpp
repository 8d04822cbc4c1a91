// The documentation file set: names, contents, encoding, failures and the
// start of the report generator.
#include <gtest/gtest.h>

#include <ctime>

#include "core/text.h"
#include "core/xml_reader.h"
#include "exports/documentation.h"
#include "exports/messages.h"
#include "online/binding.h"
#include "docs_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// 12 March 2026, 14:30:05.027 local time.
TimePoint DocumentedAt() {
  // tm_year counts from 1900 and tm_mon from 0, so 2 means March. tm_isdst = -1 lets mktime choose
  // daylight saving, so the result is that wall-clock time in the local zone.
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 12;
  tm.tm_hour = 14;
  tm.tm_min = 30;
  tm.tm_sec = 5;
  tm.tm_isdst = -1;
  // The extra 27 ms becomes the "_027" part of every file name.
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(27);
}

// One input channel per module at word n, bit 0; the adapter has none.
class FakeMaps : public AddressMapSource {
 public:
  // Slot 0 is the adapter, named "NA", with no channels. Module n gets one input at word n, bit 0,
  // with bit address n × 16, and one output at word 0x800 + n, bit 3. For module 2 that gives
  // "0x0002/00", "0x0020" and "0x0802/03", as map1.xml is checked for below.
  std::optional<StationAddressMap> ReadAddressMap(AdapterNode& adapter) override {
    StationAddressMap map;
    map.slot_maps.push_back({0, "NA", {}, {}});
    int n = 0;
    for (const auto& module : adapter.Modules()) {
      ++n;
      map.slot_maps.push_back({n, module->Category(), {{"DI", 1, n, 0, n * 16}}, {{"DO", 1, 0x800 + n, 3, 0x1003}}});
    }
    return map;
  }
};

// Each test gets a fresh output folder and a manual clock fixed at DocumentedAt, so every file
// name written shares the tag "20260312 143005_027".
class DocumentationSet : public ::testing::Test {
 protected:
  DocumentationSet() : clock_(DocumentedAt()) {}
  DocSettings Settings(const std::string& language = "Eng") const {
    // The first setting is the folder the report generator is started from (see the launcher check
    // below), then the output folder, the image folder and the language.
    return {"/opt/kestrion", out_.path(), test::ProgramFolder() / "Image", language};
  }
  DocumentationWriter Writer(const std::string& language = "Eng") {
    return DocumentationWriter(test::ShippedCatalog().Texts(), maps_, prompter_, Settings(language), clock_);
  }
  // A file that fails to parse is recorded as a test failure, and an empty document is returned so
  // the caller can keep running.
  XmlDocument Load(const std::string& name) const {
    std::string error;
    std::optional<XmlDocument> doc = XmlDocument::Load(out_.path() / name, &error);
    EXPECT_TRUE(doc.has_value()) << name << ": " << error;
    return doc ? std::move(*doc) : XmlDocument();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // The names are sorted so that comparisons do not depend on the order in which the directory
    // is read.
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder out_;
  ManualClock clock_;
  FakeMaps maps_;
  ScriptedPrompter prompter_;
  test::DocsProject doc_;
};

TEST(DocumentationNames, FollowTheTimeOfTheCommand) {
  const LocalTime time = ToLocalTime(DocumentedAt());
  // The tag is HHMMSS_mmm: 14:30:05.027 gives "143005_027".
  EXPECT_EQ(DocTimeTag(time), "143005_027");
  // The main name is "prj" for a project or "na" for a single adapter, then YYYYMMDD, a space and
  // the tag.
  EXPECT_EQ(DocMainFileName(true, time), "prj20260312 143005_027.xml");
  EXPECT_EQ(DocMainFileName(false, time), "na20260312 143005_027.xml");
  // A part name puts its kind and number before ".xml"; number 0 leaves the number out.
  EXPECT_EQ(DocPartFileName("prj20260312 143005_027.xml", "map", 2), "prj20260312 143005_027map2.xml");
  EXPECT_EQ(DocPartFileName("prj20260312 143005_027.xml", "PrjInquiry", 0), "prj20260312 143005_027PrjInquiry.xml");
  // English dates are month/day/year and Korean dates are year/month/day.
  EXPECT_EQ(DocDateText(time, "Eng"), "03/12/2026");
  EXPECT_EQ(DocDateText(time, "Kor"), "2026/03/12");
}

TEST_F(DocumentationSet, AProjectOfTwoStationsGivesTenFilesThatReadBackEqual) {
  doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204", "IO_ZX-3204"}, "라인 1", "192.168.0.11");
  doc_.AddStation("NA_ZX-3140", {"IO_ZX-2204"}, "Pump & <Valve> \"2\"", "192.168.0.12");
  std::string main_name;
  // A return of 1 means success; the name of the main file comes back through main_name.
  ASSERT_EQ(Writer("Kor").WriteProjectDocumentation(*doc_.project, main_name), 1);
  EXPECT_EQ(main_name, "prj20260312 143005_027.xml");
  const std::string p = "prj20260312 143005_027";
  // There are two shared files, the main file and PrjInquiry. Each station adds inquiry, map,
  // node, param and one picture. Two stations give 2 + 5 × 2 = 12 files.
  EXPECT_EQ(Files(), (std::vector<std::string>{
                         p + ".xml", p + "PrjInquiry.xml", p + "inquiry1.xml", p + "inquiry2.xml", p + "map1.xml",
                         p + "map2.xml", p + "node1.xml", p + "node1_01.bmp", p + "node2.xml", p + "node2_01.bmp",
                         p + "param1.xml", p + "param2.xml"}));
  for (const std::string& name : Files()) {
    if (name.ends_with(".xml")) {
      Load(name);   // every file parses
      const std::string bytes = out_.Read(name);
      // Korean output declares euc-kr and uses the year-first date. Each XML file repeats the same
      // PROJECT header with the bus display name and the image folder.
      EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<PROJECT name=\"Plant\" "
                                    "Date=\"2026/03/12\" BusType=\"Modbus TCP\" path=\"" +
                                    (test::ProgramFolder() / "Image").string() + "\" >\n"))
          << name;
      EXPECT_EQ(bytes.find('\r'), std::string::npos) << name;
      // With the euc-kr declaration, the absence of this UTF-8 sequence shows that the Korean
      // station name was converted, not copied as UTF-8 bytes.
      EXPECT_EQ(bytes.find("\xEB\x9D\xBC"), std::string::npos) << name << " holds raw UTF-8";
    }
  }

  const XmlDocument main = Load(main_name);
  EXPECT_EQ(TextContent(main.Find("/PROJECT/PROJECT_VIEW/Node_Cnt")), "2");
  const std::vector<XmlNodePtr> adapters = main.FindAll("/PROJECT/PROJECT_VIEW/NetworkAdapter");
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(Attribute(adapters[0], "name"), "라인 1");
  EXPECT_EQ(Attribute(adapters[0], "address"), "IP Address: 192.168.0.11");
  // A name with &, <, > and quotes reads back unchanged, so the writer escapes it in attributes.
  EXPECT_EQ(Attribute(adapters[1], "name"), "Pump & <Valve> \"2\"");
  const std::vector<XmlNodePtr> modules = ChildrenNamed(adapters[0], "Module");
  ASSERT_EQ(modules.size(), 2u);
  // The second module is ZX-3204; its type is "SAI" and it sits in slot 2.
  EXPECT_EQ(Attribute(modules[1], "type"), "SAI");
  EXPECT_EQ(Attribute(modules[1], "slot"), "2");
  const XmlNodePtr sub = main.Find("/PROJECT/NODE_SUB");
  // NODE_SUB records the output folder, and each Node entry names that station's four XML part
  // files.
  EXPECT_EQ(Attribute(sub, "path"), out_.path().string());
  EXPECT_EQ(Attribute(sub, "prj_inquiry"), p + "PrjInquiry.xml");
  const std::vector<XmlNodePtr> nodes = main.FindAll("/PROJECT/NODE_SUB/Node");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(Attribute(nodes[1], "node_file"), p + "node2.xml");
  EXPECT_EQ(Attribute(nodes[1], "map_file"), p + "map2.xml");
  EXPECT_EQ(Attribute(nodes[1], "param_file"), p + "param2.xml");
  EXPECT_EQ(Attribute(nodes[1], "inquiry_file"), p + "inquiry2.xml");

  const XmlDocument node1 = Load(p + "node1.xml");
  const std::vector<XmlNodePtr> rows = node1.FindAll("/PROJECT/NODE_VIEW/Node");
  // Row 0 holds the user name and row 2 the address text; the NetworkAdapter element in the node
  // file has an empty address.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(Attribute(rows[0], "value"), "라인 1");
  EXPECT_EQ(Attribute(rows[2], "value"), "IP Address: 192.168.0.11");
  EXPECT_EQ(Attribute(node1.Find("/PROJECT/NODE_VIEW/NetworkAdapter"), "address"), "");
  // The picture file is named with the station number and "_01".
  EXPECT_EQ(Attribute(node1.Find("/PROJECT/IMAGE_VIEW/File"), "name"), p + "node1_01.bmp");
  const XmlNodePtr dimension = node1.Find("/PROJECT/IMAGE_VIEW/Dimension");
  EXPECT_EQ(Attribute(dimension, "Height"), "99");
  EXPECT_EQ(Attribute(dimension, "Width"), "70");
  EXPECT_EQ(Attribute(dimension, "Length"), "69");   // 45 + 12 + 12

  const XmlDocument map1 = Load(p + "map1.xml");
  const std::vector<XmlNodePtr> io = map1.FindAll("/PROJECT/MAP_VIEW/IO");
  ASSERT_EQ(io.size(), 2u);
  EXPECT_EQ(Attribute(map1.Find("/PROJECT/MAP_VIEW/NA_IO"), "name"), "라인 1");
  EXPECT_EQ(Attribute(io[1], "name"), "ZX-3204");
  const std::vector<XmlNodePtr> channels = ChildrenNamed(io[1], "Channel");
  ASSERT_EQ(channels.size(), 2u);
  // The first channel is FakeMaps' input for module 2. It has no output, so its output word is
  // empty.
  EXPECT_EQ(Attribute(channels[0], "InputWordAddr"), "0x0002/00");
  EXPECT_EQ(Attribute(channels[0], "InputBitAddr"), "0x0020");
  EXPECT_EQ(Attribute(channels[0], "OutputWordAddr"), "");
  EXPECT_EQ(Attribute(channels[1], "OutputWordAddr"), "0x0802/03");
  EXPECT_EQ(Attribute(channels[1], "channel_num"), "0");

  const XmlDocument inquiry = Load(p + "PrjInquiry.xml");
  const std::vector<XmlNodePtr> items = inquiry.FindAll("/PROJECT/INQUIRY_VIEW/Item");
  ASSERT_EQ(items.size(), 4u);
  // The four items are the adapter model and three module models. Both stations use ZX-3140, so
  // its amount is 2. Station 2 alone lists its adapter and one module.
  EXPECT_EQ(Attribute(items[2], "Model"), "ZX-3140");
  EXPECT_EQ(Attribute(items[2], "amount"), "2");
  EXPECT_EQ(Load(p + "inquiry2.xml").FindAll("/PROJECT/INQUIRY_VIEW/Item").size(), 2u);
}

TEST_F(DocumentationSet, ParameterValuesAreTheirDisplayTexts) {
  AdapterNode& station = doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204"});
  std::string main_name;
  ASSERT_EQ(Writer().WriteAdapterDocumentation(station, main_name), 1);
  // Part names are built by replacing ".xml" in the main name, e.g. "na20260312
  // 143005_027param1.xml".
  const XmlDocument param = Load(ReplaceAll(main_name, ".xml", "param1.xml"));
  const XmlNodePtr adapter = param.Find("/PROJECT/PARAMETER_VIEW/NA_PARA");
  std::map<std::string, std::string> values;
  for (XmlNodePtr para : ChildrenNamed(adapter, "Para")) values[*Attribute(para, "name")] = *Attribute(para, "value");
  // Values appear as their display texts, such as "#2 Uncompressed inputs" and "3 ms", not as raw
  // numbers.
  EXPECT_EQ(values["Input process image mode"], "#2 Uncompressed inputs");
  const std::vector<XmlNodePtr> module_paras = ChildrenNamed(param.Find("/PROJECT/PARAMETER_VIEW/IO"), "Para");
  ASSERT_EQ(module_paras.size(), 1u);
  EXPECT_EQ(Attribute(module_paras[0], "value"), "3 ms");
}

TEST_F(DocumentationSet, AnAdapterAloneIsStationOneWithoutAProjectOrderList) {
  AdapterNode& station = doc_.AddStation("NA_ZX-3140", {});
  std::string main_name;
  ASSERT_EQ(Writer().WriteAdapterDocumentation(station, main_name), 1);
  EXPECT_EQ(main_name, "na20260312 143005_027.xml");
  // There is no PrjInquiry file: the main file, node, map, param and inquiry files, and one
  // picture.
  EXPECT_EQ(Files().size(), 6u);   // main, four station files, one picture
  const XmlDocument main = Load(main_name);
  EXPECT_EQ(TextContent(main.Find("/PROJECT/PROJECT_VIEW/Node_Cnt")), "1");
  EXPECT_TRUE(main.FindAll("/PROJECT/PROJECT_VIEW/NetworkAdapter").empty());
  // With no project order list, prj_inquiry is empty and PROJECT_VIEW lists no NetworkAdapter.
  EXPECT_EQ(Attribute(main.Find("/PROJECT/NODE_SUB"), "prj_inquiry"), "");
  EXPECT_EQ(Attribute(main.Find("/PROJECT/NODE_SUB/Node"), "node_file"), "na20260312 143005_027node1.xml");
  // Without modules the param file holds the adapter block only.
  const XmlDocument param = Load("na20260312 143005_027param1.xml");
  EXPECT_EQ(ElementChildren(param.Find("/PROJECT/PARAMETER_VIEW")).size(), 1u);
}

TEST_F(DocumentationSet, ASerialAdapterDescribesItsPortFirst) {
  test::DocsProject serial("IDB_Modbus232");
  AdapterNode& station = serial.AddStation("NA_ZX-3172", {});
  // The arguments are IP (empty), COM port, line settings and node address.
  station.SetCommunication("", "3", "115200, 8, NOPARITY, 1", "5");
  std::string main_name;
  ASSERT_EQ(Writer().WriteAdapterDocumentation(station, main_name), 1);
  const XmlDocument node = Load(ReplaceAll(main_name, ".xml", "node1.xml"));
  // For a serial adapter the address row joins port, line settings and node address with ". ".
  EXPECT_EQ(Attribute(node.FindAll("/PROJECT/NODE_VIEW/Node")[2], "value"),
            "COM Port: 3. 115200, 8, NOPARITY, 1. Node Address: 5");
}

TEST_F(DocumentationSet, TheCommandStartsTheReportGeneratorOnTheMainFile) {
  test::RecordingLog log;
  doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204"});
  DocumentationWriter writer = Writer();
  RecordingLauncher launcher;
  DocumentationCommands commands(writer, prompter_, launcher, Settings());
  // On success the command returns 1 and starts the report generator once. It runs from the
  // install folder, with one argument "PROJECT*" plus the main file path, and with the output
  // folder as its working folder.
  ASSERT_EQ(commands.DocumentProjectCommand(doc_.project), 1);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].program, std::filesystem::path("/opt/kestrion/pagewright"));
  EXPECT_EQ(launcher.calls[0].arguments,
            (std::vector<std::string>{"PROJECT*" + (out_.path() / "prj20260312 143005_027.xml").string()}));
  EXPECT_EQ(launcher.calls[0].working_folder, out_.path());
  EXPECT_EQ(log.Matching(LogCategory::General, "Project doucmentation is starting.").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::General, "Project doucmentation is completed.").size(), 1u);

  ASSERT_EQ(commands.DocumentAdapterCommand(doc_.project->Adapters()[0].get()), 1);
  // The adapter command passes the "na" main file with the prefix "NA*" instead.
  EXPECT_EQ(launcher.calls.back().arguments,
            (std::vector<std::string>{"NA*" + (out_.path() / "na20260312 143005_027.xml").string()}));

  // A report generator that cannot be started.
  launcher.result = {false, 2};
  EXPECT_EQ(commands.DocumentAdapterCommand(doc_.project->Adapters()[0].get()), 0);
  // The failure returns 0, logs error code -1009 with the API code and shows the user a shorter
  // message.
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1009] Cannot run pagewright. API Code: 2.").size(), 1u);
  EXPECT_EQ(prompter_.Texts().back(), "Cannot run pagewright. Error Code: -1009. API Code: 2.");
}

TEST_F(DocumentationSet, AStationFileThatCannotBeWrittenFailsTheCommandAndNothingStarts) {
  test::RecordingLog log;
  doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204"});
  doc_.AddStation("NA_ZX-3140", {"IO_ZX-1204"});
  // A folder where the second station's map file belongs.
  std::filesystem::create_directories(out_.path() / "prj20260312 143005_027map2.xml" / "x");
  DocumentationWriter writer = Writer();
  RecordingLauncher launcher;
  DocumentationCommands commands(writer, prompter_, launcher, Settings());
  // The failed station file makes the command return 0. The error is logged with its reason and
  // the -1040 summary, and the generator is not started.
  EXPECT_EQ(commands.DocumentProjectCommand(doc_.project), 0);
  EXPECT_TRUE(launcher.calls.empty());
  EXPECT_EQ(log.Matching(LogCategory::Error, "SaveNodeToXmlForDocuEx. Cannot open the file. Check if using ").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, "map2.xml Reason: Is a directory.").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error,
                         "[Error Code: -1040] Project documentation failed. See below log in detail. Func: OnFileDocuPrj.")
                .size(),
            1u);
  EXPECT_EQ(prompter_.Texts().back(), "Project documentation failed. See below log in detail");
  // No main file names a station set that is incomplete.
  EXPECT_FALSE(std::filesystem::exists(out_.path() / "prj20260312 143005_027.xml"));

  // A null adapter returns 2 and logs -1041; no launch is made.
  EXPECT_EQ(commands.DocumentAdapterCommand(nullptr), 2);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1041] Documentation of network adapter is failed.See below "
                                             "log in detail.. Func: OnFileDocuNa.")
                .size(),
            1u);
  EXPECT_TRUE(launcher.calls.empty());
}

TEST(DriverAddressMap, TheDriverLibraryGivesTheStationsMapWithoutANetwork) {
  test::DocsProject doc;
  AdapterNode& station = doc.AddStation("NA_ZX-3140", {"IO_ZX-1204", "IO_ZX-3204", "IO_ZX-2204"}, "", "10.0.0.5");
  ScriptedPrompter prompter;
  DlopenDriverLoader loader;
  // The binder loads the real driver library from the program folder, so the address map is
  // computed without any network traffic.
  DriverBinder binder(doc.workspace, loader, prompter, OnlineSettings{test::ProgramFolder(), {}, "Eng"});
  BinderAddressMapSource source(binder);
  const std::optional<StationAddressMap> map = source.ReadAddressMap(station);
  ASSERT_TRUE(map.has_value());
  // Slot 0 is the adapter ("NA") and slots 1 to 3 are the three modules in the order they were
  // added.
  ASSERT_EQ(map->slot_maps.size(), 4u);
  EXPECT_EQ(map->slot_maps[0].model, "NA");
  EXPECT_EQ(map->slot_maps[2].model, "SAI");
  EXPECT_EQ(map->slot_maps[1].inputs.size(), 4u);
  EXPECT_EQ(map->slot_maps[2].inputs.size(), 4u);
  EXPECT_EQ(map->slot_maps[3].outputs.size(), 4u);
  // Input mode 2 (no status word): four DI bits, then the analog words follow.
  EXPECT_EQ(map->slot_maps[1].inputs[3].bit_address, 3);
  EXPECT_EQ(map->slot_maps[2].inputs[0].word_address, 0);
  EXPECT_EQ(map->slot_maps[2].inputs[0].bit, 8);

  // Without a driver library there is no map, and the log says why.
  test::DocsProject other;
  AdapterNode& unbound = other.AddStation("NA_ZX-3140", {"IO_ZX-1204"});
  // No driver library can be loaded from "/nonexistent", so ReadAddressMap returns no map and at
  // least one log entry is recorded.
  DriverBinder nowhere(other.workspace, loader, prompter, OnlineSettings{"/nonexistent", {}, "Eng"});
  test::RecordingLog log;
  EXPECT_FALSE(BinderAddressMapSource(nowhere).ReadAddressMap(unbound).has_value());
  EXPECT_FALSE(log.Entries().empty());
}

}  // namespace
}  // namespace kestrion
