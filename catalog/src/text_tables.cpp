/*
 * Loads the text-id table and the error table from XML list files and answers lookups on them.
 * Each parse logs its start, loads through reading::LoadReported, and returns 0 only when the file
 * cannot be opened. A missing required attribute throws a Gap that ends the parse with a log line,
 * keeps the entries already added, and still returns 1. Lookups that miss clear their output
 * arguments and log an error, and the path helpers build each file name from a language suffix.
 */
#include "catalog/text_tables.h"

#include "catalog/messages.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "reading.h"

namespace kestrion {
namespace {

using reading::Gap;
using reading::Required;


}  // namespace

int TextTable::ParseTextIdFile(const std::filesystem::path& path, Prompter* prompter) {
  constexpr const char* kFunc = "ParseTextIdFile";
  constexpr const char* kTextPath = "/TextList/Text";
  const std::string file = path.string();
  reading::LogBegin(file);
  std::optional<XmlDocument> doc = reading::LoadReported(path, prompter);
  if (!doc) return 0;
  try {
    for (XmlNodePtr text : doc->FindAll(kTextPath)) {
      // All three attributes are required; the first Text element missing one ends the whole loop,
      // not just that entry.
      std::string id = Required(text, "TextId", kTextPath);
      std::string value = Required(text, "Value", kTextPath);
      std::string desc = Required(text, "DescValue", kTextPath);
      Add(std::move(id), std::move(value), std::move(desc));
    }
  } catch (const Gap& gap) {
    reading::LogGap(gap, kFunc, file);
  }
  reading::LogEnd(file, 1);
  return 1;
}

// emplace keeps the first entry of a repeated id and returns false for the later ones.
bool TextTable::Add(std::string text_id, std::string value, std::string desc_value) {
  return entries_.emplace(std::move(text_id), TextEntry{std::move(value), std::move(desc_value)}).second;
}

// desc may be null. On a miss the returned empty string looks like a stored empty value; only the
// log line tells them apart.
std::string TextTable::GetTextIdValue(std::string_view text_id, std::string* desc) const {
  auto it = entries_.find(text_id);
  if (it == entries_.end()) {
    if (desc) desc->clear();
    LogKestrion(LogCategory::Error, StrFormat(catmsg::kTextUndefined, catcode::kTextUndefined,
                                              std::string(text_id).c_str(), "GetTextIdValue"));
    return {};
  }
  if (desc) *desc = it->second.desc_value;
  return it->second.value;
}

// Falls back to the id itself when the stored text is blank or absent; an absent id is still
// logged through GetTextIdValue.
std::string TextTable::NameOf(std::string_view text_id, std::string* desc) const {
  std::string text = GetTextIdValue(text_id, desc);
  if (Trim(text).empty()) return std::string(text_id);
  return text;
}

int ErrorTable::ParseErrorFile(const std::filesystem::path& path, Prompter* prompter) {
  constexpr const char* kFunc = "ParseErrorFile";
  constexpr const char* kCategoryPath = "/ErrorList/Category";
  const std::string file = path.string();
  reading::LogBegin(file);
  std::optional<XmlDocument> doc = reading::LoadReported(path, prompter);
  if (!doc) return 0;
  try {
    for (XmlNodePtr category : doc->FindAll(kCategoryPath)) {
      const std::string generator = Required(category, "GeneratorID", kCategoryPath);
      // Every element child of a category is read as an error entry whatever its element name; the
      // name only goes into the Gap location.
      for (XmlNodePtr item : ElementChildren(category)) {
        const std::string loc = std::string(kCategoryPath) + "/" + ElementName(item);
        ErrorEntry entry;
        const std::string value = Required(item, "Value", loc);
        entry.value = reading::Number(value);
        entry.error_class = Required(item, "Class", loc);
        entry.description = Required(item, "Description", loc);
        entry.action = Required(item, "Action", loc);
        // The key keeps the Value text as written while GetErrInfo forms keys with %d: generator
        // "G" and Value "12" give "G_12", found for code 12, but a Value of "012" gives "G_012",
        // which code 12 does not reach.
        Put(generator + "_" + value, std::move(entry));
      }
    }
  } catch (const Gap& gap) {
    reading::LogGap(gap, kFunc, file);
  }
  reading::LogEnd(file, 1);
  return 1;
}

const ErrorEntry* ErrorTable::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

bool ErrorTable::GetErrInfo(std::string_view generator_id, int code, std::string* error_class,
                            std::string* description, std::string* action) const {
  const std::string generator(generator_id);
  const ErrorEntry* entry = Find(StrFormat("%s_%d", generator.c_str(), code));
  if (entry == nullptr) {
    if (error_class) error_class->clear();
    if (description) description->clear();
    if (action) action->clear();
    LogKestrion(LogCategory::Error, StrFormat(catmsg::kErrorUndefined, catcode::kErrorUndefined,
                                              generator.c_str(), code, "GetErrInfo"));
    return false;
  }
  if (error_class) *error_class = entry->error_class;
  if (description) *description = entry->description;
  if (action) *action = entry->action;
  return true;
}

// language is appended as given: "EN" gives listTextIdEN.xml inside products_folder.
std::filesystem::path TextTablePath(const std::filesystem::path& products_folder, std::string_view language) {
  return products_folder / ("listTextId" + std::string(language) + ".xml");
}

std::filesystem::path ErrorTablePath(const std::filesystem::path& products_folder, std::string_view language) {
  return products_folder / ("listError" + std::string(language) + ".xml");
}

}  // namespace kestrion
