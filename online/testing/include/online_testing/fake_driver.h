// A driver for unit tests: a DriverLoader whose tables record every call with
// its arguments and answer with scripted results. The table holds plain
// function pointers, so one fake is active at a time (the newest one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "online/driver_api.h"

namespace kestrion::test {

struct DriverCall {
  std::string function;
  std::vector<std::string> args;   // handles as "h1", "h2"...; device ids in decimal
};

class FakeDriver : public DriverLoader {
 public:
  FakeDriver();
  ~FakeDriver() override;

  std::shared_ptr<const DriverApi> Load(const std::filesystem::path& path, std::string* error) override;

  // Script: results by function name (default 1; drvInitialize: 0 gives no
  // instance), entry points the library lacks, files that do not load.
  std::map<std::string, int, std::less<>> results;
  std::set<std::string, std::less<>> missing;
  std::set<std::string, std::less<>> unloadable;
  // drvRead fills the destination: (device, module, source, destination,
  // length) -> result. Default: zeros and 1.
  std::function<int(intptr_t, int, int, uint8_t*, size_t)> on_read;
  // drvGetAddresMap answers (device, slot) -> record, which drvFreeGetAddresMap
  // hands back to on_free_address_map. Default: no record.
  std::function<AddrMapRecord*(intptr_t, int)> on_address_map;
  std::function<void(AddrMapRecord*)> on_free_address_map;
  // What drvStartAutoScan returns (the test owns it; default: no list).
  ConfigRecordList* scan_result = nullptr;
  // drvGetIOConfig answers with this station (adapter product number, then
  // the modules' in slot order); without one it fails.
  struct Station {
    uint16_t adapter = 0;
    std::vector<uint16_t> modules;
  };
  std::optional<Station> station;
  // drvWriteByte: (module, target) -> result. Default: the scripted result.
  std::function<int(int, int)> on_write;

  // Every drvWriteByte with the bytes it was given.
  struct Write {
    int module = 0;
    int target = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<Write> writes;

  // Record.
  std::vector<DriverCall> calls;
  std::vector<std::filesystem::path> loads;   // files loaded
  int live_tables = 0;                         // tables not yet released
  int live_instances = 0;                      // initialised, not uninitialised
  std::vector<std::vector<ModuleEntry>> module_lists;   // copies of drvSetModuleList (strings not kept)
  std::vector<std::vector<std::string>> module_names;   // the entries' names

  // Function names in call order, optionally only those of one instance ("h1").
  std::vector<std::string> Names(std::string_view handle = {}) const;
  // The calls of one function.
  std::vector<DriverCall> CallsOf(std::string_view function) const;
  void ClearCalls() { calls.clear(); }

  // Used by the table's functions.
  static FakeDriver* Active();
  int Result(std::string_view function, int fallback = 1) const;
  std::string HandleText(TidewireHandle handle) const;
  TidewireHandle NewHandle();
  bool running(TidewireHandle handle) const { return running_.count(handle) != 0; }
  std::set<TidewireHandle> running_;

 private:
  intptr_t next_handle_ = 1;
  FakeDriver* previous_ = nullptr;
};

}  // namespace kestrion::test
