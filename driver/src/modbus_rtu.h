// The Modbus RTU channel kind for the serial bus types: address, PDU, CRC-16
// (low byte first) over a SerialLink.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "modbus_channel.h"
#include "serial_link.h"
#include "settings.h"

namespace tidewire {

// Largest RTU frame: address, PDU of up to 253 bytes, CRC.
inline constexpr size_t kMaxRtuFrame = 256;

// CRC-16 of the Modbus serial line (polynomial 0xA001 reflected, start 0xFFFF).
uint16_t Crc16(std::span<const uint8_t> bytes);

class RtuTransport : public Transport {
 public:
  explicit RtuTransport(SerialSetting setting, SerialLink::TickFn tick = {});

  const char* Name() const override;
  int Open(int drain, int commissioning) override;
  int Exchange(std::span<const uint8_t> request, std::vector<uint8_t>& reply) override;
  int Close() override;
  void DestroyLink() override { link_.reset(); }
  bool HasLink() const override { return link_ != nullptr; }
  bool IsConnected() const override { return link_ && link_->is_open(); }
  int Reconnect(const PingFn& ping) override;
  bool SharedLine() const override { return true; }
  // "Cannot open port." for -9100, else "Serial Error. Code: %d. Desc: %s".
  std::string ErrorText(int code) const override;

  SerialLink* link() { return link_.get(); }

 private:
  int ReadReply(std::vector<uint8_t>& reply);
  void LogFailure(const char* format, int code, size_t length) const;
  void WarnOnceIfParityDropped();

  SerialSetting setting_;
  SerialLink::TickFn tick_;
  std::unique_ptr<SerialLink> link_;
  std::chrono::steady_clock::time_point last_traffic_{};
  bool parity_warning_logged_ = false;
  std::array<uint8_t, kMaxRtuFrame> tx_{};
  std::array<uint8_t, kMaxRtuFrame> rx_{};
};

std::string SerialErrorText(int code);

// A channel for the serial bus types.
std::unique_ptr<ModbusChannel> MakeSerialChannel(const SerialSetting& setting, LogFn owner_log,
                                                 SerialLink::TickFn tick = {});

}  // namespace tidewire
