/*
 * Implements ModbusChannel. Each operation writes its request into the channel's one request_
 * buffer with PutHeader, then Transact runs up to attempts_ tries of TransactOnce. Each try hands
 * the request to the Transport, checks the reply with CheckReply and copies the data bytes into
 * the caller's buffer. The reply length passed to the transport follows the ReplyKind, for
 * framings that carry no length field. Reconnect is called repeatedly from outside and combines
 * the reconnect timer, an optional ping and a Plain open.
 */
#include "modbus_channel.h"

#include <cstring>

#include "core/text.h"
#include "messages.h"

namespace tidewire {

ModbusChannel::ModbusChannel(std::unique_ptr<Transport> transport, LogFn owner_log,
                             MonoClock& clock)
    : transport_(std::move(transport)), owner_log_(std::move(owner_log)), clock_(clock) {
  // Reserved once; the clear() before each try keeps this capacity, so replies up to kMaxUnitPdu
  // reuse the same storage.
  reply_.reserve(kMaxUnitPdu);
  // Transport lines pass through this channel's Log and so get its name prefix; the lambda holds
  // this, which stays valid because the channel cannot be copied.
  transport_->AttachLog([this](int category, const std::string& message) { Log(category, message); });
}

void ModbusChannel::Log(int category, const std::string& message) const {
  // Without an owner log, lines from the channel and the transport are dropped.
  if (owner_log_) owner_log_(category, kestrion::StrFormat(msg::kChannelLine, name(), message.c_str()));
}

int ModbusChannel::OpenConnection(OpenMode mode) {
  try {
    return transport_->Open(mode);
  } catch (const std::bad_alloc&) {
    // Only allocation failure becomes a code; any other exception from Open propagates to the
    // caller.
    return code::kOutOfMemory;
  }
}

ReconnectOutcome ModbusChannel::Reconnect() {
  if (transport_->IsOpen()) {
    // Stopping the timer while connected means the next lost link starts a fresh wait.
    reconnect_timer_.Stop();
    return ReconnectOutcome::Connected();
  }
  const ReconnectRule rule = transport_->Reconnection();
  if (!reconnect_timer_.Due(clock_.Now(), rule.period)) return ReconnectOutcome::Waiting();
  Log(kLogGeneral, msg::kChannelTryReconnecting);
  // The ping only tells why a connect fails; the connect is always tried.
  bool ping_failed = false;
  if (rule.ping && ping_) {
    // Two echoes of 500 ms each; a result of 1 or 2 means the host answered, and anything else
    // marks the ping as failed.
    const int answered = ping_(transport_->PingHost(), 500, 2);
    ping_failed = answered != 1 && answered != 2;
  }
  int result;
  try {
    result = transport_->Open(OpenMode::Plain);
  } catch (const std::bad_alloc&) {
    result = code::kOutOfMemory;
  }
  if (result == code::kOk) return ReconnectOutcome::Reconnected();
  // The next call starts the timer again.
  reconnect_timer_.Stop();
  // A failed ping replaces the rule's own failure code, so the caller learns that the host did not
  // answer.
  return ReconnectOutcome::Failed(ping_failed ? code::kPingFailed : rule.failure_code);
}

int ModbusChannel::Transact(size_t request_size, ReplyKind kind, uint8_t* dest, size_t byte_count,
                            size_t generic_offset, CloseOn close_on) {
  int result = code::kFailed;
  // The counter rises only on failure, and success breaks out. With attempts_ 3 and a success on
  // the third try there are 3 calls; with attempts_ 0 the result stays kFailed.
  for (uint16_t failed = 0; failed < attempts_;) {
    result = TransactOnce(request_size, kind, dest, byte_count, generic_offset, close_on);
    if (result == code::kOk) break;
    ++failed;
  }
  return result;
}

int ModbusChannel::TransactOnce(size_t request_size, ReplyKind kind, uint8_t* dest,
                                size_t byte_count, size_t generic_offset, CloseOn close_on) {
  try {
    const std::span<const uint8_t> request(request_.data(), request_size);
    reply_.clear();
    size_t expected = 0;
    switch (kind) {
      // The reply length is the unit, the function and the byte count, plus the data.
      case ReplyKind::Read: expected = 3 + byte_count; break;
      // A write reply echoes the unit, function, address and quantity, and carries no data.
      case ReplyKind::Write: expected = 6; break;
      // The unit, the function and the two-byte sub-function, then the echoed bytes.
      case ReplyKind::Diagnostic: expected = 4 + byte_count; break;
      case ReplyKind::Generic:
        expected = generic_offset + byte_count;
        // In the data modes the offset is 4, so a write with byte_count 0 would expect 4 bytes; it
        // is raised to 6 for the echoed address and quantity.
        if (generic_offset > 3 && expected < 6) expected = 6;
        break;
    }
    int result = transport_->Exchange(request, expected, reply_);
    if (result != code::kOk) return result;
    size_t offset = 0;
    result = CheckReply(request, reply_, kind, byte_count, generic_offset, &offset);
    // CloseOn chooses which mismatches close: Unit closes only on a wrong unit, UnitOrFunction
    // also on a wrong function.
    const bool close = (result == code::kUnitMismatch && close_on != CloseOn::Nothing) ||
                       (result == code::kFunctionMismatch && close_on == CloseOn::UnitOrFunction);
    // On a shared line the reply may belong to another station, so the connection stays open.
    if (close && !transport_->SharedLine()) transport_->Close();
    // The offset comes from CheckReply, and dest is written only on success.
    if (result == code::kOk && byte_count > 0) std::memcpy(dest, reply_.data() + offset, byte_count);
    return result;
  } catch (...) {
    return code::kCommunicationException;
  }
}

int ModbusChannel::Read(uint8_t unit, uint8_t function, uint16_t address, uint16_t quantity,
                        uint8_t* dest, size_t byte_count) {
  // The data must leave room for the unit, function and byte count inside kMaxUnitPdu.
  if (dest == nullptr && byte_count > 0) return code::kInvalidParameter;
  if (byte_count > kMaxUnitPdu - 3) return code::kInvalidParameter;
  const size_t size = PutHeader(request_.data(), unit, function, address, quantity);
  return Transact(size, ReplyKind::Read, dest, byte_count, 0, CloseOn::UnitOrFunction);
}

int ModbusChannel::Write(uint8_t unit, uint8_t function, uint16_t address, uint16_t quantity,
                         const uint8_t* data, size_t byte_count) {
  if ((data == nullptr && byte_count > 0) || byte_count > kMaxWriteData) {
    return code::kInvalidParameter;
  }
  size_t size = PutHeader(request_.data(), unit, function, address, quantity);
  // The data length is bounded by kMaxWriteData, so it fits the one byte-count byte.
  request_[size++] = static_cast<uint8_t>(byte_count);
  if (byte_count > 0) std::memcpy(request_.data() + size, data, byte_count);
  size += byte_count;
  // A write copies nothing, and CloseOn::Nothing keeps the connection open even on a mismatching
  // reply.
  return Transact(size, ReplyKind::Write, nullptr, 0, 0, CloseOn::Nothing);
}

int ModbusChannel::EchoTest(uint8_t unit) {
  const size_t size = PutHeader(request_.data(), unit, fc::kDiagnostics, kDiagReturnQuery, 0xABCD);
  uint8_t echoed[2];
  return Transact(size, ReplyKind::Diagnostic, echoed, sizeof echoed, 0, CloseOn::Unit);
}

int ModbusChannel::DiagCommand(uint8_t unit, int command) {
  uint16_t sub_function;
  if (command == 0) sub_function = kDiagRestartComm;
  else if (command == 1) sub_function = kDiagClearCounters;
  else return code::kFailed;
  const size_t size = PutHeader(request_.data(), unit, fc::kDiagnostics, sub_function, 0x0000);
  uint8_t echoed[2];
  return Transact(size, ReplyKind::Diagnostic, echoed, sizeof echoed, 0, CloseOn::Unit);
}

int ModbusChannel::Generic(uint8_t unit, uint8_t function, uint16_t address, uint16_t value,
                           GenericMode mode, uint8_t* dest, size_t byte_count, const uint8_t* data,
                           size_t data_length) {
  if ((dest == nullptr && byte_count > 0) || (data == nullptr && data_length > 0)) {
    return code::kInvalidParameter;
  }
  size_t size = 0;
  size_t offset = 3;
  switch (mode) {
    case GenericMode::Header:
      size = PutHeader(request_.data(), unit, function, address, value);
      break;
    case GenericMode::AddressAndData:
      if (data_length > kMaxUnitPdu - 4) return code::kInvalidParameter;
      // Subtracting 2 drops the quantity field PutHeader wrote, so the data follows the address
      // directly.
      size = PutHeader(request_.data(), unit, function, address, 0) - 2;
      if (data_length > 0) std::memcpy(request_.data() + size, data, data_length);
      size += data_length;
      // Reply data starts after the unit, the function and the two address bytes.
      offset = 4;
      break;
    case GenericMode::HeaderCountAndData:
      if (data_length > kMaxWriteData) return code::kInvalidParameter;
      size = PutHeader(request_.data(), unit, function, address, value);
      request_[size++] = static_cast<uint8_t>(data_length);
      if (data_length > 0) std::memcpy(request_.data() + size, data, data_length);
      size += data_length;
      offset = 4;
      break;
    default:
      return code::kInvalidParameter;
  }
  // This check runs after the request is built but before anything is sent.
  if (byte_count > kMaxUnitPdu) return code::kInvalidParameter;
  return Transact(size, ReplyKind::Generic, dest, byte_count, offset, CloseOn::UnitOrFunction);
}

std::string ModbusChannel::ErrorText(int code) const {
  // Codes the engine knows take its text; all other codes fall back to the transport.
  if (const char* text = ModbusErrorText(code)) return text;
  return transport_->ErrorText(code);
}

}  // namespace tidewire
