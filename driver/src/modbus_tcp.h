// The Modbus TCP channel kind: MBAP framing over a SocketLink.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "modbus_channel.h"
#include "settings.h"
#include "socket_link.h"

namespace tidewire {

// The MBAP header of a reply up to and including the unit identifier.
inline constexpr size_t kMbapHeaderSize = 7;
struct MbapHeader {
  uint16_t transaction;
  size_t unit_pdu_length;  // the unit identifier and the PDU
};
// The header's fields, or nothing when the bytes cannot start a Modbus frame
// (protocol id not 0, a length of 0 or longer than a PDU can be).
std::optional<MbapHeader> DecodeMbapHeader(std::span<const uint8_t, kMbapHeaderSize> header);

class TcpTransport : public Transport {
 public:
  explicit TcpTransport(TcpSetting setting);

  const char* Name() const override;
  int Open(OpenMode mode) override;
  int Close() override;
  bool IsOpen() const override { return link_ && link_->connected(); }
  int Exchange(std::span<const uint8_t> request, size_t expected_length,
               std::vector<uint8_t>& reply) override;
  // The setting's reconnect period (5 s to 1800 s), -9111, with a ping.
  ReconnectRule Reconnection() const override;
  std::string PingHost() const override { return setting_.device_address; }
  // "Ethernet Error. Code: %d. Desc: %s" with the socket layer's text.
  std::string ErrorText(int code) const override;

  SocketLink* link() { return link_.get(); }
  uint16_t last_transaction_id() const { return transaction_id_; }

  // Transaction ids run 1, 2, ..., 0xFFFE, 1, ...
  static uint16_t NextTransactionId(uint16_t current) {
    return current >= 0xFFFE ? 1 : static_cast<uint16_t>(current + 1);
  }

 private:
  TcpSetting setting_;
  std::unique_ptr<SocketLink> link_;
  uint16_t transaction_id_ = 0;
  std::array<uint8_t, 6 + kMaxUnitPdu> frame_{};
};

// "Ethernet Error. Code: %d. Desc: %s": how a network channel shows a code the
// engine does not know.
std::string TcpErrorText(int code);

// A channel for the network bus types.
std::unique_ptr<ModbusChannel> MakeTcpChannel(const TcpSetting& setting, LogFn owner_log,
                                              MonoClock& clock = SteadyClock());

}  // namespace tidewire
