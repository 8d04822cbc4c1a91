// The text a user sees for a stored parameter or monitoring-item value: the
// value read from the node's memory, with a value-list choice shown by name.
#pragma once

#include <string>
#include <string_view>

#include "catalog/definitions.h"
#include "project/nodes.h"

namespace kestrion {

// Caller tag meaning "the value text is given, do not read a memory".
inline constexpr const char* kGivenValueTag = "GetListDataIfCan";

// With caller_tag kGivenValueTag the value_text is used as it is; any other
// tag names the memory ("PARA", "MON_INIT") the item's value is read from
// (the item's default when the read fails, logged). When the item has a
// value list, the text becomes the name of the matching choice (an unknown
// value is logged and kept).
std::string GetParaValForUsr(const Wrapper& node, std::string_view value_text, std::string_view caller_tag,
                             const ParaDef& item);

}  // namespace kestrion
