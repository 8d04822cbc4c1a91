/*
 * Turns file open and save failures into an error log entry and, where a prompter is available, an
 * error message box. Each text is built by StrFormat from a filemsg template and an error code,
 * with an optional reason appended by WithReason.
 */
#include "core/file_reports.h"

#include <string>

#include "core/log.h"
#include "core/text.h"

namespace kestrion {

// An empty reason leaves the text unchanged, so callers may pass one without checking it first.
std::string WithReason(std::string text, std::string_view reason) {
  if (reason.empty()) return text;
  return text + StrFormat(filemsg::kReason, std::string(reason).c_str());
}

// The prompter may be null; then only the log entry is written.
void ReportFileOpenFailure(const std::filesystem::path& file, Prompter* prompter, std::string_view reason) {
  const std::string name = file.string();
  LogKestrion(LogCategory::Error,
              WithReason(StrFormat(filemsg::kOpenFailedLog, kFileOpenErrorCode, name.c_str()), reason));
  if (prompter) {
    prompter->ShowMessage(WithReason(StrFormat(filemsg::kOpenFailedBox, name.c_str()), reason), PromptIcon::Error);
  }
}

void ReportSaveFailure(const std::filesystem::path& file, const FileWriteResult& result, Prompter& prompter) {
  const std::string name = file.string();
  // When the file never opened, error_text is an optional reason appended after the message;
  // otherwise it is the cause placed inside the template.
  if (!result.opened) {
    LogKestrion(LogCategory::Error, WithReason(StrFormat(filemsg::kSaveOpenFailedLog, kFileSaveOpenErrorCode,
                                                         name.c_str()), result.error_text));
    prompter.ShowMessage(
        WithReason(StrFormat(filemsg::kSaveOpenFailedBox, kFileSaveOpenErrorCode, name.c_str()), result.error_text),
        PromptIcon::Error);
    return;
  }
  const char* cause = result.error_text.c_str();
  // Argument order follows each template: the log takes the code and then the cause, while the box
  // takes the cause and then the code.
  LogKestrion(LogCategory::Error, StrFormat(filemsg::kSaveFailedLog, kFileWriteErrorCode, cause, name.c_str()));
  prompter.ShowMessage(StrFormat(filemsg::kSaveFailedBox, cause, kFileWriteErrorCode, name.c_str()),
                       PromptIcon::Error);
}

}  // namespace kestrion
