// The File commands on projects: New, Open, Save, Save As, Close and the
// recent-file list. Every question, message and file choice goes through the
// Prompter; the front-ends resolve the selection and pass the project.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.h"
#include "project/edit_result.h"
#include "project/project_file.h"
#include "project/workspace.h"

namespace kestrion {

// The most recently opened or saved project files, newest first.
class RecentFiles {
 public:
  static constexpr size_t kMaxEntries = 4;

  const std::vector<std::string>& Entries() const { return entries_; }
  // Replaces the list (as loaded from the settings), cut to the maximum.
  void Load(std::vector<std::string> entries);
  // Puts path first; an entry naming the same file moves instead of doubling.
  void Add(const std::filesystem::path& path);
  void Remove(const std::string& entry);

  // Called after every change, to store the list.
  std::function<void(const std::vector<std::string>&)> on_change;

 private:
  std::vector<std::string> entries_;
};

// What the New Project dialog collects.
struct NewProjectInput {
  std::string name;
  std::string bus_type;
  std::string location;
  // The file name exactly as the user gave it (ending in .kpj in any case);
  // empty: name + ".KPJ", or the existing file of that name in any case.
  std::string file_name = {};
};

class ProjectCommands {
 public:
  ProjectCommands(ProjectWorkspace& workspace, Prompter& prompter, RecentFiles& recent,
                  std::filesystem::path default_folder, std::string app_version = ProjectAppVersion());

  ProjectWorkspace& Workspace() { return workspace_; }
  const std::filesystem::path& DefaultFolder() const { return default_folder_; }
  void SetDefaultFolder(std::filesystem::path folder) { default_folder_ = std::move(folder); }

  // The OK checks of the New Project dialog, in order, each showing its text.
  // True when the dialog may close. A confirmed overwrite deletes nothing
  // now: the existing file is replaced when the project is saved.
  bool CheckNewProject(const NewProjectInput& input);
  // Creates the project the dialog accepted, modified (nothing is written
  // until Save).
  ProjectNode* CreateNewProject(const NewProjectInput& input);

  // Open: a file choice, then OpenPath. The opened project or null.
  ProjectNode* ChooseAndOpenProject();
  // Opens a path (also from the recent-file list); on success the path goes
  // to the recent-file list.
  ProjectNode* OpenPath(const std::filesystem::path& path);

  // Save: Save As when the project has no path.
  EditResult OnFileSave(ProjectNode& project);
  // Save As: a file choice. A name typed with the extension (any case) is
  // kept, others get ".KPJ"; any other file of that name, whatever its letter
  // case, is replaced only after the user agrees. Declined when the user
  // cancelled the file choice or kept the other file.
  EditResult OnFileSaveAs(ProjectNode& project);
  // Writes the project to path; on success takes new_name (when not empty) as
  // the project name, clears the modified flag, keeps path as the project's
  // file and adds it to the recent-file list.
  EditResult SaveProject(ProjectNode& project, std::string_view new_name, const std::filesystem::path& path);

  // Close with the save question (Yes / No / Cancel) when asked and
  // modified; Declined when the user cancelled. With remove the project
  // leaves the open list.
  EditResult CloseProject(ProjectNode& project, bool remove, bool ask);
  // Every open project with its save question, in list order; false when the
  // user cancelled one (those closed so far stay closed).
  bool CloseAllProjects();

  static FileFilter ProjectFilter();

 private:
  ProjectWorkspace& workspace_;
  Prompter& prompter_;
  RecentFiles& recent_;
  std::filesystem::path default_folder_;
  std::string app_version_;
};

// Makes a missing project folder (logged); true when the folder exists now.
bool EnsureProjectFolder(const std::filesystem::path& folder);

// Names and comments with a control character an XML file cannot carry are
// refused where they are entered (the text is shown); true when acceptable.
bool CheckEnteredText(std::string_view text, Prompter& prompter);

}  // namespace kestrion
