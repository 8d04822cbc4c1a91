/*
 * Turns the hexadecimal text of an adapter's communication-block values into display text, chosen
 * by the block key. CommBlockDisplayValue first tries to read the expansion slot count from the
 * adapter's monitor-init area, then passes that count and the language setting to
 * CommBlockDisplayText. That function checks the value against a minimum length for the key. It
 * returns unknown keys and short values unchanged. Otherwise it reads two-character hex pairs by
 * index to build firmware, date, address, switch, status or slot-bit text.
 */
#include "online/comm_block_text.h"

#include <algorithm>

#include "catalog/value_codec.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "online/binding.h"
#include "online/messages.h"

namespace kestrion {
namespace {

// Gives the value of one hex digit in either case, and -1 for any other character so that Byte can
// reject the pair.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns the n-th two-character pair as it is, so pair 1 of "0A1B" is "1B"; substr shortens a
// pair at the end and throws once 2n is past the end.
std::string Pair(std::string_view value, int n) { return std::string(value.substr(static_cast<size_t>(2 * n), 2)); }

// Decodes pair n as a byte, so "1F" gives 31; a pair with any non-hex character reads as 255.
// There is no bounds check: the caller's minimum length must cover index 2n+1.
int Byte(std::string_view value, int n) {
  const int high = HexDigit(value[static_cast<size_t>(2 * n)]);
  const int low = HexDigit(value[static_cast<size_t>(2 * n + 1)]);
  return high < 0 || low < 0 ? 255 : high * 16 + low;
}

// Eight characters, bit 0 first.
std::string BitText(int byte) {
  std::string text;
  // Byte 0x05 gives "10100000".
  for (int bit = 0; bit < 8; ++bit) text += (byte >> bit) & 1 ? '1' : '0';
  return text;
}

const char* BusStatusText(int byte) {
  // The top bit is masked off, so 0x81 shows standby just like 0x01; 0 and every unlisted low
  // value show normal.
  switch (byte & 0x7F) {
    case 1: return onlmsg::kBusStandby;
    case 2: return onlmsg::kBusCommFault;
    case 3: return onlmsg::kBusConfigFailed;
    case 4: return onlmsg::kBusNoExpansion;
    default: return onlmsg::kBusNormal;
  }
}

// n slot digits with a blank after each complete group of eight.
std::string CutToSlots(const std::string& text, int slots) {
  // Keeps the digits plus one blank per started group after the first. For 10 slots that is 10 + 1
  // = 11 characters, "dddddddd dd". For 16 slots it is 18 less the trailing blank, so 17. Zero or
  // negative counts keep nothing, and 32 keeps all 35 characters.
  slots = std::clamp(slots, 0, 32);
  size_t keep = static_cast<size_t>(slots + slots / 8);
  if (slots > 0 && slots % 8 == 0) --keep;
  return text.substr(0, std::min(keep, text.size()));
}

// Looks up the minimum character count for a key, ignoring case; 0 means the key is shown
// unformatted.
size_t MinimumLength(std::string_view key) {
  struct Rule {
    const char* key;
    size_t length;
  };
  static constexpr Rule kRules[] = {
      {"Firmware", 4},      {"FirmwareDate", 8},   {"SubnetMask", 8},     {"GatewayAddress", 8},
      {"MacAddress", 12},   {"DipSwitch", 4},      {"BusStatus", 4},      {"FieldPwrStatus", 4},
      {"WatchdogErr", 4},   {"InactiveSlots", 4},  {"LiveSlots", 4},      {"AlarmSlots", 4},
      {"IPaddress", 7},
  };
  for (const Rule& rule : kRules) {
    if (EqualsNoCase(key, rule.key)) return rule.length;
  }
  return 0;
}

std::string IpText(std::string_view value) {
  // Each of the four dot-separated parts is reformatted as a plain int through LeadingInt; text
  // without exactly four parts is returned unchanged.
  const std::vector<std::string> parts = SplitFields(value, '.');
  if (parts.size() != 4) return std::string(value);
  return StrFormat("%d.%d.%d.%d", static_cast<int>(LeadingInt(parts[0])), static_cast<int>(LeadingInt(parts[1])),
                   static_cast<int>(LeadingInt(parts[2])), static_cast<int>(LeadingInt(parts[3])));
}

}  // namespace

std::string CommBlockDisplayText(std::string_view key, std::string_view value, std::string_view language,
                                 std::optional<int> slot_count) {
  // Unknown keys pass through untouched, and so do values shorter than the key's minimum (after an
  // error log); this keeps the pair indexing below in range.
  const size_t minimum = MinimumLength(key);
  if (minimum == 0) return std::string(value);
  if (value.size() < minimum) {
    LogKestrion(LogCategory::Error, StrFormat(onlmsg::kCommBlockMismatch, std::string(key).c_str(),
                                              std::string(value).c_str(), "GetCommBlockDisplayVal"));
    return std::string(value);
  }
  auto is = [&](const char* name) { return EqualsNoCase(key, name); };
  if (is("Firmware")) {
    // For "0102" this builds "01.02" and then drops the single leading zero, giving "1.02"; "1203"
    // stays "12.03".
    std::string text = Pair(value, 0) + "." + Pair(value, 1);
    if (!text.empty() && text[0] == '0') text.erase(0, 1);
    return text;
  }
  if (is("FirmwareDate")) {
    // For value "ABCDEFGH" this gives "EF/GH/ABCD" under "Eng" and "ABCD/EF/GH" under any other
    // language.
    if (language == "Eng") return Pair(value, 2) + "/" + Pair(value, 3) + "/" + Pair(value, 0) + Pair(value, 1);
    return Pair(value, 0) + Pair(value, 1) + "/" + Pair(value, 2) + "/" + Pair(value, 3);
  }
  if (is("SubnetMask") || is("GatewayAddress")) {
    // The bytes are read from the highest pair down, so "0000FFFF" shows as 255.255.0.0.
    return StrFormat("%d.%d.%d.%d", Byte(value, 3), Byte(value, 2), Byte(value, 1), Byte(value, 0));
  }
  if (is("MacAddress")) {
    // The pairs are also reversed here: pair 5 comes first and pair 0 last.
    return Pair(value, 5) + ":" + Pair(value, 4) + ":" + Pair(value, 3) + ":" + Pair(value, 2) + ":" + Pair(value, 1) +
           ":" + Pair(value, 0);
  }
  // Byte 1 is shown after "Now:" and byte 0 after "DIP:", each with bit 0 first.
  if (is("DipSwitch")) return "Now:" + BitText(Byte(value, 1)) + ". DIP:" + BitText(Byte(value, 0));
  if (is("BusStatus")) return BusStatusText(Byte(value, 1));
  // Only the top bit of byte 1 counts; when it is set, field power shows as off.
  if (is("FieldPwrStatus")) return Byte(value, 1) & 0x80 ? onlmsg::kFieldPowerOff : onlmsg::kFieldPowerOn;
  // Only the top bit of byte 0 counts; when it is set, a watchdog error is shown.
  if (is("WatchdogErr")) return Byte(value, 0) & 0x80 ? onlmsg::kWatchdogError : onlmsg::kWatchdogNoError;
  if (is("IPaddress")) return IpText(value);
  // The slot bit maps: slot 1 is bit 0 of the last byte in the text.
  std::string text = BitText(Byte(value, 3)) + " " + BitText(Byte(value, 2)) + " " + BitText(Byte(value, 1)) + " " +
                     BitText(Byte(value, 0));
  // The full map is 35 characters, four groups of eight joined by blanks with byte 3 first; with a
  // slot count, only the first slots' digits are kept.
  return slot_count ? CutToSlots(text, *slot_count) : text;
}

// The slot count stays empty, and the map is then shown whole, in several cases: the adapter has
// no definition, no item with that text id, no readable area, or the read text is not an integer.
std::string CommBlockDisplayValue(DriverBinder& binder, std::string_view key, std::string_view value,
                                  AdapterNode& adapter) {
  std::optional<int> slots;
  const NADef* def = adapter.Def();
  const ParaDef* item = nullptr;
  if (def) {
    // All items of block 0 are scanned and the last match wins.
    for (const ParaDef& p : def->blocks[0].items) {
      if (EqualsNoCase(p.text_id, "T_ExpansionSlotNo")) item = &p;
    }
  }
  if (item) {
    // The returned pointer only gates the read; the bytes themselves come from Area.
    const uint8_t* area = binder.GetOnlineData(adapter, false, kAreaMonInit, 0, "GetCommBlockDisplayVal", false, true);
    const std::span<const uint8_t> bytes = binder.Area(adapter, kAreaMonInit);
    std::string text;
    if (area && ReadValueFromBytes(text, bytes, "GetCommBlockDisplayVal", ValueForm::Normal, AddressOf(*item),
                                   def->memory_order, nullptr, item->type) == ValueResult::Done) {
      if (const std::optional<int64_t> n = ParseInt(text)) slots = static_cast<int>(*n);
    }
  }
  return CommBlockDisplayText(key, value, binder.Settings().language, slots);
}

}  // namespace kestrion
