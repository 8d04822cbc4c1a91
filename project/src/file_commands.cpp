/*
 * Creates, opens, saves and closes project files and keeps the recent-files list. ProjectCommands
 * checks names and folders, asks the Prompter before replacing files or dropping unsaved edits,
 * and writes the file with WriteProjectFile. A project takes its new name, path and clean state
 * only after a write succeeds. Each open or save that succeeds moves its path to the front of
 * RecentFiles, whose on_change callback receives the new list. Comparisons of file names ignore
 * letter case, so two files that differ only in case are treated as one project.
 */
#include "project/file_commands.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/xml_writer.h"
#include "project/messages.h"

namespace kestrion {
namespace {

// Characters a new project name may not contain, so the name can be used as a file name.
constexpr std::string_view kForbiddenNameChars = "/:*?\"<>|\\";

// Appends "." and the project extension to the name.
std::string FileNameOf(std::string_view name) { return StrFormat("%s.%s", std::string(name).c_str(), prjmsg::kExtension); }

// "plant", "plant.kpj", "plant.KPJ" -> "plant"; other extensions stay part of the name.
std::string StemWithoutProjectExtension(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const std::string ext = std::string(".") + prjmsg::kExtension;
  // The name must be longer than the extension, so a file named just ".kpj" keeps its whole name.
  if (name.size() > ext.size() && EqualsNoCase(std::string_view(name).substr(name.size() - ext.size()), ext)) {
    return name.substr(0, name.size() - ext.size());
  }
  return name;
}

bool HasProjectExtension(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // Case does not matter: "plant.KPJ" counts, "plant.txt" does not.
  return StemWithoutProjectExtension(file) != name;
}

// A folder that is missing can be made when its nearest existing ancestor is a
// folder this process may write into.
bool FolderCanBeMade(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path probe = std::filesystem::absolute(folder, ec);
  if (ec) return false;
  // Walks up to the nearest existing ancestor. Reaching the root without finding one, or a
  // filesystem error, gives false.
  while (!std::filesystem::exists(probe, ec)) {
    if (ec || !probe.has_relative_path()) return false;
    probe = probe.parent_path();
  }
  // The ancestor needs both write and search permission for new folders to be created in it.
  return std::filesystem::is_directory(probe, ec) && ::access(probe.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

// An empty path or an existing folder counts as success. create_directories returning false, for
// example when a file already has that name, counts as failure.
bool EnsureProjectFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
  if (!std::filesystem::create_directories(folder, ec) || ec) return false;
  LogKestrion(LogCategory::General, StrFormat(prjmsg::kFolderCreated, folder.string().c_str()));
  return true;
}

// --- RecentFiles ---

void RecentFiles::Load(std::vector<std::string> entries) {
  entries_.clear();
  for (std::string& e : entries) {
    // Blank entries are dropped and the list stops at kMaxEntries. Loading does not call
    // on_change.
    if (!Trim(e).empty() && entries_.size() < kMaxEntries) entries_.push_back(std::move(e));
  }
}

void RecentFiles::Add(const std::filesystem::path& path) {
  // Any entry for the same file, even if spelled differently, is removed, so the path appears once
  // and at the front.
  std::erase_if(entries_, [&](const std::string& e) { return SameFilePath(e, path); });
  entries_.insert(entries_.begin(), path.string());
  if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
  if (on_change) on_change(entries_);
}

void RecentFiles::Remove(const std::string& entry) {
  const size_t before = entries_.size();
  // Matches the exact string. on_change runs only when something was removed.
  std::erase(entries_, entry);
  if (entries_.size() != before && on_change) on_change(entries_);
}

// --- ProjectCommands ---

ProjectCommands::ProjectCommands(ProjectWorkspace& workspace, Prompter& prompter, RecentFiles& recent,
                                 std::filesystem::path default_folder, std::string app_version)
    : workspace_(workspace), prompter_(prompter), recent_(recent), default_folder_(std::move(default_folder)),
      app_version_(std::move(app_version)) {}

FileFilter ProjectCommands::ProjectFilter() {
  return {StrFormat(prjmsg::kFilterFormat, prjmsg::kFilterName, prjmsg::kExtension), prjmsg::kExtension};
}

// Shared with ProjectEditor. Text with control characters that XML cannot hold is refused with a
// warning.
bool CheckEnteredText(std::string_view text, Prompter& prompter) {
  if (!HasXmlInvalidControl(text)) return true;
  prompter.ShowMessage(prjmsg::kInvalidControl, PromptIcon::Warning);
  return false;
}

// Checks run in order and only the first failure is shown. A clash with an open project, by path
// or by name, is refused. If a file of that name exists in any letter case, the result is the
// user's answer to the overwrite question.
bool ProjectCommands::CheckNewProject(const NewProjectInput& input) {
  const std::string name(Trim(input.name));
  const auto refuse = [&](const char* text) {
    prompter_.ShowMessage(text, PromptIcon::Warning);
    return false;
  };
  if (name.empty()) return refuse(prjmsg::kNewNameBlank);
  if (Trim(input.bus_type).empty()) return refuse(prjmsg::kNewNoBusType);
  if (Trim(input.location).empty()) return refuse(prjmsg::kNewNoLocation);
  if (name.find_first_of(kForbiddenNameChars) != std::string::npos) return refuse(prjmsg::kNewBadName);
  if (!CheckEnteredText(name, prompter_)) return false;
  const std::filesystem::path location(std::string(Trim(input.location)));
  // The name is trimmed before it is checked and before the file name is built.
  if (workspace_.FindByPath(location / FileNameOf(name)) || workspace_.FindByName(name)) {
    return refuse(prjmsg::kNewNameInUse);
  }
  // A missing location is made at the first save; one that cannot be made is refused now.
  if (!FolderCanBeMade(location)) {
    prompter_.ShowMessage(StrFormat(prjmsg::kNewLocationUnusable, location.string().c_str()), PromptIcon::Warning);
    return false;
  }
  const auto existing = FindFileNoCase(location, FileNameOf(name));
  if (existing && std::filesystem::is_regular_file(*existing)) {
    return prompter_.Ask(prjmsg::kNewOverwrite, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
  }
  return true;
}

// Builds the project and announces it to the workspace. An explicit file_name sets the path;
// otherwise an existing file of that name in any case becomes the path, so a later save replaces
// that file instead of adding a second one.
ProjectNode* ProjectCommands::CreateNewProject(const NewProjectInput& input) {
  const std::string name(Trim(input.name));
  const std::filesystem::path location(std::string(Trim(input.location)));
  ProjectNode* project = workspace_.CreateProject(name, location, Trim(input.bus_type));
  if (!input.file_name.empty()) {
    project->SetFilePath(location / input.file_name);
  } else {
    // An existing file of that name (in any case) is the one the project replaces when saved.
    const auto existing = FindFileNoCase(location, FileNameOf(name));
    if (existing && std::filesystem::is_regular_file(*existing)) project->SetFilePath(*existing);
  }
  // A new project is marked modified, so closing it asks whether to save.
  project->SetModified(true);
  LogKestrion(LogCategory::General, StrFormat(prjmsg::kNewProjectMade, project->FilePath().string().c_str()));
  workspace_.ProjectOpened(*project);
  return project;
}

ProjectNode* ProjectCommands::ChooseAndOpenProject() {
  // The folder is made first so the file dialog can open in it.
  EnsureProjectFolder(default_folder_);
  const std::optional<std::string> chosen = prompter_.ChooseOpenFile(default_folder_.string(), ProjectFilter());
  if (!chosen) return nullptr;
  return OpenPath(*chosen);
}

ProjectNode* ProjectCommands::OpenPath(const std::filesystem::path& path) {
  OpenReport report;
  if (OpenProject(workspace_, path, prompter_, &report) == OpenResult::Opened) {
    recent_.Add(path);
    return report.project;
  }
  // A failed open removes the recent entry only when the file is gone, so a file that is present
  // but fails to open stays listed.
  if (!std::filesystem::exists(path)) recent_.Remove(path.string());
  return nullptr;
}

EditResult ProjectCommands::OnFileSave(ProjectNode& project) {
  // A project that has never been saved goes through Save As.
  if (project.FilePath().empty()) return OnFileSaveAs(project);
  return SaveProject(project, "", project.FilePath());
}

// The picked file name minus the project extension becomes the project name. For example, picking
// "Plant" while "plant.kpj" exists saves "Plant" with the extension and, after the write succeeds,
// removes "plant.kpj".
EditResult ProjectCommands::OnFileSaveAs(ProjectNode& project) {
  EnsureProjectFolder(default_folder_);
  const std::optional<std::string> chosen = prompter_.ChooseSaveFile(default_folder_.string(), ProjectFilter());
  if (!chosen || Trim(*chosen).empty()) return EditResult::Declined;
  const std::filesystem::path picked(*chosen);
  const std::string name = StemWithoutProjectExtension(picked);
  if (name.empty() || !CheckEnteredText(name, prompter_)) return EditResult::Refused;
  // The name as typed when it carries the extension in any case; else with ".KPJ".
  const std::filesystem::path path = HasProjectExtension(picked) ? picked : picked.parent_path() / FileNameOf(name);
  // Name clashes are checked only when the name really changes, ignoring case, since the project
  // cannot clash with itself.
  if (!EqualsNoCase(name, project.GetName())) {
    const ProjectNode* by_path = workspace_.FindByPath(path);
    const ProjectNode* by_name = workspace_.FindByName(name);
    if ((by_path && by_path != &project) || (by_name && by_name != &project)) {
      prompter_.ShowMessage(prjmsg::kSaveAsNameInUse, PromptIcon::Warning);
      return EditResult::Refused;
    }
  }
  // Another file of that name, whatever the case of its letters, is only replaced when the user agrees.
  std::error_code ec;
  const auto existing = FindFileNoCase(path.parent_path(), path.filename().string());
  // The project's own file is never counted as a file to replace.
  const bool replaces = existing && std::filesystem::is_regular_file(*existing, ec) &&
                        !SameFilePath(*existing, project.FilePath());
  if (replaces) {
    const std::string question = StrFormat(prjmsg::kSaveAsReplaceQuestion, existing->filename().string().c_str());
    if (prompter_.Ask(question, PromptButtons::YesNo, PromptIcon::Warning) != PromptAnswer::Yes) return EditResult::Declined;
  }
  // The old file is removed only after the new one is written, so a failed save loses nothing.
  if (SaveProject(project, name, path) != EditResult::Done) return EditResult::Refused;
  // The replaced file had other letter case: it goes, so one project of that name stays.
  if (replaces && existing->filename() != path.filename() && std::filesystem::remove(*existing, ec)) {
    LogKestrion(LogCategory::General, StrFormat(prjmsg::kReplacedFileRemoved, existing->string().c_str()));
  }
  return EditResult::Done;
}

// The name, clean state and path are updated only after the write succeeds, so a failure leaves
// the project as it was. An empty new_name keeps the current name.
EditResult ProjectCommands::SaveProject(ProjectNode& project, std::string_view new_name, const std::filesystem::path& path) {
  // A new project's folder is made at its first save; when that fails the write reports it.
  EnsureProjectFolder(path.parent_path());
  if (!WriteProjectFile(project, path, app_version_, prompter_)) return EditResult::Refused;
  if (!new_name.empty()) project.SetName(new_name);
  project.SetModified(false);
  project.SetFilePath(path);
  recent_.Add(path);
  LogKestrion(LogCategory::General, StrFormat(prjmsg::kSaveCompleted, path.string().c_str()));
  return EditResult::Done;
}

// Cancel returns Declined. If the user chooses Yes and the save fails, they are asked whether to
// close anyway. No closes without saving. ask false skips all questions. remove false leaves the
// project in the workspace for the caller to take.
EditResult ProjectCommands::CloseProject(ProjectNode& project, bool remove, bool ask) {
  const std::string name = project.GetName();
  if (project.Modified() && ask) {
    const std::string question = StrFormat(prjmsg::kCloseSaveQuestion, name.c_str());
    const PromptAnswer answer = prompter_.Ask(question, PromptButtons::YesNoCancel, PromptIcon::Question);
    if (answer == PromptAnswer::Cancel) return EditResult::Declined;
    if (answer == PromptAnswer::Yes && SaveProject(project, "", project.FilePath()) != EditResult::Done) {
      const std::string again = StrFormat(prjmsg::kCloseAnywayQuestion, name.c_str());
      if (prompter_.Ask(again, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return EditResult::Declined;
    }
  }
  project.DeleteAllNodes();
  if (remove) workspace_.TakeProject(&project);
  // Closing as part of a delete without asking is not logged.
  if (remove && ask) LogKestrion(LogCategory::General, StrFormat(prjmsg::kProjectClosed, name.c_str()));
  return EditResult::Done;
}

bool ProjectCommands::CloseAllProjects() {
  // The pointers are copied first because TakeProject changes the list being walked.
  std::vector<ProjectNode*> open;
  for (const auto& p : workspace_.Projects()) open.push_back(p.get());
  for (ProjectNode* project : open) {
    // The first Declined stops the loop, and the projects after it stay open.
    if (CloseProject(*project, false, true) == EditResult::Declined) return false;
    workspace_.TakeProject(project);
  }
  return true;
}

}  // namespace kestrion
