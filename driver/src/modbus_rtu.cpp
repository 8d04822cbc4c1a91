#include "modbus_rtu.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/text.h"
#include "messages.h"

namespace tidewire {

using kestrion::StrFormat;

namespace {

// Line silence before a request: a write request gives the device more time
// to finish what it was doing.
constexpr auto kQuietBeforeRead = std::chrono::milliseconds(10);
constexpr auto kQuietBeforeWrite = std::chrono::milliseconds(50);

}  // namespace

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

RtuTransport::RtuTransport(SerialSetting setting, SerialLink::TickFn tick)
    : setting_(std::move(setting)), tick_(std::move(tick)) {}

const char* RtuTransport::Name() const { return msg::kSerialChannelName; }

int RtuTransport::Open(int /*drain*/, int /*commissioning*/) {
  if (link_) link_->Close();
  if (!link_) {
    try {
      link_ = std::make_unique<SerialLink>(tick_);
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
  if (!link_->parity_dropped() || parity_warning_logged_) return;
  parity_warning_logged_ = true;
  Log(kLogGeneral, StrFormat(msg::kPtyParityDropped, link_->device_path().c_str(),
                             ParityName(setting_.parity)));
}

void RtuTransport::LogFailure(const char* format, int code, size_t length) const {
  const char* function = nullptr;
  if (expected_kind_ == ReplyKind::Read) function = msg::kSerialTxGetRxData;
  else if (expected_kind_ == ReplyKind::Write) function = msg::kSerialTxCheckResult;
  if (function == nullptr) return;
  Log(kLogDeveloper, StrFormat(format, code, static_cast<int>(length), function));
}

int RtuTransport::Exchange(std::span<const uint8_t> request, std::vector<uint8_t>& reply) {
  if (!link_) return code::kNoInstance;
  if (request.size() < 2 || request.size() + 2 > kMaxRtuFrame) return code::serial::kInvalidParameter;
  const size_t length = request.size() + 2;
  std::memcpy(tx_.data(), request.data(), request.size());
  const uint16_t crc = Crc16(request);
  tx_[request.size()] = static_cast<uint8_t>(crc & 0xFF);
  tx_[request.size() + 1] = static_cast<uint8_t>(crc >> 8);

  // The silence is measured on the steady clock itself: whole milliseconds
  // would cut it short by up to one.
  const auto quiet = expected_kind_ == ReplyKind::Write ? kQuietBeforeWrite : kQuietBeforeRead;
  std::this_thread::sleep_until(last_traffic_ + quiet);

  const int written = link_->Write(tx_.data(), length);
  if (written < 0) {
    last_traffic_ = std::chrono::steady_clock::now();
    LogFailure(msg::kWriteFailed, written, length);
    return written;
  }
  const int result = ReadReply(reply);
  last_traffic_ = std::chrono::steady_clock::now();
  return result;
}

int RtuTransport::ReadReply(std::vector<uint8_t>& reply) {
  const size_t expected = expected_length_ + 2;
  if (expected_length_ < 3 || expected > kMaxRtuFrame) return code::serial::kInvalidParameter;
  int r = link_->Read(rx_.data(), rx_.size(), 2);
  size_t total = expected;
  if (r >= 0) {
    // An exception reply is five bytes whatever was asked.
    if (rx_[1] & 0x80) total = 5;
    r = link_->Read(rx_.data() + 2, rx_.size() - 2, total - 2);
  }
  if (r < 0) {
    LogFailure(msg::kReadFailed, r, expected);
    return r;
  }
  const uint16_t crc = Crc16(std::span<const uint8_t>(rx_.data(), total - 2));
  if (rx_[total - 2] != (crc & 0xFF) || rx_[total - 1] != (crc >> 8)) return code::kCrcFailed;
  reply.assign(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(total - 2));
  return code::kOk;
}

int RtuTransport::Close() {
  if (!link_) return code::kNoInstance;
  return link_->Close();
}

int RtuTransport::Reconnect(const PingFn& /*ping*/) {
  if (!link_) return code::kNoInstance;
  const int due = link_->ReconnectDue();
  if (due != 1) return due;
  Log(kLogGeneral, msg::kChannelTryReconnecting);
  const int result = link_->Reopen();
  if (result == code::serial::kReconnectFailed) link_->StopReconnectTimer();
  if (result == code::kOk) WarnOnceIfParityDropped();
  return result;
}

std::string RtuTransport::ErrorText(int code) const { return SerialErrorText(code); }

std::string SerialErrorText(int code) {
  if (code == code::serial::kCannotOpenPort) return text::kCannotOpenPort;
  const char* text = text::FindText(text::kSerialTable, code);
  return StrFormat(msg::kSerialErrorLine, msg::kSerialError, code,
                   text ? text : text::kUndefinedSocket);
}

std::unique_ptr<ModbusChannel> MakeSerialChannel(const SerialSetting& setting, LogFn owner_log,
                                                 SerialLink::TickFn tick) {
  return std::make_unique<ModbusChannel>(
      std::make_unique<RtuTransport>(setting, std::move(tick)), std::move(owner_log));
}

}  // namespace tidewire
