/*
 * Carries Modbus requests over a socket in MBAP frames. Exchange prefixes unit + PDU with a
 * six-byte header holding a fresh transaction id, then sends the frame from the reused frame_
 * buffer. It then reads header-plus-unit blocks and their bodies under one deadline until a reply
 * with the same id arrives. Open rebuilds the SocketLink on every call, sets timing and broadcast,
 * and connects. In the non-plain modes a datagram socket may be drained, and a failed
 * non-broadcast connect is reported as a failed communication test.
 */
#include "modbus_tcp.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/text.h"
#include "messages.h"
#include "socket_errors.h"

namespace tidewire {

using kestrion::ReadU16BigEndian;
using kestrion::StrFormat;
using kestrion::WriteU16BigEndian;

TcpTransport::TcpTransport(TcpSetting setting) : setting_(std::move(setting)) {}

const char* TcpTransport::Name() const { return msg::kTcpChannelName; }

int TcpTransport::Open(OpenMode mode) {
  // An empty device address is rejected before any socket is made.
  if (setting_.device_address.empty()) {
    Log(kLogDeveloper, StrFormat(msg::kBugInvalidAddress, msg::kTcpOpenConnection));
    return code::kFailed;
  }
  link_.reset();
  try {
    link_ = std::make_unique<SocketLink>(setting_.local_address, setting_.device_address,
                                         setting_.port, setting_.socket_type, setting_.local_port);
  } catch (const std::bad_alloc&) {
    return code::kOutOfMemory;
  }
  // The SocketLink constructor reports failure through status(), and the half-made link is dropped
  // so IsOpen stays false.
  if (link_->status() != code::kOk) {
    const int status = link_->status();
    link_.reset();
    return status;
  }
  link_->SetTiming(setting_.response_timeout_ms, setting_.reconnect_period_s);
  link_->SetBroadcast(setting_.broadcast);
  const int result = link_->Connect();
  if (mode != OpenMode::Plain && setting_.socket_type == kDatagramSocket) {
    if (mode == OpenMode::DrainCommissioning) link_->Drain();
    // With broadcast on, the connect result is returned as is; otherwise a failure closes the link
    // and becomes a failed communication test.
    if (setting_.broadcast == 0 && result != code::kOk) {
      link_->Close();
      return code::kCommTestFailed;
    }
  }
  return result;
}

int TcpTransport::Exchange(std::span<const uint8_t> request, size_t /*expected_length*/,
                           std::vector<uint8_t>& reply) {
  if (!link_) return code::kNoInstance;
  // At most kMaxUnitPdu (254) bytes, so header and request fit frame_ (6 + 254).
  if (request.empty() || request.size() > kMaxUnitPdu) return code::kInvalidParameter;
  // Starting from 0 the first id is 1; after 0xFFFE it wraps back to 1, so ids 0 and 0xFFFF are
  // never sent.
  transaction_id_ = NextTransactionId(transaction_id_);
  WriteU16BigEndian(frame_.data(), transaction_id_);
  WriteU16BigEndian(frame_.data() + 2, 0);
  // The length field counts unit + PDU: a six-byte read request gives LEN 6 and a 12-byte frame.
  WriteU16BigEndian(frame_.data() + 4, static_cast<uint16_t>(request.size()));
  std::memcpy(frame_.data() + 6, request.data(), request.size());
  const int sent = link_->Send(std::span<const uint8_t>(frame_.data(), 6 + request.size()));
  if (sent < 0) return sent;

  // The whole reply must arrive within the response timeout: the MBAP header,
  // then exactly LEN - 1 bytes. Frames of earlier transactions are skipped.
  const auto deadline =
      SocketLink::Clock::now() + std::chrono::milliseconds(link_->response_timeout_ms());
  // Six MBAP bytes plus the unit identifier.
  uint8_t header[7];
  while (true) {
    int r = link_->ReceiveExact(header, sizeof header, deadline, false);
    if (r != code::kOk) return r;
    const std::optional<MbapHeader> mbap = DecodeMbapHeader(header);
    if (!mbap) {
      // Not a Modbus frame: the stream cannot be trusted any more.
      link_->Close();
      return code::kNoDelimiter;
    }
    // The unit byte already read with the header fills reply[0]. The remaining LEN - 1 bytes
    // follow, which cannot underflow because DecodeMbapHeader refuses a LEN of 0. LEN 9 means 8
    // more bytes.
    reply.resize(mbap->unit_pdu_length);
    reply[0] = header[6];
    r = link_->ReceiveExact(reply.data() + 1, mbap->unit_pdu_length - 1, deadline, true);
    if (r != code::kOk) return r;
    // A frame with another transaction id is read whole and discarded. The loop keeps the same
    // deadline, so stale frames use up the response time.
    if (mbap->transaction == transaction_id_) return code::kOk;
  }
}

int TcpTransport::Close() {
  if (!link_) return code::kNoInstance;
  return link_->Close();
}

ReconnectRule TcpTransport::Reconnection() const {
  ReconnectRule rule;
  // The configured period passes through ClampedReconnectPeriod before use.
  rule.period = std::chrono::seconds(ClampedReconnectPeriod(setting_.reconnect_period_s));
  rule.failure_code = code::kReconnectFailed;
  rule.ping = true;
  return rule;
}

std::optional<MbapHeader> DecodeMbapHeader(std::span<const uint8_t, kMbapHeaderSize> header) {
  const uint16_t protocol = ReadU16BigEndian(header.data() + 2);
  const uint16_t length = ReadU16BigEndian(header.data() + 4);
  // Header 00 05 00 00 00 06 01 gives transaction 5 and length 6; a nonzero protocol id, a length
  // of 0 or one above 254 gives nothing.
  if (protocol != 0 || length == 0 || length > kMaxUnitPdu) return std::nullopt;
  return MbapHeader{ReadU16BigEndian(header.data()), length};
}

std::string TcpTransport::ErrorText(int code) const { return TcpErrorText(code); }

std::string TcpErrorText(int code) {
  return StrFormat(msg::kEthernetErrorLine, msg::kEthernetError, code, SocketErrorText(code));
}

std::unique_ptr<ModbusChannel> MakeTcpChannel(const TcpSetting& setting, LogFn owner_log,
                                              MonoClock& clock) {
  return std::make_unique<ModbusChannel>(std::make_unique<TcpTransport>(setting),
                                         std::move(owner_log), clock);
}

}  // namespace tidewire
