/*
 * Turns a messenger form into a checked Modbus request, sends it over one short-lived channel and
 * renders the reply for display. BuildMessengerRequest checks the form fields in a fixed order and
 * returns either a MessengerRequest, with its send data already in wire byte order, or a refusal
 * naming the first bad field. MessengerSender::Send gets a channel from its factory, runs one
 * Generic transaction and closes it, and FormatResponse then renders the received bytes in a
 * DisplayFormat layout. ResolveCountedQuantity must run before BuildMessengerRequest, because it
 * reads a count register and rewrites the form's quantity. Built-in messages are comma-separated
 * lines, read from a folder beside the library or from the installed data folder.
 */
#include "messenger.h"

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <thread>

#include "core/numbers.h"
#include "core/read_file.h"
#include "core/text.h"
#include "messages.h"
#include "settings.h"

// Set by the build from the install folders; the default of a /usr installation.
#ifndef TIDEWIRE_LIB_TO_DATA
#define TIDEWIRE_LIB_TO_DATA "../../share/kestrion"
#endif

namespace tidewire {

using kestrion::ParseInt;
using kestrion::StrFormat;
using kestrion::Trim;

// Indexed by DisplayFormat value, since DisplayFormatByName casts the index straight to the enum.
// FormatResponse relies on the 32-bit names coming in groups of four (ABCD, CDAB, BADC, DCBA), in
// the same order as the rows of Compose's table.
const char* const kDisplayFormatNames[kDisplayFormatCount] = {
    "WordHex",      "WordUnsigned", "WordSigned",   "Ascii",        "ByteHex",      "ByteBit",      "ByteDec",
    "Int32-ABCD",   "Int32-CDAB",   "Int32-BADC",   "Int32-DCBA",   "UInt32-ABCD",  "UInt32-CDAB",  "UInt32-BADC",
    "UInt32-DCBA",  "Float32-ABCD", "Float32-CDAB", "Float32-BADC", "Float32-DCBA",
};

// Case-insensitive, so "bytehex" gives the format at index 4. An unknown name gives nullopt.
std::optional<DisplayFormat> DisplayFormatByName(std::string_view name) {
  for (int i = 0; i < kDisplayFormatCount; ++i) {
    if (kestrion::EqualsNoCase(name, kDisplayFormatNames[i])) return static_cast<DisplayFormat>(i);
  }
  return std::nullopt;
}

namespace {

// Used when the IP text has no ":PORT" part.
constexpr int kDefaultTcpPort = 502;
// Refusal messages report one more than these limits as the bound, for example 248 for RTU.
constexpr int kRtuMaxSlaveId = 247;
constexpr int kTcpMaxSlaveId = 255;

// Returns -1 for any character that is not a hex digit; AllHex depends on this.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AllHex(std::string_view text) {
  // Empty text counts as not hex, so every caller also refuses empty input.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
}

// A dotted quad, optionally followed by ":PORT".
bool ParseIpAddress(std::string_view text, std::string& host, int& port) {
  text = Trim(text);
  // Set before parsing, so a missing port leaves 502. It is written even when the text is later
  // refused, but host is written only on success.
  port = kDefaultTcpPort;
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    const std::string_view port_text = text.substr(colon + 1);
    const std::optional<int64_t> p = kestrion::IsDecimalInteger(port_text) ? ParseInt(port_text) : std::nullopt;
    if (!p || *p < 1 || *p > 65535) return false;
    port = static_cast<int>(*p);
    text = text.substr(0, colon);
  }
  const std::vector<std::string> parts = kestrion::SplitFields(text, '.');
  if (parts.size() != 4) return false;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    // At most three digits, so stoi cannot overflow here.
    if (std::stoi(part) > 255) return false;
  }
  host = std::string(text);
  return true;
}

// Reads "baud,data,parity,stop". For example, "19200,8,N,2" gives 19200 baud, 8 data bits and
// stop_bits 2. Any stop field other than "2" stores 0, and missing fields keep the SerialSetting
// defaults.
SerialSetting SerialFromText(std::string_view text, int com_port, int unit) {
  SerialSetting s;
  s.unit_id = unit;
  s.com_port = com_port;
  s.response_timeout_ms = 500;
  s.second_timeout_ms = 500;
  const std::vector<std::string> f = kestrion::SplitFields(text, ',');
  // An unparsable baud falls back to 9600, and unparsable data bits to 8.
  if (f.size() > 0) s.baud_rate = static_cast<int>(ParseInt(f[0]).value_or(9600));
  if (f.size() > 1) s.data_bits = static_cast<int>(ParseInt(f[1]).value_or(8));
  if (f.size() > 2) s.parity = ParityFromName(f[2]);
  if (f.size() > 3) s.stop_bits = f[3] == "2" ? 2 : 0;
  return s;
}

// A check holding no request, with the message and the field to point the user at.
MessengerCheck Refuse(std::string text, MessengerField field) { return {std::nullopt, MessengerRefusal{std::move(text), field}}; }

// The send data as bytes, rightmost byte first: "0A0B0C" gives 0C 0B 0A.
std::vector<uint8_t> RightmostFirst(std::string_view hex) {
  std::vector<uint8_t> bytes;
  // Expects an even number of digits, which CheckSendData guarantees by padding. Empty input gives
  // no bytes.
  for (size_t end = hex.size(); end >= 2; end -= 2) {
    bytes.push_back(static_cast<uint8_t>(HexDigit(hex[end - 2]) * 16 + HexDigit(hex[end - 1])));
  }
  return bytes;
}

// Swaps each byte pair in place, so 0C 0B 0A 09 becomes 0B 0C 09 0A. A trailing odd byte stays
// where it is.
void SwapRegisters(std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Checks and converts the send data of a function with data. A refusal or nullopt.
std::optional<MessengerRefusal> CheckSendData(const MessengerFunction& fn, int quantity, std::string text,
                                              MessengerRequest& request) {
  // Spaces and tabs are dropped first, so "FF 00" is accepted as "FF00".
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
  if (!AllHex(text)) {
    // Empty text is not hex, so it reaches this branch, where it gets a message specific to its
    // function before the general hex refusal.
    if (text.empty() && fn.code == 5) return MessengerRefusal{msgr::kFc5Length, MessengerField::SendData};
    if (text.empty() && fn.code == 6) return MessengerRefusal{msgr::kFc5Length, MessengerField::SendData};
    if (text.empty() && fn.mode == GenericMode::HeaderCountAndData) {
      return MessengerRefusal{msgr::kDataMismatch, MessengerField::SendData};
    }
    return MessengerRefusal{msgr::kDataHex, MessengerField::SendData};
  }
  // Odd lengths get a leading zero, so "ABC" becomes "0ABC".
  if (text.size() % 2 != 0) text.insert(text.begin(), '0');
  // The limit counts hex digits, two per byte of the send area. The message states one more digit
  // than the limit.
  if (text.size() > 2 * kMessengerSendArea) {
    return MessengerRefusal{StrFormat(msgr::kDataTooLong, static_cast<int>(2 * kMessengerSendArea + 1)),
                            MessengerField::SendData};
  }
  switch (fn.code) {
    case 5:
      if (text.size() != 4) return MessengerRefusal{msgr::kFc5Length, MessengerField::SendData};
      if (!kestrion::EqualsNoCase(text, "FF00") && text != "0000") {
        return MessengerRefusal{msgr::kFc5Value, MessengerField::SendData};
      }
      break;
    case 6:
      if (text.size() != 4) return MessengerRefusal{msgr::kFc5Length, MessengerField::SendData};
      break;
    case 15:
      // Two digits per eight coils, rounded up: a quantity of 10 needs 2 bytes, so 4 digits.
      if (text.size() != 2 * static_cast<size_t>((quantity + 7) / 8)) {
        return MessengerRefusal{msgr::kDataMismatch, MessengerField::SendData};
      }
      break;
    case 16:
      // Four digits per register: a quantity of 3 needs 12 digits.
      if (text.size() != 4 * static_cast<size_t>(quantity)) {
        return MessengerRefusal{msgr::kDataMismatch, MessengerField::SendData};
      }
      break;
    default:
      break;
  }
  // For FC16, "00010002" becomes 02 00 01 00 and then, after the swap, 00 02 00 01. That puts
  // register 0 (0x0002) first, high byte first.
  request.data = RightmostFirst(text);
  // Coils are a bit string with coil 0 in the lowest bit; registers go high byte first.
  if (fn.code != 15) SwapRegisters(request.data);
  return std::nullopt;
}

// The response size Send allocates. For FC1 and FC2 it is one byte per eight bits (a quantity of
// 10 gives 2), for FC3 and FC4 two bytes per register, and for FC8 the length of the send data.
// Every other function gets 2.
size_t ExpectedBytes(const MessengerFunction& fn, int quantity, size_t data_size) {
  switch (fn.code) {
    case 1:
    case 2: return static_cast<size_t>((quantity + 7) / 8);
    case 3:
    case 4: return 2 * static_cast<size_t>(quantity);
    case 8: return data_size;
    default: return 2;
  }
}

}  // namespace

// Returns at the first failing check. Emptiness checks for slave id, address and quantity all come
// before any parse check, so an empty later field is reported before a malformed earlier one.
MessengerCheck BuildMessengerRequest(const MessengerForm& form) {
  MessengerRequest request;
  const bool rtu = form.protocol == MessengerProtocol::Rtu;
  int com_port = 0;
  if (rtu) {
    if (Trim(form.com_port).empty()) return Refuse(msgr::kFillComPort, MessengerField::ComPort);
    const std::optional<int64_t> port = ParseInt(form.com_port);
    if (!port || *port < 0 || *port > 255) return Refuse(msgr::kComPortInteger, MessengerField::ComPort);
    com_port = static_cast<int>(*port);
  } else if (!ParseIpAddress(form.ip_address, request.tcp.device_address, request.tcp.port)) {
    return Refuse(msgr::kBadIpAddress, MessengerField::IpAddress);
  }
  // Refused before kMessengerFunctions is indexed with it.
  if (form.function_index < 0 || form.function_index >= kMessengerFunctionCount) {
    return Refuse(msgr::kDataHex, MessengerField::SendData);
  }
  const MessengerFunction& fn = kMessengerFunctions[form.function_index];
  if (Trim(form.slave_id).empty()) return Refuse(msgr::kFillSlaveId, MessengerField::SlaveId);
  if (Trim(form.address).empty()) return Refuse(msgr::kFillAddress, MessengerField::Address);
  if (fn.has_quantity && Trim(form.quantity).empty()) return Refuse(msgr::kFillQuantity, MessengerField::Quantity);
  const std::optional<int64_t> slave = ParseInt(form.slave_id);
  if (!slave) return Refuse(msgr::kSlaveIdInteger, MessengerField::SlaveId);
  if (*slave < 0) return Refuse(msgr::kSlaveIdNegative, MessengerField::SlaveId);
  const int max_slave = rtu ? kRtuMaxSlaveId : kTcpMaxSlaveId;
  if (*slave > max_slave) return Refuse(StrFormat(msgr::kSlaveIdTooLarge, max_slave + 1), MessengerField::SlaveId);
  const std::string_view address = Trim(form.address);
  if (!AllHex(address)) return Refuse(msgr::kAddressHex, MessengerField::Address);
  const std::string_view significant = address.substr(std::min(address.find_first_not_of('0'), address.size()));
  if (significant.size() > 4) return Refuse(msgr::kAddressTooLarge, MessengerField::Address);
  int quantity = 0;
  // Functions without a quantity leave it at 0, and any quantity text is ignored.
  if (fn.has_quantity) {
    const std::optional<int64_t> q = ParseInt(form.quantity);
    if (!q) return Refuse(msgr::kQuantityInteger, MessengerField::Quantity);
    if (*q < 1) return Refuse(msgr::kQuantityTooSmall, MessengerField::Quantity);
    if (*q > fn.max_quantity) {
      return Refuse(StrFormat(msgr::kQuantityTooLarge, fn.max_quantity + 1), MessengerField::Quantity);
    }
    quantity = static_cast<int>(*q);
  }
  // Header-only functions carry no data, so their send data is ignored and request.data stays
  // empty.
  if (fn.mode != GenericMode::Header) {
    if (std::optional<MessengerRefusal> refusal = CheckSendData(fn, quantity, form.send_data, request)) {
      return {std::nullopt, std::move(refusal)};
    }
  }
  request.protocol = form.protocol;
  request.unit = static_cast<uint8_t>(*slave);
  request.function = fn.code;
  request.address = static_cast<uint16_t>(std::stoul(std::string(significant.empty() ? "0" : significant), nullptr, 16));
  request.quantity = static_cast<uint16_t>(quantity);
  request.mode = fn.mode;
  // Computed after CheckSendData, because FC8 expects as many bytes as it sends.
  request.expected_bytes = ExpectedBytes(fn, quantity, request.data.size());
  // The TCP unit id mirrors the slave id, and the timeouts here are fixed, not taken from the
  // form.
  request.tcp.unit_id = request.unit;
  request.tcp.response_timeout_ms = 250;
  request.tcp.reconnect_period_s = 10;
  // Serial settings are built even for TCP, in which case com_port is 0.
  request.serial = SerialFromText(form.serial_setting, com_port, request.unit);
  return {std::move(request), std::nullopt};
}

namespace {

// Formats one 16-bit word as four hex digits, as an unsigned number, or as a signed number (0xFFFE
// gives -2). Any other format falls to two ASCII characters, high byte first, with non-printable
// bytes shown as '.'.
std::string WordText(DisplayFormat format, uint16_t word) {
  switch (format) {
    case DisplayFormat::WordHex: return StrFormat("%04X", word);
    case DisplayFormat::WordUnsigned: return StrFormat("%u", static_cast<unsigned>(word));
    case DisplayFormat::WordSigned: return StrFormat("%d", static_cast<int>(static_cast<int16_t>(word)));
    default: {
      auto printable = [](int c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.'; };
      return {printable(word >> 8), printable(word & 0xFF)};
    }
  }
}

// Any format other than ByteHex and ByteDec prints eight bits, most significant first, so 5 gives
// "00000101".
std::string ByteText(DisplayFormat format, uint8_t byte) {
  switch (format) {
    case DisplayFormat::ByteHex: return StrFormat("%02X", byte);
    case DisplayFormat::ByteDec: return StrFormat("%u", static_cast<unsigned>(byte));
    default: {
      std::string bits;
      for (int b = 7; b >= 0; --b) bits += (byte >> b) & 1 ? '1' : '0';
      return bits;
    }
  }
}

// The 32-bit value of four wire bytes in an order ("ABCD": A the most significant).
uint32_t Compose(const uint8_t* b, int order) {
  // Each row lists the wire bytes from most to least significant. With bytes 11 22 33 44, CDAB
  // (row 1) gives 0x33441122, BADC gives 0x22114433 and DCBA gives 0x44332211.
  static constexpr int kIndex[4][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {1, 0, 3, 2}, {3, 2, 1, 0}};
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | b[kIndex[order][i]];
  return v;
}

// Kind 0 is signed and kind 1 is unsigned. Any other kind reinterprets the bits as a float,
// printed in to_chars' shortest form, so 0x3F800000 gives "1".
std::string LongText(int kind, uint32_t v) {
  if (kind == 0) return StrFormat("%d", static_cast<int32_t>(v));
  if (kind == 1) return StrFormat("%u", v);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<float>(v));
  return std::string(buffer, result.ptr);
}

}  // namespace

// Each value is written with a leading space, and the last group of the buffer comes first. A
// positive trim_length shorter than the data cuts it to that many bytes.
std::string FormatResponse(const std::vector<uint8_t>& received, DisplayFormat format, bool swap_word, int trim_length) {
  std::vector<uint8_t> bytes = received;
  if (trim_length > 0 && static_cast<size_t>(trim_length) < bytes.size()) bytes.resize(static_cast<size_t>(trim_length));
  std::string text;
  const int index = static_cast<int>(format);
  if (format >= DisplayFormat::Int32Abcd) {
    // Float32-BADC is index 17, and 17 - 7 = 10 gives kind 2 (float) and order 2 (BADC).
    const int kind = (index - static_cast<int>(DisplayFormat::Int32Abcd)) / 4;
    const int order = (index - static_cast<int>(DisplayFormat::Int32Abcd)) % 4;
    // Only whole groups of four bytes are shown, so 1 to 3 leftover bytes are dropped. swap_word
    // does not apply to these formats.
    for (size_t n = bytes.size() / 4; n-- > 0;) text += " " + LongText(kind, Compose(&bytes[4 * n], order));
    return text;
  }
  if (swap_word) SwapRegisters(bytes);
  if (format >= DisplayFormat::ByteHex) {
    for (size_t i = bytes.size(); i-- > 0;) text += " " + ByteText(format, bytes[i]);
    return text;
  }
  // Byte 2n is the low byte and byte 2n+1 the high byte, so 34 12 shows as "1234" in WordHex. An
  // odd final byte gets a high byte of 0.
  for (size_t n = (bytes.size() + 1) / 2; n-- > 0;) {
    const uint16_t low = bytes[2 * n];
    const uint16_t high = 2 * n + 1 < bytes.size() ? bytes[2 * n + 1] : 0;
    text += " " + WordText(format, static_cast<uint16_t>(high << 8 | low));
  }
  return text;
}

// Reads one message per line, with comma fields for name (1), function index (2), address (3),
// quantity (4), send data (5), format index (6), swap (7) and trim (8); field 0 is not read. For
// example, "x,Temps,2,0010,4,,15,0,8" gives function index 2, Float32-ABCD, no swap and trim 8.
std::vector<BuiltInMessage> ParseBuiltInMessages(std::string_view text) {
  std::vector<BuiltInMessage> messages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    const std::vector<std::string> f = kestrion::SplitFields(line, ',');
    auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    BuiltInMessage m;
    m.name = field(1);
    m.address = field(3);
    const std::optional<int64_t> function = ParseInt(field(2));
    // Lines without a name, an address or a valid function index are skipped silently.
    if (m.name.empty() || m.address.empty() || !function || *function < 0 || *function >= kMessengerFunctionCount) {
      continue;
    }
    m.function_index = static_cast<int>(*function);
    m.quantity = field(4);
    m.send_data = field(5);
    const std::optional<int64_t> format = ParseInt(field(6));
    // An out-of-range format leaves the BuiltInMessage default in place.
    if (format && *format >= 0 && *format < kDisplayFormatCount) m.format = static_cast<DisplayFormat>(*format);
    // Only an explicit "0" turns swapping off, so a missing field 7 means swap.
    m.swap_word = field(7) != "0";
    const std::optional<int64_t> trim = ParseInt(field(8));
    // A trim outside 1 to kMessengerReceiveArea becomes 0, which FormatResponse treats as no trim.
    m.trim_length = trim && *trim > 0 && *trim <= static_cast<int64_t>(kMessengerReceiveArea) ? static_cast<int>(*trim) : 0;
    messages.push_back(std::move(m));
  }
  return messages;
}

// On a read failure this returns nullopt and, when reason is given, the system error text. An
// empty file gives an empty list, not nullopt.
std::optional<std::vector<BuiltInMessage>> LoadBuiltInMessages(const std::filesystem::path& file, std::string* reason) {
  std::string bytes;
  const kestrion::FileReadResult read = kestrion::ReadFileBytes(file, bytes);
  if (!read.ok) {
    if (reason != nullptr) *reason = kestrion::SystemErrorText(read.error_number);
    return std::nullopt;
  }
  return ParseBuiltInMessages(bytes);
}

std::filesystem::path BuiltInMessageFolder() {
  Dl_info info{};
  // dladdr on a function of this library finds the file it was loaded from. If that fails, the
  // bare relative folder name is returned.
  if (dladdr(reinterpret_cast<const void*>(&BuiltInMessageFolder), &info) == 0 || info.dli_fname == nullptr) {
    return msgr::kBuiltInFolder;
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::canonical(info.dli_fname, ec);
  // If the path cannot be made canonical, the path as loaded is used.
  const std::filesystem::path beside = (ec ? std::filesystem::path(info.dli_fname) : self).parent_path();
  // Installed, the library lies in the system's library folder and the shipped
  // data in the installation's share folder.
  const std::filesystem::path installed = (beside / TIDEWIRE_LIB_TO_DATA / msgr::kBuiltInFolder).lexically_normal();
  // The folder beside the library wins. The installed share folder is used only when the beside
  // folder is missing and the installed one exists; otherwise the beside path is returned even if
  // it does not exist.
  if (!std::filesystem::is_directory(beside / msgr::kBuiltInFolder, ec) && std::filesystem::is_directory(installed, ec)) {
    return installed;
  }
  return beside / msgr::kBuiltInFolder;
}

// The clock is held by reference and must outlive the sender. wait may be empty, which skips the
// pause in Send.
MessengerSender::MessengerSender(ChannelFactory channels, MonoClock& clock, std::function<void(int ms)> wait)
    : channels_(std::move(channels)), clock_(clock), wait_(std::move(wait)) {}

// Each call builds, opens and closes its own channel, so calls share no connection. response is
// filled only when the code is kOk.
MessengerResult MessengerSender::Send(const MessengerRequest& request) {
  MessengerResult result;
  const BusType bus = request.protocol == MessengerProtocol::Rtu ? BusType::Rs232c : BusType::Tcp;
  std::unique_ptr<ModbusChannel> channel =
      channels_(ChannelRequest{bus, request.tcp, request.serial}, [](int category, const std::string& line) {
        LogSink::Deliver(category, line);
      }, clock_);
  // The factory returns no channel for a bus it cannot build, which is reported as not supported.
  if (!channel) {
    result.code = code::kFailed;
    result.log_line = StrFormat(msgr::kOpenFailed, text::kNotSupported);
    return result;
  }
  result.code = channel->OpenConnection(OpenMode::Plain);
  if (result.code != code::kOk) {
    result.log_line = StrFormat(msgr::kOpenFailed, channel->ErrorText(result.code).c_str());
    return result;
  }
  if (wait_) wait_(500);
  // Sized from expected_bytes, which Generic fills.
  std::vector<uint8_t> response(request.expected_bytes);
  result.code = channel->Generic(request.unit, request.function, request.address, request.quantity, request.mode,
                                 response.data(), response.size(), request.data.data(), request.data.size());
  // Closed before the result is examined, so success and failure both release the connection.
  if (channel->IsConnected()) channel->Close();
  if (result.code == code::kOk) {
    result.response = std::move(response);
    result.log_line = msgr::kSuccess;
  } else {
    result.log_line = StrFormat(msgr::kFailed, channel->ErrorText(result.code).c_str());
  }
  return result;
}

// Accepts "[HEX]" or "[HEX]+N", for example "[0010]+2", which gives count register 0x10 and add 2.
// The hex part may have up to four digits, leading zeros included, and N must be decimal from 0 to
// 65535.
std::optional<CountedQuantity> ParseCountedQuantity(std::string_view text) {
  text = Trim(text);
  const size_t close = text.find(']');
  if (text.size() < 3 || text.front() != '[' || close == std::string_view::npos) return std::nullopt;
  const std::string_view hex = Trim(text.substr(1, close - 1));
  std::string_view rest = Trim(text.substr(close + 1));
  if (!AllHex(hex) || hex.size() > 4) return std::nullopt;
  CountedQuantity counted;
  counted.count_register = static_cast<uint16_t>(std::stoul(std::string(hex), nullptr, 16));
  if (!rest.empty()) {
    if (rest.front() != '+') return std::nullopt;
    rest = Trim(rest.substr(1));
    const std::optional<int64_t> add = kestrion::IsDecimalInteger(rest) ? ParseInt(rest) : std::nullopt;
    if (!add || *add < 0 || *add > 0xFFFF) return std::nullopt;
    counted.add = static_cast<int>(*add);
  }
  return counted;
}

// Turns comma-separated values, decimal or "0x" hex, into send data in the layout CheckSendData
// expects. Bit functions take only 0 or 1, and register functions take 0 to 65535.
std::optional<std::string> SendDataFromValues(int function_index, std::string_view text) {
  if (function_index < 0 || function_index >= kMessengerFunctionCount) return std::nullopt;
  const MessengerFunction& fn = kMessengerFunctions[function_index];
  if (fn.mode == GenericMode::Header) return std::nullopt;
  std::vector<uint32_t> values;
  for (const std::string& field : kestrion::SplitFields(text, ',')) {
    const std::string_view v = Trim(field);
    std::optional<int64_t> n;
    // A hex value needs at least one digit after "0x", and at most four digits.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      if (AllHex(v.substr(2)) && v.size() <= 6) n = static_cast<int64_t>(std::stoul(std::string(v.substr(2)), nullptr, 16));
    } else if (kestrion::IsDecimalInteger(v)) {
      n = ParseInt(v);
    }
    const int64_t limit = fn.bit_unit ? 1 : 0xFFFF;
    if (!n || *n < 0 || *n > limit) return std::nullopt;
    values.push_back(static_cast<uint32_t>(*n));
  }
  if (values.empty()) return std::nullopt;
  // FC5 takes exactly one value, with nonzero giving "FF00".
  if (fn.code == 5) return values.size() == 1 ? std::optional<std::string>(values[0] ? "FF00" : "0000") : std::nullopt;
  if (fn.code == 15) {
    // A bit string: coil 0 is the lowest bit of the rightmost byte.
    std::vector<uint8_t> bytes((values.size() + 7) / 8, 0);
    for (size_t i = 0; i < values.size(); ++i) {
      // For values 1,0,1,1 the bits make 0x0D, so the result is "0D".
      if (values[i]) bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (1u << (i % 8)));
    }
    std::string hex;
    for (size_t i = bytes.size(); i-- > 0;) hex += StrFormat("%02X", bytes[i]);
    return hex;
  }
  // Registers: the first value is register 0, the rightmost four digits.
  std::string hex;
  // Values 1,2 give "00020001".
  for (size_t i = values.size(); i-- > 0;) hex += StrFormat("%04X", values[i]);
  return hex;
}

// Returns nullopt and leaves the form alone when the quantity is not in counted form, or when the
// count request cannot be built. Otherwise it reads one input register with the form's connection
// and slave settings. On failure, or on a reply shorter than two bytes, it returns that result for
// the caller to show.
std::optional<MessengerResult> ResolveCountedQuantity(MessengerForm& form, MessengerSender& sender) {
  const std::optional<CountedQuantity> counted = ParseCountedQuantity(form.quantity);
  if (!counted) return std::nullopt;
  MessengerForm count_form = form;
  count_form.function_index = 3;  // "04, Read Input Registers (input word)"
  count_form.address = StrFormat("%04X", counted->count_register);
  count_form.quantity = "1";
  count_form.send_data.clear();
  const MessengerCheck check = BuildMessengerRequest(count_form);
  if (!check.request) return std::nullopt;
  MessengerResult result = sender.Send(*check.request);
  if (result.code != code::kOk || result.response.size() < 2) return result;
  // The first two response bytes are read high byte first, so 00 0A with add 2 makes the quantity
  // "12".
  const int count = (result.response[0] << 8 | result.response[1]) + counted->add;
  form.quantity = std::to_string(count);
  return std::nullopt;
}

// Uses the system channels and the steady clock, and sleeps the thread for the wait in Send.
MessengerSender SystemMessengerSender() {
  return MessengerSender(SystemChannels(), SteadyClock(),
                         [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

}  // namespace tidewire
