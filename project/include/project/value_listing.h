// Every value a node holds in its project memories, read as the program shows
// them: for listings (kestrion-cli show) and for checks that every value of a
// definition can be read at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "project/nodes.h"

namespace kestrion {

struct NodeValue {
  std::string memory;   // "MON_INIT", "PARA" or "OUTPUT"
  std::string name;     // the item's or channel's name
  ValueResult result = ValueResult::Rejected;   // of ReadValue; anything but Done is unreadable (logged)
  std::string text;     // normal form; empty when unreadable
  std::string hex;      // raw hex form
  std::string choice;   // the value list entry's name for the text, if any
};

// The adapter's MON_INIT items, then the parameters, then the output
// channels, in catalog order. caller names the reader in log lines. Nothing
// for nodes without a definition.
std::vector<NodeValue> ReadNodeValues(const Node& node, std::string_view caller);

}  // namespace kestrion
