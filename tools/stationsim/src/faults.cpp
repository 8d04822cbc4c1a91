/*
 * Defines the fault settings a station accepts by name from options and control commands, and
 * turns their text values into FaultSwitches fields. Names are either on/off switches or settings
 * that carry a value. IsFaultSwitch and IsFaultSetting let callers decide whether a name reads an
 * argument, and ApplyFaultSetting checks the value and writes the field. DescribeFaults and Any
 * share one idea of "off": zero counts, false flags, empty lists and a slot_count below 0.
 */
#include "stationsim/faults.h"

#include <array>

#include "core/hex.h"
#include "core/numbers.h"
#include "core/text.h"

namespace stationsim {

namespace {

// A name added here must also get its own line in ApplyFaultSetting's switch branch; without one
// the setting parses and changes nothing.
constexpr std::array<std::string_view, 7> kSwitches = {"silence",    "refuse",         "stale-tid",
                                                       "wrong-unit", "wrong-function", "bad-crc",
                                                       "wrong-prefix"};
// "clear" sits among the valued names although it reads no value.
constexpr std::array<std::string_view, 10> kValued = {"delay",      "drop-after", "exception",
                                                      "truncate",   "split",      "split-gap",
                                                      "slot-count", "clear",      "short-answer",
                                                      "duplicate-answers"};

// An empty value counts as on, so a switch named alone turns on. "on", "off", "true" and "false"
// ignore letter case, while "1" and "0" must match exactly.
std::optional<bool> ParseOnOff(std::string_view value) {
  value = kestrion::Trim(value);
  if (value.empty() || kestrion::EqualsNoCase(value, "on") || value == "1" || kestrion::EqualsNoCase(value, "true")) {
    return true;
  }
  if (kestrion::EqualsNoCase(value, "off") || value == "0" || kestrion::EqualsNoCase(value, "false")) return false;
  return std::nullopt;
}

std::optional<int64_t> ParseRange(std::string_view value, int64_t lo, int64_t hi) {
  std::optional<int64_t> n = kestrion::ParseInt(value);
  if (!n || *n < lo || *n > hi) return std::nullopt;
  return n;
}

// "0x1A" or "26".
std::optional<int64_t> ParseNumber(std::string_view text, int64_t hi) {
  text = kestrion::Trim(text);
  std::optional<int64_t> n;
  if (kestrion::StartsWithNoCase(text, "0x")) {
    std::optional<uint32_t> h = kestrion::ParseHexNumber(text);
    if (h) n = *h;
  } else {
    n = kestrion::ParseInt(text);
  }
  if (!n || *n < 0 || *n > hi) return std::nullopt;
  return n;
}

// "3:0x100-0x10F:2" gives function 3, addresses 256..271 and code 2. "*:*:4" covers every function
// and address, and "3:5:2" covers address 5 alone. A function written as 0 ends up the same as
// "*".
std::optional<ExceptionRule> ParseExceptionRule(std::string_view text) {
  std::vector<std::string> parts = kestrion::SplitFields(text, ':');
  if (parts.size() != 3) return std::nullopt;
  ExceptionRule rule;
  if (parts[0] == "*") {
    rule.function = 0;
  } else {
    std::optional<int64_t> f = ParseNumber(parts[0], 127);
    if (!f) return std::nullopt;
    rule.function = static_cast<uint8_t>(*f);
  }
  std::vector<std::string> range = kestrion::SplitFields(parts[1], '-');
  // "*" stands alone for the whole range; a form such as "*-5" fails in ParseNumber.
  if (range.size() == 1 && range[0] == "*") {
    rule.first = 0;
    rule.last = 0xFFFF;
  } else {
    if (range.size() > 2) return std::nullopt;
    std::optional<int64_t> first = ParseNumber(range[0], 0xFFFF);
    std::optional<int64_t> last = range.size() == 2 ? ParseNumber(range[1], 0xFFFF) : first;
    if (!first || !last || *last < *first) return std::nullopt;
    rule.first = static_cast<uint16_t>(*first);
    rule.last = static_cast<uint16_t>(*last);
  }
  std::optional<int64_t> code = ParseNumber(parts[2], 255);
  // Code 0 is refused, so every rule answers with some exception code from 1 to 255.
  if (!code || *code == 0) return std::nullopt;
  rule.code = static_cast<uint8_t>(*code);
  return rule;
}

}  // namespace

// slot_count counts as active from 0 upward, since -1 stands for the real count.
bool FaultSwitches::Any() const {
  return delay_ms > 0 || silence || drop_after > 0 || refuse || !exceptions.empty() || truncate > 0 ||
         !split_at.empty() || stale_tid || wrong_unit || wrong_function || bad_crc ||
         slot_count >= 0 || short_answer > 0 || wrong_prefix || duplicate_answers > 0;
}

bool IsFaultSwitch(std::string_view name) {
  for (std::string_view s : kSwitches) {
    if (name == s) return true;
  }
  return false;
}

bool IsFaultSetting(std::string_view name) {
  if (IsFaultSwitch(name)) return true;
  for (std::string_view s : kValued) {
    if (name == s) return true;
  }
  return false;
}

// Changes only the named field and returns nullopt, or returns the error text and leaves faults as
// they were.
std::optional<std::string> ApplyFaultSetting(FaultSwitches& faults, std::string_view name, std::string_view value) {
  using kestrion::StrFormat;
  // Copied into a std::string because a string_view need not end in a null byte for %s.
  const std::string shown(value);
  auto bad = [&](const char* what) {
    return StrFormat("%.*s: '%s' is not %s", static_cast<int>(name.size()), name.data(), shown.c_str(), what);
  };
  if (IsFaultSwitch(name)) {
    std::optional<bool> on = ParseOnOff(value);
    if (!on) return bad("on or off");
    if (name == "silence") faults.silence = *on;
    if (name == "refuse") faults.refuse = *on;
    if (name == "stale-tid") faults.stale_tid = *on;
    if (name == "wrong-unit") faults.wrong_unit = *on;
    if (name == "wrong-function") faults.wrong_function = *on;
    if (name == "bad-crc") faults.bad_crc = *on;
    if (name == "wrong-prefix") faults.wrong_prefix = *on;
    return std::nullopt;
  }
  if (name == "delay" || name == "split-gap") {
    std::optional<int64_t> ms = ParseRange(value, 0, 600000);
    if (!ms) return bad("a time in milliseconds (0 to 600000)");
    (name == "delay" ? faults.delay_ms : faults.split_gap_ms) = static_cast<int>(*ms);
    return std::nullopt;
  }
  if (name == "drop-after") {
    // 0 switches the drop off and any count up to 1000000000 is accepted.
    std::optional<int64_t> n = ParseRange(value, 0, 1000000000);
    if (!n) return bad("a request count (0 = off)");
    faults.drop_after = static_cast<int>(*n);
    return std::nullopt;
  }
  if (name == "truncate") {
    std::optional<int64_t> n = ParseRange(value, 0, 260);
    if (!n) return bad("a byte count (0 = off)");
    faults.truncate = static_cast<int>(*n);
    return std::nullopt;
  }
  if (name == "slot-count") {
    // -1 hands the register back to the real slot count.
    std::optional<int64_t> n = ParseRange(value, -1, 0xFFFF);
    if (!n) return bad("a slot count (-1 = the real count)");
    faults.slot_count = static_cast<int>(*n);
    return std::nullopt;
  }
  if (name == "short-answer" || name == "duplicate-answers") {
    std::optional<int64_t> n = ParseRange(value, 0, name == "short-answer" ? 256 : 100);
    if (!n) return bad(name == "short-answer" ? "a payload byte count (0 = full, up to 256)" : "a count (0 to 100)");
    (name == "short-answer" ? faults.short_answer : faults.duplicate_answers) = static_cast<int>(*n);
    return std::nullopt;
  }
  if (name == "split") {
    std::vector<int> at;
    // "0" or "off" clears the offsets. Otherwise offsets must rise strictly within 1..259, so
    // "4,10" passes while "10,4" and "4,4" fail. split_at is assigned only after every field has
    // passed.
    if (!(kestrion::Trim(value) == "0" || kestrion::EqualsNoCase(kestrion::Trim(value), "off"))) {
      for (const std::string& field : kestrion::SplitFields(value, ',')) {
        std::optional<int64_t> n = ParseRange(field, 1, 259);
        if (!n || (!at.empty() && *n <= at.back())) return bad("rising byte offsets (1 to 259), or off");
        at.push_back(static_cast<int>(*n));
      }
    }
    faults.split_at = std::move(at);
    return std::nullopt;
  }
  if (name == "exception") {
    // "exception clear" empties the list; any other value appends one more rule, so rules build up
    // across calls.
    if (kestrion::EqualsNoCase(kestrion::Trim(value), "clear")) {
      faults.exceptions.clear();
      return std::nullopt;
    }
    std::optional<ExceptionRule> rule = ParseExceptionRule(value);
    if (!rule) return bad("FC:FIRST[-LAST]:CODE (FC * for any function, CODE 1 to 255)");
    faults.exceptions.push_back(*rule);
    return std::nullopt;
  }
  if (name == "clear") {
    // Resets every field to the FaultSwitches defaults at once.
    faults = FaultSwitches{};
    return std::nullopt;
  }
  return StrFormat("unknown fault '%.*s'", static_cast<int>(name.size()), name.data());
}

// Lists the active settings in a fixed order, not the order they were set; delay 50 with split
// 4,10 gives "delay 50 ms, split at 4,10 (20 ms)" for a 20 ms gap, and nothing active gives
// "none".
std::string DescribeFaults(const FaultSwitches& f) {
  using kestrion::StrFormat;
  std::vector<std::string> parts;
  if (f.silence) parts.push_back("silence");
  if (f.delay_ms > 0) parts.push_back(StrFormat("delay %d ms", f.delay_ms));
  if (f.drop_after > 0) parts.push_back(StrFormat("drop after %d requests", f.drop_after));
  if (f.refuse) parts.push_back("refuse connections");
  for (const ExceptionRule& r : f.exceptions) {
    // A function of 0 prints as "*"; the std::to_string temporary lasts until the whole call ends,
    // so its c_str stays valid.
    parts.push_back(StrFormat("exception %u for fc %s at 0x%04X-0x%04X", static_cast<unsigned>(r.code),
                              r.function ? std::to_string(r.function).c_str() : "*", static_cast<unsigned>(r.first),
                              static_cast<unsigned>(r.last)));
  }
  if (f.truncate > 0) parts.push_back(StrFormat("truncate %d bytes", f.truncate));
  if (!f.split_at.empty()) {
    std::string at;
    for (int n : f.split_at) at += (at.empty() ? "" : ",") + std::to_string(n);
    parts.push_back(StrFormat("split at %s (%d ms)", at.c_str(), f.split_gap_ms));
  }
  if (f.stale_tid) parts.push_back("stale transaction id");
  if (f.wrong_unit) parts.push_back("wrong unit");
  if (f.wrong_function) parts.push_back("wrong function");
  if (f.bad_crc) parts.push_back("bad CRC");
  if (f.slot_count >= 0) parts.push_back(StrFormat("slot count %d", f.slot_count));
  if (f.short_answer > 0) parts.push_back(StrFormat("discovery answer of %d bytes", f.short_answer));
  if (f.wrong_prefix) parts.push_back("wrong discovery prefix");
  if (f.duplicate_answers > 0) parts.push_back(StrFormat("%d duplicate discovery answers", f.duplicate_answers));
  if (parts.empty()) return "none";
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace stationsim
