/*
 * Converts between hex text and numbers or byte buffers. The helpers share one uppercase digit
 * table for output and one digit lookup that accepts both cases for input. Short digit strings are
 * read right to left with a running place weight, while free-form input is parsed left to right
 * with blanks skipped. Failures come back as sentinel values (0xFF or -1) from the fixed-width
 * readers and as std::nullopt from the parsers.
 */
#include "core/hex.h"

#include <cstdio>

#include "core/text.h"

namespace kestrion {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Value of a hex digit, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void AppendByte(std::string& out, uint8_t byte) {
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0xF]);
}

}  // namespace

// The weight wraps in uint8_t: after two digits it becomes 256, which is 0, so any extra leading
// digits add nothing. An empty pair gives 0, and any bad digit gives 0xFF.
uint8_t HexPairToByte(std::string_view pair) {
  uint8_t value = 0;
  uint8_t weight = 1;
  for (size_t i = pair.size(); i-- > 0;) {
    const int digit = HexDigitValue(pair[i]);
    if (digit < 0) return 0xFF;
    value = static_cast<uint8_t>(value + digit * weight);
    weight = static_cast<uint8_t>(weight * 16);
  }
  return value;
}

// The same right-to-left scheme in 32 bits: a ninth digit meets a weight wrapped to 0 and is
// ignored. Values of 0x80000000 or more come back negative, so "FFFFFFFF" also yields -1.
int32_t HexStringToInt(std::string_view text) {
  uint32_t value = 0;
  uint32_t weight = 1;
  for (size_t i = text.size(); i-- > 0;) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return -1;
    value += static_cast<uint32_t>(digit) * weight;
    weight *= 16;
  }
  return static_cast<int32_t>(value);
}

// Digits are built from the low nibble up, so 0 still yields "0". width only pads with zeros and
// never truncates: (0x1F, 4) gives "001F".
std::string IntToHex(uint32_t value, int width) {
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (width > 0 && digits.size() < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return digits;
}

// Bytes are written last to first, with a space after every group bytes but none at the end:
// {0x12,0x34,0x56} with group 2 gives "5634 12".
std::string BytesToHexLastFirst(std::span<const uint8_t> bytes, int group) {
  std::string out;
  out.reserve(bytes.size() * 3);
  size_t written = 0;
  for (size_t i = bytes.size(); i-- > 0;) {
    AppendByte(out, bytes[i]);
    ++written;
    if (group > 0 && i > 0 && written % static_cast<size_t>(group) == 0) out.push_back(' ');
  }
  return out;
}

// The separator goes only between bytes: {0xAB,0x01} with ":" gives "AB:01".
std::string BytesToHex(std::span<const uint8_t> bytes, std::string_view separator) {
  std::string out;
  out.reserve(bytes.size() * (2 + separator.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.append(separator);
    AppendByte(out, bytes[i]);
  }
  return out;
}

// Digits pair up across blanks, so "A B" reads as 0xAB, and empty input yields an empty vector.
// high holds a pending first nibble, or -1 when none is pending.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;
  for (char c : text) {
    if (IsBlank(c)) continue;
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  // An odd count of digits leaves a nibble unpaired, which rejects the whole input.
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::optional<uint32_t> ParseHexNumber(std::string_view text) {
  text = Trim(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // The value is refused before a shift once its top nibble is in use, so "FFFFFFFF" passes and
    // "1FFFFFFFF" fails; leading zeros such as "000000001" still pass.
    if (value > (UINT32_MAX >> 4)) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

std::optional<std::string> NormalizeHexInput(std::string_view text, int digits) {
  // Uppercasing first lets the 0X prefix and the digits be compared in one case, and the output is
  // uppercase.
  std::string upper = ToUpperAscii(text);
  std::string_view rest = upper;
  if (rest.substr(0, 2) == "0X") rest.remove_prefix(2);
  // A double space anywhere rejects the input, while single spaces are dropped below.
  if (rest.find("  ") != std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(rest.size());
  for (char c : rest) {
    if (c == ' ') continue;
    if (HexDigitValue(c) < 0) return std::nullopt;
    out.push_back(c);
  }
  // A positive digits demands exactly that many hex digits once spaces are removed; zero or less
  // accepts any count, including none.
  if (digits > 0 && out.size() != static_cast<size_t>(digits)) return std::nullopt;
  return out;
}

}  // namespace kestrion
