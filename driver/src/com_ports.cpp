/*
 * Turns a COM port number into a device path. Entries from the environment variable win, then a
 * map file in the folder of the loaded library, then /dev/ttyS<n-1>. Whatever path results must
 * pass DevicePathAllowed before ComPortPath returns it. FindComPort parses both mapping sources
 * the same way.
 */
#include "com_ports.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/text.h"

namespace tidewire {

namespace {

// Asks dladdr which loaded object holds this function's code and returns that file's folder. It
// returns empty on failure, which makes the map file path "/tidewire.ports", and "." for a bare
// file name.
std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) {
    return {};
  }
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

}  // namespace

bool DevicePathAllowed(std::string_view path) {
  if (path.size() <= 5 || path.substr(0, 5) != "/dev/") return false;
  size_t start = 0;
  // Checks every component between slashes, so "/dev/../etc" and "/dev/x/.." fail while "/dev/..x"
  // passes. A trailing slash is refused after the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return path.back() != '/';
}

std::optional<std::string> FindComPort(std::string_view mapping, int n) {
  size_t start = 0;
  while (start < mapping.size()) {
    size_t end = mapping.find_first_of(";\n", start);
    if (end == std::string_view::npos) end = mapping.size();
    std::string_view entry = kestrion::Trim(mapping.substr(start, end - start));
    start = end + 1;
    if (entry.empty() || entry[0] == '#') continue;
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = kestrion::Trim(entry.substr(0, eq));
    // A COM prefix in any case is stripped only when more characters follow, so "com3" and "3"
    // both give 3. A bare "COM" stays non-numeric and is skipped.
    if (key.size() > 3 && (key[0] == 'C' || key[0] == 'c') && (key[1] == 'O' || key[1] == 'o') &&
        (key[2] == 'M' || key[2] == 'm')) {
      key.remove_prefix(3);
    }
    if (key.empty() || key.size() > 6) continue;
    int number = 0;
    bool digits = true;
    for (const char c : key) {
      if (c < '0' || c > '9') digits = false;
      else number = number * 10 + (c - '0');
    }
    if (!digits || number != n) continue;
    return std::string(kestrion::Trim(entry.substr(eq + 1)));
  }
  return std::nullopt;
}

std::optional<std::string> ComPortPath(int n) {
  if (n < 1) return std::nullopt;
  std::optional<std::string> path;
  if (const char* env = std::getenv(kComPortsEnv)) path = FindComPort(env, n);
  if (!path) {
    std::ifstream file(LibraryFolder() + "/" + kComPortsFile);
    if (file) {
      std::stringstream text;
      text << file.rdbuf();
      path = FindComPort(text.str(), n);
    }
  }
  // For example, n = 1 falls back to /dev/ttyS0.
  if (!path) path = "/dev/ttyS" + std::to_string(n - 1);
  if (!DevicePathAllowed(*path)) return std::nullopt;
  return path;
}

}  // namespace tidewire
