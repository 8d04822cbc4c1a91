// kestrion-cli: the headless front-end of Kestrion.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "shell/app_config.h"
#include "shell/config_file.h"
#include "shell/version_info.h"

namespace {

using namespace kestrion;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: kestrion-cli [--version] [--help] <command> [arguments]\n"
    "\n"
    "Commands:\n"
    "  config show      Read Kestrion.xml from the program folder as the program\n"
    "                   does at start-up and print the resulting configuration.\n"
    "\n"
    "The program folder is the folder of this executable; KESTRION_HOME overrides it.\n"
    "Log lines go to standard error.\n"
    "Exit codes: 0 ok, 1 failure, 2 usage error.\n";

// Log entries of a headless run go straight to standard error, one line each.
class StderrLog : public LogWriter {
 public:
  int WriteLog(int category, std::string_view source, std::string_view message) override {
    std::lock_guard lock(mutex_);
    std::cerr << category << ", " << source << ", " << message << '\n';
    return 0;
  }

 private:
  std::mutex mutex_;
};

const char* Flag(bool on) { return on ? "1" : "0"; }

void PrintConfig(const AppConfig& c, const WorkingFolders& f) {
  const LogSwitches& s = c.log;
  std::printf("ProgramFolder=%s\n", f.program.c_str());
  std::printf("ProjectFolder=%s\n", f.projects.c_str());
  std::printf("Copyright=%s\n", c.copyright.c_str());
  std::printf("Language=%s\n", c.language.c_str());
  std::printf("StartUpTitle=%s\n", c.startup_title.c_str());
  std::printf("StartUpPath=%s\n", c.startup_path.c_str());
  std::printf("ViewMode=%s\n", c.view_mode.c_str());
  std::printf("ViewModeIndex=%d\n", ViewModeIndex(c.view_mode, 0));
  std::printf("PrjUsrFolder=%s\n", c.prj_usr_folder.c_str());
  std::printf("WndGeneral=%s\nWndError=%s\nWndCommunication=%s\nWndDeveloper=%s\n",
              Flag(s.wnd_general), Flag(s.wnd_error), Flag(s.wnd_communication), Flag(s.wnd_developer));
  std::printf("FileGeneral=%s\nFileError=%s\nFileCommunication=%s\nFileDeveloper=%s\n",
              Flag(s.file_general), Flag(s.file_error), Flag(s.file_communication),
              Flag(s.file_developer));
  std::printf("MaxWndDisplay=%d\n", s.max_wnd_display);
  std::printf("MaxLogFileSize=%d\n", c.max_log_file_size);
  std::printf("EraseOldLogFileDays=%d\n", c.erase_old_log_file_days);
}

int ConfigShow() {
  WorkingFolders folders = WorkingFolders::Derive(ProgramFolder());
  AppConfig config;
  StreamPrompter prompter;
  if (ParseConfigFile(folders.ConfigFile(), config, prompter) != 1) return kExitFailure;
  folders.ApplyConfig(config);
  PrintConfig(config, folders);
  return kExitOk;
}

int Run(const std::vector<std::string_view>& args) {
  if (args.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (args[0] == "--version") {
    VersionInfo v = VersionInfo::FromBuild();
    std::cout << "kestrion-cli " << v.file_version
              << (v.special_build.empty() ? "" : " (" + v.special_build + ")") << '\n';
    return kExitOk;
  }
  if (args[0] == "config" && args.size() == 2 && args[1] == "show") return ConfigShow();
  std::cerr << "kestrion-cli: unknown command";
  for (std::string_view a : args) std::cerr << ' ' << a;
  std::cerr << "\n\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  StderrLog log;
  kestrion::InstallLogWriter(&log);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  int code = Run(args);
  kestrion::InstallLogWriter(nullptr);
  return code;
}
