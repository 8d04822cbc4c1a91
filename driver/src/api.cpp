// The exported functions of libtidewire.so. Each one finds its instance, forwards
// to the instance's operation and turns every failure into its result value and
// a log line: nothing but result codes and log lines leaves the library.
#include <memory>
#include <optional>
#include <string>

#include "address_map_window.h"
#include "messenger_window.h"
#include "core/text.h"
#include "log_sink.h"
#include "messages.h"
#include "records.h"
#include "registry.h"
#include "tidewire.h"

namespace {

using tidewire::DriverInstance;
using tidewire::InstanceRegistry;
using tidewire::LogSink;
namespace code = tidewire::code;
namespace msg = tidewire::msg;
namespace text = tidewire::text;

// Turns a null host string into an empty one, so instance methods always get a string.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Swallows its own exceptions, because it runs at the C boundary where none may escape.
void LogNoInstance(const char* operation) noexcept {
  try {
    LogSink::Deliver(tidewire::kLogError,
                     kestrion::StrFormat(msg::kErrorFunc, text::kNoInstance, operation));
  } catch (...) {
  }
}

void LogException(DriverInstance& instance, const char* operation) noexcept {
  try {
    instance.Log(tidewire::kLogError, kestrion::StrFormat(msg::kException, operation));
  } catch (...) {
  }
}

// Runs body on the instance behind handle. no_instance is returned for a handle
// that names no live instance, failure when body throws.
template <typename R, typename Body>
R Call(TidewireHandle handle, const char* operation, R no_instance, R failure, Body&& body) noexcept {
  // Declared first, so the lines reach the host once every lock is released.
  std::optional<tidewire::DeferredLines> defer;
  // If the deferral cannot be set up, the call goes on without it.
  try {
    defer.emplace();
  } catch (...) {
  }
  std::shared_ptr<DriverInstance> instance;
  try {
    // A failing lookup counts as no instance.
    instance = InstanceRegistry::Get().Find(handle);
  } catch (...) {
  }
  if (!instance) {
    LogNoInstance(operation);
    return no_instance;
  }
  try {
    // body runs while instance holds a reference, so a concurrent drvUninitialize cannot destroy
    // the instance underneath it.
    return body(*instance);
  } catch (...) {
    LogException(*instance, operation);
    return failure;
  }
}

}  // namespace

extern "C" {

// Always succeeds; the callback is shared by every instance through LogSink.
TIDEWIRE_API int drvSetFuncPtr(TidewireLogCallback callback) {
  LogSink::SetCallback(callback);
  return 1;
}

TIDEWIRE_API int drvSetLogOption(int general, int error, int communication, int developer) {
  // Any nonzero argument turns its switch on.
  LogSink::SetSwitches(general != 0, error != 0, communication != 0, developer != 0);
  return 1;
}

TIDEWIRE_API TidewireHandle drvInitialize(void) {
  try {
    // The handle is the raw address of the registry-owned instance; the registry keeps it alive
    // until drvUninitialize removes it.
    return reinterpret_cast<TidewireHandle>(InstanceRegistry::Get().Create().get());
  } catch (...) {
    try {
      LogSink::Deliver(tidewire::kLogError,
                       kestrion::StrFormat(msg::kExceptionNoInstance, "DASF_SetDriverMgr"));
    } catch (...) {
    }
    // Failure is reported only through the null handle and the log line.
    return nullptr;
  }
}

TIDEWIRE_API int drvUninitialize(TidewireHandle handle) {
  std::optional<tidewire::DeferredLines> defer;
  std::shared_ptr<DriverInstance> instance;
  try {
    defer.emplace();
    instance = InstanceRegistry::Get().Find(handle);
    // The instance cannot end on its own monitoring thread (from its log
    // callback): that thread would have to join itself.
    if (instance && instance->OnMonitorThread()) {
      instance->Log(tidewire::kLogError, kestrion::StrFormat(msg::kErrorFunc,
                                                             msg::kNotFromMonitorCallback,
                                                             "DASF_Uninitialize"));
      return code::kFailed;
    }
    // Remove hands back the instance, so Uninitialize runs after later lookups can no longer find
    // it.
    instance = InstanceRegistry::Get().Remove(handle);
  } catch (...) {
  }
  // Also reached when Find or Remove threw, and then it is reported as no instance.
  if (!instance) {
    LogNoInstance("DASF_Uninitialize");
    return code::kNoInstance;
  }
  try {
    return instance->Uninitialize();
  } catch (...) {
    LogException(*instance, "DASF_Uninitialize");
    return code::kFailed;
  }
}

TIDEWIRE_API int drvSetChannelProperty(TidewireHandle handle, const char* name,
                                       const char* property) {
  return Call(handle, "DASF_SetChannelProperty", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.SetChannelProperty(Text(name), Text(property)); });
}

TIDEWIRE_API int drvSetDeviceProperty(TidewireHandle handle, intptr_t device, const char* model,
                                      const char* property) {
  // The host's function name in the log differs from the exported name, as with every call here.
  return Call(handle, "DASF_SetDeviceProperties", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) {
                return i.SetDeviceProperties(device, Text(model), Text(property));
              });
}

TIDEWIRE_API ConfigRecord* drvGetIOConfig(TidewireHandle handle, intptr_t device) {
  return Call<ConfigRecord*>(handle, "DASF_GetIOConfig", nullptr, nullptr,
                             [&](DriverInstance& i) -> ConfigRecord* {
                               const auto config = i.GetIOConfig(device);
                               // The record is allocated here and must be released with
                               // drvFreeGetIOConfig.
                               return config ? tidewire::NewConfigRecord(*config) : nullptr;
                             });
}

// Ignores the handle, so a record can be freed even after its instance is gone.
TIDEWIRE_API int drvFreeGetIOConfig(TidewireHandle /*handle*/, ConfigRecord* record) {
  tidewire::FreeConfigRecord(record);
  return 1;
}

TIDEWIRE_API int drvSetModuleList(TidewireHandle handle, intptr_t device,
                                  const ModuleEntry* entries, size_t count) {
  return Call(handle, "DASF_SetModuleList", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) {
                // A null pointer with a positive count is refused through the instance, which
                // handles the refusal; a null pointer with count 0 goes on to CopyModuleEntries.
                if (entries == nullptr && count > 0) {
                  return i.RefuseModuleList(device, msg::kModuleListMissing);
                }
                return i.SetModuleList(device, tidewire::CopyModuleEntries(entries, count));
              });
}

TIDEWIRE_API int drvSetProcessImgMode(TidewireHandle handle, intptr_t device, int input_mode,
                                      int output_mode) {
  return Call(handle, "DASF_SetProcessImgMode", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.SetProcessImgMode(device, input_mode, output_mode); });
}

TIDEWIRE_API AddrMapRecord* drvGetAddresMap(TidewireHandle handle, intptr_t device, int slot) {
  return Call<AddrMapRecord*>(handle, "DASF_GetAddresMap", nullptr, nullptr,
                              [&](DriverInstance& i) -> AddrMapRecord* {
                                const auto map = i.ReadAddressMap(device, slot);
                                return map ? tidewire::NewAddrMapRecord(*map) : nullptr;
                              });
}

TIDEWIRE_API int drvFreeGetAddresMap(TidewireHandle /*handle*/, AddrMapRecord* record) {
  tidewire::FreeAddrMapRecord(record);
  return 1;
}

TIDEWIRE_API int drvShowAddresMap(TidewireHandle handle, intptr_t device, int slot,
                                  int16_t* input_mode, int16_t* output_mode, int /*unused*/) {
  return Call(handle, "DASF_ShowAddresMap", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) {
                int result = code::kFailed;
                // When no map comes back, result holds the code to return.
                const auto map = i.PrepareAddresMap(device, slot, input_mode, output_mode, result);
                if (!map) return result;
                // The window runs in the caller's thread, outside the instance lock.
                return tidewire::ui::ShowAddressMap(*map);
              });
}

TIDEWIRE_API int drvShowProtocolComm(TidewireHandle handle, int /*unused*/) {
  return Call(handle, "DASF_ShowProtocolComm", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) {
                const int result = i.ShowProtocolComm();
                // The window runs in the caller's thread, outside the instance lock.
                return result == 1 ? tidewire::ui::ShowMessenger() : result;
              });
}

TIDEWIRE_API int drvShowSpecialPara(TidewireHandle handle, intptr_t device, const char* /*text*/,
                                    int /*number*/) {
  // Unlike the other calls, an unknown handle returns code::kFailed here, not code::kNoInstance.
  return Call(handle, "DASF_ShowSpecialPara", code::kFailed, code::kFailed,
              [&](DriverInstance& i) { return i.ShowSpecialPara(device); });
}

TIDEWIRE_API int drvStartComm(TidewireHandle handle) {
  return Call(handle, "DASF_Open", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.StartComm(); });
}

TIDEWIRE_API int drvRead(TidewireHandle handle, intptr_t device, int module, int source,
                         uint8_t* destination, size_t destination_length) {
  return Call(handle, "DASF_Read", code::kNoInstance, code::kFailed, [&](DriverInstance& i) {
    // The destination is filled by the instance within destination_length bytes.
    return i.Read(device, module, source, destination, destination_length);
  });
}

TIDEWIRE_API int drvWriteByte(TidewireHandle handle, intptr_t device, int module, int target,
                              const uint8_t* data, int /*reserved*/, int length) {
  return Call(handle, "DASF_WriteByte", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.WriteByte(device, module, target, data, length); });
}

TIDEWIRE_API int drvShowIOMonitor(TidewireHandle handle, intptr_t device, int /*number*/) {
  return Call(handle, "DASF_ShowIOMonitor", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.ShowIOMonitor(device); });
}

TIDEWIRE_API int drvSendSpecialCmd(TidewireHandle handle, intptr_t device, int command) {
  return Call(handle, "DASF_SendSpecialCmd", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.SendSpecialCmd(device, command); });
}

TIDEWIRE_API int drvStopComm(TidewireHandle handle) {
  return Call(handle, "DASF_Close", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.StopComm(); });
}

TIDEWIRE_API int drvRemoveDevice(TidewireHandle handle, intptr_t device) {
  return Call(handle, "DASF_RemovedDevice", code::kNoInstance, code::kFailed,
              [&](DriverInstance& i) { return i.RemoveDevice(device); });
}

TIDEWIRE_API ConfigRecordList* drvStartAutoScan(TidewireHandle handle, int /*unused*/,
                                                int channel_type, int listen_time,
                                                const char* parameters,
                                                const char* host_address) {
  return Call<ConfigRecordList*>(handle, "DASF_StartAutoScan", nullptr, nullptr,
                                 [&](DriverInstance& i) -> ConfigRecordList* {
                                   const auto records = i.StartAutoScan(
                                       channel_type, listen_time, Text(parameters), Text(host_address));
                                   // The list is allocated here and must be released with
                                   // drvFreeAutoScan.
                                   return records ? tidewire::NewConfigRecordList(*records) : nullptr;
                                 });
}

TIDEWIRE_API int drvFreeAutoScan(TidewireHandle /*handle*/, ConfigRecordList* list) {
  // Like the other free functions, it ignores the handle and always returns 1.
  tidewire::FreeConfigRecordList(list);
  return 1;
}

}  // extern "C"
