// Which device a COM port number opens on this system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidewire {

// Environment setting for the mapping (tests point COM numbers at pseudo-terminals):
//   TIDEWIRE_COM_PORTS="3=/dev/pts/4;4=/dev/ttyUSB0"
inline constexpr char kComPortsEnv[] = "TIDEWIRE_COM_PORTS";
// Map file beside the library, one "COM<n>=<path>" or "<n>=<path>" a line, '#' comments.
inline constexpr char kComPortsFile[] = "tidewire.ports";

// The device path of COM port n: the environment setting first, then the map file,
// then /dev/ttyS<n-1>. Nothing for n < 1 or a path that is not allowed.
std::optional<std::string> ComPortPath(int n);

// Looks n up in mapping text ("n=path" entries separated by ';' or new lines).
std::optional<std::string> FindComPort(std::string_view mapping, int n);

// Only absolute paths under /dev without ".." components are opened.
bool DevicePathAllowed(std::string_view path);

}  // namespace tidewire
