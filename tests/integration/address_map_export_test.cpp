// The address map export against the Address Map tab, both from the real
// driver library: every channel's cells are the same in every image mode.
#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "core/prompter.h"
#include "exports/address_map_export.h"
#include "online/address_map_view.h"
#include "online/binding.h"
#include "online/process_image_model.h"
#include "project/workspace.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// Root of the shipped data: the catalog and the driver binder's settings are both given this
// folder.
constexpr const char* kDist = KESTRION_TEST_DIST;

// One channel as a cell pair: "slot|direction|channel|word cell|bit cell".
using Cells = std::vector<std::string>;

// Joining with '|' lets whole cell lists compare with one EXPECT_EQ and print readable mismatches;
// slot 2, "Input", channel "3", word "0x0004/00", bit "0x0040" gives "2|Input|3|0x0004/00|0x0040".
std::string Cell(size_t slot, const char* direction, const std::string& channel, const std::string& word,
                 const std::string& bit) {
  return std::to_string(slot) + "|" + direction + "|" + channel + "|" + word + "|" + bit;
}

// The tab's rows read back channel by channel. A slot row with inputs also
// shows output 0, which its own child row repeats: checked here, listed once.
Cells TabCells(const AddrMapGrid& grid) {
  Cells cells;
  for (size_t slot = 0; slot < grid.rows.size(); ++slot) {
    const AddrMapRow& top = grid.rows[slot];
    // A top row counts as an input when it has an input word; otherwise it is listed as an output
    // only if it has an output word, so a row with neither adds no cell.
    const bool has_inputs = !top.input_word.empty();
    if (has_inputs) cells.push_back(Cell(slot, "Input", top.channel, top.input_word, top.input_bit));
    else if (!top.output_word.empty()) cells.push_back(Cell(slot, "Output", top.channel, top.output_word, top.output_bit));
    for (const AddrMapRow& child : top.children) {
      if (!child.input_word.empty()) {
        cells.push_back(Cell(slot, "Input", child.channel, child.input_word, child.input_bit));
      } else {
        // Output 0 of a slot with inputs shows on both the top row and this child; the top row's
        // copy is checked against the child here, and only the child's is listed.
        if (has_inputs && child.channel == "0") {
          EXPECT_EQ(child.output_word, top.output_word);
          EXPECT_EQ(child.output_bit, top.output_bit);
        }
        cells.push_back(Cell(slot, "Output", child.channel, child.output_word, child.output_bit));
      }
    }
  }
  return cells;
}

// The word cell is rebuilt as word address, slash, bit, the form the tab's word cell is compared
// in.
Cells ExportCells(const std::vector<AddressMapExportRow>& rows) {
  Cells cells;
  for (const AddressMapExportRow& r : rows) {
    cells.push_back(Cell(static_cast<size_t>(r.slot), r.direction.c_str(), std::to_string(r.channel),
                         r.word_address + "/" + r.bit, r.bit_address));
  }
  return cells;
}

// Finds the item by text id in the adapter's first parameter block, writes the mode into the
// monitor-init memory and records the edit as stored with an image-mode change; an id not found
// fails the test.
void SetMode(AdapterNode& adapter, const char* item_id, int mode) {
  for (const ParaDef& item : adapter.Def()->blocks[0].items) {
    if (item.text_id == item_id) {
      ASSERT_EQ(adapter.WriteValue(std::to_string(mode), kMemoryMonInit, AddressOf(item)), ValueResult::Done);
      RecordValueEdit(adapter, {.stored = true, .image_mode_changed = true});
      return;
    }
  }
  FAIL() << "no " << item_id;
}

TEST(AddressMapExport, EqualsTheTabForA32ModuleStationInEveryImageMode) {
  Catalog catalog;
  ASSERT_EQ(catalog.LoadAll(kDist, "Eng"), 1);
  ProjectWorkspace workspace(catalog);
  DlopenDriverLoader loader;
  ScriptedPrompter prompter;
  DriverBinder binder(workspace, loader, prompter, OnlineSettings{kDist, {}, "Eng"});
  ProjectNode* project = workspace.CreateProject("Plant", "/tmp", "IDB_ModbusTCP");
  AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", "Station");
  const std::vector<std::string> models = {"ZX-1204", "ZX-2208", "ZX-3204", "ZX-1216", "ZX-2216", "ZX-4204",
                                           "ZX-5211", "ZX-1208", "ZX-2204", "ZX-3214", "ZX-4214", "ZX-1304"};
  // 32 modules cycling the 12 models: module i uses models[i % 12], so IO12 is a ZX-1204 again.
  for (int i = 0; i < 32; ++i) {
    ASSERT_NE(workspace.CreateModule(na, "IO" + std::to_string(i), "IO_" + models[static_cast<size_t>(i) % models.size()]),
              nullptr);
  }
  binder.BindProject(*project);
  AddressMapViewModel tab(binder);
  BinderAddressMapSource source(binder);

  // Eight combinations: input modes 0 to 3, each with output modes 0 and 1.
  for (int input_mode = 0; input_mode <= 3; ++input_mode) {
    for (int output_mode = 0; output_mode <= 1; ++output_mode) {
      SCOPED_TRACE(testing::Message() << "input mode " << input_mode << ", output mode " << output_mode);
      SetMode(*na, "InputMode", input_mode);
      SetMode(*na, "OutputMode", output_mode);
      ASSERT_EQ(tab.RefreshView(na, 0), 1);
      // 33 rows: slot 0 plus one per module, the slot index used by TabCells.
      ASSERT_EQ(tab.Grid().rows.size(), 33u);
      EXPECT_NE(tab.Grid().input_mode_text.find(std::to_string(input_mode)), std::string::npos);
      // The export reads through BinderAddressMapSource while the tab refreshes from the binder;
      // equal cells mean both paths place every channel alike.
      const std::optional<std::vector<AddressMapExportRow>> rows = CollectAddressMap({na}, source);
      ASSERT_TRUE(rows.has_value());
      const Cells cells = TabCells(tab.Grid());
      // Keeps two lists that are both empty or nearly so from passing as equal.
      EXPECT_GT(cells.size(), 200u);
      EXPECT_EQ(ExportCells(*rows), cells);
    }
  }
  // The compressed modes really move channels: mode 1 differs from mode 0.
  SetMode(*na, "InputMode", 0);
  // Only the input mode differs between the two collections; the output mode stays at 1 from the
  // loop's last pass.
  const std::optional<std::vector<AddressMapExportRow>> plain = CollectAddressMap({na}, source);
  SetMode(*na, "InputMode", 1);
  const std::optional<std::vector<AddressMapExportRow>> packed = CollectAddressMap({na}, source);
  ASSERT_TRUE(plain && packed);
  EXPECT_NE(ExportCells(*plain), ExportCells(*packed));
}

TEST(AddressMapExport, CsvIsUtf8WithBomAndQuotesNamesThatNeedIt) {
  // The fields hold a comma, double quotes and non-ASCII text, the cases the CSV writer has to
  // quote and encode.
  AddressMapExportRow row{"Line 1, east", 2, "ZX-3204", "Tank \"A\" 한", 3, "Input", "0x0004", "00", "0x0040",
                          "Signed16", "mA"};
  const std::string csv = AddressMapCsv({row});
  // A UTF-8 byte order mark comes first; then the header and the row follow, each ending in CRLF,
  // with inner quotes doubled inside quoted fields.
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(csv.substr(3), std::string(kAddressMapCsvHeader) + "\r\n" +
                               "\"Line 1, east\",2,ZX-3204,\"Tank \"\"A\"\" 한\",3,Input,0x0004,00,0x0040,Signed16,mA\r\n");
}

// The Process Image tab without a station: nothing online to read.
class NoStation : public OnlineAreaSource {
 public:
  // Every online read returns no data, and comm block text is empty.
  std::optional<std::span<const uint8_t>> Read(Node&, int, std::string_view, bool) override { return std::nullopt; }
  std::string CommBlockText(std::string_view, std::string_view, AdapterNode&) override { return {}; }
};

TEST(AddressMapExport, DataTypeAndUnitComeFromTheChannelThatHoldsTheBitsUnderItsRangeSelector) {
  Catalog catalog;
  ASSERT_EQ(catalog.LoadAll(kDist, "Eng"), 1);
  ProjectWorkspace workspace(catalog);
  ProjectNode* project = workspace.CreateProject("Plant", "/tmp", "IDB_ModbusTCP");
  AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", "Station");
  ModuleNode* ai = workspace.CreateModule(na, "Tank", "IO_ZX-3204");
  ASSERT_NE(ai, nullptr);
  const IODef& def = *ai->Def();
  ASSERT_GE(def.inputs.size(), 2u);
  // Channel 1's range selector set to 0~20 mA; channel 0 keeps 0~10 V.
  const ParaDef* range1 = def.ConversionSelector(def.inputs[1]);
  ASSERT_NE(range1, nullptr);
  // Value 2 is written to channel 1's range selector in the parameter memory; channel 0's selector
  // is not written.
  ASSERT_EQ(ai->WriteValue("2", kMemoryPara, AddressOf(*range1)), ValueResult::Done);
  // Channel 0's bit count serves as the width of both driver channels in the map below.
  const int width = ChannelBitCount(def.inputs[0], true);
  // Two driver channels of the module, one per catalog channel.
  StationAddressMap map;
  map.slot_maps.push_back({0, "NA", {}, {}});
  // Slot 0 has no channels; slot 1 has two AI channels, and the second entry's 4 and 64 come out
  // as word address 0x0004 and bit address 0x0040 (64 = 0x40).
  map.slot_maps.push_back({1, "X", {{"AI", width, 3, 0, 48}, {"AI", width, 4, 0, 64}}, {}});
  const std::vector<AddressMapExportRow> rows = AddressMapRows(*na, map);
  // Both rows come from slot 1's two entries, in order, since slot 0 lists none.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].slot, 1);
  EXPECT_EQ(rows[1].model, "ZX-3204");
  EXPECT_EQ(rows[1].user_name, "Tank");
  EXPECT_EQ(rows[1].adapter, "Station");
  EXPECT_EQ(rows[1].data_type, def.inputs[1].data_type_name);
  EXPECT_EQ(rows[0].unit, "(V)");
  EXPECT_EQ(rows[1].unit, "(mA)");
  EXPECT_EQ(rows[1].word_address, "0x0004");
  EXPECT_EQ(rows[1].bit_address, "0x0040");
  // The unit is the last CSV field, so it sits right before the CRLF.
  EXPECT_NE(AddressMapCsv(rows).find(",(mA)\r\n"), std::string::npos);

  // The Process Image tab shows the same unit for the same channels.
  NoStation no_station;
  ProcessImageModel tab(no_station);
  ASSERT_EQ(tab.RefreshView(ai, 1, 0, 0), 1);
  std::vector<std::string> tab_units;
  for (const ProcessImageRow& row : tab.Rows()) {
    // Only rows of the two catalog channels are kept, in the tab's order, to match export rows 0
    // and 1.
    if (row.channel == &def.inputs[0] || row.channel == &def.inputs[1]) tab_units.push_back(row.unit);
  }
  EXPECT_EQ(tab_units, (std::vector<std::string>{rows[0].unit, rows[1].unit}));
}

}  // namespace
}  // namespace kestrion
