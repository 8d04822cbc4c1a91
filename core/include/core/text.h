// Small text helpers: ASCII case-insensitive compare, trimming, splitting, formatting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

// Tags, names, keys and element names are compared without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// Removes blanks (space, tab, CR, LF, VT, FF) at both ends.
std::string_view Trim(std::string_view text);

// Splits at every separator. Empty fields are kept (",a,," gives four fields)
// and every field is trimmed. The empty text gives one empty field.
std::vector<std::string> SplitFields(std::string_view text, char separator);

// Replaces every occurrence of from (non-empty) by to.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// printf-style formatting for the system's message texts, which are kept as
// format strings. Use %s with C strings and %d/%u/%x with integers; doubles go
// through FormatFixed so that no locale can change them.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's error text of errno, cut to at most 255 characters.
std::string SystemErrorText(int error_number);

}  // namespace kestrion
