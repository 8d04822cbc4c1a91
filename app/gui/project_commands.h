// The File commands of the main window on projects (New, Open, Save, Save As,
// Close, the recent-file list) and the New Project dialog. The rules live in
// the project library; this class resolves the selection, asks through the
// Prompter and refreshes the "Project Window".
#pragma once

#include <QDialog>
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>

#include "project/file_commands.h"

class QComboBox;
class QLineEdit;

namespace kestrion {

class ProjectWindow;

class NewProjectDialog : public QDialog {
  Q_OBJECT
 public:
  // bus_types: (ID, shown name) pairs.
  NewProjectDialog(ProjectCommands& commands, const std::vector<std::pair<std::string, std::string>>& bus_types,
                   Prompter& prompter, QWidget* parent = nullptr);
  NewProjectInput Input() const;
  QLineEdit* NameEdit() const { return name_; }
  QComboBox* BusTypeBox() const { return bus_type_; }
  QLineEdit* LocationEdit() const { return location_; }

  void accept() override;

 private:
  ProjectCommands& commands_;
  Prompter& prompter_;
  QLineEdit* name_;
  QComboBox* bus_type_;
  QLineEdit* location_;
};

class GuiProjectCommands : public QObject {
  Q_OBJECT
 public:
  GuiProjectCommands(const Catalog& catalog, Prompter& prompter, ProjectWindow& tree,
                     std::filesystem::path default_folder, QWidget* parent);
  ~GuiProjectCommands() override;

  ProjectWorkspace& Workspace() { return workspace_; }
  ProjectCommands& Commands() { return commands_; }
  RecentFiles& Recent() { return recent_; }

  // A dialog for New; the tests replace it to fill the fields.
  std::function<std::optional<NewProjectInput>(ProjectCommands&)> run_new_dialog;

  void New();
  void Open();
  void OpenRecent(const std::string& path);
  void Save();
  void SaveAs();
  void Close();
  bool CloseAll();
  bool AnyMonitoring() const { return workspace_.AnyMonitoring(); }
  void SetViewMode(int mode);
  void SetDefaultFolder(std::filesystem::path folder) { commands_.SetDefaultFolder(std::move(folder)); }

 signals:
  // The open projects or their content changed (the tree has been rebuilt).
  void ProjectsChanged();

 private:
  ProjectNode* SelectedProjectOrTell();
  void Changed(const Node* select = nullptr);

  const Catalog& catalog_;
  Prompter& prompter_;
  ProjectWindow& tree_;
  ProjectWorkspace workspace_;
  RecentFiles recent_;
  ProjectCommands commands_;
  QWidget* parent_;
};

}  // namespace kestrion
