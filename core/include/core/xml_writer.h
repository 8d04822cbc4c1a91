// Writing the programs' XML files line by line from format strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrion {

// The first line of every XML file the programs write.
inline constexpr std::string_view kXmlDeclarationEucKr =
    "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n";

// Escapes a value for an attribute or element text: & < > " as entities, tab, LF
// and CR as character references (so attribute values keep them). Other control
// characters cannot appear in an XML 1.0 document in any form; they are dropped.
std::string XmlEscape(std::string_view value);

// True when the text holds a control character that an XML file cannot carry
// (anything below 0x20 but tab, LF and CR). Editors refuse such input.
bool HasXmlInvalidControl(std::string_view value);

// Collects the lines of one XML document (UTF-8 inside) and encodes it for disk.
class XmlLineWriter {
 public:
  // Starts with the euc-kr declaration line.
  XmlLineWriter();

  // Appends a line as given (the caller escapes values with XmlEscape and
  // ends the line with '\n').
  void Append(std::string_view line);

  const std::string& Utf8() const { return text_; }

  // The document in EUC-KR, characters it cannot hold as numeric references.
  // nullopt only when a line was not valid UTF-8.
  std::optional<std::string> EncodedEucKr() const;

 private:
  std::string text_;
};

}  // namespace kestrion
