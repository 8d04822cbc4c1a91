// Compare with offline against the recording fake driver: the configuration
// level, the parameter level and one item's comparison by data type.
#include "online/compare.h"

#include <gtest/gtest.h>

#include "online/messages.h"
#include "online/online_values.h"
#include "online/parameters_model.h"
#include "transfer_fixture.h"

namespace kestrion::test {
namespace {

using Entries = std::vector<CompareEntry>;

// The fixture adds two helpers to TransferTest. Each test sets the fake driver's station, the
// served area images and the failing areas, then reads the comparison entries and the driver calls
// it recorded.
class Compare : public TransferTest {
 protected:
  // Returns the catalog's own definition by reference, so a test can change its product_id in
  // place. When the name is missing it records a failure and returns the first adapter, so the
  // test goes on without a null reference.
  NADef& AdapterDef(const std::string& model) {
    for (const auto& def : catalog->Adapters()) {
      if (def->name == model) return *def;
    }
    ADD_FAILURE() << model;
    return *catalog->Adapters().front();
  }
  // Target "NA" compares one adapter. With parameters set, the parameter level runs after an equal
  // configuration. Entries are appended to list, and the result is kCompareEqual,
  // kCompareDifferent or kCompareFailed.
  int Run(AdapterNode& adapter, Entries& list, bool parameters = false) {
    return transfers.Comparer().CompareOffline(list, "NA", &adapter, parameters);
  }
};

// Each case sets the project's product ID in the catalog and the ID the station reports. A
// different result must list exactly one configuration row at depth 0, giving the adapter's label,
// the project model, the online name and the verdict.
TEST_F(Compare, AdapterProductNumbers) {
  struct Case {
    uint16_t project;
    uint16_t station;
    int result;
    std::string online;
    std::string verdict;
  };
  NADef& def = AdapterDef("ZX-3140");
  const uint16_t own = def.product_id;
  // A station ID the catalog knows is shown by its model name, as in the second case. An unknown
  // one is shown in hex with kUnknownProduct, as in the last case.
  AdapterDef("ZX-3173").product_id = 0x0402;   // the station's 0x0402 has a catalog name
  const std::vector<Case> cases = {
      {0x0402, 0x0401, kCompareEqual, "", ""},
      {0x0401, 0x0402, kCompareDifferent, "ZX-3173", onlmsg::kMismatchProduct},
      {0, 0x3172, kCompareEqual, "", ""},   // the placeholder accepts any station
      {own, 0x1234, kCompareDifferent, "0x1234", onlmsg::kUnknownProduct},
  };
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& adapter = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  for (const Case& c : cases) {
    // def refers to the catalog entry found by AdapterDef, so each case changes the ID that the
    // comparison reads for ZX-3140.
    def.product_id = c.project;
    // A station answer is its product ID and its list of module IDs; here no modules are given.
    driver.station = FakeDriver::Station{c.station, {}};
    Entries list;
    EXPECT_EQ(Run(adapter, list), c.result) << c.project << " " << c.station;
    if (c.result == kCompareEqual) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    EXPECT_EQ(list, (Entries{{kCompareConfiguration, 0, adapter.TreeLabel(0), "ZX-3140", c.online,
                              c.verdict}}));
  }
}

// Modules are compared slot by slot against the station's list. A project module with no station
// module, or a station module with no project module, gets a row with "X" on the missing side.
TEST_F(Compare, ModulesSlotBySlot) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& adapter = AddAdapter(project, "ZX-3140", {"ZX-1204", "ZX-2208", "ZX-3204"}, "10.0.0.5");
  const uint16_t own = adapter.Def()->product_id;
  const std::string second = adapter.Modules()[1]->TreeLabel(0);

  // One module fewer in the station: the project's third is missing online.
  driver.station = FakeDriver::Station{own, {0x1204, 0x2208}};
  Entries list;
  EXPECT_EQ(Run(adapter, list, true), kCompareDifferent);
  // The missing module's row label carries its slot number ("03"). The online column is "X" and
  // the verdict is left empty.
  EXPECT_EQ(list, (Entries{{kCompareConfiguration, 0, "03: Non-exist online", "ZX-3204", "X", ""}}));
  EXPECT_TRUE(driver.CallsOf("drvRead").empty()) << "no parameter level when the configuration differs";
  // The station's IO configuration is fetched once per comparison.
  EXPECT_EQ(driver.CallsOf("drvFreeGetIOConfig").size(), 1u);

  // A swapped module, two more, a module of another family and one the
  // catalog does not know.
  driver.station = FakeDriver::Station{own, {0x1204, 0x1208, 0x3204, 0x2208, 0x1108, 0x7777}};
  list.clear();
  EXPECT_EQ(Run(adapter, list), kCompareDifferent);
  // Traced: slot 1 matches. Slot 2 holds 0x1208 where the project has ZX-2208, so that row uses
  // the project module's tree label and "Mismatch product". Slot 3 matches. The three extra
  // station modules come after it in station order, with "X" on the project side; the two IDs the
  // catalog lacks are shown in hex.
  EXPECT_EQ(list, (Entries{{kCompareConfiguration, 0, second, "ZX-2208", "ZX-1208", "Mismatch product"},
                           {kCompareConfiguration, 0, "Non-exist offline", "X", "ZX-2208", ""},
                           {kCompareConfiguration, 0, "Non-exist offline", "X", "0x1108", "Unknown product"},
                           {kCompareConfiguration, 0, "Non-exist offline", "X", "0x7777", "Unknown product"}}));
  // Product ID 4360 is 0x1108 in decimal, so this match counts only the line for that module.
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1047] Cannot find IO definition object. Product ID: 4360.")
                .size(),
            1u);

  // A project without modules takes the catalog's definition as it is.
  AdapterNode& bare = AddAdapter(project, "ZX-3140", {}, "10.0.0.6");
  driver.station = FakeDriver::Station{own, {0x2208}};
  list.clear();
  EXPECT_EQ(Run(bare, list), kCompareDifferent);
  EXPECT_EQ(list, (Entries{{kCompareConfiguration, 0, "Non-exist offline", "X", "ZX-2208", ""}}));

  // No station answer: failure, nothing listed.
  driver.station.reset();
  list.clear();
  // With no station answer the comparison fails before any row is added.
  EXPECT_EQ(Run(adapter, list), kCompareFailed);
  EXPECT_TRUE(list.empty());
  list.clear();
  // Only "NA" is a valid target. "IO" is logged as a bug and fails without listing anything.
  EXPECT_EQ(transfers.Comparer().CompareOffline(list, "IO", &adapter, false), kCompareFailed);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Invalid compare target. Target:IO.").size(), 1u);
}

// At the parameter level the adapter gets one head row at depth 1. Differences from both its
// monitoring-initial block and its parameter block follow under that row, and each module with a
// difference gets its own head row.
TEST_F(Compare, ParameterLevelSharesTheAdapterHeadRow) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& adapter = AddAdapter(project, "ZX-3140", {"ZX-1204", "ZX-2208", "ZX-3204"}, "10.0.0.5");
  // The fake station is made to match the project, so the configuration level finds no difference
  // and the parameter level is reached.
  StationAsProject(adapter);
  ServeImages(adapter);
  // The image served for an area is a copy of the project's bytes with selected bytes changed, so
  // only those items can differ.
  std::vector<uint8_t> mon_init = *adapter.Memory(kMemoryMonInit);
  mon_init[24] = 30;   // TCP connection timeout 60 -> 30 (changeable)
  mon_init[0] = 0x12;  // firmware (read-only): never listed
  images[kAreaMonInit] = mon_init;
  std::vector<uint8_t> para = ProjectParameterImage(adapter);
  para[0] = 1;         // adapter: outputs on communication loss 2 -> 1 (value list)
  para[4] = 0x01;      // ZX-1204: its one parameter 3 -> 1
  images[kAreaPara] = para;

  Entries list;
  ASSERT_EQ(Run(adapter, list, true), kCompareDifferent);
  const std::string na = adapter.TreeLabel(0);
  const std::string io = adapter.Modules()[0]->TreeLabel(0);
  // Five rows: the adapter head, its timeout and its communication-loss item, the ZX-1204 head and
  // its one parameter.
  ASSERT_EQ(list.size(), 5u) << ::testing::PrintToString(list.size());
  EXPECT_EQ(list[0], (CompareEntry{kCompareParameter, 1, na, "", "", ""}));
  EXPECT_EQ(list[1], (CompareEntry{kCompareParameter, 0, "TCP connection timeout (s)", "60", "30", "Mismatch value"}));
  EXPECT_EQ(list[2], (CompareEntry{kCompareParameter, 0, "Outputs on communication loss", "Use the module settings",
                                   "Hold last values", "Mismatch value"}));
  EXPECT_EQ(list[3], (CompareEntry{kCompareParameter, 1, io, "", "", ""}));
  // For the module's item only the kind and the verdict are checked.
  EXPECT_EQ(list[4].kind, kCompareParameter);
  EXPECT_EQ(list[4].result, "Mismatch value");

  // Monitoring-initial blocks are the adapter's own read, the parameters the whole station's.
  const auto reads = driver.CallsOf("drvRead");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].args[2], "0");
  EXPECT_EQ(reads[0].args[3], "1");
  // The third argument is "-1" for the whole-station parameter read.
  EXPECT_EQ(reads[1].args[2], "-1");

  // Equal station: equal, nothing listed; a failed read fails.
  images[kAreaMonInit] = *adapter.Memory(kMemoryMonInit);
  images[kAreaPara] = ProjectParameterImage(adapter);
  list.clear();
  EXPECT_EQ(Run(adapter, list, true), kCompareEqual);
  EXPECT_TRUE(list.empty());
  // Putting kAreaPara in failing makes that read fail, so the result is kCompareFailed.
  failing.insert(kAreaPara);
  EXPECT_EQ(Run(adapter, list, true), kCompareFailed);
}

// The project's value is written through WriteValue and the station's byte is set directly. The
// comparison row and the parameters view must then both render the station's value through the
// same value list.
TEST_F(Compare, IpSettingMethodReadsTheSameInTheParametersViewAndInTheComparison) {
  // The station holds 1 ("BOOTP / DHCP" in the value list), the project 0
  // ("Static IP"): the view and the comparison must both show the station's 1.
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& adapter = AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  StationAsProject(adapter);
  ServeImages(adapter);
  const ParaDef* method = nullptr;
  for (const ParaDef& item : adapter.Def()->blocks[0].items) {
    if (item.text_id == "T_IPSettingMethod") method = &item;
  }
  ASSERT_NE(method, nullptr);
  ASSERT_EQ(adapter.WriteValue("0", kMemoryMonInit, AddressOf(*method)), ValueResult::Done);
  std::vector<uint8_t> mon_init = *adapter.Memory(kMemoryMonInit);
  mon_init[method->byte_offset] = 1;
  images[kAreaMonInit] = mon_init;
  // The parameter image equals the project's, so the only difference is the method: one head row
  // plus one item row.
  images[kAreaPara] = ProjectParameterImage(adapter);

  Entries list;
  ASSERT_EQ(Run(adapter, list, true), kCompareDifferent);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], (CompareEntry{kCompareParameter, 0, "IP setting method", "Static IP", "BOOTP / DHCP",
                                   "Mismatch value"}));

  BinderAreaSource source(*binder);
  ParametersModel view(source);
  // RefreshView and UpdateOnlineValues each return 1 on success; the online column is filled only
  // after UpdateOnlineValues.
  ASSERT_EQ(view.RefreshView(&adapter, 1, kViewUser), 1);
  ASSERT_EQ(view.UpdateOnlineValues(0), 1);
  // A negative row means the item is not shown in the view.
  const int row = view.RowOf(*method);
  ASSERT_GE(row, 0);
  EXPECT_EQ(view.Rows()[static_cast<size_t>(row)].project, "Static IP");
  EXPECT_EQ(view.Rows()[static_cast<size_t>(row)].online, "BOOTP / DHCP");
}

// Bit items mask one bit. Bit areas take length bits from bit_offset: 0x30 and 0x50 shifted right
// by 4 and masked with 7 give 3 and 5, while 0x3F and 0xB0 both give 3. Unsigned16 reads
// little-endian (0x10, 0x27 is 10000). Byte areas and float32 print hex with the last byte first,
// and strings stop at the zero byte.
TEST(CompareValue, ByDataType) {
  struct Case {
    const char* name;
    DataTypeCode type;
    uint16_t offset, bit, length;
    std::vector<uint8_t> project, station;
    ValueCompare result;
    std::string project_text, station_text;
  };
  const std::vector<Case> cases = {
      {"bit equal, other bits differ", DataTypeCode::Bit, 0, 2, 1, {0x04}, {0xFB | 0x04}, ValueCompare::Equal, "", ""},
      {"bit differs", DataTypeCode::Bit, 0, 2, 1, {0x04}, {0x00}, ValueCompare::Different, "1", "0"},
      {"bit field", DataTypeCode::BitArea, 0, 4, 3, {0x30}, {0x50}, ValueCompare::Different, "3", "5"},
      {"bit field, neighbours ignored", DataTypeCode::BitArea, 0, 4, 3, {0x3F}, {0xB0}, ValueCompare::Equal, "", ""},
      {"signed byte", DataTypeCode::Integer8, 1, 0, 1, {0, 0xFF}, {0, 0x01}, ValueCompare::Different, "-1", "1"},
      {"unsigned 16", DataTypeCode::Unsigned16, 0, 0, 1, {0x10, 0x27}, {0x64, 0x00}, ValueCompare::Different, "10000",
       "100"},
      {"byte area", DataTypeCode::ByteArea, 0, 0, 2, {0x01, 0x02}, {0x01, 0x03}, ValueCompare::Different, "0x0201",
       "0x0301"},
      {"string", DataTypeCode::String, 0, 0, 3, {'a', 'b', 0}, {'a', 'c', 0}, ValueCompare::Different, "ab", "ac"},
      {"float32 equal by bytes", DataTypeCode::Float32, 0, 0, 1, {1, 2, 3, 4}, {1, 2, 3, 4}, ValueCompare::Equal, "",
       ""},
      {"float32 differs", DataTypeCode::Float32, 0, 0, 1, {0, 0, 0x80, 0x3F}, {0, 0, 0, 0x40}, ValueCompare::Different,
       "0x3F800000", "0x40000000"},
      {"ip address", DataTypeCode::IPAddr, 0, 0, 4, {10, 0, 0, 5}, {10, 0, 0, 6}, ValueCompare::Different, "10.0.0.5",
       "10.0.0.6"},
      {"past the station's bytes", DataTypeCode::Unsigned16, 2, 0, 1, {0, 0, 1, 0}, {0, 0, 1},
       ValueCompare::NotComparable, "", ""},
      {"length 0 (catalog fault)", DataTypeCode::Unsigned8, 0, 0, 0, {1}, {1}, ValueCompare::Different, "", ""},
      {"bit field past the byte", DataTypeCode::BitArea, 0, 6, 3, {0}, {0}, ValueCompare::Different, "", ""},
  };
  RecordingLog log;
  ModuleNode node;   // memory order 0
  for (const Case& c : cases) {
    ParaDef item;
    item.name = c.name;
    item.data_type = c.type;
    item.byte_offset = c.offset;
    item.bit_offset = c.bit;
    item.length = c.length;
    // Both texts start non-empty so the test proves CompareValue overwrites them, leaving them
    // empty when values are equal or cannot be compared.
    std::string project_text = "stale";
    std::string station_text = "stale";
    EXPECT_EQ(CompareValue(item, c.project, c.station, node, project_text, station_text), c.result) << c.name;
    EXPECT_EQ(project_text, c.project_text) << c.name;
    EXPECT_EQ(station_text, c.station_text) << c.name;
  }
  // Only the item whose offset runs past the station's bytes is logged as not comparable.
  EXPECT_EQ(log.Matching(LogCategory::Error, "Item cannot be compared").size(), 1u);
  // Length 0, and a 3-bit field starting at bit 6, are both rejected as invalid parameters: they
  // count as Different with empty texts.
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Invalid function parameter.").size(), 2u);
}

}  // namespace
}  // namespace kestrion::test
