// The manager of one instance: bus type and settings, the adapter images, the
// current channel and the write queue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapter_image.h"
#include "log_sink.h"
#include "modbus_channel.h"
#include "settings.h"

namespace tidewire {

// A write that drvWriteByte queued while monitoring runs.
struct WriteRequest {
  intptr_t key = 0;
  int module = 0;
  int target = 0;
  std::vector<uint8_t> data;
};

// What a channel is made from: the bus type and its settings, the unit already set.
struct ChannelRequest {
  BusType bus;
  const TcpSetting& tcp;
  const SerialSetting& serial;
};

// Makes the channel of a request; null when the bus type has no channel kind.
using ChannelFactory =
    std::function<std::unique_ptr<ModbusChannel>(const ChannelRequest&, LogFn log, MonoClock& clock)>;

// Channels over the system's sockets and serial ports.
ChannelFactory SystemChannels();

class DriverMgr {
 public:
  DriverMgr(LogFn log, ChannelFactory channels, MonoClock& clock)
      : log_(std::move(log)), channels_(std::move(channels)), clock_(clock) {}

  BusType bus_type() const { return bus_type_; }
  const TcpSetting& tcp() const { return tcp_; }
  const SerialSetting& serial() const { return serial_; }

  // Parses a channel property (drvSetChannelProperty).
  int SetChannelProperty(std::string_view property);

  // The device part of drvSetDeviceProperty, "<communication id>,<node>":
  // nothing, with a log line, for a text it cannot read.
  std::optional<DeviceAddressing> ReadDeviceAddressing(const std::string& remainder);
  // Builds or updates a device's image from its model and addressing; the node
  // becomes the channel's unit.
  void ApplyDeviceImage(AdapterImage& image, const std::string& model,
                        const DeviceAddressing& addressing);

  // "" on network buses and Offline, "[Port:%d, Node:%d]" on serial buses.
  std::string DeviceLabel(const AdapterImage* image) const;

  // A new channel for the bus type with the current settings and unit; null when
  // the bus type has no channel kind in this build.
  std::unique_ptr<ModbusChannel> CreateChannel(uint16_t unit) const;
  // The channel the monitoring thread keeps open.
  ModbusChannel* channel() { return channel_.get(); }
  void set_channel(std::unique_ptr<ModbusChannel> channel) { channel_ = std::move(channel); }
  void CloseChannel();
  // What the instance makes channels with (the scan's channels too).
  const ChannelFactory& channel_factory() const { return channels_; }

  // Texts of -7101 ... -7107, then the channel's (or, without one, the bus
  // type's) texts; "Undefined Error happens." when there is none.
  std::string ErrorText(int code, const ModbusChannel* channel = nullptr) const;

  void QueueWrite(WriteRequest request);
  // Takes out the queued writes of key.
  std::vector<WriteRequest> TakeWrites(intptr_t key);

 private:
  LogFn log_;
  ChannelFactory channels_;
  MonoClock& clock_;
  BusType bus_type_ = BusType::Offline;
  TcpSetting tcp_;
  SerialSetting serial_;
  std::unique_ptr<ModbusChannel> channel_;
  std::mutex queue_mutex_;
  std::deque<WriteRequest> queue_;
};

}  // namespace tidewire
