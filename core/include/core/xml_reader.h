// Reading the programs' XML files through libxml2, safely and case-insensitively.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace kestrion {

using XmlNodePtr = _xmlNode*;

// One parsed document. Loading never touches the network and never loads or
// expands external entities; the declared encoding (euc-kr included) is honoured
// and every text handed out is UTF-8.
class XmlDocument {
 public:
  XmlDocument() = default;
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Loads a file; on failure returns nullopt and, when error is given, the
  // reason: the system's text ("Permission denied") when the file could not
  // be opened or read, else the parser's. read_failed tells the two apart.
  static std::optional<XmlDocument> Load(const std::filesystem::path& path,
                                         std::string* error = nullptr, bool* read_failed = nullptr);
  static std::optional<XmlDocument> Parse(std::string_view bytes, std::string* error = nullptr);

  XmlNodePtr Root() const;

  // Absolute path of element names ("/Kestrion/LogOption"), each step matched
  // without regard to case, through element children only. First match or null.
  XmlNodePtr Find(std::string_view absolute_path) const;

  // Every element matching the path, in document order.
  std::vector<XmlNodePtr> FindAll(std::string_view absolute_path) const;

 private:
  _xmlDoc* doc_ = nullptr;
};

// Element name as UTF-8.
std::string ElementName(XmlNodePtr element);

// The element children of a node (text, comments and processing instructions
// skipped), in document order.
std::vector<XmlNodePtr> ElementChildren(XmlNodePtr node);

// The first element child with the name (any case), or null.
XmlNodePtr FirstChildNamed(XmlNodePtr node, std::string_view name);

// Element children with the name (any case), in document order.
std::vector<XmlNodePtr> ChildrenNamed(XmlNodePtr node, std::string_view name);

// Attribute value by name (any case); nullopt when the attribute is missing.
std::optional<std::string> Attribute(XmlNodePtr element, std::string_view name);

// Concatenated text content of the element.
std::string TextContent(XmlNodePtr element);

}  // namespace kestrion
