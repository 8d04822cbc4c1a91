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

// The length of the reply frame that starts with unit and function, for a
// request whose normal reply (unit + PDU) is expected_length bytes.
size_t RtuReplyFrameLength(uint8_t function, size_t expected_length);
// Checks a received frame's CRC and gives its unit + PDU: 1, -8010 (CRC) or
// -8014 (shorter than unit, function and CRC).
int DecodeRtuFrame(std::span<const uint8_t> frame, std::vector<uint8_t>& reply);

class RtuTransport : public Transport {
 public:
  explicit RtuTransport(SerialSetting setting);

  const char* Name() const override;
  int Open(OpenMode mode) override;
  int Close() override;
  bool IsOpen() const override { return link_ && link_->is_open(); }
  int Exchange(std::span<const uint8_t> request, size_t expected_length,
               std::vector<uint8_t>& reply) override;
  bool SharedLine() const override { return true; }
  // Every 5 s, -9112, no ping.
  ReconnectRule Reconnection() const override;
  // "Cannot open port." for -9100, else "Serial Error. Code: %d. Desc: %s".
  std::string ErrorText(int code) const override;

  SerialLink* link() { return link_.get(); }

 private:
  int ReadReply(uint8_t function, size_t expected_length, std::vector<uint8_t>& reply);
  void LogFailure(uint8_t function, const char* format, int code, size_t length) const;
  void WarnOnceIfParityDropped();

  SerialSetting setting_;
  std::unique_ptr<SerialLink> link_;
  std::chrono::steady_clock::time_point last_traffic_{};
  bool parity_warning_logged_ = false;
  std::array<uint8_t, kMaxRtuFrame> tx_{};
  std::array<uint8_t, kMaxRtuFrame> rx_{};
};

std::string SerialErrorText(int code);

// A channel for the serial bus types.
std::unique_ptr<ModbusChannel> MakeSerialChannel(const SerialSetting& setting, LogFn owner_log,
                                                 MonoClock& clock = SteadyClock());

}  // namespace tidewire
