// Start-up and shutdown of the main program, without widgets. The Qt main
// window implements FrameHost and CloseHost; tests implement them with fakes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "shell/app_config.h"
#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "core/version_info.h"

namespace kestrion {

// What start-up needs from the main window.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  virtual void SetTitle(const std::string& title) = 0;
  // Sets the first tab's caption and shows the page in it; false when the main
  // view cannot be found.
  virtual bool ShowStartPage(const std::string& caption, const std::filesystem::path& page) = 0;
  virtual void SetViewModeIndex(int index) = 0;
  virtual void SelectLastToolBoxTab() = 0;
};

// What closing needs from the main window.
class CloseHost {
 public:
  virtual ~CloseHost() = default;
  virtual bool AnyProjectMonitoring() const = 0;
  // Closes every open project with its save prompt, in list order; false when
  // the user cancelled one (projects closed so far stay closed).
  virtual bool CloseAllProjects() = 0;
  virtual void SaveLayout() = 0;
};

// One reader of the start-up chain; returns 1 on success.
struct StartupReader {
  std::string name;
  std::function<int()> read;
};

class ShellSession {
 public:
  ShellSession(Prompter& prompter, LogHub& hub, LogFile& log_file);

  // Readers that run after the configuration file, in order, each only when the
  // previous returned 1 (text table, error table, adapter and module catalogs).
  void AddStartupReader(StartupReader reader);

  // The user's documents folder, where the default project folder lives; set
  // before start-up (empty: the program folder's Projects).
  void SetDocumentsFolder(std::filesystem::path folder) { documents_folder_ = std::move(folder); }
  // Takes a changed project folder of the configuration into the working folders.
  void ApplyConfigToFolders() { folders_.ApplyConfig(config_); }

  // The start-up sequence after the window is shown, in the portable folders
  // of program_folder or in the folders given (WorkingFolders::Locate).
  void InitializeFramework(const std::filesystem::path& program_folder, FrameHost& host);
  void InitializeFramework(WorkingFolders folders, FrameHost& host);

  // Reads Kestrion.xml and then the registered readers; the first result that
  // is not 1 stops the chain and is returned.
  int LoadCatalogAndTables();

  // The close request. Returns true when the program may end.
  bool RequestClose(CloseHost& host, TimePoint now);

  AppConfig& Config() { return config_; }
  const AppConfig& Config() const { return config_; }
  const WorkingFolders& Folders() const { return folders_; }
  const VersionInfo& Version() const { return version_; }
  int ViewModeIndex() const { return view_mode_index_; }

 private:
  void CreateTmpFolder();
  void EmptyTmpFolder();

  Prompter& prompter_;
  LogHub& hub_;
  LogFile& log_file_;
  AppConfig config_;
  WorkingFolders folders_;
  std::filesystem::path documents_folder_;
  VersionInfo version_;
  int view_mode_index_ = 0;
  std::vector<StartupReader> readers_;
};

}  // namespace kestrion
