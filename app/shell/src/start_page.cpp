#include "shell/start_page.h"

#include <cstdint>

#include "core/atomic_file.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/text.h"
#include "shell/messages.h"

namespace kestrion {
namespace {

// Decodes one UTF-8 sequence at text[i]; malformed bytes come back as U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // extra counts the continuation bytes implied by the lead byte's high bits; a stray continuation
  // byte or an invalid lead gives -1.
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  // Advancing by one byte on error lets the next byte be read as a fresh lead.
  if (extra < 0 || i + extra >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  // Example: C3 A9 has extra 1, and the lead bits C3 & 1F = 3 give 3 << 6 | 29 = E9.
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void AppendUnicodeEscape(std::string& out, char32_t unit) {
  out += StrFormat("\\u%04X", static_cast<unsigned>(unit));
}

}  // namespace

std::string JavaScriptStringLiteral(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    char32_t cp = NextCodePoint(text, i);
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '/':
        // "</" would end an enclosing script element.
        out += (!out.empty() && out.back() == '<') ? "\\/" : "/";
        continue;
      default: break;
    }
    if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      AppendUnicodeEscape(out, cp);
    } else {  // a surrogate pair
      // Example: U+1F600 gives v = F600, a high unit of D800 + 3D = D83D and a low unit of DC00 +
      // 200 = DE00.
      char32_t v = cp - 0x10000;
      AppendUnicodeEscape(out, 0xD800 + (v >> 10));
      AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
    }
  }
  out += "\"";
  return out;
}

int GotoOnline(const std::filesystem::path& startup_offline, std::string_view path,
               Prompter& prompter) {
  const std::filesystem::path file = startup_offline / "online.js";
  const std::string script = "function gotoOnline() {\nwindow.location.href = " +
                             JavaScriptStringLiteral(path) + "\n} \n";
  const FileWriteResult written = WriteFileAtomically(file, script);
  // Returns 1 on success; on failure it logs and shows the same reason, then returns 0.
  if (written.ok) return 1;
  const std::string name = file.string();
  LogKestrion(LogCategory::Error,
              WithReason(StrFormat(msg::kOnlineJsFailedLog, code::kOnlineJsWrite, name.c_str()), written.error_text));
  prompter.ShowMessage(
      WithReason(StrFormat(msg::kOnlineJsFailedBox, code::kOnlineJsWrite, name.c_str()), written.error_text),
      PromptIcon::Error);
  return 0;
}

}  // namespace kestrion
