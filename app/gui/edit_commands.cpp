/*
 * Handles the Edit menu of the main window. Each command resolves the tree selection and warns
 * through the prompter when nothing fitting is selected. It then runs a dialog through a
 * replaceable std::function and calls the ProjectEditor. After a successful edit, Changed rebuilds
 * the tree from the workspace, selects a node and emits Edited for the other views. Catalog drops
 * are judged by JudgeCatalogDrop. They then go through the Add Network Adapter dialog or a
 * ModuleListEditor. The Validation Result window is kept as one instance, tracked by a QPointer.
 */
#include "edit_commands.h"

#include <QAction>
#include <algorithm>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "add_adapter_dialog.h"
#include "add_modules_dialog.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "gui_texts.h"
#include "ui_text.h"
#include "project/messages.h"
#include "project_commands.h"
#include "project_window.h"
#include "properties_dialog.h"
#include "validation_window.h"

namespace kestrion {
namespace {

// fromStdString reads the std::string as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The node selected after the node is deleted: its next sibling, else the
// previous one, else its parent.
const Node* NeighbourAfterDelete(const ProjectWorkspace& workspace, const Node& node) {
  // The lambda finds self in list by pointer. For list [A, B, C]: self B gives C, self C gives B,
  // and self A in a one-entry list gives parent. If self is not in the list, parent is returned.
  auto pick = [](const auto& list, const Node* self, const Node* parent) -> const Node* {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].get() != self) continue;
      if (i + 1 < list.size()) return list[i + 1].get();
      if (i > 0) return list[i - 1].get();
      return parent;
    }
    return parent;
  };
  // A module without an adapter, or an adapter without a project, gives null, so nothing is
  // selected. Projects have no parent, so deleting the only project also leaves null.
  if (const auto* module = dynamic_cast<const ModuleNode*>(&node)) {
    return module->Adapter() ? pick(module->Adapter()->Modules(), module, module->Adapter()) : nullptr;
  }
  if (const auto* adapter = dynamic_cast<const AdapterNode*>(&node)) {
    return adapter->Project() ? pick(adapter->Project()->Adapters(), adapter, adapter->Project()) : nullptr;
  }
  return pick(workspace.Projects(), &node, nullptr);
}

}  // namespace

std::optional<std::string> RunRenameDialog(const std::string& old_name, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("RenameDialog");
  dialog.setWindowTitle(UiText(guitext::kRenameCaption));
  // Both fields start with the old name. The old field is read-only. The new field has its text
  // selected, so typing replaces it. The fields are children of the dialog and are freed with it
  // when the function returns.
  auto* old_edit = new QLineEdit(Q(old_name), &dialog);
  old_edit->setReadOnly(true);
  auto* new_edit = new QLineEdit(Q(old_name), &dialog);
  new_edit->selectAll();
  auto* form = new QFormLayout(&dialog);
  form->addRow(UiText(guitext::kRenameOld), old_edit);
  form->addRow(UiText(guitext::kRenameNew), new_edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  // Wide enough to show the whole name.
  const int text_width = old_edit->fontMetrics().horizontalAdvance(Q(old_name)) + 40;
  old_edit->setMinimumWidth(std::min(text_width, 640));
  new_edit->setMinimumWidth(std::min(text_width, 640));
  dialog.setMinimumWidth(360);
  new_edit->setFocus();
  // Any result other than Accepted, including closing the window, counts as Cancel.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return new_edit->text().toStdString();
}

namespace {

// "Selected node only" is checked at the start. The second button is disabled when offer_modules
// is false, so the answer can then only be false. nullopt means Cancel.
std::optional<bool> RunResetDialog(const std::string& target, bool offer_modules, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("ResetFactoryDialog");
  dialog.setWindowTitle(UiText(guitext::kResetCaption));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(UiText(guitext::kResetTarget).arg(Q(target)), &dialog));
  auto* only = new QRadioButton(UiText(guitext::kResetSelectedOnly), &dialog);
  auto* all = new QRadioButton(UiText(guitext::kResetWithModules), &dialog);
  only->setChecked(true);
  all->setEnabled(offer_modules);
  layout->addWidget(only);
  layout->addWidget(all);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return all->isChecked();
}

}  // namespace

// editor_ is constructed last, after the references it borrows. It gets the workspace, the
// prompter and the project commands.
EditCommands::EditCommands(GuiProjectCommands& projects, ProjectWindow& tree, Prompter& prompter,
                           std::function<std::filesystem::path()> help_folder, QWidget* parent)
    : QObject(parent),
      projects_(projects),
      tree_(tree),
      prompter_(prompter),
      help_folder_(std::move(help_folder)),
      parent_(parent),
      editor_(projects.Workspace(), prompter, &projects.Commands()) {
  // These defaults are the real dialogs, each parented to parent_.
  run_rename_dialog = [this](const std::string& old_name) { return RunRenameDialog(old_name, parent_); };
  run_reset_dialog = [this](const std::string& target, bool offer_modules) {
    return RunResetDialog(target, offer_modules, parent_);
  };
  // WA_DeleteOnClose deletes the window when the user closes it. The QPointer then reads null, so
  // the next failed check builds a new window instead of using a dangling pointer.
  show_validation = [this](const ValidationReport& report, const std::filesystem::path& help_page) {
    // One window: a new check refreshes it instead of stacking another copy.
    if (validation_window_ == nullptr) {
      validation_window_ = new ValidationWindow(report, help_page, parent_);
      validation_window_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
      validation_window_->SetReport(report);
    }
    validation_window_->show();
    validation_window_->raise();
    validation_window_->activateWindow();
  };
  // chosen, when set, preselects an adapter definition (as for a catalog drop). The node the
  // editor adds is returned; Cancel returns null.
  run_add_adapter_dialog = [this](ProjectNode& project, const NADef* chosen) -> AdapterNode* {
    AddAdapterDialog dialog(editor_, project, parent_);
    if (chosen) dialog.Choose(*chosen);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return editor_.AddAdapter(project, dialog.Input());
  };
  run_add_modules_dialog = [this](AdapterNode& adapter) {
    AddModulesDialog dialog(editor_.Workspace(), adapter, prompter_, parent_);
    return dialog.exec() == QDialog::Accepted;
  };
  run_properties_dialog = [this](Node& node) {
    PropertiesDialog dialog(editor_, node, parent_);
    return dialog.exec() == QDialog::Accepted;
  };
}

EditCommands::~EditCommands() = default;

void EditCommands::Connect(const std::function<QAction*(CommandId)>& command) {
  const std::pair<CommandId, void (EditCommands::*)()> table[] = {
      {CommandId::AddAdapter, &EditCommands::AddAdapter},
      {CommandId::AddModule, &EditCommands::AddModule},
      {CommandId::MoveUp, &EditCommands::MoveUp},
      {CommandId::MoveDown, &EditCommands::MoveDown},
      {CommandId::Delete, &EditCommands::Delete},
      {CommandId::Rename, &EditCommands::Rename},
      {CommandId::Properties, &EditCommands::Properties},
      {CommandId::CheckProject, &EditCommands::CheckProject},
      {CommandId::CheckAdapter, &EditCommands::CheckAdapter},
      {CommandId::ResetToFactory, &EditCommands::ResetToFactory},
  };
  // Each command's action fires the matching member; a null action leaves that command
  // unconnected.
  for (const auto& [id, slot] : table) connect(command(id), &QAction::triggered, this, slot);
}

// The tree is rebuilt before Select, so the node to select is present in the new tree. A null
// select leaves the selection to Refresh. Edited is emitted last, after the tree is current.
void EditCommands::Changed(const Node* select) {
  tree_.Refresh(projects_.Workspace());
  if (select) tree_.Select(select);
  emit Edited();
}

// The warning is shown here, so callers only have to return on null.
Node* EditCommands::SelectionOrTell() {
  Node* node = tree_.SelectedNode();
  if (node == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
  }
  return node;
}

AdapterNode* EditCommands::SelectedAdapterOrTell() {
  AdapterNode* adapter = AdapterOfNode(tree_.SelectedNode());
  if (adapter == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kNoSelectedNaBox, prjcode::kNoSelectedNa), PromptIcon::Warning);
  }
  return adapter;
}

void EditCommands::AddAdapter() {
  // The warning is the same as for a missing selection. On success, the new adapter is selected.
  ProjectNode* project = ProjectOfNode(tree_.SelectedNode());
  if (project == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
    return;
  }
  if (AdapterNode* added = run_add_adapter_dialog(*project, nullptr)) Changed(added);
}

void EditCommands::AddModule() {
  AdapterNode* adapter = SelectedAdapterOrTell();
  if (adapter == nullptr) return;
  if (run_add_modules_dialog(*adapter)) Changed(adapter);
}

void EditCommands::Move(bool up) {
  // When the selection is not a module, nothing happens and no message is shown. Only a Done
  // result refreshes the tree.
  auto* module = dynamic_cast<ModuleNode*>(tree_.SelectedNode());
  if (module == nullptr) return;
  if (editor_.MoveModule(*module, up) == EditResult::Done) Changed(module);
}

void EditCommands::Delete() {
  Node* node = SelectionOrTell();
  if (node == nullptr) return;
  // The neighbour is found before the deletion, while the node is still in its parent's list.
  // After the deletion it could no longer be located.
  const Node* next = NeighbourAfterDelete(projects_.Workspace(), *node);
  if (editor_.Delete(*node) == EditResult::Done) Changed(next);
}

void EditCommands::Rename() {
  Node* node = SelectionOrTell();
  // Projects are never renamed, and renaming works only in the kViewUser mode. Both cases return
  // without a message.
  if (node == nullptr || dynamic_cast<ProjectNode*>(node) || projects_.Workspace().ViewMode() != kViewUser) return;
  // Asked again until the new name is taken or the dialog is cancelled.
  for (;;) {
    const std::optional<std::string> name = run_rename_dialog(node->GetName());
    if (!name) return;
    // Refused reopens the dialog with the node's current name. Done refreshes the tree and ends
    // the loop. Any other result also ends the loop, with no refresh.
    const EditResult result = editor_.Rename(*node, *name);
    if (result == EditResult::Done) Changed(node);
    if (result != EditResult::Refused) return;
  }
}

void EditCommands::Properties() {
  Node* node = SelectionOrTell();
  if (node == nullptr) return;
  PropertiesOf(*node);
}

// Also used for the pictures of the Image tab. The tree is refreshed only when the dialog reports
// that something was applied.
void EditCommands::PropertiesOf(Node& node) {
  if (run_properties_dialog(node)) Changed(&node);
}

void EditCommands::ResetToFactory() {
  Node* node = SelectionOrTell();
  if (node == nullptr) return;
  auto* adapter = dynamic_cast<AdapterNode*>(node);
  auto* module = dynamic_cast<ModuleNode*>(node);
  // Refusals (a module without parameters, other node kinds) come from the editor.
  if ((adapter == nullptr && module == nullptr) || (module && module->Memory(kMemoryPara) == nullptr)) {
    editor_.ResetToFactory(*node, false);
    return;
  }
  const std::string target = node->TreeLabel(projects_.Workspace().ViewMode());
  // The "with all its modules" choice is offered only for an adapter that has modules. A module is
  // always reset alone.
  const std::optional<bool> with_modules = run_reset_dialog(target, adapter && !adapter->Modules().empty());
  if (!with_modules) return;
  if (editor_.ResetToFactory(*node, *with_modules) == EditResult::Done) Changed(node);
}

void EditCommands::CheckProject() {
  ProjectNode* project = ProjectOfNode(tree_.SelectedNode());
  if (project == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
    return;
  }
  const ProjectWorkspace& workspace = projects_.Workspace();
  // The check uses the workspace's view mode and the catalog's error texts.
  ShowCheckResult(ValidateProject(*project, workspace.ViewMode(), workspace.GetCatalog().Errors()));
}

void EditCommands::CheckAdapter() {
  AdapterNode* adapter = SelectedAdapterOrTell();
  if (adapter == nullptr) return;
  const ProjectWorkspace& workspace = projects_.Workspace();
  ShowCheckResult(ValidateAdapter(*adapter, workspace.ViewMode(), workspace.GetCatalog().Errors()));
}

void EditCommands::ShowCheckResult(const ValidationReport& report) {
  // The check has logged its VALID line already; here it is only shown.
  if (report.valid) {
    prompter_.ShowMessage(report.valid_message, PromptIcon::Information);
    return;
  }
  // help_folder_ is called on each failed check, so the help page path follows the current help
  // folder.
  show_validation(report, help_folder_() / guitext::kValidationHelpPage);
}

void EditCommands::DropCatalogEntry(const QString& kind, const QString& id, Node* target) {
  ProjectWorkspace& workspace = projects_.Workspace();
  const CatalogDrop drop = JudgeCatalogDrop(workspace, kind.toStdString(), id.toStdString(), target);
  // Ignore does nothing. Refuse shows the drop's refusal text. AddAdapter opens the adapter dialog
  // with the dropped definition chosen. Only AddModule continues past the switch.
  switch (drop.action) {
    case DropAction::Ignore: return;
    case DropAction::Refuse: prompter_.ShowMessage(drop.refusal, PromptIcon::Information); return;
    case DropAction::AddAdapter:
      if (AdapterNode* added = run_add_adapter_dialog(*drop.project, drop.adapter_def)) Changed(added);
      return;
    case DropAction::AddModule: break;
  }
  // selected starts at drop.after. After Add, it is read as the position of the new entry in
  // Entries.
  int selected = drop.after;
  ModuleListEditor list(workspace, *drop.adapter, prompter_);
  // If Add fails, the function returns and nothing is applied to the adapter.
  if (!list.Add(drop.module_def, "", selected)) return;
  // The new module's node is taken before Apply. It is selected only when Apply reports success.
  const ModuleNode* added = list.Entries()[static_cast<size_t>(selected)].node;
  if (list.Apply()) Changed(added);
}

}  // namespace kestrion
