/*
 * Runs the Online commands: monitoring start and stop, transfers and compares with the offline
 * project, all on the selected tree node, through a monitor and a transfer part that share one
 * driver binder. Results go back to the main window through the callbacks it sets (selection,
 * state view, validation view) and the StateChanged and ProjectValuesChanged signals. Blocking
 * driver work runs on the job runner's thread via RunBusy, while a progress dialog turns a local
 * event loop. A status timer and one refresh timer per monitored project drive the periodic
 * updates.
 */
#include "online_commands.h"
#include "ui_text.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

#include "project/workspace.h"
#include "transfer_dialogs.h"

namespace kestrion {
namespace {

// The busy bar measures time, not progress: it moves over the expected time
// and waits near its end until the work is done.
constexpr int kBusyRange = 300;
constexpr int kBusyTickMs = 100;

// Steps per 100 ms tick so the bar spans kBusyRange over the expected time, with a floor of 1 s
// and one step. For 30000 ms: 300 ticks, step 1; for 500 ms: clamped to 1000, 10 ticks, step 30;
// for 3000000 ms: 300/30000 is 0, raised to 1.
int BusyStep(int expected_ms) { return std::max(1, kBusyRange / (std::max(expected_ms, 1000) / kBusyTickMs)); }

}  // namespace

OnlineCommands::OnlineCommands(ProjectWorkspace& workspace, Prompter& prompter, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      binder_(workspace, loader_, prompter, OnlineSettings{}),
      monitor_(binder_, *this),
      transfers_(binder_, *this) {
  // Projects are bound when created or opened, adapters when added. The
  // workspace belongs to the project commands, created before this object
  // and so destroyed before it: the hooks are never left dangling there.
  workspace_.SetBindingHooks(&binder_);
  // Started only by StartStatusTimer; each timeout refreshes the communication state of every
  // project, then StateChanged lets the main window redraw its status pane and commands.
  status_timer_ = new QTimer(this);
  connect(status_timer_, &QTimer::timeout, this, [this] {
    monitor_.UpdateCommStatusOfAllProjects();
    emit StateChanged();
  });
}

// Blocks until a started job has ended, before the members it works with are destroyed.
OnlineCommands::~OnlineCommands() { jobs_.Wait(); }

void OnlineCommands::Connect(QAction* start, QAction* stop) {
  connect(start, &QAction::triggered, this, &OnlineCommands::StartMonitoring);
  connect(stop, &QAction::triggered, this, &OnlineCommands::StopMonitoring);
}

void OnlineCommands::StartMonitoring() {
  // The selection's project is the target; with no selection source or nothing that yields a
  // project, the command does nothing.
  ProjectNode* project = ProjectOf(selected_ ? selected_() : nullptr);
  if (project == nullptr) return;
  // Start blocks this thread, so the wait cursor covers it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  monitor_.Start(*project);
  QApplication::restoreOverrideCursor();
  emit StateChanged();
}

void OnlineCommands::StopMonitoring() {
  ProjectNode* project = ProjectOf(selected_ ? selected_() : nullptr);
  if (project == nullptr) return;
  monitor_.Stop(*project);
  emit StateChanged();
}

void OnlineCommands::ConnectTransfers(const TransferActions& actions) {
  // A null action is skipped, so a caller may leave out transfers it does not offer.
  auto hook = [this](QAction* action, auto slot) {
    if (action) connect(action, &QAction::triggered, this, slot);
  };
  hook(actions.compare, [this] { CompareWithOffline(); });
  hook(actions.download, [this] { RunTransfer(&OnlineTransfers::OnOnlineDownload); });
  hook(actions.upload, [this] { RunTransfer(&OnlineTransfers::OnOnlineUpload); });
  hook(actions.reset, [this] { RunTransfer(&OnlineTransfers::OnOnlineResetParameters); });
  hook(actions.copy, [this] { RunTransfer(&OnlineTransfers::OnOnlineCopyToOffline); });
}

// The current tab goes along so the transfer knows which view is on screen.
void OnlineCommands::RunTransfer(int (OnlineTransfers::*command)(Node*, int)) {
  Node* selected = selected_ ? selected_() : nullptr;
  if (selected == nullptr) return;
  ProjectNode* project = ProjectOf(selected);
  const bool was_modified = project && project->Modified();
  (transfers_.*command)(selected, views_.CurrentTab());
  // Only a change of the modified flag is signalled, e.g. a clean project made modified by a copy,
  // so the tree row and title are redrawn.
  if (project && project->Modified() != was_modified) emit ProjectValuesChanged(project);
  emit StateChanged();
}

void OnlineCommands::CompareWithOffline() {
  // Null when the selection offers no adapter to compare; the compare's busy bar expects 30 s.
  AdapterNode* adapter = transfers_.PrepareCompare(selected_ ? selected_() : nullptr);
  if (adapter == nullptr) return;
  CompareOfflineDialog dialog(
      transfers_.Comparer(), [this](std::string_view title, const std::function<int()>& work) {
        return RunBusy(title, 30000, work);
      },
      binder_.GetPrompter(), adapter, adapter->TreeLabel(workspace_.ViewMode()), DialogParent());
  dialog.exec();
}

QWidget* OnlineCommands::DialogParent() const { return qobject_cast<QWidget*>(parent()); }

void OnlineCommands::ShowValidationResult(const ValidationReport& report) {
  if (show_validation_) show_validation_(report);
}

void OnlineCommands::ShowCompareResult(const std::vector<CompareEntry>& entries) {
  // The commands act on the selection: its adapter is the one compared
  // again; a project (monitoring start) has none to offer.
  Node* selected = selected_ ? selected_() : nullptr;
  // A module stands for its adapter, an adapter for itself; a project gives none and an empty
  // label.
  auto* module = dynamic_cast<ModuleNode*>(selected);
  AdapterNode* adapter = module ? module->Adapter() : dynamic_cast<AdapterNode*>(selected);
  const std::string label = adapter ? adapter->TreeLabel(workspace_.ViewMode()) : std::string();
  CompareOfflineDialog dialog(
      transfers_.Comparer(), [this](std::string_view title, const std::function<int()>& work) {
        return RunBusy(title, 30000, work);
      },
      binder_.GetPrompter(), adapter, label, DialogParent());
  dialog.ShowEntries(entries);
  dialog.exec();
}

TargetChoice OnlineCommands::ChooseTarget(const TargetChoiceRequest& request) {
  TargetChoiceDialog dialog(request, DialogParent());
  dialog.exec();
  return dialog.Choice();
}

QString OnlineCommands::StatusText() const {
  if (!workspace_.AnyMonitoring()) return UiText("Offline");
  return UiText("Online: %1 of %2 adapters communicate")
      .arg(monitor_.CommunicatingCount())
      .arg(monitor_.MonitoredAdapterCount());
}

void OnlineCommands::StartRefreshTimer(ProjectNode& project, int period_ms) {
  // The first call adds a null entry and creates the timer; later calls keep it and restart it
  // with the new period.
  QTimer*& timer = refresh_timers_[&project];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, &project] {
      monitor_.OnRefreshTimer(project, selected_ ? selected_() : nullptr);
    });
  }
  timer->start(period_ms);
}

void OnlineCommands::StopRefreshTimer(ProjectNode& project) {
  auto it = refresh_timers_.find(&project);
  if (it == refresh_timers_.end()) return;
  it->second->stop();
  // Deletion is deferred, so a stop called from inside this timer's own timeout leaves it intact
  // until that signal returns.
  it->second->deleteLater();
  refresh_timers_.erase(it);
}

void OnlineCommands::StartStatusTimer(int period_ms) { status_timer_->start(period_ms); }

void OnlineCommands::StopStatusTimer() { status_timer_->stop(); }

void OnlineCommands::LinkStateChanged(Node& node, LinkState state) {
  if (show_state_) show_state_(node, state);
}

int OnlineCommands::RunBusy(std::string_view title, int expected_ms, const std::function<int()>& work) {
  // The blocking driver calls run on the job runner's thread; the dialog and
  // every widget stay on this one.
  if (!jobs_.Start(std::string(title), expected_ms, false, [&work](JobControl&) { return work(); })) return 0;
  QProgressDialog dialog(QString::fromStdString(std::string(title)), QString(), 0, kBusyRange,
                         qobject_cast<QWidget*>(parent()));
  dialog.setObjectName("CommBusyDialog");
  dialog.setWindowTitle(UiText("Communicating...."));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(0);
  dialog.setValue(2);
  const int step = BusyStep(expected_ms);
  QEventLoop loop;
  QTimer tick;
  connect(&tick, &QTimer::timeout, &loop, [&] {
    if (!jobs_.Running()) {
      loop.quit();
      return;
    }
    // The bar stops short of 295: with step 1 from 2 it gets there after 293 ticks, about 29 s,
    // and waits until the job ends.
    if (dialog.value() + step < kBusyRange - 5) dialog.setValue(dialog.value() + step);
  });
  tick.start(kBusyTickMs);
  // A job already finished here skips the loop and its first 100 ms tick; Wait then gives the
  // work's result.
  if (jobs_.Running()) loop.exec();
  dialog.setValue(kBusyRange);
  return jobs_.Wait();
}

}  // namespace kestrion
