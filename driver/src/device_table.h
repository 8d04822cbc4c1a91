// The devices of one instance: per device key its entry (name, periods, state)
// and, once a valid device property gave it one, its register image. The one
// place a device is looked up.
//
// The table's lock guards what the monitoring side and the callers share while
// an instance runs: the image buffers, the status word, the image modes, the
// current period and the state text. Everything else in an entry or image (the
// register map, the module records) and the set of devices change only while
// the instance does not monitor, under the instance lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adapter_image.h"
#include "messages.h"

namespace tidewire {

struct DeviceEntry {
  std::string name;
  intptr_t key = 0;
  int base_period = 1;     // in ticks of 10 ms
  int current_period = 1;  // tripled while the device does not answer
  std::string state = msg::kStateStopped;
  bool not_running = true;

  // Sets the state text ("Stopped", "Running", "RunFailed"); the not-running flag
  // is clear exactly when the state is "Running".
  void SetState(const std::string& text);
};

// The process image modes of an adapter.
struct ImageModes {
  int16_t input = 2;
  int16_t output = 0;
};

class DeviceTable {
 public:
  struct Device {
    DeviceEntry entry;
    std::unique_ptr<AdapterImage> image;  // null until a valid device property
  };

  // ---- The set of devices (never while the instance monitors) ----

  // The entry of key, made with name when there is none.
  DeviceEntry& AddEntry(intptr_t key, const std::string& name);
  // The image of key's entry, made when it has none; key must have an entry.
  AdapterImage& AddImage(intptr_t key);
  // Takes key's device out and hands it over; nothing when there is none.
  std::optional<Device> Remove(intptr_t key);
  // Every key in table order.
  std::vector<intptr_t> Keys() const;

  // ---- Lookups ----

  // The device of key when it has an entry and an image (what every device
  // operation needs); null otherwise.
  Device* Find(intptr_t key);
  // The entry of key, with or without an image; null for an unknown key.
  const DeviceEntry* Entry(intptr_t key) const;
  // The image of key; null for an unknown key or an entry without one.
  AdapterImage* Image(intptr_t key);

  // ---- Shared state ----

  uint16_t Status(const AdapterImage& image) const;
  void SetStatus(AdapterImage& image, uint16_t status);
  // Every image's status word; open_requested also sets or clears the flag.
  void SetEveryStatus(uint16_t status, std::optional<bool> open_requested = std::nullopt);
  void SetEveryState(const std::string& state);
  void SetState(DeviceEntry& entry, const std::string& state);

  // A copy of one image buffer.
  std::vector<uint8_t> Buffer(const AdapterImage& image, int index) const;
  // Replaces one image buffer.
  void StoreBuffer(AdapterImage& image, int index, std::vector<uint8_t> bytes);
  // Writes bytes into buffer index at offset; nothing when they do not fit.
  void StoreBytes(AdapterImage& image, int index, size_t offset, std::span<const uint8_t> bytes);
  // drvRead's copy of a buffer, or of the status (the status word and the bus
  // status block): the bytes it needs, copied when length holds them.
  size_t CopyOut(const AdapterImage& image, int source, uint8_t* destination, size_t length) const;

  ImageModes Modes(const AdapterImage& image) const;
  void SetModes(AdapterImage& image, ImageModes modes);

  // The device's polling period in ticks now; 0 for an unknown key.
  int CurrentPeriod(intptr_t key) const;
  void SetCurrentPeriod(DeviceEntry& entry, int ticks);

 private:
  mutable std::mutex mutex_;
  std::map<intptr_t, Device> devices_;
};

}  // namespace tidewire
