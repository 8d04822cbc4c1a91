#include "online/driver_api.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "core/log.h"

namespace kestrion {
namespace {

// The table keeps the dlopen handle; dlclose runs when the last table user goes.
struct LoadedLibrary : DriverApi {
  void* handle = nullptr;
  ~LoadedLibrary() {
    if (handle) dlclose(handle);
  }
};

}  // namespace

std::shared_ptr<const DriverApi> DlopenDriverLoader::Load(const std::filesystem::path& path, std::string* error) {
  // Loads of one path share a table while any user holds it.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const DriverApi>> loaded;
  std::lock_guard lock(mutex);
  const std::string key = path.string();
  if (auto shared = loaded[key].lock()) return shared;

  auto library = std::make_shared<LoadedLibrary>();
  library->handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library->handle == nullptr) {
    if (error) *error = dlerror();
    return nullptr;
  }
  BindDriverApi(*library, [&](const char* name) { return dlsym(library->handle, name); });
  library->file_name = path.filename().string();
  loaded[key] = library;
  return library;
}

void DriverLogCallback(int category, const char* source, const char* message) {
  WriteLog(category, source ? source : "", message ? message : "");
}

}  // namespace kestrion
