// Project monitoring: start with its checks, stop, the per-project refresh
// timer and the one-second status timer, the online states of the project
// tree, and which online commands the selection allows.
//
// The timers belong to the front-end: it starts and stops them when asked
// (MonitorHost) and calls OnRefreshTimer / UpdateCommStatusOfAllProjects when they
// fire. Tests call the same methods directly.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "online/binding.h"
#include "online/compare.h"
#include "project/validation.h"

namespace kestrion {

// Compares one station with the project at the configuration level: 1 equal,
// 2 different (entries appended), anything else no communication.
using StationCompare = std::function<int(AdapterNode& adapter, std::vector<CompareEntry>& differences)>;

// The main window's part of monitoring. Every method has a do-nothing default
// so that tests and the command-line tool override only what they watch.
class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  virtual void StartRefreshTimer(ProjectNode& /*project*/, int /*period_ms*/) {}
  virtual void StopRefreshTimer(ProjectNode& /*project*/) {}
  virtual void StartStatusTimer(int /*period_ms*/) {}
  virtual void StopStatusTimer() {}
  // A node's online state changed.
  virtual void LinkStateChanged(Node& /*node*/, LinkState /*state*/) {}
  // The current tab's online-value update (empty name: whatever tab is shown).
  virtual void OnlineRefresh(std::string_view /*view_name*/, int /*flag*/) {}
  virtual void RefreshView(int /*flag*/, std::string_view /*view_name*/) {}
  // The validation result and compare result dialogs.
  virtual void ShowValidationResult(const ValidationReport& /*report*/) {}
  virtual void ShowCompareResult(const std::vector<CompareEntry>& /*entries*/) {}
  // Runs a blocking online operation while a busy indicator shows; returns
  // work's result. The front-end may run work on another thread.
  virtual int RunBusy(std::string_view /*title*/, int /*expected_ms*/, const std::function<int()>& work) {
    return work();
  }
};

// Whether some adapter of the project can communicate, so that monitoring
// can start (an adapter with a driver whose device is not one of the
// non-communicating ones).
bool ProjectCanCommunicate(const ProjectNode& project);

// Adapters that cannot communicate although their bus can (DeviceID texts).
bool IsNonCommunicatingAdapter(const NADef& def);

class ProjectMonitor {
 public:
  ProjectMonitor(DriverBinder& binder, MonitorHost& host);

  // The station check at start; by default the configuration compare of
  // OfflineComparer (tests script their own).
  void SetStationCompare(StationCompare compare) { compare_ = std::move(compare); }

  // Start Monitoring: 1 started; 0 refused or failed (messages shown).
  int Start(ProjectNode& project);
  // Stop Monitoring: with ask, only after the user confirms. 1 stopped, 0 not.
  int Stop(ProjectNode& project, bool ask = true);
  // The project's refresh timer fired; refreshes only when the selected
  // node's project is this one and monitors.
  void OnRefreshTimer(ProjectNode& project, const Node* selected);
  // The status timer fired: every monitoring adapter's state.
  void UpdateCommStatusOfAllProjects();
  // "View Update Time" changed: a monitoring project's timer takes it at once.
  void UpdateTimeChanged(ProjectNode& project);

  LinkState LinkStateOf(const Node& node) const;
  // Adapters of monitoring projects whose device state is 1 (status bar).
  int CommunicatingCount() const;
  int MonitoredAdapterCount() const;

 private:
  bool DuplicateAddresses(const ProjectNode& project) const;
  bool OfflineCheckPasses(const ProjectNode& project);
  bool StationsMatch(ProjectNode& project);
  void SetLinkState(Node& node, LinkState state);

  DriverBinder& binder_;
  MonitorHost& host_;
  OfflineComparer comparer_;
  StationCompare compare_;
};

// Whether a monitored adapter has lost its station: monitoring and its last
// device state is 2 (the Image view then shows the "-OFF" pictures).
bool CommunicationLost(const AdapterNode& adapter);

// The project a node belongs to, or null.
ProjectNode* ProjectOf(const Node* node);

}  // namespace kestrion
