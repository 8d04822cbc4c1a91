// The Modbus TCP channel kind: MBAP framing over a SocketLink.
#pragma once

#include <array>
#include <memory>

#include "modbus_channel.h"
#include "settings.h"
#include "socket_link.h"

namespace tidewire {

class TcpTransport : public Transport {
 public:
  explicit TcpTransport(TcpSetting setting, SocketLink::TickFn tick = {});

  const char* Name() const override;
  int Open(int drain, int commissioning) override;
  int Exchange(std::span<const uint8_t> request, std::vector<uint8_t>& reply) override;
  int Close() override;
  void DestroyLink() override { link_.reset(); }
  bool HasLink() const override { return link_ != nullptr; }
  bool IsConnected() const override { return link_ && link_->connected(); }
  int Reconnect(const PingFn& ping) override;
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
  SocketLink::TickFn tick_;
  std::unique_ptr<SocketLink> link_;
  uint16_t transaction_id_ = 0;
  std::array<uint8_t, 6 + kMaxUnitPdu> frame_{};
};

// "Ethernet Error. Code: %d. Desc: %s": how a network channel shows a code the
// engine does not know.
std::string TcpErrorText(int code);

// A channel for the network bus types.
std::unique_ptr<ModbusChannel> MakeTcpChannel(const TcpSetting& setting, LogFn owner_log,
                                              SocketLink::TickFn tick = {});

}  // namespace tidewire
