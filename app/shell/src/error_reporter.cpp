/*
 * Two reporters that show a message box, write an error log line, or both, each chosen by its own
 * flag; they differ only in the message templates they use.
 */
#include "shell/error_reporter.h"

#include <string>

#include "core/log.h"
#include "core/text.h"
#include "shell/messages.h"

namespace kestrion {

void ReportResourceError(Prompter& prompter, int code, std::string_view location,
                         std::string_view what, bool show, bool log) {
  // Copies are needed because a string_view need not end in a null byte, and StrFormat is given
  // c_str() pointers.
  const std::string w(what), loc(location);
  if (show) prompter.ShowMessage(StrFormat(msg::kResourceBox, w.c_str(), code), PromptIcon::Error);
  if (log) LogKestrion(LogCategory::Error, StrFormat(msg::kResourceLog, code, w.c_str(), loc.c_str()));
}

void ReportGeneralError(Prompter& prompter, int code, std::string_view location,
                        std::string_view what, bool show, bool log) {
  const std::string w(what), loc(location);
  if (show) prompter.ShowMessage(StrFormat(msg::kGeneralBox, w.c_str(), code), PromptIcon::Error);
  if (log) LogKestrion(LogCategory::Error, StrFormat(msg::kGeneralLog, code, w.c_str(), loc.c_str()));
}

}  // namespace kestrion
