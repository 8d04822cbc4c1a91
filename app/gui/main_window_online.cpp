// The main window's Online part: monitoring commands, state icons in the
// project tree and the status bar's communication count.
#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include "auto_scan_dialog.h"
#include "comment_view.h"
#include "edit_commands.h"
#include "gui_texts.h"
#include "main_window.h"
#include "online_commands.h"
#include "project_commands.h"
#include "project_tree_model.h"
#include "project_window.h"

namespace kestrion {

namespace {

// The driver may deliver the categories the log shows or writes.
DriverLogOptions LogOptionsOf(const LogSwitches& s) {
  return {s.wnd_general || s.file_general, s.wnd_error || s.file_error,
          s.wnd_communication || s.file_communication, s.wnd_developer || s.file_developer};
}

// The tree's badge for an online state. Bus fault with field power off shows
// as field power off: the model has one badge per row.
NodeState TreeState(LinkState state) {
  switch (state) {
    case LinkState::Project:
    case LinkState::Adapter: return NodeState::None;
    case LinkState::ProjectMonitoring:
    case LinkState::AdapterOk: return NodeState::MonitoringOk;
    case LinkState::ProjectAllFailed:
    case LinkState::AdapterFailed: return NodeState::MonitoringFailed;
    case LinkState::AdapterBusFault: return NodeState::BusFault;
    case LinkState::AdapterFieldPowerOff:
    case LinkState::AdapterBusFaultFieldPowerOff: return NodeState::FieldPowerOff;
  }
  return NodeState::None;
}

}  // namespace

void MainWindow::AttachOnline() {
  online_ = new OnlineCommands(projects_->Workspace(), prompter_, this);
  online_->SetSettingsSource([this] {
    const AppConfig& config = session_.Config();
    return OnlineSettings{session_.Folders().drivers, LogOptionsOf(config.log), config.language};
  });
  online_->SetSelection([this] { return project_window_->SelectedNode(); });
  online_->SetStateView(
      [this](Node& node, LinkState state) { project_window_->Model()->setNodeState(&node, TreeState(state)); });
  online_->Connect(Wire(CommandId::StartMonitoring), Wire(CommandId::StopMonitoring));
  connect(Wire(CommandId::AutomaticScan), &QAction::triggered, this, [this] {
    ProjectNode* project = project_window_->SelectedProject();
    if (project == nullptr) return;
    RunAutoScanCommand(*online_, projects_->Workspace(), prompter_, *project, [this] { main_view_->setCurrentIndex(0); },
                       this);
    project_window_->Refresh(projects_->Workspace());
    UpdateCommands();
  });
  online_->ConnectTransfers({Wire(CommandId::Compare), Wire(CommandId::Download), Wire(CommandId::Upload),
                             Wire(CommandId::ResetParameter), Wire(CommandId::CopyToProject)});
  online_->SetValidationView([this](const ValidationReport& report) {
    edits_->show_validation(report, session_.Folders().help / guitext::kValidationHelpPage);
  });
  connect(online_, &OnlineCommands::ProjectValuesChanged, this, [this](Node* node) {
    project_window_->Model()->RefreshNode(node);
    UpdateTitle();
  });
  // The tab views take online values once they exist; until then the routing
  // knows their names and which one is on screen.
  std::vector<ViewRefreshRouter::View> views;
  for (const char* name : kViewNames) views.push_back({name, {}, {}});
  online_->Views().SetViews(std::move(views));
  online_->Views().Attach(kViewNames[4], {}, [this](int) { comment_view_->Refresh(); });
  online_->Views().SetCurrentTab(main_view_->currentIndex());
  connect(main_view_, &QTabWidget::currentChanged, this, [this](int tab) { online_->Views().SetCurrentTab(tab); });
  connect(online_, &OnlineCommands::StateChanged, this, [this] {
    status_panes_[1]->setText(online_->StatusText());
    UpdateCommands();
  });
}

}  // namespace kestrion
