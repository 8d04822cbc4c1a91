/*
 * Parses the text properties that configure a channel and a device. ParseChannelProperty takes the
 * bus from the word before the TAB and hands the comma parameters to ParseTcp or ParseSerial.
 * SplitDeviceProperty and ParseDeviceAddressing read a device's period, communication id and node.
 * A malformed number falls back to its default through NumberField and writes a log line instead
 * of failing. Failure comes from a short field count, an unknown bus word or an empty or unusable
 * device remainder. The file also maps parity numbers to names and back, and converts periods to
 * monitor ticks.
 */
#include "settings.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/hex.h"
#include "core/numbers.h"
#include "core/property_text.h"
#include "core/text.h"
#include "messages.h"

namespace tidewire {
namespace {

using kestrion::EqualsNoCase;
using kestrion::StrFormat;

// The array position is the parity number: 0 none, 1 odd, 2 even, 3 mark, 4 space, matching
// SerialLine.
constexpr const char* kParityNames[] = {"NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY",
                                        "SPACEPARITY"};

// A decimal field: empty gives the default; text that is no number in range gives
// the default with a log line.
int NumberField(const std::string& field, int fallback, const char* setting, int index,
                const LogFn& log, int64_t min = INT_MIN, int64_t max = INT_MAX) {
  // index is the 1-based field position and appears only in the log text. Example: "70000" checked
  // against 0 ... 0xFFFF logs a line and gives fallback.
  if (field.empty()) return fallback;
  const std::optional<int64_t> value = kestrion::ParseInt(field);
  if (value && *value >= min && *value <= max) return static_cast<int>(*value);
  log(kLogError, StrFormat(msg::kNotANumber, setting, index, field.c_str(), fallback));
  return fallback;
}

// Splits "<word>\t<rest>"; without a TAB the rest is empty.
void SplitAtTab(std::string_view text, std::string_view& word, std::string_view& rest) {
  const kestrion::PropertyParts parts = kestrion::SplitPropertyText(text);
  word = parts.head;
  rest = parts.rest;
}

// Needs at least seven fields and ignores any extra. An empty address becomes 127.0.0.1. The log
// indexes start at 2 because the address is field 1.
int ParseTcp(std::string_view params, BusType bus, TcpSetting& tcp, const LogFn& log) {
  const std::vector<std::string> f = kestrion::SplitFields(params, ',');
  if (f.size() < 7) {
    log(kLogError, StrFormat(msg::kTcpParamCount, std::string(params).c_str()));
    return code::kFailed;
  }
  const char* s = msg::kTcpCommSetting;
  tcp.device_address = f[0].empty() ? "127.0.0.1" : f[0];
  tcp.port = NumberField(f[1], 502, s, 2, log);
  tcp.response_timeout_ms = NumberField(f[2], 250, s, 3, log);
  tcp.local_port = NumberField(f[3], 4322, s, 4, log);
  tcp.count = NumberField(f[4], 5, s, 5, log);
  tcp.reconnect_period_s = NumberField(f[5], 10, s, 6, log);
  tcp.further = NumberField(f[6], 0, s, 7, log);
  // Only connection_type follows the bus word; socket_type keeps its value.
  tcp.connection_type = bus == BusType::Udp ? 1 : 0;
  return code::kOk;
}

int ParseSerial(std::string_view params, SerialSetting& serial, const LogFn& log) {
  const std::vector<std::string> f = kestrion::SplitFields(params, ',');
  if (f.size() < 6) {
    log(kLogError, StrFormat(msg::kSerialParamCount, std::string(params).c_str()));
    return code::kFailed;
  }
  const char* s = msg::kSerialCommSetting;
  serial.com_port = NumberField(f[0], 1, s, 1, log);
  serial.baud_rate = NumberField(f[1], 9600, s, 2, log);
  serial.data_bits = NumberField(f[2], 8, s, 3, log);
  // An unknown parity name silently becomes none, with no log line.
  serial.parity = ParityFromName(f[3]);
  if (f[4] == "1.5") {
    // The serial ports here know one or two stop bits.
    log(kLogError, msg::kOneAndHalfStopBits);
    serial.stop_bits = 0;
  } else {
    // Any number other than 2, such as "1" or "3", gives one stop bit without a log line.
    serial.stop_bits = NumberField(f[4], 0, s, 5, log) == 2 ? 2 : 0;
  }
  serial.response_timeout_ms = NumberField(f[5], 500, s, 6, log);
  return code::kOk;
}

}  // namespace

int ParityFromName(std::string_view name) {
  for (int i = 0; i < 5; ++i) {
    if (EqualsNoCase(name, kParityNames[i])) return i;
  }
  return 0;
}

const char* ParityName(int parity) {
  return parity >= 0 && parity < 5 ? kParityNames[parity] : kParityNames[0];
}

std::string SerialSettingText(int baud_rate, int data_bits, int parity, int stop_bits) {
  return kestrion::StrFormat(msg::kSerialSettingText, baud_rate, data_bits, ParityName(parity),
                             stop_bits == 2 ? 2 : 1);
}

int ParseChannelProperty(std::string_view property, BusType& bus, TcpSetting& tcp,
                         SerialSetting& serial, const LogFn& log) {
  std::string_view word, params;
  SplitAtTab(property, word, params);
  word = kestrion::Trim(word);
  static constexpr const char* kWords[] = {"TCP", "UDP", "RS232C", "RS422", "RS485", "Offline"};
  int found = -1;
  // A kWords position equals the BusType value (TCP 0 ... Offline 5), so the cast below is direct.
  // The comparison ignores case.
  for (int i = 0; i < 6; ++i) {
    if (EqualsNoCase(word, kWords[i])) found = i;
  }
  if (found < 0) {
    log(kLogError, StrFormat(msg::kInvalidBusType, std::string(word).c_str()));
    return code::kFailed;
  }
  bus = static_cast<BusType>(found);
  if (IsNetworkBus(bus)) return ParseTcp(params, bus, tcp, log);
  if (IsSerialBus(bus)) return ParseSerial(params, serial, log);
  // Offline takes no parameters and succeeds as is.
  return code::kOk;
}

DeviceProperty SplitDeviceProperty(std::string_view property, const LogFn& log) {
  std::string_view first, rest;
  SplitAtTab(property, first, rest);
  DeviceProperty out;
  const std::vector<std::string> f = kestrion::SplitFields(first, ',');
  out.period_ms =
      static_cast<uint16_t>(NumberField(f[0], 500, msg::kDeviceProperty, 1, log, 0, 0xFFFF));
  const size_t tab = rest.find('\t');
  // remainder ends at the next TAB, so any further TAB fields are dropped.
  out.remainder = std::string(tab == std::string_view::npos ? rest : rest.substr(0, tab));
  return out;
}

int ParseDeviceAddressing(std::string_view remainder, DeviceAddressing& out, const LogFn& log) {
  const std::vector<std::string> f = kestrion::SplitFields(remainder, ',');
  if (kestrion::Trim(remainder).empty() || f.size() < 2) {
    log(kLogError, StrFormat(msg::kInvalidDeviceParam, std::string(remainder).c_str()));
    return code::kFailed;
  }
  if (f[0].empty()) {
    log(kLogError, msg::kEmptyCommId);
    return code::kFailed;
  }
  const std::optional<uint32_t> id = kestrion::ParseHexNumber(f[0]);
  // An id that is not hexadecimal or is above 0xFFFF is logged and stored as 0, yet the function
  // still returns success.
  if (id && *id <= 0xFFFF) {
    out.comm_id = static_cast<uint16_t>(*id);
  } else {
    log(kLogError, StrFormat(msg::kNotANumber, msg::kDeviceProperty, 2, f[0].c_str(), 0));
    out.comm_id = 0;
  }
  out.node = static_cast<uint16_t>(NumberField(f[1], 1, msg::kDeviceProperty, 3, log, 0, 0xFFFF));
  return code::kOk;
}

// Uses integer division: 500 ms gives 50 ticks, and 5 ms gives 0, which is raised to 1.
int PeriodTicks(uint16_t period_ms) { return std::max(1, period_ms / 10); }

// Multiplies in 64 bits so that a large ticks value cannot overflow int before the clamp. 30000
// gives 65535.
int TripledPeriod(int ticks) { return static_cast<int>(std::min<int64_t>(int64_t{3} * ticks, 0xFFFF)); }

}  // namespace tidewire
