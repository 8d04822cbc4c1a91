// The "Address Map" tab without widgets: where every channel of the selected
// station, or of one selected module, lies in the adapter's Modbus process
// images. The driver computes the addresses from the module list and the image
// modes (no network needed); this model asks for them through the adapter's
// binding and lays them out as slot rows with channel child rows.
#pragma once

#include <string>
#include <vector>

#include "tidewire.h"

namespace kestrion {

class AdapterNode;
class DriverBinder;
class Node;

// One column of the grid.
struct AddrMapColumn {
  const char* title;
  int width;
};
inline constexpr AddrMapColumn kAddrMapColumns[] = {
    {"Slot# / Model", 274}, {"Ch#", 50},          {"Input Word", 90}, {"Input Bit", 70},
    {"Output Word", 90},    {"Output Bit", 80},   {" ", 1},
};
inline constexpr const char* kAddrMapGridName = "AddressMap";
inline constexpr const char* kAddrMapInputModeCaption = "Input Mode:";
inline constexpr const char* kAddrMapOutputModeCaption = "Output Mode:";
inline constexpr const char* kAddrMapNote = "* Address value will be changed depending on project value.";

// The word cell "0x0001/0F": word address in at least 4 and the bit in at least
// 2 upper-case hexadecimal digits. Every place that shows a word address uses it.
std::string WordCellText(int word_address, int bit);
// The bit cell "0x0010": the bit address in at least 4 digits.
std::string BitCellText(int bit_address);
// The two parts of a word cell apart, for exports with a column each.
std::string WordAddressText(int word_address);
std::string BitInWordText(int bit);

struct AddrMapRow {
  std::string label;     // slot rows: the slot map's name; child rows: empty
  int image = -1;        // slot rows: the slot map's number (its icon); child rows -1
  std::string channel;   // "Ch#"; empty for a slot without channels
  std::string input_word, input_bit, output_word, output_bit;
  std::vector<AddrMapRow> children;
};

struct AddrMapGrid {
  std::string input_mode_text;
  std::string output_mode_text;
  std::vector<AddrMapRow> rows;   // top level: one per slot map
};

// Lays a driver record out as rows: per slot map a top-level row (input
// channel 0, and output channel 0 beside it when the slot has inputs too),
// further input channels as children, then the output channels as children
// (every one when the slot has inputs, else from channel 1 on).
AddrMapGrid AddrMapGridFromRecord(const AddrMapRecord& record);

class AddressMapViewModel {
 public:
  explicit AddressMapViewModel(DriverBinder& binder) : binder_(binder) {}

  // 1 rebuilt, 2 nothing to show (no selection, the same node again, or a
  // node that is neither adapter nor module). flag 1 forces a rebuild; an
  // adapter whose image mode changed is rebuilt once even without it.
  int RefreshView(Node* selected, int flag);
  // Forgets the node and empties the grid and both mode texts.
  void Clear();
  // The selected node's label changed: the first row takes it.
  void RenewFirstLabel(const std::string& label);

  const AddrMapGrid& Grid() const { return grid_; }
  const Node* Shown() const { return shown_; }

 private:
  void Rebuild(Node& node);

  DriverBinder& binder_;
  AddrMapGrid grid_;
  const Node* shown_ = nullptr;
};

// The adapter a selection belongs to and the slot its map asks for: -1 for
// the adapter itself (the whole station), n for the n-th module in the list.
// Null for anything else.
AdapterNode* AddrMapTarget(Node* node, int& slot);

}  // namespace kestrion
