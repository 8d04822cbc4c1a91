// The text a user sees for a stored parameter or monitoring-item value: the
// value read from the node's memory, with a value-list choice shown by name.
#pragma once

#include <string>
#include <string_view>

#include "catalog/definitions.h"
#include "catalog/value_codec.h"
#include "project/nodes.h"

namespace kestrion {

// Caller tag meaning "the value text is given, do not read a memory".
inline constexpr const char* kGivenValueTag = "GetListDataIfCan";

// With caller_tag kGivenValueTag the value_text is used as it is; any other
// tag names the memory ("PARA", "MON_INIT") the item's value is read from
// (the item's default when the read fails, logged). When the item has a
// value list, the text becomes the name of the matching choice (an unknown
// value is logged and kept).
std::string ParameterDisplayText(const Node& node, std::string_view value_text, std::string_view caller_tag,
                                 const ParaDef& item);

// The analog display selector of the tool bar, in its order.
inline constexpr int kAnalogNormal = 0;
inline constexpr int kAnalogRawDec = 1;
inline constexpr int kAnalogRawHex = 2;
inline constexpr const char* kAnalogModeNames[3] = {"Analog Normal Value", "Analog Raw Value (Dec)",
                                                    "Analog Raw Value (Hex)"};

// A choice on the analog display selector. It is taken only while the
// Process Image tab is shown, the one view whose values it changes; on any
// other tab the selector keeps its mode and the refusal is shown. A choice
// outside the three modes changes nothing and says nothing.
struct AnalogModeChange {
  int mode = kAnalogNormal;   // the mode in force afterwards
  bool refused = false;       // show "You can only change the value on 'Process Image' tab."
};
AnalogModeChange ChangeAnalogMode(int current, int requested, bool process_image_shown);

// How a channel's value is read and entered under a display mode: raw
// decimal or hex only for channels whose raw number has a conversion (fixed,
// or chosen by a parameter); every other channel always in its normal form.
ValueForm AnalogValueForm(int mode, ConversionKind kind);

}  // namespace kestrion
