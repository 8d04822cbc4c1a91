#include "json_text.h"

#include "core/text.h"

namespace kestrion {

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += StrFormat("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// An empty key writes a bare array element. first_ suppresses the comma, so {"a":1,"b":2} gets
// exactly one comma.
void JsonWriter::Key(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  if (!key.empty()) out_ += JsonText(key) + ':';
}

JsonWriter& JsonWriter::Open(std::string_view key, char bracket) {
  Key(key);
  out_ += bracket;
  first_ = true;
  return *this;
}

// first_ becomes false so that a sibling added after the closed container gets its comma.
JsonWriter& JsonWriter::Close(char bracket) {
  out_ += bracket;
  first_ = false;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::string_view value) {
  Key(key);
  out_ += JsonText(value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::string_view key, long long value) {
  Key(key);
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
  Key(key);
  out_ += value ? "true" : "false";
  return *this;
}

}  // namespace kestrion
