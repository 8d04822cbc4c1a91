/*
 * Builds and updates the rows of the parameters grid for a selected node. RefreshView lays out a
 * header row and then one row per visible item, with project values read from the node's memory;
 * for an adapter, the monitoring-initial items come before the parameters. UpdateOnlineValues
 * reads the station's areas through the shared source, fills each row's online text and reports
 * which rows changed. CommitEdit validates an edit and stores it back into the project.
 * row_of_item_ maps each definition item to its row index, so an update finds a row without
 * searching.
 */
#include "online/parameters_model.h"

#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "online/binding.h"
#include "online/messages.h"
#include "project/editing.h"
#include "project/messages.h"
#include "project/value_edit.h"

namespace kestrion {
namespace {

constexpr const char* kUpdateFunc = "ParametersView::UpdateOnlineVals";

// For example, model M and item P1 give the key "M:P1".
std::string ItemKey(const Node& node, const ParaDef& item) { return node.GetModelName() + ":" + item.text_id; }

// The name of the value-list entry whose Content is the text, or nullptr.
const ValueEntry* EntryOf(const ValueList& list, std::string_view content) {
  // Letter case is ignored, and the first matching entry wins.
  for (const ValueEntry& entry : list) {
    if (EqualsNoCase(entry.content, content)) return &entry;
  }
  return nullptr;
}

}  // namespace

void ParametersModel::Clear() {
  rows_.clear();
  row_of_item_.clear();
  shown_ = nullptr;
}

// Returns -1 when the item has no row, as for invisible items or items that were not inserted.
int ParametersModel::RowOf(const ParaDef& item) const {
  const auto it = row_of_item_.find(&item);
  return it == row_of_item_.end() ? -1 : it->second;
}

// Returns 2 when nothing is rebuilt (no node, or the same node with flag 0) or when the node has
// no definition, and 1 after a rebuild. Clear runs before the definition check, so a node without
// a definition leaves an empty grid while still being the shown node.
int ParametersModel::RefreshView(Node* selected, int flag, int view_mode) {
  if (selected == nullptr) return 2;
  if (selected == shown_ && flag == 0) return 2;
  Clear();
  shown_ = selected;
  const DeviceDef* def = selected->Definition();
  if (def == nullptr) return 2;
  ParameterRow header;
  header.label = selected->TreeLabel(view_mode);
  header.image = def->icon_index;
  header.node = selected;
  // The header is row 0, and every item row names it as its parent by that index.
  rows_.push_back(std::move(header));
  if (auto* adapter = dynamic_cast<AdapterNode*>(selected)) {
    const ProjectNode* project = adapter->Project();
    const bool monitoring = project != nullptr && project->Monitoring();
    // Both adapter calls take the items from the first monitoring block of the adapter's
    // definition.
    InsertItems(*selected, adapter->Def()->blocks[0].items, true, 0, monitoring, "ParametersView::InsertGridNA");
    InsertItems(*selected, def->parameters, false, 0, monitoring, "ParametersView::InsertGridNA");
  } else {
    InsertItems(*selected, def->parameters, false, 0, false, "ParametersView::InsertGridIO");
  }
  return 1;
}

// Appends one row per visible item. A monitoring-initial item the user cannot change gets no
// project text. Every other item reads its text from the node's memory; when that read fails, an
// error is logged and the definition's default value is used instead.
void ParametersModel::InsertItems(Node& node, const std::vector<ParaDef>& items, bool mon_init, int header,
                                  bool monitoring, const char* func) {
  const DeviceDef& def = *node.Definition();
  for (const ParaDef& item : items) {
    if (!item.visible) continue;
    ParameterRow row;
    row.label = item.name;
    row.node = &node;
    row.item = &item;
    row.parent = header;
    std::string text;
    // A MON_INIT value the user cannot change is the station's alone.
    if (!mon_init || item.changeable) {
      // Byte-area items are read as raw hex text, and all other items in their normal form.
      const ValueForm form = item.data_type == DataTypeCode::ByteArea ? ValueForm::RawHex : ValueForm::Normal;
      if (node.ReadValue(text, mon_init ? kMemoryMonInit : kMemoryPara, ItemKey(node, item), form,
                                      AddressOf(item)) != ValueResult::Done) {
        LogKestrion(LogCategory::Error, StrFormat(prjmsg::kCannotGetSetting, onlcode::kCannotGetSetting, func));
        text = item.default_value;
      }
    }
    // Monitoring-initial rows are locked when the item is fixed or the project is monitoring,
    // while parameter rows stay writable.
    row.read_only = mon_init && (!item.changeable || monitoring);
    // Without a value list, the row shows the text itself and, if changeable, carries the
    // allowed-values rule used for edits. With a list, the row offers every entry name and shows
    // the name whose content matches; a text that matches no entry leaves the cell empty.
    if (item.value_item_target.empty()) {
      row.project = text;
      if (item.changeable) row.rule = item.allowed_values;
    } else if (const ValueList* list = def.FindValueList(item.value_item_target)) {
      for (const ValueEntry& entry : *list) row.choices.push_back(entry.name);
      const ValueEntry* entry = EntryOf(*list, text);
      row.project = entry ? entry->name : std::string();
      row.choice = item.changeable && !row.read_only;
    }
    // The index is recorded before the push, so it equals the new row's position.
    row_of_item_[&item] = static_cast<int>(rows_.size());
    rows_.push_back(std::move(row));
  }
}

void ParametersModel::Relabel(int view_mode) {
  if (shown_ != nullptr && !rows_.empty()) rows_.front().label = shown_->TreeLabel(view_mode);
}

// Returns 2 when nothing is shown. For an adapter it returns 1 even when a read fails; for other
// nodes it returns 1 or 0 depending on whether the parameter area could be read.
int ParametersModel::UpdateOnlineValues(int /*flag*/, std::vector<int>* changed) {
  if (shown_ == nullptr || shown_->Definition() == nullptr || rows_.empty()) return 2;
  source_.BeginRefresh();
  const DeviceDef& def = *shown_->Definition();
  if (auto* adapter = dynamic_cast<AdapterNode*>(shown_)) {
    const MonitoringBlock& block = adapter->Def()->blocks[0];
    if (!block.items.empty()) UpdateItems(*shown_, block.items, kAreaMonInit, true, changed);
    if (def.para_length > 0) UpdateItems(*shown_, def.parameters, kAreaPara, false, changed);
    return 1;
  }
  if (def.para_length < 1) return 2;
  return UpdateItems(*shown_, def.parameters, kAreaPara, false, changed) ? 1 : 0;
}

// Reads the node's area once and decodes every row's value from those bytes. Returns false only
// when the area cannot be read. An item that fails to decode is logged and skipped, so it keeps
// its previous online text.
bool ParametersModel::UpdateItems(Node& node, const std::vector<ParaDef>& items, int area, bool mon_init,
                                  std::vector<int>* changed) {
  const auto bytes = source_.Read(node, area, kUpdateFunc, true);
  if (!bytes) return false;
  const DeviceDef& def = *node.Definition();
  for (const ParaDef& item : items) {
    const int index = RowOf(item);
    if (index < 0 || !item.visible) continue;
    std::string text;
    if (ReadValueFromBytes(text, *bytes, kUpdateFunc, ValueForm::Normal, AddressOf(item), node.GetMemoryOrder(),
                                  nullptr, ItemKey(node, item)) != ValueResult::Done) {
      LogKestrion(LogCategory::Error, StrFormat(onlmsg::kCannotGetOnline, onlcode::kCannotGetOnline, kUpdateFunc));
      continue;
    }
    // A raw value that matches a value-list entry is shown as that entry's name, just as the
    // project column is.
    if (const ValueList* list = def.FindValueList(item.value_item_target)) {
      if (const ValueEntry* entry = EntryOf(*list, text)) text = entry->name;
    }
    // mon_init is true only from the adapter branch of UpdateOnlineValues, which is why the cast
    // to AdapterNode holds here.
    if (mon_init) text = source_.CommBlockText(item.type, text, static_cast<AdapterNode&>(node));
    ParameterRow& row = rows_[static_cast<size_t>(index)];
    // A station that answers in another letter case has not changed its value.
    if (!EqualsNoCase(row.online, text)) {
      row.online = std::move(text);
      if (changed) changed->push_back(index);
    }
    // This flag is set for each selector item on every read, whether or not the value changed.
    if (item.conversion_selector) OnlineStateOf(node).units_stale = true;
  }
  return true;
}

std::string ParametersModel::Hint(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return ValueRuleHint(rows_[static_cast<size_t>(row)].rule);
}

bool ParametersModel::Editable(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  const ParameterRow& r = rows_[static_cast<size_t>(row)];
  // A row is editable only if it has an item, is not read-only, and either offers choices or
  // carries a rule.
  return r.item != nullptr && !r.read_only && (r.choice || !r.rule.empty());
}

// Returns 0 when the edit is refused or not stored, 2 when the text equals the project value, and
// 1 once the value is stored and recorded.
int ParametersModel::CommitEdit(int row, std::string_view text) {
  if (!Editable(row)) return 0;
  ParameterRow& r = rows_[static_cast<size_t>(row)];
  if (text == r.project) return 2;
  std::string value(Trim(text));
  if (r.choice) {
    // The node stores a choice by its index in the value list.
    int index = -1;
    // The loop keeps the last matching index. For example, the third name in choices is stored as
    // "2".
    for (size_t i = 0; i < r.choices.size(); ++i) {
      if (r.choices[i] == text) index = static_cast<int>(i);
    }
    if (index < 0) return 0;
    value = FormatInt(index);
  } else if (!ValueRuleAccepts(r.rule, text)) {
    return 0;
  }
  const EditOutcome outcome = StoreEditedValue(*r.node, *r.item, value);
  if (!outcome.stored) return 0;
  // The edit is recorded only after the store succeeds, and the row's project text is updated
  // last.
  RecordValueEdit(*r.node, outcome);
  r.project = std::string(text);
  return 1;
}

}  // namespace kestrion
