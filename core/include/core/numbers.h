// Number parsing and formatting that never depends on the user's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrion {

// Strict decimal integer: optional blanks around, optional '-' or '+' first,
// then digits only. nullopt on anything else or when out of range.
std::optional<int64_t> ParseInt(std::string_view text);

// Leading-digits rule of C's atoi: leading blanks, an optional sign, then as
// many digits as follow; no digits gives 0. Saturates instead of overflowing.
int64_t LeadingInt(std::string_view text);

// Strict decimal number ("1.5", "-2", "3e2"), '.' as the only decimal point,
// blanks around allowed. nullopt otherwise, and for NaN and infinities.
std::optional<double> ParseDouble(std::string_view text);

// Leading-number rule of C's atof; nothing numeric gives 0.
double LeadingDouble(std::string_view text);

// Decimal integer test of edited cells: non-empty, digits, '-' only first.
bool IsDecimalInteger(std::string_view text);

// Decimal number test of edited cells: non-empty, digits, '-' only first,
// at most one '.'.
bool IsDecimalNumber(std::string_view text);

// "%d"-style text of an integer.
std::string FormatInt(int64_t value);

// "%.Nf"-style text with a '.' decimal point, whatever the locale.
std::string FormatFixed(double value, int decimals);

}  // namespace kestrion
