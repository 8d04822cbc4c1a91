/*
 * Escapes text for XML and builds a document line by line after the declaration in
 * kXmlDeclarationEucKr. The whole text is converted to EUC-KR only when EncodedEucKr is called.
 */
#include "core/xml_writer.h"

#include "core/euckr.h"

namespace kestrion {

// Tab, newline and carriage return become character references, so attribute-value normalization
// will not turn them into spaces. Other bytes below 0x20 are dropped without notice;
// HasXmlInvalidControl lets callers detect them beforehand. Bytes from 0x80 up pass through
// unchanged, which keeps UTF-8 sequences whole.
std::string XmlEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
        break;
    }
  }
  return out;
}

bool HasXmlInvalidControl(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
  }
  return false;
}

XmlLineWriter::XmlLineWriter() : text_(kXmlDeclarationEucKr) {}

void XmlLineWriter::Append(std::string_view line) { text_.append(line); }

// Returns nullopt when the accumulated text cannot be converted, such as malformed UTF-8.
std::optional<std::string> XmlLineWriter::EncodedEucKr() const { return Utf8ToEucKr(text_); }

}  // namespace kestrion
