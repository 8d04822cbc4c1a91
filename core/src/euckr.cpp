#include "core/euckr.h"

#include <cerrno>
#include <iconv.h>

namespace kestrion {
namespace {

// An iconv descriptor closed on scope exit.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of in as possible, appending to out. Returns 0 when all of
  // the input was used, else the errno iconv stopped with; in is advanced past
  // what was converted.
  int Convert(std::string_view& in, std::string& out) {
    char* in_ptr = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char buffer[4096];
    while (in_left > 0) {
      char* out_ptr = buffer;
      size_t out_left = sizeof buffer;
      const size_t result = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
      const int error = errno;
      out.append(buffer, static_cast<size_t>(out_ptr - buffer));
      if (result == static_cast<size_t>(-1) && error != E2BIG) {
        in = std::string_view(in_ptr, in_left);
        return error;
      }
    }
    in = std::string_view(in_ptr, 0);
    return 0;
  }

  // Writes the closing shift sequence, if the target has one.
  void Finish(std::string& out) {
    char buffer[16];
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &out_ptr, &out_left);
    out.append(buffer, static_cast<size_t>(out_ptr - buffer));
  }

 private:
  iconv_t cd_;
};

// Decodes the UTF-8 character at the start of text. Returns its length, or 0
// when the bytes are not a well-formed character (overlong forms, surrogates
// and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, char32_t& code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    char32_t code_point;
    const size_t length = DecodeUtf8(text, code_point);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::optional<std::string> Utf8ToEucKr(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  Converter converter("EUC-KR", "UTF-8");
  if (!converter.ok()) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  while (true) {
    const int error = converter.Convert(utf8, out);
    if (error == 0) break;
    if (error != EILSEQ) return std::nullopt;
    // The input is well-formed, so this character simply has no EUC-KR form.
    char32_t code_point;
    const size_t length = DecodeUtf8(utf8, code_point);
    if (length == 0) return std::nullopt;
    out += "&#" + std::to_string(static_cast<uint32_t>(code_point)) + ";";
    utf8.remove_prefix(length);
  }
  converter.Finish(out);
  return out;
}

std::optional<std::string> EucKrToUtf8(std::string_view euckr) {
  Converter converter("UTF-8", "EUC-KR");
  if (!converter.ok()) return std::nullopt;
  std::string out;
  out.reserve(euckr.size() * 3 / 2);
  if (converter.Convert(euckr, out) != 0) return std::nullopt;
  converter.Finish(out);
  return out;
}

}  // namespace kestrion
