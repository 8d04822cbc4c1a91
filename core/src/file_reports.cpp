#include "core/file_reports.h"

#include <string>

#include "core/log.h"
#include "core/text.h"

namespace kestrion {

void ReportFileOpenFailure(const std::filesystem::path& file, Prompter* prompter) {
  const std::string name = file.string();
  LogKestrion(LogCategory::Error, StrFormat(filemsg::kOpenFailedLog, kFileOpenErrorCode, name.c_str()));
  if (prompter) prompter->ShowMessage(StrFormat(filemsg::kOpenFailedBox, name.c_str()), PromptIcon::Error);
}

void ReportSaveFailure(const std::filesystem::path& file, const FileWriteResult& result, Prompter& prompter) {
  const std::string name = file.string();
  if (!result.opened) {
    LogKestrion(LogCategory::Error, StrFormat(filemsg::kSaveOpenFailedLog, kFileSaveOpenErrorCode, name.c_str()));
    prompter.ShowMessage(StrFormat(filemsg::kSaveOpenFailedBox, kFileSaveOpenErrorCode, name.c_str()),
                         PromptIcon::Error);
    return;
  }
  const char* cause = result.error_text.c_str();
  LogKestrion(LogCategory::Error, StrFormat(filemsg::kSaveFailedLog, kFileWriteErrorCode, cause, name.c_str()));
  prompter.ShowMessage(StrFormat(filemsg::kSaveFailedBox, cause, kFileWriteErrorCode, name.c_str()),
                       PromptIcon::Error);
}

}  // namespace kestrion
