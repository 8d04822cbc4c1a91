// The main window's Online part: monitoring commands, state icons in the
// project tree and the status bar's communication count.
#include <QLabel>
#include <QStyle>
#include <QTreeWidgetItemIterator>

#include "main_window.h"
#include "online_commands.h"
#include "project_commands.h"
#include "project_window.h"

namespace kestrion {

namespace {

// The driver may deliver the categories the log shows or writes.
DriverLogOptions LogOptionsOf(const LogSwitches& s) {
  return {s.wnd_general || s.file_general, s.wnd_error || s.file_error,
          s.wnd_communication || s.file_communication, s.wnd_developer || s.file_developer};
}

// The icon of a state image.
QIcon StateIcon(const QStyle& style, StateImage image) {
  switch (image) {
    case StateImage::Project: return style.standardIcon(QStyle::SP_DirIcon);
    case StateImage::Adapter: return style.standardIcon(QStyle::SP_DriveNetIcon);
    case StateImage::ProjectMonitoring: return style.standardIcon(QStyle::SP_MediaPlay);
    case StateImage::ProjectAllFailed: return style.standardIcon(QStyle::SP_MessageBoxCritical);
    case StateImage::AdapterOk: return style.standardIcon(QStyle::SP_DialogApplyButton);
    case StateImage::AdapterFailed: return style.standardIcon(QStyle::SP_DialogCancelButton);
    case StateImage::AdapterBusFault: return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case StateImage::AdapterFieldPowerOff:
    case StateImage::AdapterBusFaultFieldPowerOff: return style.standardIcon(QStyle::SP_BrowserStop);
  }
  return {};
}

// Sets the icon of the node's row only.
void ShowNodeState(ProjectWindow& tree, const Wrapper& node, StateImage image) {
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole + 1).value<quintptr>() == reinterpret_cast<quintptr>(&node)) {
      (*it)->setIcon(0, StateIcon(*tree.style(), image));
      return;
    }
  }
}

}  // namespace

void MainWindow::AttachOnline() {
  online_ = new OnlineCommands(projects_->Workspace(), prompter_, this);
  online_->SetSettingsSource([this] {
    const AppConfig& config = session_.Config();
    return OnlineSettings{session_.Folders().program, LogOptionsOf(config.log), config.language};
  });
  online_->SetSelection([this] { return project_window_->SelectedNode(); });
  online_->SetStateView([this](Wrapper& node, StateImage image) { ShowNodeState(*project_window_, node, image); });
  online_->Connect(Command("&Online/Start Monitoring"), Command("&Online/Stop Monitoring"));
  connect(online_, &OnlineCommands::StateChanged, this, [this] {
    status_panes_[1]->setText(online_->StatusText());
    // Edit and File commands depend on whether a project monitors.
    UpdateFileCommands();
  });
}

}  // namespace kestrion
