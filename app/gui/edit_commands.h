// The Edit commands of the main window: add adapter, add modules, move,
// delete, rename, properties, reset to factory default and the configuration
// check. The rules are the project library's (ProjectEditor, the checks);
// this class resolves the selection, runs the dialogs and refreshes the tree.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "project/editing.h"
#include "shell/command_table.h"

class QAction;
class QWidget;

namespace kestrion {

class GuiProjectCommands;
class ProjectWindow;
class ValidationWindow;

// The Rename dialog: the old name and the new one; nullopt on Cancel.
std::optional<std::string> RunRenameDialog(const std::string& old_name, QWidget* parent);

class EditCommands : public QObject {
  Q_OBJECT
 public:
  // help_folder: the program's help folder.
  EditCommands(GuiProjectCommands& projects, ProjectWindow& tree, Prompter& prompter,
               std::function<std::filesystem::path()> help_folder, QWidget* parent);
  ~EditCommands() override;

  ProjectEditor& Editor() { return editor_; }

  // Connects the Edit menu's commands to their handlers; the main window's
  // command table enables them.
  void Connect(const std::function<QAction*(CommandId)>& command);

  void AddAdapter();
  void AddModule();
  void MoveUp() { Move(true); }
  void MoveDown() { Move(false); }
  void Delete();
  void Rename();
  void Properties();
  // The Properties dialog of a given node (a picture of the Image tab).
  void PropertiesOf(Node& node);
  void ResetToFactory();
  void CheckProject();
  void CheckAdapter();
  // A catalog entry dropped on the project window: a module ("IO") is added
  // after the module it was dropped on (at the end on the adapter) with the
  // checks of the Add IO Modules dialog; an adapter ("NA") opens the Add
  // Network Adapter dialog with it chosen.
  void DropCatalogEntry(const QString& kind, const QString& id, Node* target);

  // The dialogs; the tests replace them.
  // The new name, or nullopt on Cancel.
  std::function<std::optional<std::string>(const std::string& old_name)> run_rename_dialog;
  // true: the adapter with all its modules; false: the selected node only; nullopt: Cancel.
  std::function<std::optional<bool>(const std::string& target, bool offer_modules)> run_reset_dialog;
  // Shows the findings of a check that found errors (in the one Validation Result window).
  std::function<void(const ValidationReport& report, const std::filesystem::path& help_page)> show_validation;
  // The adapter added, or null on Cancel; chosen: the adapter chosen at the start (may be null).
  std::function<AdapterNode*(ProjectNode& project, const NADef* chosen)> run_add_adapter_dialog;
  // True when the adapter's modules were changed.
  std::function<bool(AdapterNode& adapter)> run_add_modules_dialog;
  // True when something was applied.
  std::function<bool(Node& node)> run_properties_dialog;

 signals:
  // The projects were edited (the tree has been rebuilt).
  void Edited();

 private:
  void Move(bool up);
  Node* SelectionOrTell();
  AdapterNode* SelectedAdapterOrTell();
  void Changed(const Node* select);
  void ShowCheckResult(const ValidationReport& report);

  GuiProjectCommands& projects_;
  ProjectWindow& tree_;
  Prompter& prompter_;
  std::function<std::filesystem::path()> help_folder_;
  QWidget* parent_;
  ProjectEditor editor_;
  QPointer<ValidationWindow> validation_window_;
};

}  // namespace kestrion
