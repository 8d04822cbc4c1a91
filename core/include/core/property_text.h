// The texts that carry a driver channel's and a device's settings across the
// driver boundary. One codec for both sides: the program composes them, the
// driver splits them.
//   channel property: "<bus word>\t<parameter>,<parameter>,..."
//   device property:  "<period ms>\t<communication id>,<node>"
// Network addresses may name a port: "192.168.1.10:1502".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrion {

// "<head>\t<rest>". A text without TAB splits into itself and an empty rest;
// only the first TAB splits.
struct PropertyParts {
  std::string_view head;
  std::string_view rest;
};
PropertyParts SplitPropertyText(std::string_view text);

std::string FormatChannelProperty(std::string_view bus_word, std::string_view parameters);
std::string FormatDeviceProperty(int period_ms, std::string_view comm_id, std::string_view node);

// An address with an optional port. text is trimmed; a port is the digits after
// the last ':' (1..65535). nullopt when a ':' is followed by anything else.
struct HostPort {
  std::string host;
  std::optional<int> port;
};
std::optional<HostPort> SplitHostPort(std::string_view text);

// The network channel's parameters: the address, then the catalog's fields with
// the first one (the port) replaced when the address names a port.
std::string NetworkChannelParameters(std::string_view address, std::string_view catalog_parameters);

}  // namespace kestrion
