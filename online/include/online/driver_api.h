// The driver library's function table and how it gets loaded. Every call into
// the driver goes through a DriverApi: the real one is filled by dlopen/dlsym,
// tests hand in a recording fake (online_testing/fake_driver.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "tidewire.h"

namespace kestrion {

// The 24 entry points of tidewire.h; an entry the library lacks stays null.
struct DriverApi {
  decltype(&::drvSetFuncPtr) drvSetFuncPtr = nullptr;
  decltype(&::drvSetLogOption) drvSetLogOption = nullptr;
  decltype(&::drvInitialize) drvInitialize = nullptr;
  decltype(&::drvStartAutoScan) drvStartAutoScan = nullptr;
  decltype(&::drvFreeAutoScan) drvFreeAutoScan = nullptr;
  decltype(&::drvGetIOConfig) drvGetIOConfig = nullptr;
  decltype(&::drvFreeGetIOConfig) drvFreeGetIOConfig = nullptr;
  decltype(&::drvSetChannelProperty) drvSetChannelProperty = nullptr;
  decltype(&::drvSetDeviceProperty) drvSetDeviceProperty = nullptr;
  decltype(&::drvSetModuleList) drvSetModuleList = nullptr;
  decltype(&::drvSetProcessImgMode) drvSetProcessImgMode = nullptr;
  decltype(&::drvGetAddresMap) drvGetAddresMap = nullptr;
  decltype(&::drvFreeGetAddresMap) drvFreeGetAddresMap = nullptr;
  decltype(&::drvShowAddresMap) drvShowAddresMap = nullptr;
  decltype(&::drvShowProtocolComm) drvShowProtocolComm = nullptr;
  decltype(&::drvShowSpecialPara) drvShowSpecialPara = nullptr;
  decltype(&::drvStartComm) drvStartComm = nullptr;
  decltype(&::drvRead) drvRead = nullptr;
  decltype(&::drvWriteByte) drvWriteByte = nullptr;
  decltype(&::drvShowIOMonitor) drvShowIOMonitor = nullptr;
  decltype(&::drvSendSpecialCmd) drvSendSpecialCmd = nullptr;
  decltype(&::drvStopComm) drvStopComm = nullptr;
  decltype(&::drvRemoveDevice) drvRemoveDevice = nullptr;
  decltype(&::drvUninitialize) drvUninitialize = nullptr;

  // The library's version text for the log ("" when it has none).
  std::string version_text;
  // The file the table was loaded from (for log lines).
  std::string file_name;
};

// Where driver tables come from. The table stays valid while a reference to it
// is held; the library is released when the last one goes.
class DriverLoader {
 public:
  virtual ~DriverLoader() = default;
  // The table of the library at path; null with error set when the file cannot
  // be loaded. Entry points the library lacks are null.
  virtual std::shared_ptr<const DriverApi> Load(const std::filesystem::path& path, std::string* error) = 0;
};

// dlopen(RTLD_NOW | RTLD_LOCAL) and dlsym by name. Loads of the same path share
// one handle, so a library is mapped once however many instances use it.
class DlopenDriverLoader : public DriverLoader {
 public:
  std::shared_ptr<const DriverApi> Load(const std::filesystem::path& path, std::string* error) override;
};

// The entry points without which a library cannot be set up: the binder
// refuses (and releases) a library that lacks one.
inline constexpr const char* kRequiredEntryPoints[] = {"drvSetFuncPtr", "drvSetLogOption", "drvInitialize"};

// Calls visit(name, entry point) for each of the 24 entry points.
template <typename Visit>
void VisitDriverApi(DriverApi& api, Visit visit) {
  visit("drvSetFuncPtr", api.drvSetFuncPtr);
  visit("drvSetLogOption", api.drvSetLogOption);
  visit("drvInitialize", api.drvInitialize);
  visit("drvStartAutoScan", api.drvStartAutoScan);
  visit("drvFreeAutoScan", api.drvFreeAutoScan);
  visit("drvGetIOConfig", api.drvGetIOConfig);
  visit("drvFreeGetIOConfig", api.drvFreeGetIOConfig);
  visit("drvSetChannelProperty", api.drvSetChannelProperty);
  visit("drvSetDeviceProperty", api.drvSetDeviceProperty);
  visit("drvSetModuleList", api.drvSetModuleList);
  visit("drvSetProcessImgMode", api.drvSetProcessImgMode);
  visit("drvGetAddresMap", api.drvGetAddresMap);
  visit("drvFreeGetAddresMap", api.drvFreeGetAddresMap);
  visit("drvShowAddresMap", api.drvShowAddresMap);
  visit("drvShowProtocolComm", api.drvShowProtocolComm);
  visit("drvShowSpecialPara", api.drvShowSpecialPara);
  visit("drvStartComm", api.drvStartComm);
  visit("drvRead", api.drvRead);
  visit("drvWriteByte", api.drvWriteByte);
  visit("drvShowIOMonitor", api.drvShowIOMonitor);
  visit("drvSendSpecialCmd", api.drvSendSpecialCmd);
  visit("drvStopComm", api.drvStopComm);
  visit("drvRemoveDevice", api.drvRemoveDevice);
  visit("drvUninitialize", api.drvUninitialize);
}

// Binds the 24 names through resolve (name -> address or null).
template <typename Resolve>
void BindDriverApi(DriverApi& api, Resolve resolve) {
  VisitDriverApi(api, [&](const char* name, auto& entry) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(resolve(name));
  });
}

// The log callback handed to every driver instance: forwards to WriteLog.
void DriverLogCallback(int category, const char* source, const char* message);

// The category switches handed to drvSetLogOption: each is the window flag OR
// the file flag of that category.
struct DriverLogOptions {
  bool general = true;
  bool error = true;
  bool communication = true;
  bool developer = false;
};

}  // namespace kestrion
