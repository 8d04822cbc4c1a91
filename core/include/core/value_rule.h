// The value rule of editable cells: "type,min,max" (type 1 integer, 2 floating
// point, 3 IPv4 address, 4 hex digits with the exact count in the second field).
#pragma once

#include <string>
#include <string_view>

namespace kestrion {

// The hint text shown under a grid as "Allowed value":
// "1,100,10000" -> " Integer. Must be 100 ~ 10000.", "1,0," -> " Integer. Must be >= 0.",
// "3,," -> " Must be IP Address format.", "4,8," -> " Must be HEX format and length 8.".
// An empty rule gives ""; an unknown type " Invalid definition".
std::string ValueRuleHint(std::string_view rule);

// Whether an entered text satisfies a rule: type 1 a decimal integer within
// min..max, type 2 a decimal number within min..max (an empty bound is
// open), type 3 an IPv4 address (IsValidIpv4Text), type 4 hex digits ("0x"
// and single blanks allowed) exactly as many as the second field says. An
// empty rule accepts nothing (the cell is not editable); a rule with fewer
// than three fields or an unknown type accepts nothing either.
bool ValueRuleAccepts(std::string_view rule, std::string_view text);

// IPv4 text test: not "0.0.0.0"; after trimming only digits and '.'; exactly
// three '.', none doubled, none at either end; parts of at most 3 digits; first
// part 1..223, the others 0..255.
bool IsValidIpv4Text(std::string_view text);

// An IPv4 text as above, optionally followed by ":port" (1..65535), for
// gateways and forwarded stations that do not listen on the catalog's port.
bool IsValidIpEndpointText(std::string_view text);

}  // namespace kestrion
