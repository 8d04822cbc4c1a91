/*
 * Sends and receives Modbus RTU frames over a serial link. Exchange copies unit + PDU into the
 * reused tx_ buffer and appends a CRC-16, low byte first. It waits out a quiet gap counted from
 * the last traffic, then writes the frame. ReadReply reads the unit and function first, picks the
 * frame length from the exception bit, and reads the rest into rx_. DecodeRtuFrame then checks and
 * strips the CRC. Open reuses the SerialLink object across reopens, and MakeSerialChannel wraps
 * the transport in a ModbusChannel.
 */
#include "modbus_rtu.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/text.h"
#include "messages.h"
#include "monitor_loop.h"

namespace tidewire {

using kestrion::StrFormat;

namespace {

// Line silence before a request.
constexpr auto kQuietBeforeRead = std::chrono::milliseconds(10);
constexpr auto kSerialReconnectPeriod = std::chrono::milliseconds(5000);
constexpr auto kQuietBeforeWrite = std::chrono::milliseconds(50);

bool IsWriteFunction(uint8_t function) {
  return function == fc::kWriteSingleCoil || function == fc::kWriteSingleRegister ||
         function == fc::kWriteMultipleCoils || function == fc::kWriteMultipleRegisters;
}

}  // namespace

// Reflected CRC: each byte is XORed into the low end, then eight shifts right, folding in 0xA001
// whenever a 1 bit falls out. An empty span returns 0xFFFF.
uint16_t Crc16(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

// A read of two registers expects 7 bytes (unit, function, count, 4 data), so the frame is 9. An
// exception reply with function 0x83 is 5: unit, function, code and two CRC bytes.
size_t RtuReplyFrameLength(uint8_t function, size_t expected_length) {
  // An exception reply is five bytes whatever was asked.
  return (function & 0x80) ? 5 : expected_length + 2;
}

int DecodeRtuFrame(std::span<const uint8_t> frame, std::vector<uint8_t>& reply) {
  // Four bytes is the least that holds unit, function and the two CRC bytes.
  if (frame.size() < 4) return code::kShortReply;
  const size_t body = frame.size() - 2;
  const uint16_t crc = Crc16(frame.first(body));
  // The CRC travels low byte first, so frame[body] must equal the low half.
  if (frame[body] != (crc & 0xFF) || frame[body + 1] != (crc >> 8)) return code::kCrcFailed;
  reply.assign(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(body));
  return code::kOk;
}

RtuTransport::RtuTransport(SerialSetting setting) : setting_(std::move(setting)) {}

const char* RtuTransport::Name() const { return msg::kSerialChannelName; }

int RtuTransport::Open(OpenMode /*mode*/) {
  // An existing link is closed and then reopened in place; a new SerialLink is made only when
  // there is none.
  if (link_) link_->Close();
  if (!link_) {
    try {
      link_ = std::make_unique<SerialLink>();
    } catch (const std::bad_alloc&) {
      return code::kOutOfMemory;
    }
  }
  SerialLine line;
  line.baud_rate = setting_.baud_rate;
  line.data_bits = setting_.data_bits;
  line.parity = setting_.parity;
  line.stop_bits = setting_.stop_bits;
  line.read_timeout_ms = setting_.response_timeout_ms;
  line.write_timeout_ms = setting_.second_timeout_ms;
  if (link_->Open(setting_.com_port, line) != 1) return code::serial::kCannotOpenPort;
  WarnOnceIfParityDropped();
  return code::kOk;
}

void RtuTransport::WarnOnceIfParityDropped() {
  // Logs at most once for each transport object, however many times Open runs.
  if (!link_->parity_dropped() || parity_warning_logged_) return;
  parity_warning_logged_ = true;
  Log(kLogGeneral, StrFormat(msg::kPtyParityDropped, link_->device_path().c_str(),
                             ParityName(setting_.parity)));
}

// Failed reads and writes leave a developer line naming the request kind.
void RtuTransport::LogFailure(uint8_t function, const char* format, int code, size_t length) const {
  const char* request_kind = nullptr;
  // Only reads (functions 1 to 4) and the two multiple writes get a log line; single writes and
  // diagnostics fail silently here.
  if (function >= fc::kReadCoils && function <= fc::kReadInputRegisters) {
    request_kind = msg::kSerialTxGetRxData;
  } else if (function == fc::kWriteMultipleCoils || function == fc::kWriteMultipleRegisters) {
    request_kind = msg::kSerialTxCheckResult;
  }
  if (request_kind == nullptr) return;
  Log(kLogDeveloper, StrFormat(format, code, static_cast<int>(length), request_kind));
}

int RtuTransport::Exchange(std::span<const uint8_t> request, size_t expected_length,
                           std::vector<uint8_t>& reply) {
  if (!link_) return code::kNoInstance;
  // The request needs at least unit and function, and with its two CRC bytes it must fit in
  // kMaxRtuFrame, so it can be at most 254 bytes.
  if (request.size() < 2 || request.size() + 2 > kMaxRtuFrame) return code::serial::kInvalidParameter;
  const uint8_t function = request[1];
  const size_t length = request.size() + 2;
  std::memcpy(tx_.data(), request.data(), request.size());
  const uint16_t crc = Crc16(request);
  tx_[request.size()] = static_cast<uint8_t>(crc & 0xFF);
  tx_[request.size() + 1] = static_cast<uint8_t>(crc >> 8);

  // The silence is measured on the steady clock itself: whole milliseconds
  // would cut it short by up to one. A write gives the device more time to
  // finish what it was doing.
  const auto quiet = IsWriteFunction(function) ? kQuietBeforeWrite : kQuietBeforeRead;
  SleepUntilSteady(last_traffic_ + quiet);

  const int written = link_->Write(tx_.data(), length);
  if (written < 0) {
    // The time is taken even after a failed write, so the next request still keeps its quiet gap
    // after this attempt.
    last_traffic_ = std::chrono::steady_clock::now();
    LogFailure(function, msg::kWriteFailed, written, length);
    return written;
  }
  const int result = ReadReply(function, expected_length, reply);
  last_traffic_ = std::chrono::steady_clock::now();
  return result;
}

int RtuTransport::ReadReply(uint8_t function, size_t expected_length, std::vector<uint8_t>& reply) {
  const size_t expected = expected_length + 2;
  // expected_length below 3 could not hold unit, function and one more byte, and with the CRC it
  // must fit rx_.
  if (expected_length < 3 || expected > kMaxRtuFrame) return code::serial::kInvalidParameter;
  // Unit and function come first because the function's exception bit decides how many bytes
  // remain.
  int r = link_->Read(rx_.data(), rx_.size(), 2);
  size_t total = expected;
  if (r >= 0) {
    total = RtuReplyFrameLength(rx_[1], expected_length);
    r = link_->Read(rx_.data() + 2, rx_.size() - 2, total - 2);
  }
  if (r < 0) {
    LogFailure(function, msg::kReadFailed, r, expected);
    return r;
  }
  // Only the CRC is checked here; the unit and function are not compared with the request in this
  // method.
  return DecodeRtuFrame(std::span<const uint8_t>(rx_.data(), total), reply);
}

int RtuTransport::Close() {
  if (!link_) return code::kNoInstance;
  return link_->Close();
}

ReconnectRule RtuTransport::Reconnection() const {
  ReconnectRule rule;
  rule.period = kSerialReconnectPeriod;
  rule.failure_code = code::serial::kReconnectFailed;
  return rule;
}

std::string RtuTransport::ErrorText(int code) const { return SerialErrorText(code); }

std::string SerialErrorText(int code) {
  // The cannot-open code has its own fixed text. Any other code is formatted with its number and
  // the table's text, falling back to a default when the table has none.
  if (code == code::serial::kCannotOpenPort) return text::kCannotOpenPort;
  const char* text = text::FindText(text::kSerialTable, code);
  return StrFormat(msg::kSerialErrorLine, msg::kSerialError, code,
                   text ? text : text::kUndefinedSocket);
}

std::unique_ptr<ModbusChannel> MakeSerialChannel(const SerialSetting& setting, LogFn owner_log,
                                                 MonoClock& clock) {
  return std::make_unique<ModbusChannel>(std::make_unique<RtuTransport>(setting),
                                         std::move(owner_log), clock);
}

}  // namespace tidewire
