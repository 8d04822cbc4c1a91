// The Online menu's commands in the main window: Start and Stop Monitoring,
// the per-project refresh timers and the one-second
// status timer, the busy dialog of long online operations, and Compare,
// Download, Upload, Reset Parameter and Copy to Project with their dialogs.
// The rules are the online library's; this class owns the timers and dialogs.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "online/binding.h"
#include "online/job_runner.h"
#include "online/monitoring.h"
#include "online/transfers.h"
#include "online/view_router.h"

class QAction;
class QTimer;

namespace kestrion {

class ProjectWorkspace;
class Prompter;

class OnlineCommands : public QObject, public TransferHost {
  Q_OBJECT
 public:
  OnlineCommands(ProjectWorkspace& workspace, Prompter& prompter, QObject* parent);
  ~OnlineCommands() override;

  // The selected node (the commands act on its project).
  void SetSelection(std::function<Node*()> selected) { selected_ = std::move(selected); }
  // Where the program folder and log switches come from; read at every
  // binding, since the configuration is read after the window exists.
  void SetSettingsSource(std::function<OnlineSettings()> source) { binder_.SetSettingsSource(std::move(source)); }
  // Shows a node's online state (the project tree).
  void SetStateView(std::function<void(Node&, LinkState)> show) { show_state_ = std::move(show); }
  void Connect(QAction* start, QAction* stop);
  // The transfer commands and Compare with Offline.
  struct TransferActions {
    QAction* compare = nullptr;
    QAction* download = nullptr;
    QAction* upload = nullptr;
    QAction* reset = nullptr;
    QAction* copy = nullptr;
  };
  void ConnectTransfers(const TransferActions& actions);
  // Shows the Validation Result window.
  void SetValidationView(std::function<void(const ValidationReport&)> show) { show_validation_ = std::move(show); }

  void StartMonitoring();
  void StopMonitoring();
  void CompareWithOffline();

  ProjectMonitor& Monitor() { return monitor_; }
  OnlineTransfers& Transfers() { return transfers_; }
  DriverBinder& Binder() { return binder_; }
  // The tabs an online refresh reaches (the main view sets the current tab).
  ViewRefreshRouter& Views() { return views_; }
  // "Offline", or how many adapters of the monitoring projects communicate.
  QString StatusText() const;

  // MonitorHost
  void StartRefreshTimer(ProjectNode& project, int period_ms) override;
  void StopRefreshTimer(ProjectNode& project) override;
  void StartStatusTimer(int period_ms) override;
  void StopStatusTimer() override;
  void LinkStateChanged(Node& node, LinkState state) override;
  void OnlineRefresh(std::string_view view_name, int flag) override { views_.OnlineRefresh(view_name, flag); }
  void RefreshView(int flag, std::string_view view_name) override { views_.RefreshView(flag, view_name); }
  int RunBusy(std::string_view title, int expected_ms, const std::function<int()>& work) override;
  void ShowValidationResult(const ValidationReport& report) override;
  // The compare dialog with a prepared list, for the selection's adapter.
  void ShowCompareResult(const std::vector<CompareEntry>& entries) override;
  TargetChoice ChooseTarget(const TargetChoiceRequest& request) override;

 signals:
  // Monitoring started or stopped, or a state changed: commands and the
  // status bar follow.
  void StateChanged();
  // A command changed the project's values (Copy to Project).
  void ProjectValuesChanged(Node* node);

 private:
  ProjectWorkspace& workspace_;
  DlopenDriverLoader loader_;
  DriverBinder binder_;
  ProjectMonitor monitor_;
  OnlineTransfers transfers_;
  JobRunner jobs_;
  ViewRefreshRouter views_;
  std::function<Node*()> selected_;
  std::function<void(Node&, LinkState)> show_state_;
  std::map<ProjectNode*, QTimer*> refresh_timers_;
  QTimer* status_timer_ = nullptr;
  std::function<void(const ValidationReport&)> show_validation_;

  QWidget* DialogParent() const;
  // Runs one transfer command on the selection and the current tab.
  void RunTransfer(int (OnlineTransfers::*command)(Node*, int));
};

}  // namespace kestrion
