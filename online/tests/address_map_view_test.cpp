// The Address Map tab's rows from driver records, and when the model asks the
// driver again.
#include "online/address_map_view.h"

#include <gtest/gtest.h>

#include "online_fixture.h"

namespace kestrion::test {
namespace {

// An address map record owned by the test, shaped like the driver's.
struct RecordBuilder {
  struct Slot {
    std::string name;
    int number = 0;
    std::vector<ChannelAddr> inputs, outputs;
  };
  // Build points the maps into these slots' strings and vectors, and the record into maps and the
  // two texts, so the builder must outlive every record it returns and stay unchanged while one is
  // read.
  std::vector<Slot> slot_list;
  std::vector<SlotMap> maps;
  AddrMapRecord record{};
  // The mode texts reach the grid as they stand, leading space included, as
  // ModeTextsAndSlotsInRecordOrder checks.
  std::string in_text = " #2 Uncompressed Input Processing Data without Status";
  std::string out_text = " #0 Uncompressed Output Processing Data";

  // count channels of width 1 from word/bit, bit addresses from bit_base.
  static std::vector<ChannelAddr> Bits(int count, int word, int bit, int bit_base) {
    std::vector<ChannelAddr> out;
    for (int i = 0; i < count; ++i) {
      // Channel i sits at bit position p = bit + i counted across words, so word and bit carry
      // every 16 positions: Bits(16, 1, 0, 16) ends with p = 15 at word 0x0001, bit 15, bit
      // address 16 + 15 = 31 (0x001F).
      const int p = bit + i;
      out.push_back({1, word + p / 16, p % 16, bit_base + p, const_cast<char*>("DI")});
    }
    return out;
  }
  const AddrMapRecord& Build() {
    // Clearing first keeps a repeated Build, as the model fixture makes on every driver call, from
    // appending a second copy of each slot.
    maps.clear();
    for (Slot& s : slot_list) {
      maps.push_back({0, s.number, s.name.data(), const_cast<char*>("X"), s.inputs.data(), s.inputs.size(),
                      s.outputs.data(), s.outputs.size()});
    }
    record = {1, 2, 0, in_text.data(), out_text.data(), maps.data(), maps.size()};
    return record;
  }
};

// A row as "label|image|ch|in word|in bit|out word|out bit".
std::string RowText(const AddrMapRow& r) {
  // Missing cells stay as empty fields between the bars, so a slot without channels reads
  // "name|image|||||".
  return r.label + "|" + std::to_string(r.image) + "|" + r.channel + "|" + r.input_word + "|" + r.input_bit + "|" +
         r.output_word + "|" + r.output_bit;
}

std::vector<std::string> ChildTexts(const AddrMapRow& row) {
  std::vector<std::string> out;
  for (const AddrMapRow& child : row.children) out.push_back(RowText(child));
  return out;
}

TEST(AddressMapGrid, SlotRowsAndChildRowsFollowTheChannelLayout) {
  struct Case {
    const char* name;
    int inputs, outputs;
    const char* slot_row;
    std::vector<std::string> children;   // first and last child, or all when fewer than three
  };
  const Case cases[] = {
      {"16 inputs", 16, 0, "01: ZX-1216|5|0|0x0001/00|0x0010||",
       {"|-1|1|0x0001/01|0x0011||", "|-1|15|0x0001/0F|0x001F||"}},
      {"2 in, 2 out", 2, 2, "01: ZX-1216|5|0|0x0001/00|0x0010|0x0800/00|0x0000",
       {"|-1|1|0x0001/01|0x0011||", "|-1|0|||0x0800/00|0x0000", "|-1|1|||0x0800/01|0x0001"}},
      {"outputs only", 0, 3, "01: ZX-1216|5|0|||0x0800/00|0x0000",
       {"|-1|1|||0x0800/01|0x0001", "|-1|2|||0x0800/02|0x0002"}},
      {"no channels", 0, 0, "01: ZX-1216|5|||||", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuilder b;
    b.slot_list.push_back({"01: ZX-1216", 5, RecordBuilder::Bits(c.inputs, 1, 0, 16),
                           RecordBuilder::Bits(c.outputs, 0x0800, 0, 0)});
    const AddrMapGrid grid = AddrMapGridFromRecord(b.Build());
    ASSERT_EQ(grid.rows.size(), 1u);
    EXPECT_EQ(RowText(grid.rows[0]), c.slot_row);
    std::vector<std::string> children = ChildTexts(grid.rows[0]);
    // The expected count means the slot row shows channel 0 of the inputs and every further input
    // becomes a child, after which each output gets a child row even though the slot row shows
    // output 0; without inputs the slot row shows output 0 and only the rest are children. For 2
    // in, 2 out that is 1 + 2 = 3 children.
    EXPECT_EQ(children.size(), static_cast<size_t>(std::max(c.inputs - 1, 0) + (c.inputs ? c.outputs : std::max(c.outputs - 1, 0))));
    // Long child lists are cut to first and last to match the case's two entries; a case with
    // exactly three children, as 2 in, 2 out, is compared whole.
    if (children.size() >= 3 && c.children.size() == 2) children = {children.front(), children.back()};
    EXPECT_EQ(children, c.children);
  }
}

TEST(AddressMapGrid, CellsUseUpperCaseHexWithTheirMinimumWidths) {
  // Word cells have at least four upper-case hex digits, then a slash and two hex digits for the
  // bit.
  EXPECT_EQ(WordCellText(0x8000, 3), "0x8000/03");
  EXPECT_EQ(WordCellText(0x1, 15), "0x0001/0F");
  EXPECT_EQ(WordCellText(0x12345, 0), "0x12345/00");   // never cut
  EXPECT_EQ(BitCellText(0xabc), "0x0ABC");
}

TEST(AddressMapGrid, ModeTextsAndSlotsInRecordOrder) {
  RecordBuilder b;
  b.slot_list.push_back({"ZX-3140", 1, {}, {}});
  b.slot_list.push_back({"01: ZX-1204", 7, RecordBuilder::Bits(4, 0x8000, 3, 0x8003), {}});
  const AddrMapGrid grid = AddrMapGridFromRecord(b.Build());
  EXPECT_EQ(grid.input_mode_text, b.in_text);
  EXPECT_EQ(grid.output_mode_text, b.out_text);
  ASSERT_EQ(grid.rows.size(), 2u);
  // A slot with no channels still gets a row with its image number, but empty channel and address
  // cells.
  EXPECT_EQ(RowText(grid.rows[0]), "ZX-3140|1|||||");
  // The second slot's first channel starts at bit 3 of word 0x8000, and the word cell carries that
  // bit.
  EXPECT_EQ(grid.rows[1].input_word, "0x8000/03");
}

class AddressMapModel : public OnlineTest {
 protected:
  AddressMapModel() {
    builder.slot_list.push_back({"NA", 1, {}, {}});
    builder.slot_list.push_back({"01: ZX-1204", 2, RecordBuilder::Bits(4, 0, 0, 0), {}});
    // Each ask hands out the same builder record, or nothing while answer is false, which lets a
    // test make the driver refuse.
    driver.on_address_map = [this](intptr_t, int) { return answer ? const_cast<AddrMapRecord*>(&builder.Build()) : nullptr; };
    // Freed records are kept so a test can check that the model gives each one back.
    driver.on_free_address_map = [this](AddrMapRecord* r) { freed.push_back(r); };
  }
  // Counts asks over the whole test, for every node together.
  size_t Asked() const { return driver.CallsOf("drvGetAddresMap").size(); }

  RecordBuilder builder;
  bool answer = true;
  std::vector<AddrMapRecord*> freed;
};

TEST_F(AddressMapModel, AsksAgainOnlyForANewNodeAForcedRefreshOrAChangedImageMode) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {"ZX-1204", "ZX-2204"}, "10.0.0.5");
  AddressMapViewModel model(*binder);

  // RefreshView answers 1 when it asked the driver and rebuilt the grid and 2 when it kept what it
  // had; the Asked counts below follow this.
  EXPECT_EQ(model.RefreshView(&na, 0), 1);
  EXPECT_EQ(driver.CallsOf("drvGetAddresMap").back().args[2], "-1");   // the adapter: the whole station
  EXPECT_EQ(model.Grid().rows.size(), 2u);
  EXPECT_EQ(freed.size(), 1u);   // the record goes back at once
  EXPECT_EQ(model.RefreshView(&na, 0), 2);
  EXPECT_EQ(Asked(), 1u);
  // A nonzero second argument forces a new ask for the same node.
  EXPECT_EQ(model.RefreshView(&na, 1), 1);
  RecordValueEdit(na, {.stored = true, .image_mode_changed = true});   // an InputMode edit
  // The image mode edit makes the same node ask again without forcing, and the edit flag is
  // cleared once the map is read.
  EXPECT_EQ(model.RefreshView(&na, 0), 1);
  EXPECT_FALSE(DriverBinder::Link(na)->image_mode_edited);
  EXPECT_EQ(Asked(), 3u);

  // A module asks for its place in the list.
  EXPECT_EQ(model.RefreshView(na.Modules()[1].get(), 0), 1);
  // The second module in the adapter's list asks with "2", where the adapter itself asked with
  // "-1".
  EXPECT_EQ(driver.CallsOf("drvGetAddresMap").back().args[2], "2");

  // Only the shown label of row 0 changes; the driver is not asked.
  model.RenewFirstLabel("Renamed");
  EXPECT_EQ(model.Grid().rows[0].label, "Renamed");
}

TEST_F(AddressMapModel, ARefusedMapOrAProjectLeavesTheGridAndModeTextsEmpty) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  AddressMapViewModel model(*binder);
  ASSERT_EQ(model.RefreshView(&na, 0), 1);
  ASSERT_FALSE(model.Grid().input_mode_text.empty());

  answer = false;   // the driver refuses (an invalid image mode)
  // The refusal still counts as an ask (1) and clears the rows and both mode texts instead of
  // keeping the last map.
  EXPECT_EQ(model.RefreshView(&na, 1), 1);
  EXPECT_TRUE(model.Grid().rows.empty());
  EXPECT_TRUE(model.Grid().input_mode_text.empty());
  EXPECT_TRUE(model.Grid().output_mode_text.empty());

  answer = true;
  // A project node is not answered from the driver: 2 comes back and the grid stays empty, and
  // even a forced refresh with no node gives 2.
  EXPECT_EQ(model.RefreshView(&project, 0), 2);
  EXPECT_TRUE(model.Grid().rows.empty());
  EXPECT_EQ(model.RefreshView(nullptr, 1), 2);
}

}  // namespace
}  // namespace kestrion::test
