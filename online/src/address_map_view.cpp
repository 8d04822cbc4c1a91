/*
 * Turns the driver's address-map record for an adapter or one of its modules into a grid of rows
 * for the address map view, and decides when that grid must be rebuilt. AddrMapTarget maps the
 * selected node to an adapter and a slot number. Rebuild asks the binder for the record, copies it
 * with AddrMapGridFromRecord and hands the record back to the binder to free. RefreshView rebuilds
 * only when flag is 1, when the selection changed, or when the adapter's link reports an edited
 * image mode.
 */
#include "online/address_map_view.h"

#include <algorithm>

#include "core/text.h"
#include "online/binding.h"
#include "project/nodes.h"

namespace kestrion {

// Four uppercase hex digits, e.g. 26 gives "0x001A".
std::string WordAddressText(int word_address) { return StrFormat("0x%04X", static_cast<unsigned>(word_address)); }
std::string BitInWordText(int bit) { return StrFormat("%02X", static_cast<unsigned>(bit)); }
// Word and bit joined by a slash, e.g. word 26 bit 3 gives "0x001A/03".
std::string WordCellText(int word_address, int bit) { return WordAddressText(word_address) + "/" + BitInWordText(bit); }
std::string BitCellText(int bit_address) { return StrFormat("0x%04X", static_cast<unsigned>(bit_address)); }

namespace {

// A null C string from the driver's record becomes an empty string.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

AddrMapRow ChildRow(size_t number) {
  AddrMapRow row;
  row.channel = StrFormat("%d", static_cast<int>(number));
  return row;
}

void PutInput(AddrMapRow& row, const ChannelAddr& c) {
  row.input_word = WordCellText(c.register_address, c.bit);
  row.input_bit = BitCellText(c.bit_address);
}

void PutOutput(AddrMapRow& row, const ChannelAddr& c) {
  row.output_word = WordCellText(c.register_address, c.bit);
  row.output_bit = BitCellText(c.bit_address);
}

// The slot row holds channel 0; the other channels become children. Example: 3 inputs and 2
// outputs give a slot row with input 0 and output 0, then children input 1, input 2, output 0 and
// output 1. A slot with no channels keeps an empty channel cell.
AddrMapRow SlotRows(const SlotMap& slot) {
  AddrMapRow top;
  top.label = Text(slot.name);
  top.image = slot.number;
  if (slot.input_count == 0 && slot.output_count == 0) return top;
  top.channel = "0";
  const bool has_inputs = slot.input_count > 0;
  if (has_inputs) {
    PutInput(top, slot.inputs[0]);
    if (slot.output_count > 0) PutOutput(top, slot.outputs[0]);
    for (size_t i = 1; i < slot.input_count; ++i) {
      top.children.push_back(ChildRow(i));
      PutInput(top.children.back(), slot.inputs[i]);
    }
  } else {
    PutOutput(top, slot.outputs[0]);
  }
  // With inputs the first output shares the slot row and is listed again as
  // output child 0, so that every output channel has a row of its own.
  for (size_t i = has_inputs ? 0 : 1; i < slot.output_count; ++i) {
    top.children.push_back(ChildRow(i));
    PutOutput(top.children.back(), slot.outputs[i]);
  }
  return top;
}

}  // namespace

// Strings are copied out, so the grid outlives the record that Rebuild frees right after.
AddrMapGrid AddrMapGridFromRecord(const AddrMapRecord& record) {
  AddrMapGrid grid;
  grid.input_mode_text = Text(record.input_mode_text);
  grid.output_mode_text = Text(record.output_mode_text);
  for (size_t i = 0; i < record.slot_count; ++i) grid.rows.push_back(SlotRows(record.slot_maps[i]));
  return grid;
}

// The slot is -1 for the adapter itself, or the module's 1-based place in its adapter's list; the
// third module gives 3. Returns null, leaving slot unchanged, for other node types or a module
// missing from that list.
AdapterNode* AddrMapTarget(Node* node, int& slot) {
  if (node == nullptr) return nullptr;
  if (node->IsType(kTagNA)) {
    slot = -1;
    return static_cast<AdapterNode*>(node);
  }
  if (!node->IsType(kTagIO)) return nullptr;
  auto* module = static_cast<ModuleNode*>(node);
  AdapterNode* adapter = module->Adapter();
  if (adapter == nullptr) return nullptr;
  // The driver numbers modules by their place in the list it was given.
  const auto& modules = adapter->Modules();
  const auto it = std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.get() == module; });
  if (it == modules.end()) return nullptr;
  slot = static_cast<int>(it - modules.begin()) + 1;
  return adapter;
}

// Returns 1 after a rebuild, 2 when nothing was rebuilt, and also 2 when the rebuild found neither
// an adapter nor any rows.
int AddressMapViewModel::RefreshView(Node* selected, int flag) {
  if (selected == nullptr) return 2;
  int slot = 0;
  AdapterNode* adapter = AddrMapTarget(selected, slot);
  bool rebuild = flag == 1 || selected != shown_;
  AdapterLink* link = adapter ? DriverBinder::Link(*adapter) : nullptr;
  // The flag is consumed here, so one edit causes one rebuild.
  if (link != nullptr && link->image_mode_edited) {
    link->image_mode_edited = false;
    rebuild = true;
  }
  if (!rebuild) return 2;
  Rebuild(*selected);
  return grid_.rows.empty() && adapter == nullptr ? 2 : 1;
}

// The node counts as shown even when the read fails, so the same selection is not read again until
// flag 1 or an image-mode edit.
void AddressMapViewModel::Rebuild(Node& node) {
  Clear();
  shown_ = &node;
  int slot = 0;
  AdapterNode* adapter = AddrMapTarget(&node, slot);
  if (adapter == nullptr) return;
  // The record belongs to the driver and goes back through FreeAddressMap once copied.
  AddrMapRecord* record = binder_.ReadAddressMap(*adapter, slot, false);
  if (record == nullptr) return;
  grid_ = AddrMapGridFromRecord(*record);
  binder_.FreeAddressMap(*adapter, record);
}

void AddressMapViewModel::Clear() {
  grid_ = {};
  shown_ = nullptr;
}

// With an empty grid nothing changes.
void AddressMapViewModel::RenewFirstLabel(const std::string& label) {
  if (!grid_.rows.empty()) grid_.rows.front().label = label;
}

}  // namespace kestrion
