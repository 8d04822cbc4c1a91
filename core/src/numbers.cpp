/*
 * Parses and formats decimal numbers without regard to the current locale. The strict parsers
 * built on std::from_chars accept a whole trimmed string or nothing. The Leading* readers take the
 * longest valid prefix and never fail. The Is* checks test character shape only and leave range to
 * the parsers. Formatting goes through std::to_chars.
 */
#include "core/numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "core/text.h"

namespace kestrion {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The blanks C's isspace() knows in the "C" locale.
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The "C" locale, for the few places that need a C library parser.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

}  // namespace

std::optional<int64_t> ParseInt(std::string_view text) {
  text = Trim(text);
  std::string_view digits = text;
  // A '-' stays in text for from_chars and is stripped only from the digits checked here.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);  // from_chars takes no '+'
    digits = text;
  } else if (!text.empty() && text[0] == '-') {
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Checking the digits first rejects a second sign, as in "-+5" or "+-5", before from_chars sees
  // it.
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value beyond int64_t makes from_chars report result_out_of_range, so it yields nullopt
  // rather than a clamped number.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Skips C blanks, reads one optional sign and then digits up to the first non-digit. No digits
// gives 0, and overflow saturates instead of wrapping.
int64_t LeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude, stopping at the largest the sign allows.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // Stopping when magnitude exceeds (limit - digit) / 10 keeps magnitude * 10 + digit within
    // limit: "-9223372036854775809" stops at 2^63.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // 2^63 cannot be negated as int64_t, so that magnitude maps straight to the minimum.
    return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
  }
  return static_cast<int64_t>(magnitude);
}

std::optional<double> ParseDouble(std::string_view text) {
  text = Trim(text);
  std::string_view number = text;
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);  // from_chars takes no '+'
    number = text;
  } else if (!text.empty() && text[0] == '-') {
    number.remove_prefix(1);
  }
  // Digits or a '.' must come first: no second sign, no "inf"/"nan" words.
  if (number.empty() || !(IsDigit(number[0]) || number[0] == '.')) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Any non-finite result is refused as well, so callers only ever receive finite values.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Takes the longest prefix strtod accepts, and text with no number gives 0.0. Unlike ParseDouble,
// it also accepts forms such as "inf", "nan" and hex floats.
double LeadingDouble(std::string_view text) {
  // strtod needs a terminated string; the "C" locale keeps '.' the decimal point.
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, CLocale());
}

// Shape check only: digits with an optional '-' in first place. At least one digit is required, so
// "" and "-" fail, and length is not limited.
bool IsDecimalInteger(std::string_view text) {
  bool any_digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      any_digit = true;
    } else if (!(text[i] == '-' && i == 0)) {
      return false;
    }
  }
  return any_digit;
}

// Like IsDecimalInteger, but it also allows at most one '.': ".5" and "5." pass, while "1.2.3"
// fails.
bool IsDecimalNumber(std::string_view text) {
  bool any_digit = false;
  bool seen_point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      any_digit = true;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (!(c == '-' && i == 0)) {
      return false;
    }
  }
  return any_digit;
}

std::string FormatInt(int64_t value) {
  // 24 bytes hold the longest int64_t text, "-9223372036854775808" at 20 characters, so to_chars
  // always fits.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string FormatFixed(double value, int decimals) {
  // A negative count of decimals is treated as zero.
  if (decimals < 0) decimals = 0;
  // Largest double in fixed notation: sign, 309 digits, point, decimals.
  std::string out(static_cast<size_t>(decimals) + 320, '\0');
  const auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value,
                                       std::chars_format::fixed, decimals);
  // On failure an empty string is returned.
  if (ec != std::errc()) return {};
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

}  // namespace kestrion
