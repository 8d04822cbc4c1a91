// The address map from the communication driver, computed without a network.
// The module list follows the program's rule for it: the adapter first, then
// the modules in slot order, each with its sizes and description text.
#include <dlfcn.h>

#include <memory>

#include "catalog/driver_file.h"
#include "core/log.h"
#include "core/text.h"
#include "docs/address_map.h"
#include "tidewire.h"

namespace kestrion {
namespace {

// Loads the adapter's communication driver library for one call, hands it the station's device
// property, module list and image modes, and turns the address map it returns into a
// StationAddressMap. BuildModuleList packs the adapter and its modules into ModuleEntry records
// whose text pointers point into the same ModuleList, so that list must stay alive while the
// driver reads it. GetAddresMap calls the driver in a fixed order: log callback, instance, device
// property, module list, image modes, then map fetch and release, then teardown. Each path that
// yields nullopt first logs one of two error codes.
constexpr const char* kFunc = "GetAddresMap";
constexpr const char* kCannotLoad = "[Error Code: %d] Cannot load the communication driver. %s. NA: %s. Func: %s";
constexpr const char* kNoMap = "[Error Code: %d] Cannot get the address map. NA: %s. Func: %s";
constexpr int kCannotLoadCode = -1021;
constexpr int kNoMapCode = -1024;
// Any key serves as the device id: the instance lives only for this call.
constexpr intptr_t kDevice = 1;

// The driver's log callback; null strings become empty before they reach WriteLog.
void ForwardDriverLog(int category, const char* source, const char* message) {
  WriteLog(category, source ? source : "", message ? message : "");
}

// Bits of the named bit type count one for a Bit data type, else their length; other channels
// count 8 bits per byte of their data type. last_type ends as the last channel's type and is left
// unchanged for an empty list. The sum is masked to 16 bits, e.g. 70000 becomes 4464.
int BitTotal(const std::vector<ChannelDef>& channels, const char* bit_type, std::string& last_type) {
  int bits = 0;
  for (const ChannelDef& ch : channels) {
    last_type = ch.channel_type;
    if (EqualsNoCase(ch.channel_type, bit_type)) {
      bits += ch.data_type == DataTypeCode::Bit ? 1 : ch.length;
    } else {
      bits += 8 * DataTypeByteSize(ch.data_type, ch.length);
    }
  }
  return bits & 0xFFFF;
}

// The texts the module entries point into, kept alive for the call.
struct ModuleList {
  std::vector<std::string> names, descriptions;
  std::vector<ModuleEntry> entries;
};

ModuleList BuildModuleList(const CNAUsr& adapter, int view_mode) {
  ModuleList list;
  const auto& modules = adapter.Modules();
  list.names.reserve(modules.size() + 1);
  list.descriptions.reserve(modules.size() + 1);
  list.names.push_back(adapter.GetTreeUniqueName(view_mode));
  list.descriptions.emplace_back();
  // Only modules that can communicate are numbered, from 1; the rest get -1. Example: modules that
  // can, cannot, can get 1, -1, 2.
  int comm_seq = 0;
  for (const auto& module : modules) {
    list.names.push_back(module->GetTreeUniqueName(view_mode));
    const IODef* def = module->Def();
    // A module without a definition still gets a name and an empty description, so index i + 1
    // keeps matching in both vectors.
    if (def == nullptr) {
      list.descriptions.emplace_back();
      continue;
    }
    // Shared by both totals, so the description carries the last output channel's type, or the
    // last input's when there are no outputs, or empty.
    std::string last_type;
    const int in_bits = BitTotal(def->inputs, "DI", last_type);
    const int out_bits = BitTotal(def->outputs, "DO", last_type);
    const int seq = def->can_communication ? ++comm_seq : -1;
    list.descriptions.push_back(StrFormat("%s,%s,%d,%d,%d,%d,%d,%s,%d", def->category.c_str(),
                                          def->addr_map_priority.c_str(), def->input_one_ch_size,
                                          def->output_one_ch_size, in_bits, out_bits, def->icon_index,
                                          last_type.c_str(), seq));
  }
  // The adapter entry takes its two comm block layouts from the first two blocks of its
  // definition, which must hold both; with no definition the layouts are empty and the lengths 0.
  const NADef* na = adapter.Def();
  list.entries.push_back({0, kTagNA, list.names[0].c_str(), static_cast<uint16_t>(adapter.ParaSize()),
                          na ? na->blocks[0].layout.c_str() : "", na ? na->blocks[1].layout.c_str() : "",
                          static_cast<uint16_t>(na ? na->input_length : 0),
                          static_cast<uint16_t>(na ? na->output_length : 0), list.descriptions[0].c_str()});
  // Entry slot is i + 1, the same index used for names and descriptions.
  for (size_t i = 0; i < modules.size(); ++i) {
    const IODef* def = modules[i]->Def();
    list.entries.push_back({static_cast<int16_t>(i + 1), kTagIO, list.names[i + 1].c_str(),
                            static_cast<uint16_t>(modules[i]->ParaSize()), "", "",
                            static_cast<uint16_t>(def ? def->input_length : 0),
                            static_cast<uint16_t>(def ? def->output_length : 0), list.descriptions[i + 1].c_str()});
  }
  return list;
}

std::vector<MapChannel> Channels(const ChannelAddr* channels, size_t count) {
  std::vector<MapChannel> out;
  for (size_t i = 0; i < count; ++i) {
    const ChannelAddr& c = channels[i];
    out.push_back({c.type_name ? c.type_name : "", c.width_bits, c.register_address, c.bit, c.bit_address});
  }
  return out;
}

// Only the word-mode flag and the slots are kept; the record's image modes and their texts are
// dropped.
StationAddressMap Convert(const AddrMapRecord& record) {
  StationAddressMap map;
  map.word_mode = record.word_mode != 0;
  for (size_t i = 0; i < record.slot_count; ++i) {
    const SlotMap& s = record.slot_maps[i];
    map.slots.push_back({s.ordinal, s.model ? s.model : "", Channels(s.inputs, s.input_count),
                         Channels(s.outputs, s.output_count)});
  }
  return map;
}

// Closes the library on every return once it is open; being declared before the bound pointers'
// use, it runs after uninit and the callback reset.
struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

}  // namespace

std::optional<StationAddressMap> DriverAddressMapSource::GetAddresMap(const CNAUsr& adapter) {
  const NADef* def = adapter.Def();
  const std::string model = adapter.GetModelName();
  const CProjectUsr* project = adapter.Project();
  const CommDriverInfo* driver =
      def == nullptr ? nullptr
                     : (project ? def->CommDriverByType(CommTypeText(project->CommType())) : nullptr);
  // Without a project, or with no driver for its communication type, the definition's driver 1 is
  // used; with no definition there is no driver and the load error is logged.
  if (driver == nullptr && def != nullptr) driver = def->CommDriver(1);
  const std::optional<std::filesystem::path> library =
      driver ? DriverLibraryPath(program_folder_, driver->file_name, driver->file_type) : std::nullopt;
  if (!library) {
    LogKestrion(LogCategory::Error, StrFormat(kCannotLoad, kCannotLoadCode, "No driver file", model.c_str(), kFunc));
    return std::nullopt;
  }
  // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here instead of at a
  // later call.
  std::unique_ptr<void, LibraryCloser> handle(dlopen(library->c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    const char* why = dlerror();
    LogKestrion(LogCategory::Error, StrFormat(kCannotLoad, kCannotLoadCode, why ? why : library->c_str(),
                                              model.c_str(), kFunc));
    return std::nullopt;
  }
  auto bind = [&](const char* name) { return dlsym(handle.get(), name); };
  auto set_log = reinterpret_cast<decltype(&drvSetFuncPtr)>(bind("drvSetFuncPtr"));
  auto init = reinterpret_cast<decltype(&drvInitialize)>(bind("drvInitialize"));
  auto uninit = reinterpret_cast<decltype(&drvUninitialize)>(bind("drvUninitialize"));
  auto set_device = reinterpret_cast<decltype(&drvSetDeviceProperty)>(bind("drvSetDeviceProperty"));
  auto set_modules = reinterpret_cast<decltype(&drvSetModuleList)>(bind("drvSetModuleList"));
  auto set_modes = reinterpret_cast<decltype(&drvSetProcessImgMode)>(bind("drvSetProcessImgMode"));
  auto get_map = reinterpret_cast<decltype(&drvGetAddresMap)>(bind("drvGetAddresMap"));
  auto free_map = reinterpret_cast<decltype(&drvFreeGetAddresMap)>(bind("drvFreeGetAddresMap"));
  // All eight functions must be present before any of them is called.
  if (!set_log || !init || !uninit || !set_device || !set_modules || !set_modes || !get_map || !free_map) {
    LogKestrion(LogCategory::Error,
                StrFormat(kCannotLoad, kCannotLoadCode, "Missing driver functions", model.c_str(), kFunc));
    return std::nullopt;
  }
  // Set before drvInitialize so that its log lines reach the host log.
  set_log(&ForwardDriverLog);
  TidewireHandle instance = init();
  if (instance == nullptr) {
    LogKestrion(LogCategory::Error, StrFormat(kNoMap, kNoMapCode, model.c_str(), kFunc));
    return std::nullopt;
  }
  std::optional<StationAddressMap> result;
  // Forms "<period>\t<device id>,<node>" as drvSetDeviceProperty expects; def is non-null here
  // because a driver was found only through it.
  const std::string property = StrFormat("%d\t%s,%s", static_cast<int>(adapter.comm_interval),
                                         def->device_id.c_str(), adapter.NodeAddr().c_str());
  const ModuleList list = BuildModuleList(adapter, kViewUser);
  // Each step runs only when the previous one returned 1; slot 0 asks for the adapter and all
  // modules.
  if (set_device(instance, kDevice, model.c_str(), property.c_str()) == 1 &&
      set_modules(instance, kDevice, list.entries.data(), list.entries.size()) == 1 &&
      set_modes(instance, kDevice, adapter.GetInputImgMode(), adapter.GetOutputImgMode()) == 1) {
    if (AddrMapRecord* record = get_map(instance, kDevice, 0)) {
      // The map is copied into owned vectors and strings before the driver's record is released.
      result = Convert(*record);
      free_map(instance, record);
    }
  }
  uninit(instance);
  // Clears the callback before the library is closed, so the driver keeps no pointer into the
  // host.
  set_log(nullptr);
  if (!result) LogKestrion(LogCategory::Error, StrFormat(kNoMap, kNoMapCode, model.c_str(), kFunc));
  return result;
}

}  // namespace kestrion
