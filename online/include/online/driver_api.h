// The driver library's function table and how it gets loaded. Every call into
// the driver goes through a DriverApi: the real one is filled by dlopen/dlsym,
// tests hand in a recording fake (online_testing/fake_driver.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "online/driver_functions.h"
#include "tidewire.h"

namespace kestrion {

// The 24 entry points of tidewire.h; an entry the library lacks stays null.
struct DriverApi {
#define KESTRION_DRIVER_ENTRY(name) decltype(&::name) name = nullptr;
  KESTRION_DRIVER_FUNCTIONS(KESTRION_DRIVER_ENTRY)
#undef KESTRION_DRIVER_ENTRY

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
template <typename Api, typename Visit>
void VisitDriverApi(Api& api, Visit visit) {
#define KESTRION_VISIT_ENTRY(name) visit(#name, api.name);
  KESTRION_DRIVER_FUNCTIONS(KESTRION_VISIT_ENTRY)
#undef KESTRION_VISIT_ENTRY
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
