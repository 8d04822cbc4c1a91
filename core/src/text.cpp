/*
 * ASCII-only text helpers for case-insensitive comparison, case mapping, trimming, splitting,
 * replacement and printf-style formatting. Case folding touches only A–Z and a–z, so bytes of
 * other encodings pass through unchanged and must match exactly.
 */
#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kestrion {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Orders by the first differing byte after lowering, compared as unsigned so that bytes above 0x7F
// sort after ASCII. A prefix sorts first: "ab" comes before "ABC".
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // Empty or all-blank text gives an empty view at its start, so the result always points inside
  // the input.
  if (first == std::string_view::npos) return text.substr(0, 0);
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Each field is trimmed and empty fields are kept: "a, ,b," gives "a", "", "b", "". Empty input
// yields one empty field, never an empty vector.
std::vector<std::string> SplitFields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(Trim(text.substr(start)));
      break;
    }
    fields.emplace_back(Trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return fields;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty from would match at every position without moving forward, so the text is returned
  // unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    const size_t hit = text.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(start, hit - start));
    out.append(to);
    // The search resumes after each match, so replaced text is not rescanned: ReplaceAll("aaa",
    // "aa", "a") gives "aa".
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// A first vsnprintf pass measures the length, and a second writes into a buffer one byte longer
// for the terminator, which is then cut off. The va_list copy is needed because the first pass
// uses up args. An empty result or a format error gives an empty string.
std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (needed > 0) {
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(again);
  return out;
}

std::string SystemErrorText(int error_number) {
  char buffer[512];
  // GNU strerror_r: returns the text, which may or may not live in buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  std::string out = text ? text : "";
  // Error texts are cut to 255 bytes.
  if (out.size() > 255) out.resize(255);
  return out;
}

}  // namespace kestrion
