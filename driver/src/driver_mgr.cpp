/*
 * Keeps an instance's bus settings and shared state. SetChannelProperty fills the bus type and the
 * TCP and serial settings. ApplyDeviceImage copies a device's model and addressing into its image
 * and stores the node as the unit in the settings. CreateChannel builds channels from those
 * settings through the injected factory, with the unit given per call. ErrorText turns codes into
 * text, and QueueWrite and TakeWrites pass write requests across threads under their own mutex.
 */
#include "driver_mgr.h"

#include "adapter_map.h"
#include "core/text.h"
#include "messages.h"
#include "modbus_rtu.h"
#include "modbus_tcp.h"

namespace tidewire {

using kestrion::StrFormat;

int DriverMgr::SetChannelProperty(std::string_view property) {
  // The parser writes bus_type_, tcp_ and serial_ in place and its code is returned unchanged.
  return ParseChannelProperty(property, bus_type_, tcp_, serial_, log_);
}

std::optional<DeviceAddressing> DriverMgr::ReadDeviceAddressing(const std::string& remainder) {
  DeviceAddressing addressing;
  // Any result other than kOk gives nullopt, so the parser's own line through log_ is the only
  // record of why the text was refused.
  if (ParseDeviceAddressing(remainder, addressing, log_) != code::kOk) return std::nullopt;
  return addressing;
}

void DriverMgr::ApplyDeviceImage(AdapterImage& image, const std::string& model,
                                 const DeviceAddressing& addressing) {
  image.model = model;
  ApplyModel(image, model);
  image.comm_id = addressing.comm_id;
  image.node = addressing.node;
  // The node goes into whichever setting the bus uses, and an Offline bus leaves both untouched.
  // DeviceLabel shows this serial unit when it is called without an image.
  if (IsNetworkBus(bus_type_)) {
    tcp_.unit_id = addressing.node;
  } else if (IsSerialBus(bus_type_)) {
    serial_.unit_id = addressing.node;
  }
}

std::string DriverMgr::DeviceLabel(const AdapterImage* image) const {
  // Example: on a serial bus with com_port 3 and an image whose node is 5 this gives "[Port:3,
  // Node:5]". Any other bus, Offline included, gives an empty label.
  if (!IsSerialBus(bus_type_)) return {};
  return StrFormat(msg::kSerialDeviceLabel, serial_.com_port, image ? image->node : serial_.unit_id);
}

ChannelFactory SystemChannels() {
  return [](const ChannelRequest& request, LogFn log,
            MonoClock& clock) -> std::unique_ptr<ModbusChannel> {
    // A bus that is neither network nor serial falls through to null, which CreateChannel hands on
    // to its caller unchanged.
    if (IsNetworkBus(request.bus)) return MakeTcpChannel(request.tcp, std::move(log), clock);
    if (IsSerialBus(request.bus)) return MakeSerialChannel(request.serial, std::move(log), clock);
    return nullptr;
  };
}

std::unique_ptr<ModbusChannel> DriverMgr::CreateChannel(uint16_t unit) const {
  // Works on copies so the stored settings keep their unit. Both copies get the unit because the
  // factory picks the kind by bus. The request refers to these locals, so the factory must not
  // keep it past the call.
  TcpSetting tcp = tcp_;
  SerialSetting serial = serial_;
  tcp.unit_id = unit;
  serial.unit_id = unit;
  return channels_(ChannelRequest{bus_type_, tcp, serial}, log_, clock_);
}

void DriverMgr::CloseChannel() {
  // Closes without resetting channel_, so channel() still returns the closed object afterwards.
  if (channel_) channel_->Close();
}

std::string DriverMgr::ErrorText(int code, const ModbusChannel* channel) const {
  // Lookup order: the manager table, then the given or current channel, then the bus type's texts.
  // Example: -7104 keeps its manager text even with a channel. -8001 with no channel on a network
  // bus is tried in the Modbus texts before the TCP ones.
  if (const char* text = text::FindText(text::kManagerTable, code)) return text;
  if (channel == nullptr) channel = channel_.get();
  if (channel != nullptr) return channel->ErrorText(code);
  if (IsNetworkBus(bus_type_)) {
    if (const char* text = ModbusErrorText(code)) return text;
    return TcpErrorText(code);
  }
  if (IsSerialBus(bus_type_)) {
    if (const char* text = ModbusErrorText(code)) return text;
    return SerialErrorText(code);
  }
  return text::kUndefinedNoChannel;
}

void DriverMgr::QueueWrite(WriteRequest request) {
  // queue_mutex_ guards only the deque, so queuing does not depend on any other lock being held.
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(request));
}

std::vector<WriteRequest> DriverMgr::TakeWrites(intptr_t key) {
  std::lock_guard lock(queue_mutex_);
  std::vector<WriteRequest> taken;
  // Example: queue [A1, B1, A2] and key A return [A1, A2] and leave [B1]. The relative order on
  // both sides is kept, and a key with nothing queued returns an empty vector.
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->key == key) {
      taken.push_back(std::move(*it));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace tidewire
