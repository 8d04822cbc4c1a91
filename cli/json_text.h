// JSON output of kestrion-cli: string quoting and a small writer for objects
// and arrays, so that every command prints documents a script can parse.
#pragma once

#include <string>
#include <string_view>

namespace kestrion {

// text as a JSON string literal, quotes included.
std::string JsonText(std::string_view text);

// Builds one JSON document: members and elements are separated as they are
// added; the caller keeps the nesting balanced.
class JsonWriter {
 public:
  JsonWriter& BeginObject(std::string_view key = {}) { return Open(key, '{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray(std::string_view key = {}) { return Open(key, '['); }
  JsonWriter& EndArray() { return Close(']'); }
  JsonWriter& String(std::string_view key, std::string_view value);
  JsonWriter& Number(std::string_view key, long long value);
  JsonWriter& Bool(std::string_view key, bool value);

  const std::string& Text() const { return out_; }

 private:
  JsonWriter& Open(std::string_view key, char bracket);
  JsonWriter& Close(char bracket);
  void Key(std::string_view key);

  std::string out_;
  bool first_ = true;   // nothing in the innermost open container yet
};

}  // namespace kestrion
