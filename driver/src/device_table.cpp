/*
 * Keeps the driver's devices by key, each an entry with name, state and period plus an
 * AdapterImage that AddImage creates separately. One mutex guards the map and every field access
 * made through the table. Entry and image references handed out are used after the lock is
 * released, so status, modes, buffers and period are read and changed through the locked methods
 * here. Remove hands the whole device, image included, back to the caller.
 */
#include "device_table.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace tidewire {

void DeviceEntry::SetState(const std::string& text) {
  // An unchanged state, ignoring case, is left alone. Any state other than the running text, also
  // ignoring case, sets not_running.
  if (kestrion::EqualsNoCase(state, text)) return;
  state = text;
  not_running = !kestrion::EqualsNoCase(text, msg::kStateRunning);
}

DeviceEntry& DeviceTable::AddEntry(intptr_t key, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(key);
  // A key already present returns its existing entry, and the new name is ignored.
  if (it == devices_.end()) {
    Device device;
    device.entry.name = name;
    device.entry.key = key;
    it = devices_.emplace(key, std::move(device)).first;
  }
  return it->second.entry;
}

AdapterImage& DeviceTable::AddImage(intptr_t key) {
  std::lock_guard lock(mutex_);
  // at throws std::out_of_range for a key that AddEntry never added. An existing image is kept, so
  // repeated calls return the same one.
  std::unique_ptr<AdapterImage>& image = devices_.at(key).image;
  if (!image) image = std::make_unique<AdapterImage>();
  return *image;
}

std::optional<DeviceTable::Device> DeviceTable::Remove(intptr_t key) {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(key);
  if (it == devices_.end()) return std::nullopt;
  // The device is moved out before erasing, so ownership of its image passes to the caller. An
  // unknown key gives nullopt.
  Device device = std::move(it->second);
  devices_.erase(it);
  return device;
}

std::vector<intptr_t> DeviceTable::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<intptr_t> keys;
  keys.reserve(devices_.size());
  for (const auto& [key, device] : devices_) keys.push_back(key);
  return keys;
}

DeviceTable::Device* DeviceTable::Find(intptr_t key) {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(key);
  // An entry that has no image yet is reported as missing too.
  return it == devices_.end() || !it->second.image ? nullptr : &it->second;
}

const DeviceEntry* DeviceTable::Entry(intptr_t key) const {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(key);
  return it == devices_.end() ? nullptr : &it->second.entry;
}

AdapterImage* DeviceTable::Image(intptr_t key) {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(key);
  // The result is nullptr both for an unknown key and for an entry without an image.
  return it == devices_.end() ? nullptr : it->second.image.get();
}

uint16_t DeviceTable::Status(const AdapterImage& image) const {
  std::lock_guard lock(mutex_);
  return image.device_status;
}

void DeviceTable::SetStatus(AdapterImage& image, uint16_t status) {
  std::lock_guard lock(mutex_);
  image.device_status = status;
}

void DeviceTable::SetEveryStatus(uint16_t status, std::optional<bool> open_requested) {
  std::lock_guard lock(mutex_);
  for (auto& [key, device] : devices_) {
    // Entries without an image are skipped. open_requested changes only when a value is given.
    if (!device.image) continue;
    device.image->device_status = status;
    if (open_requested) device.image->open_requested = *open_requested;
  }
}

void DeviceTable::SetEveryState(const std::string& state) {
  std::lock_guard lock(mutex_);
  for (auto& [key, device] : devices_) device.entry.SetState(state);
}

void DeviceTable::SetState(DeviceEntry& entry, const std::string& state) {
  std::lock_guard lock(mutex_);
  entry.SetState(state);
}

std::vector<uint8_t> DeviceTable::Buffer(const AdapterImage& image, int index) const {
  std::lock_guard lock(mutex_);
  return image.buffers[index];
}

void DeviceTable::StoreBuffer(AdapterImage& image, int index, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  image.buffers[index] = std::move(bytes);
}

void DeviceTable::StoreBytes(AdapterImage& image, int index, size_t offset,
                             std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  std::vector<uint8_t>& buffer = image.buffers[index];
  // Empty or out-of-range writes are ignored without reporting anything; the buffer never grows
  // here.
  if (bytes.empty() || offset + bytes.size() > buffer.size()) return;
  std::memcpy(buffer.data() + offset, bytes.data(), bytes.size());
}

size_t DeviceTable::CopyOut(const AdapterImage& image, int source, uint8_t* destination,
                            size_t length) const {
  std::lock_guard lock(mutex_);
  // For a buffer the result is always its size. The bytes are copied only when destination holds
  // the whole buffer, so a call with nullptr learns the size first.
  if (source != kSourceStatus) {
    const std::vector<uint8_t>& buffer = image.buffers[source];
    if (destination != nullptr && length >= buffer.size() && !buffer.empty()) {
      std::memcpy(destination, buffer.data(), buffer.size());
    }
    return buffer.size();
  }
  // A missing or too short destination only learns the size. Otherwise the record is device status
  // low byte first, then the two bus status bytes from kBufferCommInit at bus_status_offset. Those
  // bytes stay zero when the offset is negative or past the buffer. For example, device_status
  // 0x0102 gives {0x02, 0x01, ...}.
  if (destination == nullptr || length < kStatusBytes) return kStatusBytes;
  uint8_t status[kStatusBytes] = {static_cast<uint8_t>(image.device_status & 0xFF),
                                  static_cast<uint8_t>(image.device_status >> 8), 0, 0};
  const std::vector<uint8_t>& blocks = image.buffers[kBufferCommInit];
  if (image.bus_status_offset >= 0 &&
      static_cast<size_t>(image.bus_status_offset) + 2 <= blocks.size()) {
    status[2] = blocks[image.bus_status_offset];
    status[3] = blocks[image.bus_status_offset + 1];
    // Without the field power block the bus status cannot tell field power.
    if (image.field_power_offset < 0) status[2] &= 0x7F;
  }
  std::memcpy(destination, status, kStatusBytes);
  return kStatusBytes;
}

ImageModes DeviceTable::Modes(const AdapterImage& image) const {
  std::lock_guard lock(mutex_);
  return {image.input_mode, image.output_mode};
}

void DeviceTable::SetModes(AdapterImage& image, ImageModes modes) {
  std::lock_guard lock(mutex_);
  image.input_mode = modes.input;
  image.output_mode = modes.output;
}

int DeviceTable::CurrentPeriod(intptr_t key) const {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(key);
  // The period is 0 for an unknown key.
  return it == devices_.end() ? 0 : it->second.entry.current_period;
}

void DeviceTable::SetCurrentPeriod(DeviceEntry& entry, int ticks) {
  std::lock_guard lock(mutex_);
  entry.current_period = ticks;
}

}  // namespace tidewire
