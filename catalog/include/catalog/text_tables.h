// The text table (TextId -> display text) and the error table (generator id
// and code -> class, description, action), one file each per language.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kestrion {

class Prompter;

struct TextEntry {
  std::string value;
  std::string desc_value;
};

class TextTable {
 public:
  // Reads "/TextList/Text" entries; the first entry of a TextId counts.
  // 1, or 0 when the file cannot be opened (logged, and shown when a prompter
  // is given). A missing attribute stops the file with the exception line;
  // entries read before stay.
  int ParseTextIdFile(const std::filesystem::path& path, Prompter* prompter);

  // The text of a TextId, and its description. Unknown: "" and "" after
  // logging -1001 once per lookup.
  std::string GetTextIdValue(std::string_view text_id, std::string* desc = nullptr) const;
  // The text, or the TextId itself when the text is empty.
  std::string NameOf(std::string_view text_id, std::string* desc = nullptr) const;

  // Adds an entry unless the TextId is present; true when added.
  bool Add(std::string text_id, std::string value, std::string desc_value);
  size_t Size() const { return entries_.size(); }

 private:
  std::map<std::string, TextEntry, std::less<>> entries_;
};

struct ErrorEntry {
  int value = 0;
  std::string error_class;
  std::string description;
  std::string action;
};

// The main program's generator id in the error table.
inline constexpr const char* kGeneratorKestrion = "ID_Kestre";

class ErrorTable {
 public:
  // Reads "/ErrorList/Category" and their children; the key is
  // "<GeneratorID>_<Value as written>" and a later entry replaces an earlier.
  int ParseErrorFile(const std::filesystem::path& path, Prompter* prompter);

  // Looks "<generator>_<code>" up. Not found: outputs emptied, -1013 logged, false.
  bool GetErrInfo(std::string_view generator_id, int code, std::string* error_class,
                  std::string* description, std::string* action) const;
  const ErrorEntry* Find(std::string_view key) const;

  void Put(const std::string& key, ErrorEntry entry) { entries_[key] = std::move(entry); }
  size_t Size() const { return entries_.size(); }

 private:
  std::map<std::string, ErrorEntry, std::less<>> entries_;
};

// "<products>/listTextId<language>.xml" and "<products>/listError<language>.xml".
std::filesystem::path TextTablePath(const std::filesystem::path& products_folder,
                                    std::string_view language);
std::filesystem::path ErrorTablePath(const std::filesystem::path& products_folder,
                                     std::string_view language);

}  // namespace kestrion
