/*
 * Wires the main window's Address Map tab and its address-map and maintenance commands to the
 * project tree and the online binder. The constructor swaps a placeholder tab for an
 * AddressMapView and keeps it in step with selection changes, tab changes, edits and project
 * changes through RefreshAddressMap. RefreshAddressMap asks the shared AddressMapViewModel to
 * refresh and redraws only when the model reports a change or the refresh is forced. The commands
 * resolve the selected node to an adapter or a project and warn through the Prompter when none
 * fits. Otherwise they hand the work to the binder, the export helpers or the special command
 * dialog.
 */
#include "online_tools.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

#include "address_map_view.h"
#include "core/prompter.h"
#include "core/text.h"
#include "exports/address_map_export.h"
#include "edit_commands.h"
#include "online/binding.h"
#include "online/special_commands.h"
#include "online_commands.h"
#include "project/editing.h"
#include "project/messages.h"
#include "project/workspace.h"
#include "project_commands.h"
#include "project_window.h"
#include "shell/shell_session.h"
#include "special_command_dialog.h"

namespace kestrion {
GuiOnlineTools::GuiOnlineTools(GuiProjectCommands& projects, ProjectWindow& tree, EditCommands& edits,
                               OnlineCommands& online, Prompter& prompter, ShellSession& session,
                               QTabWidget& main_view, int map_tab, QWidget* parent)
    : QObject(parent),
      projects_(projects),
      tree_(tree),
      online_(online),
      prompter_(prompter),
      session_(session),
      main_view_(main_view),
      parent_(parent),
      model_(online.Binder()) {
  // The default runs the dialog modally, and exec() returns only when the dialog closes, so the
  // caller's local model outlives it.
  run_special_dialog = [this](SpecialCommandDialogModel& model) {
    SpecialCommandDialog dialog(model, parent_);
    dialog.exec();
  };
  // The placeholder's caption and position are kept. Because removeTab only detaches a page, the
  // placeholder widget is deleted explicitly. The map view is created as a child of the tab
  // widget.
  view_ = new AddressMapView(&main_view);
  const QString caption = main_view.tabText(map_tab);
  QWidget* placeholder = main_view.widget(map_tab);
  main_view.removeTab(map_tab);
  delete placeholder;
  main_view.insertTab(map_tab, view_, caption);
  // Selection and tab changes refresh without force, so nothing is done while another tab is
  // current.
  connect(&tree_, &ProjectWindow::SelectionChanged, this, [this] { RefreshAddressMap(false); });
  connect(&main_view_, &QTabWidget::currentChanged, this, [this] { RefreshAddressMap(false); });
  // An edit may change the modules, the image modes or what is selected.
  auto rebuild = [this] {
    // The model is cleared first, then a forced refresh redraws the view even while another tab is
    // current.
    model_.Clear();
    RefreshAddressMap(true);
  };
  connect(&edits, &EditCommands::Edited, this, rebuild);
  connect(&projects_, &GuiProjectCommands::ProjectsChanged, this, rebuild);
  // A new tree view mode renames the first row.
  if (auto* view_modes = parent ? parent->findChild<QComboBox*>("ViewModeBox") : nullptr) {
    // The combo box is looked up by object name under the parent; with no parent or no such child,
    // no connection is made.
    connect(view_modes, &QComboBox::currentIndexChanged, this, [this] {
      // Only the first row's label changes, and only when the model shows a node.
      if (const Node* shown = model_.Shown()) {
        model_.RenewFirstLabel(shown->TreeLabel(projects_.Workspace().ViewMode()));
        view_->Show(model_.Grid());
      }
    });
  }
}

void GuiOnlineTools::Connect(const std::function<QAction*(CommandId)>& command) {
  // Each command ID is bound to a member slot, so the lookup must return an action for each of the
  // four IDs.
  const std::pair<CommandId, void (GuiOnlineTools::*)()> table[] = {
      {CommandId::ViewAddressMap, &GuiOnlineTools::ViewAddressMap},
      {CommandId::ExportAddressMap, &GuiOnlineTools::ExportAddressMap},
      {CommandId::SpecialCommands, &GuiOnlineTools::SpecialCommands},
      {CommandId::ModbusMessenger, &GuiOnlineTools::ModbusMessenger},
  };
  for (const auto& [id, slot] : table) connect(command(id), &QAction::triggered, this, slot);
}

void GuiOnlineTools::RefreshAddressMap(bool force) {
  // A forced call skips the current-tab check and passes flag 1 to the model; it redraws whatever
  // RefreshView returns. An unforced call redraws only when RefreshView returns 1.
  if (main_view_.currentWidget() != view_ && !force) return;
  Node* selected = tree_.SelectedNode();
  // With no selection the model is cleared and its empty grid is shown.
  if (selected == nullptr) {
    model_.Clear();
    view_->Show(model_.Grid());
    return;
  }
  if (model_.RefreshView(selected, force ? 1 : 0) == 1 || force) view_->Show(model_.Grid());
}

void GuiOnlineTools::ViewAddressMap() {
  // AddrMapTarget fills slot along with returning the adapter; slot starts at zero.
  int slot = 0;
  AdapterNode* adapter = AddrMapTarget(tree_.SelectedNode(), slot);
  if (adapter == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kNoSelectedNaBox, prjcode::kNoSelectedNa), PromptIcon::Warning);
    return;
  }
  online_.Binder().ShowAddressMap(*adapter, slot);
}

void GuiOnlineTools::ExportAddressMap() {
  Node* selection = tree_.SelectedNode();
  ProjectNode* project = ProjectOfNode(selection);
  if (project == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
    return;
  }
  // The selected station, or the whole project when the project is selected.
  std::vector<AdapterNode*> adapters;
  if (AdapterNode* adapter = AdapterOfNode(selection)) {
    adapters.push_back(adapter);
  } else {
    for (const auto& a : project->Adapters()) adapters.push_back(a.get());
  }
  // A single adapter names the file only when a station is selected, not the project. Example:
  // selecting project P, even with only adapter A, gives a name built from P.
  const Node& scope = adapters.size() == 1 && selection != project ? static_cast<Node&>(*adapters[0]) : *project;
  const std::string proposed = StrFormat(kAddressMapFileName, scope.GetName().c_str());
  const std::filesystem::path start = session_.Folders().projects / proposed;
  const std::optional<std::string> file = prompter_.ChooseSaveFile(start.string(), {kAddressMapFileFilter, "csv"});
  // Cancelling the save dialog ends the command before anything is collected.
  if (!file) return;
  BinderAddressMapSource source(online_.Binder());
  const std::optional<std::vector<AddressMapExportRow>> rows = CollectAddressMap(adapters, source);
  // A failed collection reports the chosen file name and writes nothing.
  if (!rows) {
    prompter_.ShowMessage(StrFormat(kAddressMapExportFailed, file->c_str()), PromptIcon::Error);
    return;
  }
  SaveAddressMapCsv(*file, *rows, prompter_);
}

void GuiOnlineTools::SpecialCommands() {
  AdapterNode* adapter = AdapterOfNode(tree_.SelectedNode());
  if (adapter == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kNoSelectedNaBox, prjcode::kNoSelectedNa), PromptIcon::Warning);
    return;
  }
  // The model receives the adapter's label in the current view mode and a busy runner that goes
  // through OnlineCommands::RunBusy. Long special commands therefore show the same busy dialog as
  // the other online operations.
  SpecialCommandDialogModel model(
      online_.Binder(), prompter_, *adapter, adapter->TreeLabel(projects_.Workspace().ViewMode()),
      [this](std::string_view title, int ms, const std::function<int()>& work) { return online_.RunBusy(title, ms, work); });
  run_special_dialog(model);
}

void GuiOnlineTools::ModbusMessenger() { online_.Binder().OpenModbusMessenger(); }

}  // namespace kestrion
