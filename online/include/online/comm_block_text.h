// Display texts of an adapter's status items (CommBlock values) in the
// parameters view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrion {

class AdapterNode;
class DriverBinder;

// value is the item's bytes as hexadecimal text, last byte first (so register
// 0x0102 reads "0102"); pair n means characters 2n and 2n+1. slot_count cuts
// the slot bit texts; nullopt leaves them whole. language "Eng" writes dates
// month first. A text too short for its key is logged and returned unchanged.
std::string CommBlockDisplayText(std::string_view key, std::string_view value, std::string_view language,
                                 std::optional<int> slot_count);

// The same for an adapter: the slot count comes from its MON_INIT item
// "T_ExpansionSlotNo" in the online area.
std::string CommBlockDisplayValue(DriverBinder& binder, std::string_view key, std::string_view value,
                                  AdapterNode& adapter);

}  // namespace kestrion
