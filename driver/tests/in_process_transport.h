// Channels whose transport hands each request straight to simulated stations
// in this process: no socket, no serial port, no waiting. With a FakeClock
// they let a test run the monitoring cycle and every reconnect period at once.
//
// A network bus gets a connection of its own to one station (a silent station
// is a timeout that closes it, as the socket layer does); a serial bus gets a
// multi-drop line that finds the station by its unit (a silent station is a
// read timeout; the line stays open).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "driver_mgr.h"
#include "messages.h"
#include "modbus_rtu.h"
#include "modbus_tcp.h"
#include "socket_link.h"
#include "stationsim/station.h"

namespace tidewire::test {

// What the transports of one test reach, and what the test does to the link.
class InProcessLink {
 public:
  // The station behind unit (any unit when the link has one station).
  void AddStation(std::shared_ptr<stationsim::Station> station, uint8_t unit = 0) {
    std::lock_guard lock(mutex_);
    stations_[unit] = std::move(station);
  }

  // The cable is pulled: open connections break and opens fail until Restore().
  void Cut() {
    std::lock_guard lock(mutex_);
    cut_ = true;
    ++generation_;
  }
  void Restore() {
    std::lock_guard lock(mutex_);
    cut_ = false;
  }
  int opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
  }

  // Called with every request (unit + PDU) before it reaches a station, on the
  // thread that sends it. The test may cut the link or call the driver there.
  void OnRequest(std::function<void(std::span<const uint8_t>)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

  // An open: the generation the connection belongs to, or -1 while cut.
  long Open() {
    std::lock_guard lock(mutex_);
    if (cut_) return -1;
    ++opens_;
    return generation_;
  }
  bool Alive(long generation) const {
    std::lock_guard lock(mutex_);
    return generation == generation_ && !cut_;
  }
  std::function<void(std::span<const uint8_t>)> hook() const {
    std::lock_guard lock(mutex_);
    return hook_;
  }
  std::shared_ptr<stationsim::Station> StationFor(uint8_t unit) const {
    std::lock_guard lock(mutex_);
    if (stations_.size() == 1 && stations_.begin()->first == 0) return stations_.begin()->second;
    const auto it = stations_.find(unit);
    return it == stations_.end() ? nullptr : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<uint8_t, std::shared_ptr<stationsim::Station>> stations_;
  bool cut_ = false;
  long generation_ = 0;
  int opens_ = 0;
  std::function<void(std::span<const uint8_t>)> hook_;
};

class InProcessTransport : public Transport {
 public:
  enum class Kind { Network, SerialLine };

  InProcessTransport(std::shared_ptr<InProcessLink> link, Kind kind, int reconnect_period_s)
      : link_(std::move(link)), kind_(kind), reconnect_period_s_(reconnect_period_s) {}

  const char* Name() const override {
    return kind_ == Kind::Network ? msg::kTcpChannelName : msg::kSerialChannelName;
  }
  int Open(OpenMode) override {
    generation_ = link_->Open();
    if (generation_ >= 0) return code::kOk;
    return kind_ == Kind::Network ? -10061 : code::serial::kCannotOpenPort;
  }
  int Close() override {
    generation_ = -1;
    return code::kOk;
  }
  bool IsOpen() const override { return generation_ >= 0 && link_->Alive(generation_); }

  int Exchange(std::span<const uint8_t> request, size_t, std::vector<uint8_t>& reply) override {
    if (auto hook = link_->hook()) hook(request);
    if (kind_ == Kind::SerialLine && !IsOpen()) return code::serial::kPortNotOpened;
    if (generation_ < 0) return code::kNotConnected;
    if (!IsOpen()) {
      // A cut connection: the request goes out, no reply comes, and the
      // socket layer's timeout closes the socket.
      generation_ = -1;
      return code::kTimeout;
    }
    const std::shared_ptr<stationsim::Station> station = link_->StationFor(request[0]);
    stationsim::Reply answer;
    if (station) answer = station->Handle(request[0], request.subspan(1));
    if (!answer.send) {
      if (kind_ == Kind::SerialLine) return code::serial::kReadTimeout;
      generation_ = -1;
      return code::kTimeout;
    }
    reply.assign(1, answer.unit);
    reply.insert(reply.end(), answer.pdu.begin(), answer.pdu.end());
    return code::kOk;
  }

  bool SharedLine() const override { return kind_ == Kind::SerialLine; }
  ReconnectRule Reconnection() const override {
    if (kind_ == Kind::SerialLine) {
      return {std::chrono::milliseconds(5000), code::serial::kReconnectFailed, false};
    }
    return {std::chrono::seconds(ClampedReconnectPeriod(reconnect_period_s_)),
            code::kReconnectFailed, true};
  }
  std::string PingHost() const override { return "127.0.0.1"; }
  std::string ErrorText(int code) const override {
    return kind_ == Kind::Network ? TcpErrorText(code) : SerialErrorText(code);
  }

 private:
  std::shared_ptr<InProcessLink> link_;
  Kind kind_;
  int reconnect_period_s_;
  long generation_ = -1;
};

// A channel factory over link: network buses and serial buses alike.
inline ChannelFactory InProcessChannels(std::shared_ptr<InProcessLink> link) {
  return [link](const ChannelRequest& request, LogFn log,
                MonoClock& clock) -> std::unique_ptr<ModbusChannel> {
    if (request.bus == BusType::Offline) return nullptr;
    const auto kind = IsSerialBus(request.bus) ? InProcessTransport::Kind::SerialLine
                                               : InProcessTransport::Kind::Network;
    return std::make_unique<ModbusChannel>(
        std::make_unique<InProcessTransport>(link, kind, request.tcp.reconnect_period_s),
        std::move(log), clock);
  };
}

}  // namespace tidewire::test
