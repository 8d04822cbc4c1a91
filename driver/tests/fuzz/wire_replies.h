// Feeds fuzzer bytes to the Modbus engine as what came back on the wire. The
// first byte picks the request; the rest passes through the driver's own
// framing decoders (MBAP for TCP, CRC and reply length for RTU) in a scripted
// transport, then through the engine's reply checks and copies. Destinations
// are exactly as large as the request asks, so that AddressSanitizer sees any
// byte written past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "messages.h"
#include "modbus_channel.h"
#include "modbus_rtu.h"
#include "modbus_tcp.h"

namespace tidewire::fuzz {

enum class Framing { Tcp, Rtu };

class WireTransport : public Transport {
 public:
  WireTransport(Framing framing, std::span<const uint8_t> wire) : framing_(framing), wire_(wire) {}

  const char* Name() const override { return "Wire"; }
  int Open(OpenMode) override { return code::kOk; }
  int Close() override {
    open_ = false;
    return code::kOk;
  }
  bool IsOpen() const override { return open_; }
  bool SharedLine() const override { return framing_ == Framing::Rtu; }
  ReconnectRule Reconnection() const override { return {}; }
  std::string ErrorText(int) const override { return {}; }

  int Exchange(std::span<const uint8_t>, size_t expected_length,
               std::vector<uint8_t>& reply) override {
    ++transaction_;
    return framing_ == Framing::Tcp ? NextTcpReply(reply) : NextRtuReply(expected_length, reply);
  }

 private:
  std::span<const uint8_t> Take(size_t n) {
    const std::span<const uint8_t> taken = wire_.first(n);
    wire_ = wire_.subspan(n);
    return taken;
  }

  // As the TCP transport reads its stream: header, then the rest of the frame;
  // frames of other transactions are skipped.
  int NextTcpReply(std::vector<uint8_t>& reply) {
    while (true) {
      if (wire_.size() < kMbapHeaderSize) return code::kTimeout;
      const std::span<const uint8_t> header = Take(kMbapHeaderSize);
      const auto mbap = DecodeMbapHeader(header.first<kMbapHeaderSize>());
      if (!mbap) return code::kNoDelimiter;
      if (wire_.size() < mbap->unit_pdu_length - 1) return code::kTimeout;
      const std::span<const uint8_t> body = Take(mbap->unit_pdu_length - 1);
      if (mbap->transaction != transaction_) continue;
      reply.assign(1, header[6]);
      reply.insert(reply.end(), body.begin(), body.end());
      return code::kOk;
    }
  }

  // As the RTU transport reads the line: unit and function, then as many bytes
  // as the reply to this request (or an exception reply) has.
  int NextRtuReply(size_t expected_length, std::vector<uint8_t>& reply) {
    if (wire_.size() < 2) return code::serial::kReadTimeout;
    const size_t length = RtuReplyFrameLength(wire_[1], expected_length);
    if (wire_.size() < length) return code::serial::kReadTimeout;
    return DecodeRtuFrame(Take(length), reply);
  }

  Framing framing_;
  std::span<const uint8_t> wire_;
  uint16_t transaction_ = 0;
  bool open_ = true;
};

// One fuzz input: a request chosen by data[0] (kind, unit and size), answered
// by the rest.
inline void RunOneExchange(Framing framing, const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint8_t selector = data[0];
  const uint8_t quantity = data[1];
  ModbusChannel channel(std::make_unique<WireTransport>(framing, std::span(data + 2, size - 2)),
                        nullptr);
  const uint8_t unit = 1;
  const size_t registers = 1 + quantity % 125;
  switch (selector % 7) {
    case 0: {
      std::vector<uint8_t> dest(2 * registers);
      channel.Read(unit, fc::kReadInputRegisters, 0, static_cast<uint16_t>(registers), dest.data(),
                   dest.size());
      break;
    }
    case 1: {
      const size_t bits = 1 + quantity;
      std::vector<uint8_t> dest((bits + 7) / 8);
      channel.Read(unit, fc::kReadCoils, 0, static_cast<uint16_t>(bits), dest.data(), dest.size());
      break;
    }
    case 2: {
      const std::vector<uint8_t> values(2 * (1 + quantity % 123), 0x5A);
      channel.Write(unit, fc::kWriteMultipleRegisters, 0, static_cast<uint16_t>(values.size() / 2),
                    values.data(), values.size());
      break;
    }
    case 3:
      channel.EchoTest(unit);
      break;
    case 4:
      channel.DiagCommand(unit, quantity & 1);
      break;
    case 5: {
      std::vector<uint8_t> dest(2 * registers);
      channel.Generic(unit, fc::kReadHoldingRegisters, 0, static_cast<uint16_t>(registers),
                      GenericMode::Header, dest.data(), dest.size(), nullptr, 0);
      break;
    }
    default: {
      const uint8_t value[2] = {0xFF, 0x00};
      std::vector<uint8_t> dest(2);
      channel.Generic(unit, fc::kWriteSingleCoil, 3, 0, GenericMode::AddressAndData, dest.data(),
                      dest.size(), value, sizeof value);
      break;
    }
  }
}

}  // namespace tidewire::fuzz
