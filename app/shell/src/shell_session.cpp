/*
 * Runs the shell's startup and close steps. InitializeFramework prepares the working folders and
 * points the log file at the log folder. It then loads the config and each registered startup
 * reader in order, applies the configured log size and view mode, and shows the start page.
 * RequestClose checks for monitoring, asks the user, and blocks log writes while projects close;
 * on success it empties the temporary folder and deletes old logs.
 */
#include "shell/shell_session.h"

#include <cerrno>
#include <system_error>

#include "core/log.h"
#include "core/text.h"
#include "shell/config_file.h"
#include "shell/error_reporter.h"
#include "shell/messages.h"

namespace kestrion {
namespace {
constexpr const char* kInitFunc = "InitializeFrmaework";
}

ShellSession::ShellSession(Prompter& prompter, LogHub& hub, LogFile& log_file)
    : prompter_(prompter), hub_(hub), log_file_(log_file) {}

void ShellSession::AddStartupReader(StartupReader reader) { readers_.push_back(std::move(reader)); }

void ShellSession::InitializeFramework(const std::filesystem::path& program_folder, FrameHost& host) {
  InitializeFramework(WorkingFolders::Derive(program_folder, documents_folder_), host);
}

void ShellSession::InitializeFramework(WorkingFolders folders, FrameHost& host) {
  folders_ = std::move(folders);
  const std::string user_folders_failed = PrepareUserFolders(folders_);
  // The log folder is set even when preparing the user folders failed; that failure is then logged
  // and shown.
  log_file_.SetLogFolder(folders_.log);
  if (!user_folders_failed.empty()) {
    LogKestrion(LogCategory::Error, user_folders_failed);
    prompter_.ShowMessage(user_folders_failed, PromptIcon::Error);
  }

  version_ = VersionInfo::FromBuild();
  LogKestrion(LogCategory::General, version_.StartedLine());
  host.SetTitle(version_.Title());

  // The load result is not checked here, and later steps use whatever config_ holds.
  CreateTmpFolder();
  LoadCatalogAndTables();
  // Set after the config is loaded, so the size limit from the file applies.
  log_file_.SetSizeLimitMb(config_.max_log_file_size);

  view_mode_index_ = kestrion::ViewModeIndex(config_.view_mode, view_mode_index_);
  host.SetViewModeIndex(view_mode_index_);

  if (!host.ShowStartPage(config_.startup_title, folders_.StartPage())) {
    LogKestrion(LogCategory::Error, StrFormat(msg::kNoActiveViewLog, code::kNoActiveView, kInitFunc));
    prompter_.ShowMessage(StrFormat(msg::kNoActiveViewBox, code::kNoActiveView), PromptIcon::Error);
  }
  host.SelectLastToolBoxTab();
}

void ShellSession::CreateTmpFolder() {
  std::error_code ec;
  std::filesystem::create_directories(folders_.tmp, ec);
  if (!ec) return;
  // The system error number is shown negated; an already existing folder gives no error.
  const int api_code = -ec.value();
  prompter_.ShowMessage(StrFormat(msg::kTmpFolderBox, msg::kTmpFolderWhat, api_code), PromptIcon::Error);
  LogKestrion(LogCategory::Error, StrFormat(msg::kTmpFolderLog, code::kTmpFolder, api_code, kInitFunc));
}

int ShellSession::LoadCatalogAndTables() {
  int result = ParseConfigFile(folders_.ConfigFile(), config_, prompter_);
  // The folders take config values only after a successful parse.
  if (result == 1) folders_.ApplyConfig(config_);
  for (const StartupReader& reader : readers_) {
    // Readers run in order and stop at the first result other than 1; none run if the config parse
    // returned 0.
    if (result != 1) break;
    result = reader.read();
  }
  return result;
}

bool ShellSession::RequestClose(CloseHost& host, TimePoint now) {
  if (host.AnyProjectMonitoring()) {
    prompter_.ShowMessage(msg::kMonitoringOnExit, PromptIcon::Information);
    return false;
  }
  if (prompter_.Ask(msg::kTerminateQuestion, PromptButtons::YesNo, PromptIcon::Question) !=
      PromptAnswer::Yes) {
    return false;
  }
  // Set before projects close, so log writes made during closing are dropped; it is cleared again
  // if closing is cancelled, so logging resumes.
  hub_.SetShutdown(true);
  if (!host.CloseAllProjects()) {
    hub_.SetShutdown(false);
    return false;
  }
  host.SaveLayout();
  EmptyTmpFolder();
  DeleteOldLogFiles(folders_.log, config_.erase_old_log_file_days, now);
  return true;
}

void ShellSession::EmptyTmpFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folders_.tmp, ec)) {
    // Only files and links directly inside tmp are removed; subfolders stay.
    if (!entry.is_regular_file(ec) && !entry.is_symlink(ec)) continue;
    std::filesystem::remove(entry.path(), ec);
    if (ec) break;
  }
}

}  // namespace kestrion
