// Reading the catalog files: the valid files in full, then the faults each
// built from one small edit of a valid file.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "catalog/catalog.h"
#include "catalog/messages.h"
#include "catalog_fixture.h"
#include "core/prompter.h"
#include "core/text.h"

namespace kestrion {
namespace {

using test::AdapterXml;
using test::AnalogInputXml;
using test::CatalogFolder;
using test::Edit;
using test::RecordingLog;

// Messages of every entry, in order.
std::vector<std::string> Lines(const RecordingLog& log) {
  std::vector<std::string> out;
  for (const auto& e : log.Entries()) out.push_back(e.message);
  return out;
}

// Matches by substring, not whole line, and keeps log order; tests count the result to check that
// a message was logged exactly once.
std::vector<std::string> Containing(const RecordingLog& log, const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(log)) {
    if (line.find(text) != std::string::npos) out.push_back(line);
  }
  return out;
}

// Counts a line as an error if it has any of three markers: an error-code tag, a bug tag, or the
// invalid-item wording used when a default is refused. Info lines and bare result lines do not
// count, so a clean load gives false.
bool AnyErrorLine(const RecordingLog& log) {
  for (const std::string& line : Lines(log)) {
    if (line.find("[Error Code") != std::string::npos || line.find("[Bug]") != std::string::npos ||
        line.find(". Invalid item: ") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Each test gets a fresh folder, log and catalog. The text-id list is parsed in the constructor,
// so later parses resolve text ids to their texts (T_DIM reads back as "T_DIM text").
class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    // Result 1 means success for every parse in these tests.
    EXPECT_EQ(catalog_.ParseTextIdFile(folder_.products() / "listTextIdEng.xml"), 1);
  }
  // Reads one adapter file written from xml.
  int LoadAdapter(const std::string& xml) {
    // Icon index 7 comes back unchanged as NADef::icon_index. Repeated calls append adapters to
    // catalog_.Adapters() rather than replacing them, so a second load is found at index 1.
    return catalog_.ParseNA(folder_.Put("NA/Test.xml", xml), 7);
  }
  // out may stay null when only the result code matters; on success it receives the parsed module.
  int LoadModule(const std::string& xml, const IODef** out = nullptr) {
    return catalog_.ParseIO(folder_.Put("IO/Test.xml", xml), out, 2);
  }

  CatalogFolder folder_;
  // Declared before catalog_, so it is constructed first; tests read the messages of every
  // catalog_ parse from it.
  RecordingLog log_;
  Catalog catalog_;
};

TEST_F(LoaderTest, ValidAdapterIsReadCompletely) {
  // Result 1 with no error line makes this file the clean baseline; every fault case below is a
  // small edit of this same text.
  ASSERT_EQ(LoadAdapter(AdapterXml()), 1);
  EXPECT_FALSE(AnyErrorLine(log_));
  ASSERT_EQ(catalog_.Adapters().size(), 1u);
  const NADef& na = *catalog_.Adapters()[0];
  EXPECT_EQ(na.id, "ZN-9001");
  EXPECT_EQ(na.product_id, 0x9001);
  EXPECT_EQ(na.icon_index, 7);
  EXPECT_EQ(na.name, "ZN-9001");
  EXPECT_EQ(na.name_desc, "T_ZN9001 desc");
  EXPECT_EQ(na.info_text, "T_ZN9001_INFO text");
  EXPECT_EQ(na.memory_order, 1);
  EXPECT_EQ(na.factory_communicate, "192.168.1.100");
  ASSERT_EQ(na.drivers.size(), 1u);
  // The lookup ignores case: the file's driver is declared as TCP.
  ASSERT_NE(na.CommDriverByType("tcp"), nullptr);
  EXPECT_EQ(na.CommDriverByType("tcp")->comm_paras, "502,250,4322,5,10,0");
  EXPECT_EQ(na.CommDriver(1)->file_name, "Tidewire");
  // The file has BusNum 1, so only driver 1 exists and index 2 yields null.
  EXPECT_EQ(na.CommDriver(2), nullptr);

  EXPECT_EQ(na.max_expansion.value, "32");
  EXPECT_EQ(na.dimension.name, "T_DIM text");
  EXPECT_FALSE(na.dimension.visible);
  EXPECT_EQ(na.height, "99");
  ASSERT_EQ(na.spec_items.size(), 1u);
  EXPECT_EQ(na.spec_items[0].value, "-10~60");

  // Block offsets are running sums of the item sizes: U16 x1, U32 x2, String x16, IPAddr x4.
  const MonitoringBlock& init = na.blocks[0];
  ASSERT_EQ(init.items.size(), 4u);
  EXPECT_EQ(init.items[0].byte_offset, 0);
  EXPECT_EQ(init.items[1].byte_offset, 2);
  EXPECT_EQ(init.items[2].byte_offset, 10);
  EXPECT_EQ(init.items[3].byte_offset, 26);
  // 30 = 26 + 4: each offset adds the previous item's bytes. Unsigned16 takes 2 per element,
  // Unsigned32 takes 4 (x2 = 8), String and IPAddr take 1 per element.
  EXPECT_EQ(init.size, 30);
  // Layout is one name,type,length triple per item, joined by tabs in block order.
  EXPECT_EQ(init.layout,
            "VendorCode,Unsigned16,1\tFirmwareVer,Unsigned32,2\tProductName,String,16\tIPAddress,IPAddr,4");
  EXPECT_EQ(init.items[3].allowed_values, "3,,");
  // The second block is the periodic one: Freq 1000 and a single Unsigned16 item, hence size 2.
  EXPECT_EQ(na.blocks[1].freq, 1000);
  EXPECT_EQ(na.blocks[1].size, 2);
  EXPECT_EQ(na.blocks[1].items[0].memory, "MON_FREQ");

  // MON_INIT defaults under memory order 1: 258 as 01 02, 0x01020304 into the
  // first of its two elements, the name as word-swapped text, the address byte by byte.
  ASSERT_EQ(na.comm_init_image.size(), 30u);
  EXPECT_EQ(na.comm_init_image[0], 0x01);
  EXPECT_EQ(na.comm_init_image[1], 0x02);
  // 0x01020304 as Unsigned32 under order 1 becomes 03 04 01 02: the low word comes first and each
  // word is high byte first. The second element has no default and stays zero.
  EXPECT_EQ(std::vector<uint8_t>(na.comm_init_image.begin() + 2, na.comm_init_image.begin() + 10),
            (std::vector<uint8_t>{0x03, 0x04, 0x01, 0x02, 0, 0, 0, 0}));
  // "ZN-9001" is taken in byte pairs, each pair swapped: ZN to N Z, -9 to 9 -, 00 stays, and 1
  // plus the padding zero becomes 0 1. The rest of the 16 bytes stay zero.
  EXPECT_EQ(std::vector<uint8_t>(na.comm_init_image.begin() + 10, na.comm_init_image.begin() + 18),
            (std::vector<uint8_t>{'N', 'Z', '9', '-', '0', '0', 0, '1'}));
  // The address is written octet by octet, with no swapping.
  EXPECT_EQ(std::vector<uint8_t>(na.comm_init_image.begin() + 26, na.comm_init_image.end()),
            (std::vector<uint8_t>{192, 168, 1, 100}));

  // Parameters: the Const image decoded and laid out with memory order 1.
  EXPECT_EQ(na.para_length, 4);
  // Const 0x01,0x00,0xE8,0x03 is swapped pairwise into 00 01 03 E8, the two words 1 and 1000. The
  // timeout parameter sits at byte offset 2.
  EXPECT_EQ(na.default_para_image, (std::vector<uint8_t>{0x00, 0x01, 0x03, 0xE8}));
  ASSERT_EQ(na.parameters.size(), 2u);
  EXPECT_EQ(na.FindParaByIdx(2)->text_id, "T_TIMEOUT");
  EXPECT_EQ(na.FindParaByIdx(2)->byte_offset, 2);
  EXPECT_EQ(na.FindParaByIdx(2)->allowed_values, "1,100,10000");
  // Parameter indices start at 1. With two parameters, only 1 and 2 resolve; 0 and 3 give null.
  EXPECT_EQ(na.FindParaByIdx(0), nullptr);
  EXPECT_EQ(na.FindParaByIdx(3), nullptr);
  ASSERT_NE(na.FindValueList("vl_onoff"), nullptr);
  // Value-list names match regardless of case; at(1) is the second entry of the list.
  EXPECT_EQ(na.FindValueList("VL_ONOFF")->at(1).name, "T_ON text");
}

TEST_F(LoaderTest, MonitoringLookupsByIdAndKey) {
  ASSERT_EQ(LoadAdapter(AdapterXml()), 1);
  const NADef& na = *catalog_.Adapters()[0];
  // Ids match regardless of case and return a pointer into the block itself, not a copy.
  EXPECT_EQ(na.FindCommInitParaByID("t_ipaddr"), &na.blocks[0].items[3]);
  // An empty id returns null without logging anything, as the next check shows.
  EXPECT_EQ(na.FindCommInitParaByID(""), nullptr);
  EXPECT_FALSE(AnyErrorLine(log_));
  EXPECT_EQ(na.FindCommInitParaByID("T_NOPE"), nullptr);
  // An unknown non-empty id logs exactly one bug line naming it.
  EXPECT_EQ(Containing(log_, "[Bug] Cannot find parameter Obj by ID. ID:T_NOPE. Func: NADef::FindCommInitParaByID.").size(), 1u);
  EXPECT_EQ(na.GetMonitoringMapInfo(1, "status"), &na.blocks[1].items[0]);
  // The key is searched only in the block picked by the first argument. The status item lives in
  // block 1, so asking block 0 fails and logs -4007.
  EXPECT_EQ(na.GetMonitoringMapInfo(0, "Status"), nullptr);
  EXPECT_EQ(Containing(log_, "[Error Code: -4007] Cannot find CommBlock Key. Please define the key in XML. Key: Status. Func: GetMonitoringMapInfo.").size(), 1u);
}

// One edit of the valid adapter file and what it must lead to.
struct AdapterFault {
  const char* name;
  // Pairs of from and to text, applied to the valid file one after another, so a later edit may
  // depend on an earlier one.
  std::vector<std::pair<std::string, std::string>> edits;
  // Expected return of ParseNA.
  int result;
  // Whether the adapter still ends up in Adapters() despite the fault.
  bool kept;
  std::vector<std::string> lines;   // each must appear, in this order
};

TEST_F(LoaderTest, AdapterFaultsFromSmallEdits) {
  // Shared start of the missing-node line; each case appends the element path it expects.
  const std::string missing = "[Error Code: -4000] Node does not defined. Loc:";
  // The results fall into three groups. A missing element or attribute, or a malformed file, gives
  // -6001. Missing Parameters, missing Const or too many buses give -4000. Faults that are only
  // logged give 1 and keep the adapter.
  const std::vector<AdapterFault> cases = {
      {"missing Dimension", {{R"(<Dimension TextId="T_DIM" Value="45x99x70" Unit="mm" Visible="false" Height="99" Width="45"/>)", ""}},
       -6001, false,
       {"[Error Code: -6001] Exception is happened. Element is missing: /CouplerProfile/DeviceInfo/Specification/Dimension. "
        "Func:ParseNA. Loc:/CouplerProfile/DeviceInfo/Specification/Dimension. xml file: ",
        "Result: -6001"}},
      {"missing required attribute", {{R"( Height="99")", ""}}, -6001, false,
       {"Exception is happened. Attribute is missing: Height. Func:ParseNA. Loc:/CouplerProfile/DeviceInfo/Specification/Dimension."}},
      {"missing MaxNodes", {{R"(<MaxNodes TextId="T_MAXNODES" Value="1" Unit="" Visible="true"/>)", ""}}, 1, true,
       {missing + "/CouplerProfile/DeviceInfo/Specification/MaxNodes. Func: AssignSpecInfoXML. xml file: ", "Result: 1"}},
      {"unknown CommType", {{R"(CommType="TCP")", R"(CommType="CAN")"}}, 1, true,
       {"[Error Code: -4001] Not allowed value in xml file. Value: CAN. Loc: /CouplerProfile/DeviceInfo/General. Func: MultiParseNAofCommDrivers."}},
      {"BusNum 5",
       {{R"(BusNum="1">)", R"(BusNum="5" BusType1="ModbusRTU" BusType2="RS232C" BusType3="RS422" BusType4="X">)"},
        {"<FactorySetting", R"(<CommDriver2 CommType="RS485" FileName="Tidewire" FileType="dll" CommParas="1"/>
      <CommDriver3 CommType="RS232C" FileName="Tidewire" FileType="dll" CommParas="1"/>
      <CommDriver4 CommType="RS422" FileName="Tidewire" FileType="dll" CommParas="1"/>
      <CommDriver5 CommType="Offline" FileName="" FileType="" CommParas=""/>
      <FactorySetting)"}},
       -4000, false,
       {"[Error Code: -4001] Not allowed value in xml file. Value: 5. Loc: /CouplerProfile/DeviceInfo/General/CommDriver5. Func: MultiParseNAofCommDrivers.",
        "[Error Code: -4000] Overfllow MultiBUS Num. Loc:/CouplerProfile/DeviceInfo/General. Func: ParseNA. xml file: ",
        "Result: -4000"}},
      {"missing Parameters", {{R"(<Parameters Index="1" Length="4">)", "<Unused>"}, {"</Parameters>", "</Unused>"}}, -4000, false,
       {missing + "/CouplerProfile/DeviceInfo/Parameters. Func: ParseNA."}},
      {"missing Const", {{R"(<Const Data="0x01,0x00,0xE8,0x03"/>)", ""}}, -4000, false,
       {missing + "/CouplerProfile/DeviceInfo/Parameters/Const. Func: ParseNA."}},
      {"too short AllowedValues", {{R"(AllowedValues="1,100,10000")", R"(AllowedValues="1,0")"}}, 1, true,
       {"[Error Code: -4006] Parameter's allowed value format is invalid in XML. 1,0. Parameter: T_TIMEOUT."}},
      {"graphic file outside the folder", {{R"(Value="ZN-9001.bmp")", R"(Value="../../etc/x.bmp")"}}, 1, true,
       {"[Error Code: -4001] Not allowed value in xml file. Value: ../../etc/x.bmp. Loc: /CouplerProfile/DeviceInfo/General/GraphicFile/@Value. Func: ParseNA."}},
      {"not well-formed", {{"</CouplerProfile>", "</Coupler>"}}, -6001, false,
       {"[Error Code: -6001] Exception is happened. line "}},
  };
  for (const AdapterFault& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log and catalog per case, so the adapter count and the lines reflect this edit
    // alone. The text ids are parsed again because the new catalog starts empty.
    RecordingLog log;
    Catalog catalog;
    catalog.ParseTextIdFile(folder_.products() / "listTextIdEng.xml");
    std::string xml = AdapterXml();
    for (const auto& [from, to] : c.edits) xml = Edit(xml, from, to);
    // Icon index 0 here; these cases do not check icons.
    const int result = catalog.ParseNA(folder_.Put("NA/Fault.xml", xml), 0);
    EXPECT_EQ(result, c.result);
    // A kept case adds exactly one adapter to the empty catalog.
    EXPECT_EQ(catalog.Adapters().size(), c.kept ? 1u : 0u);
    const std::vector<std::string> lines = Lines(log);
    // Checks that the expected fragments appear as an ordered subsequence. Lines in between are
    // ignored.
    auto at = lines.begin();
    for (const std::string& expected : c.lines) {
      // The search starts at the line matched last, not after it, so one line can satisfy two
      // consecutive fragments.
      at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.find(expected) != std::string::npos; });
      // A failed ASSERT inside the loop ends the whole test, so later cases are not checked.
      ASSERT_NE(at, lines.end()) << "missing or out of order: " << expected;
    }
  }
}

TEST_F(LoaderTest, KeptFaultsLeaveTheRestIntact) {
  // Unknown CommType: still reachable by its type; bad graphic name: emptied.
  ASSERT_EQ(LoadAdapter(Edit(Edit(AdapterXml(), R"(CommType="TCP")", R"(CommType="CAN")"), R"(Value="ZN-9001.bmp")",
                             R"(Value="..\x.bmp")")),
            1);
  const NADef& na = *catalog_.Adapters()[0];
  // An unknown CommType is logged but stored, so the driver is still found under that type.
  EXPECT_NE(na.CommDriverByType("CAN"), nullptr);
  // The backslash form of a path that leaves the folder is refused as well, and the graphic name
  // is left empty.
  EXPECT_EQ(na.graphic_file, "");
  // Missing MaxNodes keeps its defaults.
  ASSERT_EQ(LoadAdapter(Edit(AdapterXml(), R"(<MaxNodes TextId="T_MAXNODES" Value="1" Unit="" Visible="true"/>)", "")), 1);
  // Index 1 is the second load, the one without MaxNodes. A missing MaxNodes leaves an empty value
  // and visible set to true.
  EXPECT_EQ(catalog_.Adapters()[1]->max_nodes.value, "");
  EXPECT_TRUE(catalog_.Adapters()[1]->max_nodes.visible);
  // Too short AllowedValues: no rule; an empty one is silently no rule.
  EXPECT_EQ(catalog_.Adapters()[1]->FindParaByIdx(1)->allowed_values, "");
}

TEST_F(LoaderTest, AdapterFieldPowerCutoffIsOptional) {
  ASSERT_EQ(LoadAdapter(AdapterXml()), 1);
  // Features is optional. With it present, " TRUE" (leading space, upper case) still reads as
  // true.
  ASSERT_EQ(LoadAdapter(Edit(AdapterXml(), "<FactorySetting", R"(<Features FieldPwrCutoffBefore=" TRUE"/>
      <FactorySetting)")), 1);
  EXPECT_FALSE(catalog_.Adapters()[0]->field_pwr_cutoff_before);
  EXPECT_TRUE(catalog_.Adapters()[1]->field_pwr_cutoff_before);
  // Neither form logs an error, so the missing Features element is not reported for adapters.
  EXPECT_FALSE(AnyErrorLine(log_));
}

TEST_F(LoaderTest, ParametersWithoutAttributesMeanNoParameters) {
  // Without Index and Length, Parameters is read as having no parameters. Const can be removed
  // without the -4000 that its absence causes in the fault table.
  std::string xml = Edit(AdapterXml(), R"(<Parameters Index="1" Length="4">)", "<Parameters>");
  xml = Edit(xml, R"(<Const Data="0x01,0x00,0xE8,0x03"/>)", "");   // not read at all
  ASSERT_EQ(LoadAdapter(xml), 1);
  const NADef& na = *catalog_.Adapters()[0];
  EXPECT_TRUE(na.parameters.empty());
  EXPECT_EQ(na.para_length, 0);
  EXPECT_TRUE(na.default_para_image.empty());
}

TEST_F(LoaderTest, ConstImageNeedsExactlyTwoDigitsPerByte) {
  // "010" has an odd number of digits, so the image stays empty. The load still returns 1.
  ASSERT_EQ(LoadAdapter(Edit(AdapterXml(), R"(Data="0x01,0x00,0xE8,0x03")", R"(Data="010")")), 1);
  EXPECT_TRUE(catalog_.Adapters()[0]->default_para_image.empty());
  // Surrounding spaces, no 0x prefix and no commas are accepted. The bytes 0a 0b 0c 0d are then
  // swapped pairwise under memory order 1.
  ASSERT_EQ(LoadAdapter(Edit(AdapterXml(), R"(Data="0x01,0x00,0xE8,0x03")", R"(Data=" 0a0b0c0d ")")), 1);
  EXPECT_EQ(catalog_.Adapters()[1]->default_para_image, (std::vector<uint8_t>{0x0B, 0x0A, 0x0D, 0x0C}));
}

TEST_F(LoaderTest, CommentsAndLayoutDoNotChangeWhatIsRead) {
  // Comments between Refs and a file without any line breaks or indentation.
  std::string commented = Edit(AdapterXml(), R"(<Ref TextId="T_TIMEOUT")", R"(<!-- spare --><?pi x?><Ref TextId="T_TIMEOUT")");
  commented = Edit(commented, R"(<Item TextId="T_FWVER")", R"(<!-- firmware --><Item TextId="T_FWVER")");
  // Removes all whitespace between tags, giving a single-line file.
  std::string compact = std::regex_replace(AdapterXml(), std::regex(">\\s+<"), "><");
  ASSERT_EQ(LoadAdapter(AdapterXml()), 1);
  ASSERT_EQ(LoadAdapter(commented), 1);
  ASSERT_EQ(LoadAdapter(compact), 1);
  EXPECT_FALSE(AnyErrorLine(log_));
  const NADef& plain = *catalog_.Adapters()[0];
  // Indices 1 and 2 are the commented and compact loads, each compared with the plain one at index
  // 0.
  for (size_t i : {1u, 2u}) {
    const NADef& other = *catalog_.Adapters()[i];
    ASSERT_EQ(other.parameters.size(), 2u);
    EXPECT_EQ(other.FindParaByIdx(2)->text_id, "T_TIMEOUT");
    EXPECT_EQ(other.blocks[0].layout, plain.blocks[0].layout);
    EXPECT_EQ(other.comm_init_image, plain.comm_init_image);
    EXPECT_EQ(other.default_para_image, plain.default_para_image);
  }
}

TEST_F(LoaderTest, ElementNamesMatchWithoutRegardToCase) {
  std::string xml = AdapterXml();
  // Each opening tag is changed together with its closing tag so the file stays well formed. Only
  // the element names change case.
  for (auto [from, to] : {std::pair{"<DeviceInfo ", "<DEVICEINFO "}, {"</DeviceInfo>", "</DEVICEINFO>"},
                          {"<Parameters ", "<parameters "}, {"</Parameters>", "</parameters>"}}) {
    xml = Edit(xml, from, to);
  }
  ASSERT_EQ(LoadAdapter(xml), 1);
  EXPECT_EQ(catalog_.Adapters()[0]->parameters.size(), 2u);
}

TEST_F(LoaderTest, TwoBlocksOfOneKindAreJoined) {
  // A second InitOnly block with one Float16 item is inserted before the periodic block.
  const std::string second_init = R"(<CommBlock InitOnly="TRUE" Freq="5">
        <Item TextId="T_STATUS" Type="Extra" ValueItemTarget="" DataType="Float16" BitOffset="0" Length="1" DefaultValue="-1.5" Changeable="false" Visible="true" AllowedValues=""/>
      </CommBlock>
      <CommBlock InitOnly="false" Freq="1000">)";
  ASSERT_EQ(LoadAdapter(Edit(AdapterXml(), R"(<CommBlock InitOnly="false" Freq="1000">)", second_init)), 1);
  const MonitoringBlock& init = catalog_.Adapters()[0]->blocks[0];
  ASSERT_EQ(init.items.size(), 5u);
  // The joined items continue the running sum: the new item starts at 30, the first block's size,
  // and adds 2 bytes, so the size is 32.
  EXPECT_EQ(init.items[4].byte_offset, 30);
  EXPECT_EQ(init.size, 32);
  // The joined block takes Freq 5 from the inserted block.
  EXPECT_EQ(init.freq, 5);
  EXPECT_TRUE(init.layout.ends_with("\tIPAddress,IPAddr,4\tExtra,Float16,1"));
  // -1.5 as 12.4 fixed point is -24 (0xFFE8), word-swapped by memory order 1.
  const auto& image = catalog_.Adapters()[0]->comm_init_image;
  ASSERT_EQ(image.size(), 32u);
  EXPECT_EQ(image[30], 0xFF);
  EXPECT_EQ(image[31], 0xE8);
}

TEST_F(LoaderTest, CommInitDefaultsUseTheValueWriter) {
  // Memory order 0, an IP address field of two bytes, an unsupported type.
  std::string xml = Edit(AdapterXml(), R"( MemoryOrder="1")", "");
  xml = Edit(xml, R"(DataType="IPAddr" BitOffset="0" Length="4")", R"(DataType="IPAddr" BitOffset="0" Length="2")");
  // Replaces the Unsigned32 x2 item with Float32 x1. The sizes become 2 + 4 + 16 + 2 = 24.
  xml = Edit(xml, R"(DataType="Unsigned32" BitOffset="0" Length="2" DefaultValue="16909060")",
             R"(DataType="Float32" BitOffset="0" Length="1" DefaultValue="2.5")");
  ASSERT_EQ(LoadAdapter(xml), 1);
  const NADef& na = *catalog_.Adapters()[0];
  ASSERT_EQ(na.comm_init_image.size(), 24u);
  // 258 is 0x0102; under order 0 it is written low byte first.
  EXPECT_EQ(na.comm_init_image[0], 0x02);
  EXPECT_EQ(na.comm_init_image[1], 0x01);
  // Under order 0 the name is written as plain text, with no pair swapping.
  EXPECT_EQ(std::string(na.comm_init_image.begin() + 6, na.comm_init_image.begin() + 13), "ZN-9001");
  // A two-byte address field takes only the first two octets of 192.168.1.100.
  EXPECT_EQ(na.comm_init_image[22], 192);
  EXPECT_EQ(na.comm_init_image[23], 168);
  EXPECT_EQ(Containing(log_, "[Error Code: -4005] Unsupported datatype in XML. Float32. Func: AssignCommBlockInitVal.").size(), 1u);
  // The unsupported Float32 default is logged and its 4 bytes at offsets 2 to 6 stay zero.
  EXPECT_EQ(std::count(na.comm_init_image.begin() + 2, na.comm_init_image.begin() + 6, 0), 4);
}

// A default its data type cannot hold is refused like a typed entry: the image
// keeps zeros there, the other defaults are laid in, one line each.
TEST_F(LoaderTest, CommInitDefaultsTheTypeCannotHoldAreLeftZero) {
  std::string xml = Edit(AdapterXml(), R"( MemoryOrder="1")", "");   // memory order 0
  xml = Edit(xml, R"(DataType="Unsigned16" BitOffset="0" Length="1" DefaultValue="258")",
                         R"(DataType="Unsigned16" BitOffset="0" Length="1" DefaultValue="70000")");
  // Three octets do not pass the address format check.
  xml = Edit(xml, R"(DefaultValue="192.168.1.100")", R"(DefaultValue="192.168.1")");
  ASSERT_EQ(LoadAdapter(xml), 1);
  const NADef& na = *catalog_.Adapters()[0];
  ASSERT_EQ(na.comm_init_image.size(), 30u);
  EXPECT_EQ(na.comm_init_image[0], 0);
  EXPECT_EQ(na.comm_init_image[1], 0);
  // The valid name default is still laid in between the two refused ones.
  EXPECT_EQ(std::string(na.comm_init_image.begin() + 10, na.comm_init_image.begin() + 17), "ZN-9001");
  EXPECT_EQ(std::count(na.comm_init_image.begin() + 26, na.comm_init_image.end(), 0), 4);
  // Exactly two invalid-item lines, one for each refused default.
  EXPECT_EQ(Containing(log_, ". Invalid item: ").size(), 2u);
  EXPECT_EQ(Containing(log_, "AssignCommBlockInitVal. Invalid item: 70000. Unsigned16. Must be 0 ~ 65535.").size(), 1u);
  EXPECT_EQ(Containing(log_, "AssignCommBlockInitVal. Invalid item: 192.168.1. IPAddr. Must be IP Address format.").size(), 1u);
}

TEST_F(LoaderTest, ModuleChannelsAndParameters) {
  const IODef* io = nullptr;
  ASSERT_EQ(LoadModule(AnalogInputXml(), &io), 1);
  ASSERT_NE(io, nullptr);
  EXPECT_FALSE(AnyErrorLine(log_));
  EXPECT_EQ(io->product_id, 0x3104);
  EXPECT_TRUE(io->can_communication);
  // OneChSize 2 gives input_one_ch_size. input_length 8 is the end of the last channel: 4 + 4 x
  // Unsigned8.
  EXPECT_EQ(io->input_one_ch_size, 2);
  EXPECT_EQ(io->input_length, 8);
  ASSERT_EQ(io->inputs.size(), 3u);
  // Unsigned16-sized Float16 x1, BitArea x12, Unsigned8 x4.
  EXPECT_EQ(io->inputs[0].byte_offset, 0);
  EXPECT_EQ(io->inputs[1].byte_offset, 2);
  // BitArea x12 spans offsets 2 to 4, two bytes.
  EXPECT_EQ(io->inputs[2].byte_offset, 4);
  EXPECT_EQ(io->inputs[0].direction, "INPUT");
  EXPECT_EQ(io->inputs[0].conversion.kind, ConversionKind::ByParaVal);
  EXPECT_TRUE(io->has_conversion);
  // Parameter 1 selects the conversion of the input channel; parameter 2 does not.
  EXPECT_TRUE(io->FindParaByIdx(1)->conversion_selector);
  EXPECT_FALSE(io->FindParaByIdx(2)->conversion_selector);
  EXPECT_EQ(io->default_para_text, "0003");
  // The default text "0003" is decoded to the bytes 00 03 in their written order.
  EXPECT_EQ(io->DefaultParaBytes(), (std::vector<uint8_t>{0x00, 0x03}));
  // The id lookup ignores case and returns the same object that ParseIO handed out.
  EXPECT_EQ(catalog_.FindIODefById("za-3104"), io);
  EXPECT_EQ(catalog_.ModulesByProductId().at(0x3104), io);
}

TEST_F(LoaderTest, ModuleFaults) {
  // A channel of length 0 is logged and kept.
  const IODef* io = nullptr;
  // A zero length is logged as -1037, but the channel stays and the load returns 1.
  ASSERT_EQ(LoadModule(Edit(AnalogInputXml(), R"(DataType="Unsigned8" Length="4")", R"(DataType="Unsigned8" Length="0")"), &io), 1);
  EXPECT_EQ(io->inputs.size(), 3u);
  EXPECT_EQ(Containing(log_, "[Error Code: -1037] Length is empty in XML. Name:T_CH1. Func: AssignIOItemXML.").size(), 1u);

  // Missing Features: logged, kept with the features off.
  std::string no_features = AnalogInputXml();
  no_features = Edit(no_features, R"(<Features AddrMapPriority="1" CanCommunication="true" FieldPwrCutoffBefore="false" FieldPwrFreeNext="false" SystemPwrExpansion="0"/>)", "");
  // Without Features the load still succeeds and can_communication stays false.
  ASSERT_EQ(LoadModule(no_features, &io), 1);
  EXPECT_FALSE(io->can_communication);
  EXPECT_EQ(Containing(log_, "Node does not defined. Loc:/IOProfile/DeviceInfo/General/Features. Func: ParseIO.").size(), 1u);

  // Missing DeviceInfo: result 0, nothing registered.
  const size_t before = catalog_.ModulesById().size();
  // A file without DeviceInfo returns 0, not one of the negative codes.
  EXPECT_EQ(LoadModule(Edit(Edit(AnalogInputXml(), "<DeviceInfo ", "<Device "), "</DeviceInfo>", "</Device>")), 0);
  EXPECT_EQ(catalog_.ModulesById().size(), before);
  EXPECT_EQ(Containing(log_, "Node does not defined. Loc:/IOProfile/DeviceInfo. Func: ParseIO.").size(), 1u);

  // OneChSize is required once Input exists.
  EXPECT_EQ(LoadModule(Edit(AnalogInputXml(), R"(<Input OneChSize="2">)", "<Input>")), -6001);
  EXPECT_EQ(Containing(log_, "Attribute is missing: OneChSize. Func:ParseIO. Loc:/IOProfile/DeviceInfo/IOData/Input.").size(), 1u);
}

TEST_F(LoaderTest, UnreadableDefinitionFileIsLoggedAndSkipped) {
  // A directory named like a definition file, so opening fails for a different reason than a
  // missing file.
  std::filesystem::create_directories(folder_.products() / "NA" / "Folder.xml");
  const std::pair<const char*, const char*> cases[] = {{"Nope.xml", "No such file or directory"},
                                                      {"Folder.xml", "Is a directory"}};
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = folder_.products() / "NA" / name;
    // Both failures return -1027 and log the path and the system's reason text.
    EXPECT_EQ(catalog_.ParseNA(file, 0), -1027);
    EXPECT_EQ(Containing(log_, "[Error Code: -1027] Cannot open the file. Check if the file exists or using. "
                               "XML File: " + file.string() + ". Reason: " + reason + ".").size(), 1u);
    // A separate result line ends with the file name and the code.
    EXPECT_EQ(Containing(log_, std::string(name) + ". Result: -1027").size(), 1u);
  }
}

TEST_F(LoaderTest, ListFilesFillTheCatalogAndTheToolBox) {
  // Records each prompt it is shown, so an empty record means no prompt was raised during loading.
  ScriptedPrompter prompter;
  Catalog catalog(&prompter);
  ASSERT_EQ(catalog.LoadAll(folder_.program(), "Eng"), 1);
  EXPECT_TRUE(prompter.shown.empty());

  // Available "True " loads; the placeholder loads without a tool box entry.
  ASSERT_EQ(catalog.Adapters().size(), 2u);
  EXPECT_EQ(catalog.Adapters()[1]->product_id, 0);
  // Only the bus type of the available adapter entry appears; the placeholder adds none.
  EXPECT_EQ(catalog.BusTypes(), (std::vector<std::string>{"ModbusTCP"}));
  // Index 0 is the adapter folder; later folders follow the module categories, as index 2 carrying
  // icon 4 shows.
  ASSERT_EQ(catalog.ToolBox().size(), 3u);
  const ToolBoxFolder& na_folder = catalog.ToolBox()[0];
  EXPECT_EQ(na_folder.caption, "T_GRP_NA text");
  // The folder has a single entry although two adapters loaded, because the placeholder gets no
  // entry.
  ASSERT_EQ(na_folder.entries.size(), 1u);
  EXPECT_EQ(na_folder.entries[0].caption, "ZN-9001");
  EXPECT_EQ(na_folder.entries[0].definition_id, "ZN-9001");

  ASSERT_EQ(catalog.Categories().size(), 2u);
  EXPECT_EQ(catalog.Categories()[1].text_id, "T_GRP_AO");
  EXPECT_EQ(catalog.Categories()[1].desc, "T_GRP_AO desc");
  ASSERT_EQ(catalog.Categories()[1].modules.size(), 1u);
  EXPECT_EQ(catalog.Categories()[1].modules[0]->id, "ZA-4102");
  EXPECT_EQ(catalog.ToolBox()[2].icon_index, 4);
  // The entry takes its icon index from its group.
  EXPECT_EQ(catalog.ToolBox()[2].entries[0].icon_index, 4);
  EXPECT_EQ(catalog.ModulesById().size(), 2u);
}

TEST_F(LoaderTest, ListFileFaults) {
  // Unavailable entries, an unsafe file name, a missing and a broken module file.
  folder_.Put("listNA.xml", Edit(test::ListNaXml(), R"(Available="true" BusType="ModbusTCP")",
                                 R"(Available="false" BusType="ModbusRTU")"));
  // The five entries are: an unavailable one, a name that leaves the folder, a missing file, a
  // file broken by a rename, and a name differing from the file only in case.
  folder_.Put("listIO.xml", R"(<?xml version="1.0" encoding="euc-kr"?>
<IOList>
  <Group Category="T_GRP_AI" IconIdx="3">
    <IO TextId="T_ZA3104" Available="false" DefineFileName="ZA-3104.xml"/>
    <IO TextId="T_ZA4102" Available="true" DefineFileName="../IO/ZA-4102.xml"/>
    <IO TextId="T_CH0" Available="true" DefineFileName="Missing.xml"/>
    <IO TextId="T_CH1" Available="true" DefineFileName="Broken.xml"/>
    <IO TextId="T_ZA4102" Available="true" DefineFileName="za-4102.XML"/>
  </Group>
</IOList>
)");
  // Renaming Dimension makes this module file fail with -6001.
  folder_.Put("IO/Broken.xml", Edit(AnalogInputXml(), R"(<Dimension TextId="T_DIM")", R"(<Dim TextId="T_DIM")"));
  Catalog catalog;
  // Faults in single entries do not fail LoadAll.
  ASSERT_EQ(catalog.LoadAll(folder_.program(), "Eng"), 1);

  // The unavailable placeholder is skipped entirely, bus type included.
  EXPECT_EQ(catalog.Adapters().size(), 1u);
  EXPECT_EQ(catalog.BusTypes().size(), 1u);
  EXPECT_EQ(Containing(log_, "[Info] Available IO is false. T_ZA3104. Func: ParseIOFiles.").size(), 1u);
  // The unavailable note goes to the developer category, not as an error.
  EXPECT_EQ(log_.Matching(LogCategory::Developer, "[Info] Available IO is false.").size(), 1u);
  EXPECT_EQ(Containing(log_, "Not allowed value in xml file. Value: ../IO/ZA-4102.xml. Loc: /IOList/Group/IO/@DefineFileName. Func: ParseIOFiles.").size(), 1u);
  EXPECT_EQ(Containing(log_, "Missing.xml. Result: -1027").size(), 1u);
  EXPECT_EQ(Containing(log_, "Broken.xml. Result: -6001").size(), 1u);
  // The list goes on after each; the module found by a case-insensitive name is
  // the only one in its category, and failed ones are neither there nor in the maps.
  ASSERT_EQ(catalog.Categories().size(), 1u);
  ASSERT_EQ(catalog.Categories()[0].modules.size(), 1u);
  EXPECT_EQ(catalog.Categories()[0].modules[0]->id, "ZA-4102");
  EXPECT_EQ(catalog.ModulesById().size(), 1u);
  // There are three entries although only one module loaded. Entry 0 has an empty definition_id;
  // entry 2 points to the module found despite the case of its name.
  ASSERT_EQ(catalog.ToolBox()[1].entries.size(), 3u);
  EXPECT_EQ(catalog.ToolBox()[1].entries[0].definition_id, "");
  EXPECT_EQ(catalog.ToolBox()[1].entries[2].definition_id, "ZA-4102");
}

TEST_F(LoaderTest, ListThatCannotBeOpenedStopsTheChain) {
  // Without listNA, LoadAll returns 0.
  std::filesystem::remove(folder_.products() / "listNA.xml");
  ScriptedPrompter prompter;
  Catalog catalog(&prompter);
  EXPECT_EQ(catalog.LoadAll(folder_.program(), "Eng"), 0);
  ASSERT_EQ(prompter.Texts().size(), 1u);
  // The prompt puts a line break before the file line, where the log uses a period and a space.
  EXPECT_EQ(prompter.Texts()[0], "Cannot open the file. Check if the file exists or using.\nXML File: " +
                                     (folder_.products() / "listNA.xml").string() +
                                     ". Reason: No such file or directory.");
  // No module was registered, so listIO was not read after the listNA failure.
  EXPECT_TRUE(catalog.ModulesById().empty());   // listIO never read
}

TEST_F(LoaderTest, LaterModuleIdReplacesEarlier) {
  const IODef* first = nullptr;
  const IODef* second = nullptr;
  ASSERT_EQ(LoadModule(AnalogInputXml(), &first), 1);
  // An upper-case 0X prefix is read as hex. The id stays ZA-3104 while the number becomes 0x3105.
  ASSERT_EQ(LoadModule(Edit(AnalogInputXml(), R"(DeviceID="0x3104")", R"(DeviceID="0X3105")"), &second), 1);
  // The id map keeps the later module under the shared id.
  EXPECT_EQ(catalog_.FindIODefById("ZA-3104"), second);
  // The product map keeps both, because the numbers differ.
  EXPECT_EQ(catalog_.ModulesByProductId().at(0x3104), first);
  EXPECT_EQ(catalog_.ModulesByProductId().at(0x3105), second);
}

}  // namespace
}  // namespace kestrion
