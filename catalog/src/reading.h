// Helpers of the catalog readers: required items, the Start/End lines and the
// report of a file that stopped part-way.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "catalog/messages.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/xml_reader.h"

namespace kestrion::reading {

// A required element or attribute is missing: reading of the file stops.
struct Gap : std::runtime_error {
  Gap(std::string what, std::string location)
      : std::runtime_error(std::move(what)), location(std::move(location)) {}
  std::string location;
};

inline XmlNodePtr RequiredElement(const XmlDocument& doc, const std::string& xpath) {
  XmlNodePtr node = doc.Find(xpath);
  if (!node) throw Gap(StrFormat(catmsg::kElementMissing, xpath.c_str()), xpath);
  return node;
}

inline std::string Required(XmlNodePtr node, const char* name, const std::string& xpath) {
  std::optional<std::string> value = Attribute(node, name);
  if (!value) throw Gap(StrFormat(catmsg::kAttributeMissing, name), xpath);
  return *value;
}

inline std::string Optional(XmlNodePtr node, const char* name) {
  return Attribute(node, name).value_or(std::string());
}

// "true" without regard to case, blanks around ignored.
inline bool IsTrue(std::string_view text) { return EqualsNoCase(Trim(text), "true"); }

// Leading decimal digits; none gives 0.
inline int Number(std::string_view text) {
  const int64_t value = LeadingInt(text);
  if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<int>(value);
}

inline void LogBegin(const std::string& file) {
  LogKestrion(LogCategory::Developer, StrFormat(catmsg::kParseBegin, file.c_str()));
}
inline void LogEnd(const std::string& file, int result) {
  LogKestrion(LogCategory::Developer, StrFormat(catmsg::kParseEnd, file.c_str(), result));
}
inline void LogGap(const Gap& gap, const char* func, const std::string& file) {
  LogKestrion(LogCategory::Error, StrFormat(catmsg::kXmlException, catcode::kXmlException, gap.what(), func,
                                            gap.location.c_str(), file.c_str()));
}

}  // namespace kestrion::reading

#include <filesystem>
#include "core/paths.h"

namespace kestrion::reading {

// The file itself when it exists, else an entry of its folder whose name
// matches without regard to case, else the path unchanged.
inline std::filesystem::path ResolveNoCase(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  if (auto found = FindFileNoCase(path.parent_path(), path.filename().string())) return *found;
  return path;
}

// Loads a table or list file (any letter case of its name); on failure the
// open failure is logged, and shown when a prompter is given.
inline std::optional<XmlDocument> LoadReported(const std::filesystem::path& path, Prompter* prompter) {
  std::string error;
  bool read_failed = false;
  std::optional<XmlDocument> doc = XmlDocument::Load(ResolveNoCase(path), &error, &read_failed);
  if (!doc) ReportFileOpenFailure(path, prompter, read_failed ? error : std::string());
  return doc;
}

}  // namespace kestrion::reading
