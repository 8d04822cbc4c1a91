/*
 * Builds and refreshes the process-image grid. It holds a header row for the selected node and
 * rows for its visible input and output channels; for an adapter, each module also gets a row
 * followed by that module's channel rows. The channel rows of each node are grouped into a
 * Section: the first section belongs to the selected node and later sections to its modules.
 * RefreshView lays out the rows with project values from output memory, UpdateOnlineValues fills
 * the online and unit cells through the shared source, and CommitEdit writes edited outputs back.
 */
#include "online/process_image_model.h"

#include <span>

#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "online/binding.h"
#include "online/messages.h"
#include "project/display_text.h"
#include "project/messages.h"
#include "project/value_edit.h"

namespace kestrion {
namespace {

constexpr const char* kUpdateFunc = "ProcessImgView::UpdateOnlineVals";
constexpr const char* kBuildFunc = "ProcessImgView::InsertGridIO";
constexpr const char* kModuleRowFunc = "ProcessImgView::InsertGridIOForNA";

// Channel types are compared without regard to letter case.
bool IsType(const ChannelDef& channel, const char* type) { return EqualsNoCase(channel.channel_type, type); }

// A channel shown one row per element: "DI" inputs and "DO" outputs with a length.
bool ElementRows(const ChannelDef& channel, bool input) {
  return channel.length > 0 && IsType(channel, input ? "DI" : "DO");
}

// Returns an empty span when the node has no parameter memory.
std::span<const uint8_t> ParaBytes(const Node& node) {
  const std::vector<uint8_t>* para = node.Memory(kMemoryPara);
  return para ? std::span<const uint8_t>(*para) : std::span<const uint8_t>();
}

// The channel's scaling is worked out from the project's parameter bytes, not the station's.
LinearMap MapOf(const Node& node, const ChannelDef& channel) {
  return ChannelMapFor(*node.Definition(), channel, ParaBytes(node), node.GetMemoryOrder());
}

// Where a row's value lies: one bit for an element, the bytes of a "BO"
// channel, or the channel's own address.
ValueAddress RowAddress(const ChannelDef& channel, std::string_view tag, bool element) {
  if (element) {
    // The tag is the element's number. For example, element 11 of a channel at byte 4 lies at byte
    // 4 + 11/8 = 5, bit 11 % 8 = 3.
    const int i = static_cast<int>(LeadingInt(tag));
    return {DataTypeCode::Bit, 1, channel.byte_offset + i / 8, i % 8};
  }
  // A "BO" channel with a length spans that many bytes from its offset.
  if (IsType(channel, "BO") && channel.length > 0) {
    return {DataTypeCode::ByteArea, channel.length, channel.byte_offset, 0};
  }
  return AddressOf(channel);
}

std::string ItemKey(const Node& node, const ChannelDef& channel) {
  return node.GetModelName() + ":" + channel.text_id;
}

void LogError(const char* format, int code, const char* func) {
  LogKestrion(LogCategory::Error, StrFormat(format, code, func));
}

}  // namespace

// Builds the unit text from the channel's conversion. Without online bytes, only the project's
// selector values are passed; with them, the station's selector values are passed as well.
std::string ChannelUnit(const Node& node, const ChannelDef& channel, std::optional<std::span<const uint8_t>> online) {
  const DeviceDef& def = *node.Definition();
  const SelectorValues project = ReadSelectorValues(def, channel, ParaBytes(node), node.GetMemoryOrder());
  if (!online) return UnitText(channel.conversion, channel.unit, project, nullptr);
  const SelectorValues station = ReadSelectorValues(def, channel, *online, node.GetMemoryOrder());
  return UnitText(channel.conversion, channel.unit, project, &station);
}

// Gives the unit of the converted value, using project selector values only.
std::string ChannelValueUnit(const Node& node, const ChannelDef& channel) {
  const SelectorValues project = ReadSelectorValues(*node.Definition(), channel, ParaBytes(node), node.GetMemoryOrder());
  return ValueUnit(channel.conversion, channel.unit, project);
}

// Reads a channel's current value as a number for callers outside the grid. Returns nullopt when
// the node has no definition, its area cannot be read, or the value fails to decode. Area reads
// here pass log false.
std::optional<double> ReadChannelValue(OnlineAreaSource& source, Node& node, const ChannelDef& channel, bool input,
                                       std::string_view tag) {
  if (node.Definition() == nullptr) return std::nullopt;
  const auto bytes = source.Read(node, input ? kAreaInput : kAreaOutput, kUpdateFunc, false);
  if (!bytes) return std::nullopt;
  const bool element = ElementRows(channel, input);
  const LinearMap map = MapOf(node, channel);
  std::string text;
  if (ReadValueFromBytes(text, *bytes, kUpdateFunc, ValueForm::Normal, RowAddress(channel, tag, element),
                                node.GetMemoryOrder(), &map, ItemKey(node, channel)) != ValueResult::Done) {
    return std::nullopt;
  }
  return ParseDouble(text);
}

// Whole-channel rows carry tag "0" and plot only when they are Float16; element rows always plot.
bool ProcessImageRow::Plottable() const {
  if (channel == nullptr) return false;
  if (tag != "0") return true;   // one element of a bit channel
  return channel->data_type == DataTypeCode::Float16;
}

// Returns the index of the row just added.
int ProcessImageModel::AddRow(ProcessImageRow row) {
  rows_.push_back(std::move(row));
  return static_cast<int>(rows_.size()) - 1;
}

void ProcessImageModel::Clear() {
  rows_.clear();
  sections_.clear();
  shown_ = nullptr;
  online_shown_ = false;
}

// If the node, flag 0, analog mode and stale units all match, only the units are redone and the
// flag is cleared. Otherwise the rows are rebuilt, even for the same node with flag 0. Returns 2
// only when no node is given.
int ProcessImageModel::RefreshView(Node* selected, int flag, int view_mode, int analog_mode) {
  if (selected == nullptr) {
    Clear();
    return 2;
  }
  NodeOnlineState& state = OnlineStateOf(*selected);
  if (selected == shown_ && flag == 0 && state.units_stale && analog_mode == analog_mode_) {
    state.units_stale = false;
    ChangeUnit();
    return 1;
  }
  rows_.clear();
  sections_.clear();
  shown_ = selected;
  analog_mode_ = analog_mode;
  // A node without a definition leaves an empty grid but is still kept as the shown node.
  if (selected->Definition() == nullptr) return 1;
  // With parent -1 and module_row -1, InsertGrid adds a fresh header row, which is row 0 here.
  const int header = InsertGrid(*selected, -1, -1);
  rows_[static_cast<size_t>(header)].label = selected->TreeLabel(view_mode);
  if (auto* adapter = dynamic_cast<AdapterNode*>(selected)) {
    for (const auto& module : adapter->Modules()) InsertModuleRow(*module, header);
  }
  for (ProcessImageRow& row : rows_) {
    // Module rows get their labels only here, after all rows exist, because InsertModuleRow leaves
    // them empty.
    if (row.IsModuleRow()) row.label = row.node->TreeLabel(view_mode);
  }
  return 1;
}

// With module_row -1, a header row is added under parent; otherwise the module's existing row
// heads its channels. Inputs come before outputs. The section is pushed after its rows, so the
// selected node's section comes first, as UpdateOnlineValues expects.
int ProcessImageModel::InsertGrid(Node& node, int parent, int module_row) {
  const DeviceDef& def = *node.Definition();
  int header = module_row;
  if (header < 0) {
    ProcessImageRow row;
    row.image = def.icon_index;
    row.node = &node;
    row.parent = parent;
    header = AddRow(std::move(row));
  }
  Section section{&node, module_row, {}};
  for (const ChannelDef& channel : def.inputs) {
    if (channel.visible) InsertChannelRows(node, channel, true, header, section);
  }
  for (const ChannelDef& channel : def.outputs) {
    if (channel.visible) InsertChannelRows(node, channel, false, header, section);
  }
  sections_.push_back(std::move(section));
  return header;
}

void ProcessImageModel::InsertChannelRows(Node& node, const ChannelDef& channel, bool input, int parent,
                                          Section& section) {
  ProcessImageRow row;
  row.type = channel.channel_type;
  row.node = &node;
  row.channel = &channel;
  row.input = input;
  row.parent = parent;
  // Element rows take the channel unit as it stands. Output elements are editable and read their
  // project bit from output memory.
  if (ElementRows(channel, input)) {
    for (int i = 0; i < channel.length; ++i) {
      ProcessImageRow element = row;
      // For example, element 7 of channel "In" is labelled "In #07".
      element.label = StrFormat("%s #%02d", channel.name.c_str(), i);
      element.tag = FormatInt(i);
      element.unit = channel.unit;
      if (!input) {
        element.rule = "1,0,1";
        element.read_only = false;
        const ValueAddress address = RowAddress(channel, element.tag, true);
        if (node.ReadValue(element.project, kMemoryOutput, kBuildFunc, ValueForm::Normal, address) != ValueResult::Done) {
          element.project.clear();
          LogError(prjmsg::kCannotGetSetting, onlcode::kCannotGetSetting, kBuildFunc);
        }
      }
      // Each element's row index joins the section, so online updates visit it.
      section.channel_rows.push_back(AddRow(std::move(element)));
    }
    return;
  }
  row.label = channel.name;
  // Tag "0" marks a whole-channel row; Plottable, ChangeUnit and the update path all test for it.
  row.tag = "0";
  row.unit = ChannelUnit(node, channel, std::nullopt);
  const ConversionKind kind = channel.conversion.kind;
  // Linear and parameter-driven conversions count as analog when the edit rule is chosen.
  const bool analog = kind == ConversionKind::Linear || kind == ConversionKind::ByParaVal;
  const LinearMap map = MapOf(node, channel);
  // A "BO" channel with a length shows as raw hex; any other channel takes the form that the
  // analog mode gives for its conversion.
  if (IsType(channel, "BO") && channel.length > 0) {
    row.form = ValueForm::RawHex;
  } else {
    row.form = AnalogValueForm(analog_mode_, kind);
  }
  if (!input) {
    row.read_only = false;
    if (IsType(channel, "BO") && channel.length > 0) {
      row.unit = channel.unit;
      // The rule counts two characters per byte, so a 3-byte BO channel gets "4,6,".
      row.rule = StrFormat("4,%d,", 2 * channel.length);
    } else if (analog && row.form == ValueForm::RawHex) {
      row.rule = "4,4,";
    } else if (analog && row.form == ValueForm::RawDec) {
      // Raw decimal edits are bounded by the map's x ends and normal analog edits by its y ends.
      // For example, x 0..27648 gives "1,0,27648", and y 0..10 gives "2,0.00,10.00".
      row.rule = StrFormat("1,%d,%d", static_cast<int>(map.x1), static_cast<int>(map.x2));
    } else if (analog) {
      row.rule = StrFormat("2,%2.2f,%2.2f", map.y1, map.y2);
    } else {
      row.rule = "2,,";
    }
    // If the read fails, the project cell is left empty and an error is logged, but the row is
    // still added.
    if (node.ReadValue(row.project, kMemoryOutput, kBuildFunc, row.form, RowAddress(channel, "0", false),
                                    &map) != ValueResult::Done) {
      row.project.clear();
      LogError(prjmsg::kCannotGetSetting, onlcode::kCannotGetSetting, kBuildFunc);
    }
  }
  section.channel_rows.push_back(AddRow(std::move(row)));
}

// A module without a definition gets neither a row nor channel rows. A module with outputs gets an
// editable module row holding its whole output image as one raw hex value, starting at byte 0.
void ProcessImageModel::InsertModuleRow(ModuleNode& module, int header) {
  const IODef* def = module.Def();
  if (def == nullptr) return;
  ProcessImageRow row;
  row.image = def->icon_index;
  row.type = def->category;
  row.node = &module;
  row.parent = header;
  if (def->output_length > 0) {
    row.tag = kTagWholeOutput;
    row.read_only = false;
    row.form = ValueForm::RawHex;
    row.rule = StrFormat("4,%d,", 2 * def->output_length);
    const ValueAddress whole{DataTypeCode::ByteArea, static_cast<uint16_t>(def->output_length), 0, 0};
    if (module.ReadValue(row.project, kMemoryOutput, kModuleRowFunc, ValueForm::RawHex, whole) != ValueResult::Done) {
      row.project.clear();
      LogError(prjmsg::kCannotGetSetting, onlcode::kCannotGetSetting, kModuleRowFunc);
    }
  }
  const int module_row = AddRow(std::move(row));
  // The module's channel rows follow its row and are parented to it.
  InsertGrid(module, header, module_row);
}

void ProcessImageModel::Relabel(int view_mode) {
  if (shown_ == nullptr || rows_.empty()) return;
  rows_.front().label = shown_->TreeLabel(view_mode);
  for (ProcessImageRow& row : rows_) {
    if (row.IsModuleRow()) row.label = row.node->TreeLabel(view_mode);
  }
}

// Redoes the project-only unit of whole-channel rows. Element rows, channels of zero length, and
// DI/DO/BI/BO channels in the row's direction keep their units.
void ProcessImageModel::ChangeUnit() {
  for (ProcessImageRow& row : rows_) {
    if (!row.IsChannel() || row.channel->length == 0 || row.tag != "0") continue;
    const bool bits = IsType(*row.channel, row.input ? "DI" : "DO") || IsType(*row.channel, row.input ? "BI" : "BO");
    if (!bits) row.unit = ChannelUnit(*row.node, *row.channel, std::nullopt);
  }
}

// Writes one text cell of a row through a member pointer; row must be in range. Back-to-back
// changes to the same row are reported only once.
void ProcessImageModel::SetCell(int row, std::string ProcessImageRow::*cell, std::string text,
                                std::vector<int>* changed) {
  std::string& current = rows_[static_cast<size_t>(row)].*cell;
  // A station that answers in another letter case has not changed its value.
  if (EqualsNoCase(current, text)) return;
  current = std::move(text);
  if (changed && (changed->empty() || changed->back() != row)) changed->push_back(row);
}

// Returns 2 when nothing is shown, 0 when the selected node's own areas cannot be read, and 1
// otherwise. Flag 1 turns off logging and skips the module rows.
int ProcessImageModel::UpdateOnlineValues(int flag, std::vector<int>* changed) {
  if (shown_ == nullptr || shown_->Definition() == nullptr || sections_.empty()) return 2;
  source_.BeginRefresh();
  const bool log = flag != 1;
  // The selected node's own channels first: without its data nothing changes.
  if (!UpdateSection(sections_.front(), log, changed)) return 0;
  if (flag != 1 && dynamic_cast<AdapterNode*>(shown_) != nullptr) {
    for (size_t i = 1; i < sections_.size(); ++i) UpdateModuleRow(sections_[i], changed);
  }
  online_shown_ = true;
  return 1;
}

// Returns false only when a needed area cannot be read. A row whose value fails to decode keeps
// its old text. A plottable row shown in a raw form is decoded a second time in normal form, so
// the plotted number is the converted one.
bool ProcessImageModel::UpdateSection(const Section& section, bool log, std::vector<int>* changed) {
  Node& node = *section.node;
  // Only the directions the rows show are read: a station without outputs
  // has no output area at all, and its inputs must still show.
  bool has_inputs = false, has_outputs = false;
  for (int index : section.channel_rows) {
    (rows_[static_cast<size_t>(index)].input ? has_inputs : has_outputs) = true;
  }
  std::optional<std::span<const uint8_t>> inputs, outputs;
  if (has_inputs && !(inputs = source_.Read(node, kAreaInput, kUpdateFunc, log))) return false;
  if (has_outputs && !(outputs = source_.Read(node, kAreaOutput, kUpdateFunc, log))) return false;
  std::optional<std::optional<std::span<const uint8_t>>> station_para;   // read once, when a unit needs it
  for (int index : section.channel_rows) {
    ProcessImageRow& row = rows_[static_cast<size_t>(index)];
    const ChannelDef& channel = *row.channel;
    const bool element = ElementRows(channel, row.input);
    const ValueAddress address = RowAddress(channel, row.tag, element);
    const LinearMap map = MapOf(node, channel);
    // Any row's direction was seen in the loop above, so the area for that direction has been
    // read.
    const std::span<const uint8_t> bytes = row.input ? *inputs : *outputs;
    const std::string key = ItemKey(node, channel);
    std::string text;
    if (ReadValueFromBytes(text, bytes, kUpdateFunc, element ? ValueForm::Normal : row.form, address,
                                  node.GetMemoryOrder(), &map, key) != ValueResult::Done) {
      if (log) LogError(onlmsg::kCannotGetOnline, onlcode::kCannotGetOnline, kUpdateFunc);
      continue;
    }
    if (row.Plottable()) {
      std::string normal = text;
      if (!element && row.form != ValueForm::Normal) {
        ReadValueFromBytes(normal, bytes, kUpdateFunc, ValueForm::Normal, address, node.GetMemoryOrder(), &map,
                                  key);
      }
      row.value = ParseDouble(normal);
    }
    SetCell(index, &ProcessImageRow::online, std::move(text), changed);
    // Only whole-channel rows whose conversion has a selector get a new unit. The station's
    // parameter area is read at most once per section; if that read fails, the unit is built from
    // project values alone.
    if (!element && channel.conversion.HasSelector()) {
      if (!station_para) station_para = source_.Read(node, kAreaPara, kUpdateFunc, false);
      SetCell(index, &ProcessImageRow::unit, ChannelUnit(node, channel, *station_para), changed);
    }
  }
  return true;
}

void ProcessImageModel::UpdateModuleRow(const Section& section, std::vector<int>* changed) {
  // Every section after the first comes from InsertModuleRow, so it holds a module.
  auto& module = static_cast<ModuleNode&>(*section.node);
  const IODef* def = module.Def();
  // Modules that take no part in the station's data are left alone, so
  // nothing is logged for them on every refresh.
  if (def == nullptr || PlacementOf(module).seq_no < 0 || (def->input_length == 0 && def->output_length == 0)) return;
  auto hex_of = [&](int area, int length) -> std::optional<std::string> {
    // A direction the module lacks yields nothing, and no read is made for it.
    if (length <= 0) return std::nullopt;
    const auto bytes = source_.Read(module, area, kUpdateFunc, true);
    if (!bytes) return std::nullopt;
    std::string text;
    const ValueAddress whole{DataTypeCode::ByteArea, static_cast<uint16_t>(length), 0, 0};
    if (ReadValueFromBytes(text, *bytes, kUpdateFunc, ValueForm::RawHex, whole, module.GetMemoryOrder(), nullptr,
                                  {}) != ValueResult::Done) {
      return std::nullopt;
    }
    return text;
  };
  const std::optional<std::string> in = hex_of(kAreaInput, def->input_length);
  const std::optional<std::string> out = hex_of(kAreaOutput, def->output_length);
  // Both sides are joined with " / ". If only one side decodes, it shows alone; if neither does,
  // the cell keeps its old text.
  if (in && out) SetCell(section.module_row, &ProcessImageRow::online, *in + " / " + *out, changed);
  else if (in || out) SetCell(section.module_row, &ProcessImageRow::online, in ? *in : *out, changed);
  // The module's own channels from the same bytes.
  if (!section.channel_rows.empty()) UpdateSection(section, true, changed);
}

std::string ProcessImageModel::Hint(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return ValueRuleHint(rows_[static_cast<size_t>(row)].rule);
}

// Rows without a rule cannot be edited: headers, input rows, and module rows without outputs.
bool ProcessImageModel::Editable(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  const ProcessImageRow& r = rows_[static_cast<size_t>(row)];
  return !r.read_only && !r.rule.empty();
}

// Returns 0 when the edit is refused or not stored, 2 for unchanged text, and 1 after storing; the
// project cell keeps the trimmed text.
int ProcessImageModel::CommitEdit(int row, std::string_view text) {
  if (!Editable(row)) return 0;
  ProcessImageRow& r = rows_[static_cast<size_t>(row)];
  if (text == r.project) return 2;
  if (!ValueRuleAccepts(r.rule, text)) return 0;
  if (!StoreEditedValue(*r.node, r.channel, r.tag, text, r.form).stored) return 0;
  r.project = std::string(Trim(text));
  return 1;
}

}  // namespace kestrion
