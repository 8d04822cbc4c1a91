// The live instances of the loaded library. A handle is valid exactly while its
// instance is listed here; unloading the library stops and joins every instance
// that still runs.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "driver_instance.h"

namespace tidewire {

class InstanceRegistry {
 public:
  static InstanceRegistry& Get();

  InstanceRegistry() = default;
  ~InstanceRegistry();

  std::shared_ptr<DriverInstance> Create();
  // The listed instance behind handle, or null.
  std::shared_ptr<DriverInstance> Find(const void* handle) const;
  // Takes the instance out of the list (it lives on while callers hold it).
  std::shared_ptr<DriverInstance> Remove(const void* handle);

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<DriverInstance>> instances_;
};

}  // namespace tidewire
