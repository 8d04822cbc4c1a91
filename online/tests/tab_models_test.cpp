// The rows of the Process Image and Parameter tabs on stations built in code,
// with the station's bytes handed in by the test.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "online/binding.h"
#include "online/comm_block_text.h"
#include "online/parameters_model.h"
#include "online/process_image_model.h"
#include "core/text.h"
#include "project/display_text.h"
#include "project/value_edit.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

class FakeAreas : public OnlineAreaSource {
 public:
  // Records every request and answers from the bytes keyed by node and area; nullopt means the
  // area cannot be read, and the span views the stored vector, which stays valid while that entry
  // is not replaced.
  std::optional<std::span<const uint8_t>> Read(Node& node, int area, std::string_view, bool) override {
    reads.push_back({&node, area});
    const auto it = bytes.find({&node, area});
    if (it == bytes.end()) return std::nullopt;
    return std::span<const uint8_t>(it->second);
  }
  std::string CommBlockText(std::string_view key, std::string_view value, AdapterNode&) override {
    // Delegates to CommBlockDisplayText with "Eng" and nullopt as the last argument.
    return CommBlockDisplayText(key, value, "Eng", std::nullopt);
  }
  std::map<std::pair<const Node*, int>, std::vector<uint8_t>> bytes;
  std::vector<std::pair<const Node*, int>> reads;
};

ChannelDef Channel(const char* type, const char* name, DataTypeCode data_type, uint16_t offset, uint16_t length,
                   const char* unit = "") {
  ChannelDef c;
  c.channel_type = type;
  c.name = c.text_id = name;
  c.data_type = data_type;
  c.byte_offset = offset;
  c.length = length;
  c.unit = unit;
  return c;
}

// The id fills the text id, name and type alike; every item is visible, rule goes to
// allowed_values, and list names the value list to choose from.
ParaDef Item(const char* id, DataTypeCode type, uint16_t offset, uint16_t length, bool changeable,
             const char* rule = "", const char* list = "") {
  ParaDef p;
  p.text_id = p.name = p.type = id;
  p.data_type = type;
  p.byte_offset = offset;
  p.length = length;
  p.changeable = changeable;
  p.visible = true;
  p.allowed_values = rule;
  p.value_item_target = list;
  return p;
}

// One station: an adapter with a MON_INIT block and a listed parameter, and
// modules DI16, DO16, AO2 and a DI8 that takes no part in the data.
class TabModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adapter_def.id = adapter_def.name = "NA-T";
    adapter_def.icon_index = 3;
    // The MON_INIT block holds a read-only two-byte Firmware area at 0 and a changeable 16-bit
    // T_Timeout at 2, limited by its rule to 0 to 3600.
    adapter_def.blocks[0].items = {Item("Firmware", DataTypeCode::ByteArea, 0, 2, false),
                                   Item("T_Timeout", DataTypeCode::Unsigned16, 2, 1, true, "1,0,3600")};
    for (ParaDef& item : adapter_def.blocks[0].items) item.memory = kMemoryMonInit;
    adapter_def.blocks[0].size = 4;
    // Bytes 2 and 3 are 0x3C, 0x00, which the Parameter tab shows as T_Timeout 60.
    adapter_def.comm_init_image = {0x00, 0x00, 0x3C, 0x00};
    // The second field of each entry is the stored content: 0 shows Clear and 1 shows Hold, as the
    // choice tests confirm.
    adapter_def.value_lists["VL_Fault"] = {{"", "0", "Clear", "", ""}, {"", "1", "Hold", "", ""}};
    adapter_def.parameters = {Item("T_Fault", DataTypeCode::Unsigned8, 0, 1, true, "", "VL_Fault"),
                              Item("T_Locked", DataTypeCode::Unsigned8, 1, 1, false, "1,0,9")};
    adapter_def.para_length = 2;
    adapter_def.default_para_image = {0x07, 0x02};   // 7: in no entry of VL_Fault

    di.id = di.name = "DI16";
    di.category = "SDI";
    di.input_length = 2;
    di.can_communication = true;
    // One bit-area channel of 16 elements over the two input bytes gives 16 rows.
    di.inputs = {Channel("DI", "Input", DataTypeCode::BitArea, 0, 16)};
    do16 = di;
    do16.id = do16.name = "DO16";
    do16.category = "SDO";
    do16.input_length = 0;
    do16.output_length = 2;
    do16.inputs.clear();
    do16.outputs = {Channel("DO", "Output", DataTypeCode::BitArea, 0, 16)};
    ao.id = ao.name = "AO2";
    ao.category = "SAO";
    ao.output_length = 4;
    ao.can_communication = true;
    for (int i = 0; i < 2; ++i) {
      // Two one-element channels at byte offsets 0 and 2, each taking two of the four output
      // bytes.
      ChannelDef c = Channel("AO", i == 0 ? "AO0" : "AO1", DataTypeCode::Float16, static_cast<uint16_t>(2 * i), 1, "V");
      c.conversion.kind = ConversionKind::Linear;
      // Raw 0 to 32000 maps linearly to 0 to 10 V: a stored 16000 shows as 5.00 and 32000 as
      // 10.00.
      c.conversion.base = {ConversionKind::Linear, 0, 32000, 0, 10, 0};
      ao.outputs.push_back(c);
    }
    silent = di;
    silent.id = silent.name = "DI8-X";
    // Copied from DI16 but marked unable to communicate, so it gets no sequence number below.
    silent.can_communication = false;

    project = std::make_unique<ProjectNode>("Plant", "/tmp/Plant.KPJ", 50);
    auto na = std::make_unique<AdapterNode>();
    na->Bind(adapter_def);
    na->SetName("Station");
    adapter = project->AppendAdapter(std::move(na));
    for (const IODef* def : {&di, &do16, &ao, &silent}) {
      auto io = std::make_unique<ModuleNode>();
      io->Bind(*def, 0);
      io->SetName(def->name);
      ModuleNode* added = adapter->AppendModule(std::move(io));
      added->SetPositionNumber(static_cast<int>(adapter->Modules().size()));
      // Communicating modules get their position as seq_no (1, 2, 3); DI8-X, the fourth, gets -1.
      OnlineStateOf(*added).placement.seq_no = def->can_communication ? static_cast<int>(adapter->Modules().size()) : -1;
    }
  }
  // Zero-based, so Module(3) is DI8-X.
  ModuleNode& Module(int i) { return *adapter->Modules()[static_cast<size_t>(i)]; }
  // Rows of the shown node whose label begins with prefix.
  template <typename Model>
  int RowLabelled(const Model& model, const std::string& label) {
    const auto& rows = model.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      // The whole label must match; with no such row the test fails and -1 comes back.
      if (rows[i].label == label) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no row " << label;
    return -1;
  }

  test::RecordingLog log;
  NADef adapter_def;
  IODef di, do16, ao, silent;
  std::unique_ptr<ProjectNode> project;
  AdapterNode* adapter = nullptr;
  FakeAreas areas;
};

TEST_F(TabModelsTest, DigitalInputShowsOneRowPerElementReadFromItsBit) {
  ProcessImageModel model(areas);
  // A second argument of 1 forces a rebuild, and 1 comes back once the rows are built.
  ASSERT_EQ(model.RefreshView(&Module(0), 1, kViewUser, 0), 1);
  const auto& rows = model.Rows();
  ASSERT_EQ(rows.size(), 17u);   // header + 16 elements
  for (int i = 0; i < 16; ++i) {
    const ProcessImageRow& row = rows[static_cast<size_t>(i) + 1];
    // Elements are numbered from 00 with two digits, Input #00 to Input #15, and each row's tag is
    // its element index.
    EXPECT_EQ(row.label, StrFormat("Input #%02d", i));
    EXPECT_EQ(row.tag, std::to_string(i));
    EXPECT_TRUE(row.read_only);
    EXPECT_EQ(row.type, "DI");
  }
  // Second byte 0b10: only element 9 is set.
  // An input-only station has no output area: the inputs show all the same.
  areas.bytes[{&Module(0), kAreaInput}] = {0x00, 0x02};
  std::vector<int> changed;
  ASSERT_EQ(model.UpdateOnlineValues(0, &changed), 1);
  // Byte 1, bit 1 is element 8 + 1 = 9, which sits at row 10 behind the header.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rows[static_cast<size_t>(i) + 1].online, i == 9 ? "1" : "0") << i;
  EXPECT_EQ(changed.size(), 16u);   // every cell was empty before
  EXPECT_EQ(rows[10].value, 1.0);
  // The same bytes again change no cell.
  changed.clear();
  model.UpdateOnlineValues(0, &changed);
  EXPECT_TRUE(changed.empty());
}

TEST_F(TabModelsTest, DigitalOutputElementWritesOneBitAndKeepsItsRule) {
  ProcessImageModel model(areas);
  model.RefreshView(&Module(1), 1, kViewUser, 0);
  const int row = RowLabelled(model, "Output #10");
  EXPECT_EQ(model.Rows()[static_cast<size_t>(row)].rule, "1,0,1");
  EXPECT_EQ(model.Hint(row), " Integer. Must be 0 ~ 1.");
  // A value outside 0 to 1 is refused and leaves the project unmodified.
  EXPECT_EQ(model.CommitEdit(row, "2"), 0);
  EXPECT_FALSE(project->Modified());
  EXPECT_EQ(model.CommitEdit(row, "1"), 1);
  // Element 10 is byte 10 / 8 = 1, bit 10 % 8 = 2, so only 0x04 of the second byte is set.
  EXPECT_EQ(*Module(1).Memory(kMemoryOutput), (std::vector<uint8_t>{0x00, 0x04}));
  EXPECT_TRUE(project->Modified());
  // A rebuild reads the stored bit back.
  model.RefreshView(&Module(1), 1, kViewUser, 0);
  // A rebuild reads the stored output image: element 10 shows 1 and element 9 stays 0.
  EXPECT_EQ(model.Rows()[static_cast<size_t>(row)].project, "1");
  EXPECT_EQ(model.Rows()[static_cast<size_t>(row) - 1].project, "0");
}

TEST_F(TabModelsTest, AnalogOutputRuleAndFormFollowTheDisplayMode) {
  // In every form 5 V is the same raw 16000, stored low byte first as 0x80, 0x3E; 10.5 V, 32001
  // and the three-digit E80 are each refused.
  struct Case {
    int mode;
    const char* rule;
    const char* good;
    const char* bad;
    std::vector<uint8_t> stored;
    const char* shown;
  } cases[] = {
      {kAnalogNormal, "2,0.00,10.00", "5", "10.5", {0x80, 0x3E}, "5.00"},
      {kAnalogRawDec, "1,0,32000", "16000", "32001", {0x80, 0x3E}, "16000"},
      {kAnalogRawHex, "4,4,", "3E80", "E80", {0x80, 0x3E}, "0x3E80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Zeroed in each case so a value stored by the previous case cannot satisfy the check.
    Module(2).Memory(kMemoryOutput)->assign(4, 0);
    ProcessImageModel model(areas);
    model.RefreshView(&Module(2), 1, kViewUser, c.mode);
    const int row = RowLabelled(model, "AO0");
    EXPECT_EQ(model.Rows()[static_cast<size_t>(row)].rule, c.rule);
    EXPECT_EQ(model.CommitEdit(row, c.bad), 0);
    EXPECT_EQ(model.CommitEdit(row, c.good), 1);
    const std::vector<uint8_t>& output = *Module(2).Memory(kMemoryOutput);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + 2), c.stored);
    model.RefreshView(&Module(2), 1, kViewUser, c.mode);
    EXPECT_EQ(model.Rows()[static_cast<size_t>(row)].project, c.shown);
    EXPECT_EQ(model.Rows()[static_cast<size_t>(row)].unit, "V");
  }
}

TEST_F(TabModelsTest, AdapterShowsModuleRowsWithWholeImages) {
  ProcessImageModel model(areas);
  model.RefreshView(adapter, 1, kViewUser, 0);
  const auto& rows = model.Rows();
  std::vector<int> module_rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].IsModuleRow()) module_rows.push_back(static_cast<int>(i));
  }
  // All four modules get a row, DI8-X included, though it takes no part in the data.
  ASSERT_EQ(module_rows.size(), 4u);
  const ProcessImageRow& input_only = rows[static_cast<size_t>(module_rows[0])];
  EXPECT_TRUE(input_only.read_only);
  EXPECT_TRUE(input_only.project.empty());
  EXPECT_EQ(input_only.type, "SDI");
  const ProcessImageRow& outputs = rows[static_cast<size_t>(module_rows[1])];
  EXPECT_EQ(outputs.tag, "ALL");
  // The whole-image row of the output module uses the same hex rule as the raw hex analog form.
  EXPECT_EQ(outputs.rule, "4,4,");
  // Channels of a module sit under its row.
  EXPECT_EQ(rows[static_cast<size_t>(module_rows[0]) + 1].parent, module_rows[0]);

  // An empty vector gives a readable but empty area, unlike a missing entry, which reads as
  // nullopt.
  areas.bytes[{adapter, kAreaInput}] = {};
  areas.bytes[{adapter, kAreaOutput}] = {};
  areas.bytes[{&Module(0), kAreaInput}] = {0x34, 0x12};
  areas.bytes[{&Module(0), kAreaOutput}] = {};
  areas.bytes[{&Module(1), kAreaInput}] = {};
  areas.bytes[{&Module(1), kAreaOutput}] = {0x01, 0x00};
  areas.bytes[{&Module(2), kAreaInput}] = {};
  areas.bytes[{&Module(2), kAreaOutput}] = {0x00, 0x7D, 0x00, 0x00};
  ASSERT_EQ(model.UpdateOnlineValues(0), 1);
  // Module images show the most significant byte first: input bytes 0x34, 0x12 show as 0x1234.
  EXPECT_EQ(rows[static_cast<size_t>(module_rows[0])].online, "0x1234");
  EXPECT_EQ(rows[static_cast<size_t>(module_rows[1])].online, "0x0001");
  EXPECT_EQ(rows[static_cast<size_t>(module_rows[2])].online, "0x00007D00");
  // AO0's raw 0x7D00 is 32000, the top of the range, so it shows 10.00.
  EXPECT_EQ(rows[static_cast<size_t>(RowLabelled(model, "AO0"))].online, "10.00");
  // The module outside the station's data is never read, so nothing is logged for it.
  for (const auto& read : areas.reads) EXPECT_NE(read.first, &Module(3));

  // The module's edit stores the whole output image.
  EXPECT_EQ(model.CommitEdit(module_rows[1], "00FF"), 1);
  // Hex 00FF is stored low byte first as 0xFF, 0x00; three digits do not fit the two-byte image
  // and are refused.
  EXPECT_EQ(*Module(1).Memory(kMemoryOutput), (std::vector<uint8_t>{0xFF, 0x00}));
  EXPECT_EQ(model.CommitEdit(module_rows[1], "0FF"), 0);
}

TEST_F(TabModelsTest, OnlineUpdateLeavesCellsWithoutDataOrWithOnlyAnotherCase) {
  ProcessImageModel model(areas);
  model.RefreshView(&Module(0), 1, kViewUser, kAnalogRawHex);
  EXPECT_EQ(model.UpdateOnlineValues(0), 0);   // no bytes: nothing shown, nothing changed
  EXPECT_FALSE(model.OnlineShown());
  for (const ProcessImageRow& row : model.Rows()) EXPECT_TRUE(row.online.empty());

  ProcessImageModel outputs(areas);
  outputs.RefreshView(&Module(2), 1, kViewUser, kAnalogRawHex);
  areas.bytes[{&Module(2), kAreaInput}] = {};
  areas.bytes[{&Module(2), kAreaOutput}] = {0xAB, 0x00, 0x00, 0x00};
  outputs.UpdateOnlineValues(0);
  const int row = RowLabelled(outputs, "AO0");
  // Raw hex shows the low-byte-first pair 0xAB, 0x00 as 0x00AB.
  EXPECT_EQ(outputs.Rows()[static_cast<size_t>(row)].online, "0x00AB");
  // Engineering units for the plot, whatever the display form.
  ASSERT_TRUE(outputs.Rows()[static_cast<size_t>(row)].value.has_value());
  // 0x00AB is 171, and 171 * 10 / 32000 is about 0.053 V.
  EXPECT_NEAR(*outputs.Rows()[static_cast<size_t>(row)].value, 171 * 10.0 / 32000, 0.01);
  std::vector<int> changed;
  outputs.UpdateOnlineValues(0, &changed);
  // Unchanged bytes mark no cell as changed.
  EXPECT_TRUE(changed.empty());
}

TEST_F(TabModelsTest, ParametersShowMonInitThenParametersUnderTheirRules) {
  ParametersModel model(areas);
  ASSERT_EQ(model.RefreshView(adapter, 0, kViewUser), 1);
  const auto& rows = model.Rows();
  // The two MON_INIT items sit at rows 1 and 2 and the two parameters at rows 3 and 4.
  ASSERT_EQ(rows.size(), 5u);
  const ParameterRow& firmware = rows[1];
  EXPECT_EQ(firmware.label, "Firmware");
  EXPECT_TRUE(firmware.project.empty());   // not changeable: not read from the project
  EXPECT_TRUE(firmware.read_only);
  const ParameterRow& timeout = rows[2];
  EXPECT_EQ(timeout.project, "60");
  EXPECT_FALSE(timeout.read_only);
  EXPECT_EQ(model.Hint(2), " Integer. Must be 0 ~ 3600.");
  const ParameterRow& fault = rows[3];
  EXPECT_TRUE(fault.project.empty());   // stored 7 is in no entry
  // The choices list the entry texts in list order.
  EXPECT_EQ(fault.choices, (std::vector<std::string>{"Clear", "Hold"}));
  EXPECT_TRUE(fault.choice);
  EXPECT_FALSE(model.Editable(4));   // not changeable: neither typed nor chosen
  // RowOf finds the row of a definition: T_Fault, the first parameter, is row 3.
  EXPECT_EQ(model.RowOf(adapter_def.parameters[0]), 3);

  // Choosing stores the entry's content; typing goes through the rule.
  EXPECT_EQ(model.CommitEdit(3, "Hold"), 1);
  // Hold's content 1 lands in parameter byte 0.
  EXPECT_EQ((*adapter->Memory(kMemoryPara))[0], 1);
  EXPECT_EQ(model.CommitEdit(3, "Sometimes"), 0);
  EXPECT_EQ(model.CommitEdit(2, "3601"), 0);
  EXPECT_EQ(model.CommitEdit(2, "120"), 1);
  // 120 fits the rule's 0 to 3600 and lands in MON_INIT byte 2; 3601 was refused.
  EXPECT_EQ((*adapter->Memory(kMemoryMonInit))[2], 120);
  // T_Locked is not changeable, so any typed value is refused.
  EXPECT_EQ(model.CommitEdit(4, "3"), 0);

  // The same node again does not rebuild; a forced refresh does.
  EXPECT_EQ(model.RefreshView(adapter, 0, kViewUser), 2);
  EXPECT_EQ(model.RefreshView(adapter, 1, kViewUser), 1);
  EXPECT_EQ(model.Rows()[3].project, "Hold");
}

TEST_F(TabModelsTest, ParametersOnlineValuesAndMonitoringLock) {
  // The project is marked as monitoring before the model builds its rows, so the lock is already
  // in place on the first build.
  SetMonitoring(*project, true);
  ParametersModel model(areas);
  model.RefreshView(adapter, 1, kViewUser);
  EXPECT_TRUE(model.Rows()[2].read_only);     // MON_INIT while monitoring
  EXPECT_FALSE(model.Editable(2));
  EXPECT_FALSE(model.Rows()[3].read_only);    // parameters stay editable
  EXPECT_TRUE(model.Editable(3));

  areas.bytes[{adapter, kAreaMonInit}] = {0x02, 0x01, 0x3C, 0x00};
  areas.bytes[{adapter, kAreaPara}] = {0x01, 0x05};
  std::vector<int> changed;
  ASSERT_EQ(model.UpdateOnlineValues(0, &changed), 1);
  // Firmware comes from the first two MON_INIT bytes, and T_Timeout from 0x3C, 0x00 as 60.
  EXPECT_EQ(model.Rows()[1].online, "1.02");
  EXPECT_EQ(model.Rows()[2].online, "60");
  // Parameter byte 0 is 1, which is Hold's content, and byte 1 shows as a plain 5.
  EXPECT_EQ(model.Rows()[3].online, "Hold");
  EXPECT_EQ(model.Rows()[4].online, "5");
  // All four cells were empty before, so every one counts as changed.
  EXPECT_EQ(changed.size(), 4u);

  // A module whose parameters cannot be read keeps its cells and says so.
  ParametersModel module_model(areas);
  module_model.RefreshView(&Module(1), 1, kViewUser);
  EXPECT_EQ(module_model.UpdateOnlineValues(0), 2);   // DO16 has no parameters
}

TEST_F(TabModelsTest, StoredValuesMarkWhatDependsOnThem) {
  ParaDef input_mode = Item("InputMode", DataTypeCode::Unsigned16, 2, 1, true, "1,0,3");
  input_mode.memory = kMemoryMonInit;
  const EditOutcome mode_edit = StoreEditedValue(*adapter, input_mode, "1");
  EXPECT_TRUE(mode_edit.stored);
  // An item with id InputMode reports a changed image mode; the selector below reports a changed
  // conversion instead.
  EXPECT_TRUE(mode_edit.image_mode_changed);
  EXPECT_FALSE(mode_edit.conversion_changed);
  EXPECT_EQ((*adapter->Memory(kMemoryMonInit))[2], 1);
  EXPECT_TRUE(project->Modified());

  ParaDef selector = Item("T_Range", DataTypeCode::Unsigned8, 1, 1, true, "1,0,9");
  selector.conversion_selector = true;
  const EditOutcome selector_edit = StoreEditedValue(*adapter, selector, "4");
  EXPECT_TRUE(selector_edit.stored);
  EXPECT_TRUE(selector_edit.conversion_changed);
  EXPECT_FALSE(selector_edit.image_mode_changed);

  // A choice outside the list stores nothing.
  const std::vector<uint8_t> before = *adapter->Memory(kMemoryPara);
  // 5 matches no content in VL_Fault, so nothing is stored and one error is logged.
  EXPECT_FALSE(StoreEditedValue(*adapter, adapter_def.parameters[0], "5").stored);
  EXPECT_EQ(*adapter->Memory(kMemoryPara), before);
  EXPECT_EQ(log.Matching(LogCategory::Error, "Cannot find combobox's sel").size(), 1u);
}

}  // namespace
}  // namespace kestrion
