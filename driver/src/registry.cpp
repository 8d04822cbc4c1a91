/*
 * Keeps the shared list of live instances under one mutex; a handle is the instance's own address,
 * matched by pointer identity in Find and Remove.
 */
#include "registry.h"

#include <algorithm>

#include "log_sink.h"

namespace tidewire {
namespace {

// Destroyed when the library is unloaded (or the process ends).
InstanceRegistry g_registry;

}  // namespace

InstanceRegistry& InstanceRegistry::Get() { return g_registry; }

InstanceRegistry::~InstanceRegistry() {
  // The host may be tearing down: no more lines go to its callback.
  LogSink::SetCallback(nullptr);
  std::vector<std::shared_ptr<DriverInstance>> instances;
  {
    std::lock_guard lock(mutex_);
    // The list is emptied under the lock and the instances are shut down after it is released, so
    // a Find during shutdown finds nothing.
    instances.swap(instances_);
  }
  for (const auto& instance : instances) instance->Shutdown();
}

std::shared_ptr<DriverInstance> InstanceRegistry::Create() {
  // Made before the lock is taken, so construction does not hold it.
  auto instance = std::make_shared<DriverInstance>();
  std::lock_guard lock(mutex_);
  instances_.push_back(instance);
  return instance;
}

std::shared_ptr<DriverInstance> InstanceRegistry::Find(const void* handle) const {
  if (handle == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  for (const auto& instance : instances_) {
    if (instance.get() == handle) return instance;
  }
  return nullptr;
}

std::shared_ptr<DriverInstance> InstanceRegistry::Remove(const void* handle) {
  if (handle == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(instances_.begin(), instances_.end(),
                               [handle](const auto& instance) { return instance.get() == handle; });
  if (it == instances_.end()) return nullptr;
  // Copied out before the erase, so the caller's reference keeps the instance alive.
  std::shared_ptr<DriverInstance> found = *it;
  instances_.erase(it);
  return found;
}

}  // namespace tidewire
