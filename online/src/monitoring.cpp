/*
 * Starts, stops and tracks monitoring of projects and their adapters through the driver binder,
 * reporting to a MonitorHost. Start passes three gates in order: no network address shared with
 * another monitoring project, a valid offline project, and stations that match the configuration.
 * It then starts each bound adapter, marks the nodes as monitoring and starts the refresh and
 * status timers. Stop undoes these steps. Timer callbacks refresh the selected project's view and
 * poll each started adapter's status, turning it into a link state stored in the adapter's or
 * project's link record.
 */
#include "online/monitoring.h"

#include <algorithm>
#include <set>

#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/messages.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

// Only codes kCommTcp and 1 count as network, and only these are checked for shared addresses.
bool IsNetwork(int code) { return code == kCommTcp || code == 1; }

int AdapterCode(const AdapterNode& adapter) {
  // A missing definition or project is treated as having no driver; otherwise the code comes from
  // the definition and the project's communication type.
  if (adapter.Def() == nullptr || adapter.Project() == nullptr) return kCommNoDriver;
  return CommTypeCodeFor(*adapter.Def(), CommTypeText(adapter.Project()->CommType()));
}

bool CanCommunicate(const AdapterNode& adapter) {
  const int code = AdapterCode(adapter);
  return code != kCommNone && code != kCommNoDriver && !IsNonCommunicatingAdapter(*adapter.Def());
}

}  // namespace

bool IsNonCommunicatingAdapter(const NADef& def) {
  // By number, so that "0x3644", "0X3644" and "3644" are the same device.
  static constexpr uint16_t kIds[] = {0x36A0, 0x3644, 0x36C0, 0x35E0};
  const uint16_t id = ParseProductId(def.device_id);
  return std::any_of(std::begin(kIds), std::end(kIds), [&](uint16_t blocked) { return id == blocked; });
}

bool CommunicationLost(const AdapterNode& adapter) {
  const AdapterLink* link = DriverBinder::Link(adapter);
  // An adapter counts as lost only while it is monitoring, has a link, and its last device status
  // is 2.
  return adapter.Monitoring() && link != nullptr && link->last_status.device == 2;
}

ProjectNode* ProjectOf(const Node* node) {
  // Walks up from a module or adapter to its project and returns a project as itself; any other
  // node, or a module without an adapter, gives null.
  if (auto* project = dynamic_cast<const ProjectNode*>(node)) return const_cast<ProjectNode*>(project);
  if (auto* adapter = dynamic_cast<const AdapterNode*>(node)) return adapter->Project();
  if (auto* module = dynamic_cast<const ModuleNode*>(node)) return module->Adapter() ? module->Adapter()->Project() : nullptr;
  return nullptr;
}

ProjectMonitor::ProjectMonitor(DriverBinder& binder, MonitorHost& host)
    : binder_(binder), host_(host), comparer_(binder), compare_([this](AdapterNode& adapter, std::vector<CompareEntry>& list) {
        return comparer_.CompareOffline(list, kTagNA, &adapter, false);
      }) {}

// Collects the normalised communication keys of network adapters in every other monitoring
// project, then logs each adapter of this project whose key is among them. Every match is logged
// before returning, and adapters without a key are ignored.
bool ProjectMonitor::DuplicateAddresses(const ProjectNode& project) const {
  std::set<std::string> in_use;
  for (const auto& other : binder_.Workspace().Projects()) {
    if (other.get() == &project || !other->Monitoring()) continue;
    for (const auto& adapter : other->Adapters()) {
      const int code = AdapterCode(*adapter);
      if (!IsNetwork(code)) continue;
      if (auto key = NormalisedCommKey(code, CommSettingsOf(*adapter))) in_use.insert(*key);
    }
  }
  bool found = false;
  for (const auto& adapter : project.Adapters()) {
    const int code = AdapterCode(*adapter);
    if (!IsNetwork(code)) continue;
    const std::optional<std::string> key = NormalisedCommKey(code, CommSettingsOf(*adapter));
    if (key && in_use.count(*key)) {
      const std::string label = adapter->TreeLabel(binder_.Workspace().ViewMode());
      LogKestrion(LogCategory::Error, StrFormat(onlmsg::kSameCommLog, label.c_str()));
      found = true;
    }
  }
  return found;
}

bool ProjectMonitor::OfflineCheckPasses(const ProjectNode& project) {
  const ProjectWorkspace& workspace = binder_.Workspace();
  ValidationReport report =
      ValidateProject(project, workspace.ViewMode(), workspace.GetCatalog().Errors());
  if (report.valid) return true;
  // On failure the message is shown first, then the host gets the report.
  binder_.GetPrompter().ShowMessage(onlmsg::kOfflineInvalid, PromptIcon::Error);
  host_.ShowValidationResult(report);
  return false;
}

bool ProjectMonitor::StationsMatch(ProjectNode& project) {
  std::vector<CompareEntry> collected;
  const int view_mode = binder_.Workspace().ViewMode();
  host_.RunBusy(onlmsg::kCheckingConfiguration, 30000, [&] {
    for (const auto& adapter : project.Adapters()) {
      std::vector<CompareEntry> differences;
      // A result of 1 adds nothing. A result of 2 adds an adapter head row followed by that
      // adapter's differences. Any other result adds a head row with the communication-failure
      // text and stops checking further adapters.
      const int result = compare_(*adapter, differences);
      if (result == 1) continue;
      const bool different = result == 2;
      CompareEntry head;
      head.kind = kCompareAdapterEntry;
      head.item = adapter->TreeLabel(view_mode);
      if (!different) head.result = onlmsg::kCommunicationFail;
      differences.insert(differences.begin(), std::move(head));
      collected.insert(collected.end(), differences.begin(), differences.end());
      if (!different) break;
    }
    // The busy callback always returns 1; the outcome travels back in collected.
    return 1;
  });
  if (collected.empty()) return true;
  binder_.GetPrompter().ShowMessage(onlmsg::kOnlineDifferent, PromptIcon::Error);
  host_.ShowCompareResult(collected);
  return false;
}

int ProjectMonitor::Start(ProjectNode& project) {
  // Returns 0 when the project is already monitoring or any gate fails, and 1 once monitoring is
  // running.
  if (project.Monitoring()) return 0;
  if (DuplicateAddresses(project)) {
    binder_.GetPrompter().ShowMessage(onlmsg::kSameCommBox, PromptIcon::Error);
    return 0;
  }
  if (!OfflineCheckPasses(project)) return 0;
  if (!StationsMatch(project)) return 0;

  // With a shared driver instance each adapter is started in multi-drop mode and the project
  // itself is started too; the project start alone then decides whether anything started.
  const bool multi_drop = binder_.HasSharedInstance(project);
  bool started = false;
  for (const auto& adapter : project.Adapters()) {
    // Unbound adapters, and those whose start does not return 1, stay unmarked.
    if (!binder_.IsBound(*adapter) || binder_.StartMonitoring(*adapter, multi_drop) != 1) continue;
    SetMonitoring(*adapter, true);
    DriverBinder::Link(*adapter)->started = true;
    started = true;
  }
  SetMonitoring(project, true);
  if (multi_drop) started = binder_.StartMonitoring(project) > 0;
  if (!started) {
    // Nothing polls: the whole project stays stopped.
    SetMonitoring(project, false);
    for (const auto& adapter : project.Adapters()) {
      SetMonitoring(*adapter, false);
      if (AdapterLink* link = DriverBinder::Link(*adapter)) link->started = false;
    }
    return 0;
  }
  for (const auto& adapter : project.Adapters()) {
    // Every adapter's status is reset, so polling starts from a blank status.
    if (AdapterLink* link = DriverBinder::Link(*adapter)) link->last_status = {};
    // Adapters that did not start show as failed from the beginning.
    if (!adapter->Monitoring()) SetLinkState(*adapter, LinkState::AdapterFailed);
  }
  host_.StartRefreshTimer(project, project.mon_update_time);
  host_.StartStatusTimer(1000);
  SetLinkState(project, LinkState::ProjectMonitoring);
  host_.RefreshView(1, "ParametersView");
  const std::string label = project.TreeLabel(binder_.Workspace().ViewMode());
  LogKestrion(LogCategory::General, StrFormat(onlmsg::kMonitoringStarted, label.c_str()));
  return 1;
}

int ProjectMonitor::Stop(ProjectNode& project, bool ask) {
  // Returns 0 when the project is not monitoring or the user declines to stop.
  if (!project.Monitoring()) return 0;
  if (ask && binder_.GetPrompter().Ask(StrFormat(onlmsg::kAskStop, project.GetName().c_str()), PromptButtons::YesNo,
                                       PromptIcon::Question) != PromptAnswer::Yes) {
    return 0;
  }
  // The project is marked stopped first. A shared instance is stopped before the adapters, and
  // only adapters that actually started are stopped in the driver.
  SetMonitoring(project, false);
  const bool multi_drop = binder_.HasSharedInstance(project);
  if (multi_drop) binder_.StopMonitoring(project);
  for (const auto& adapter : project.Adapters()) {
    AdapterLink* link = DriverBinder::Link(*adapter);
    if (link && link->started) binder_.StopMonitoring(*adapter, multi_drop);
    SetMonitoring(*adapter, false);
    if (link) {
      link->started = false;
      link->last_status = {};
    }
    SetLinkState(*adapter, LinkState::Adapter);
  }
  host_.StopRefreshTimer(project);
  SetLinkState(project, LinkState::Project);
  host_.RefreshView(1, "ParametersView");
  const std::string label = project.TreeLabel(binder_.Workspace().ViewMode());
  LogKestrion(LogCategory::General, StrFormat(onlmsg::kMonitoringStopped, label.c_str()));
  // The status timer serves all projects, so it stops only when no project is monitoring.
  if (!binder_.Workspace().AnyMonitoring()) host_.StopStatusTimer();
  return 1;
}

void ProjectMonitor::OnRefreshTimer(ProjectNode& project, const Node* selected) {
  // Refreshes only when the selected node belongs to this project and the project is monitoring.
  if (project.Monitoring() && ProjectOf(selected) == &project) host_.OnlineRefresh("", 0);
}

void ProjectMonitor::UpdateCommStatusOfAllProjects() {
  for (const auto& project : binder_.Workspace().Projects()) {
    if (!project->Monitoring()) continue;
    // An adapter counts as failed when it never started or when its last device status is 2; a
    // successful status read refreshes the view and sets the adapter's state from that status.
    size_t failed = 0;
    for (const auto& adapter : project->Adapters()) {
      AdapterLink* link = DriverBinder::Link(*adapter);
      if (link == nullptr || !link->started) {
        // Never started: failed, without asking the driver.
        ++failed;
        SetLinkState(*adapter, LinkState::AdapterFailed);
        continue;
      }
      CommStatus status;
      if (binder_.ReadCommStatus(*adapter, status) == 1) {
        host_.OnlineRefresh("", 1);
        SetLinkState(*adapter, AdapterLinkState(status));
      }
      if (link->last_status.device == 2) ++failed;
    }
    // All-failed is shown when every adapter failed, and also for a project with no adapters,
    // since 0 >= 0.
    SetLinkState(*project, failed >= project->Adapters().size() ? LinkState::ProjectAllFailed
                                                             : LinkState::ProjectMonitoring);
  }
}

void ProjectMonitor::UpdateTimeChanged(ProjectNode& project) {
  if (project.Monitoring()) host_.StartRefreshTimer(project, project.mon_update_time);
}

void ProjectMonitor::SetLinkState(Node& node, LinkState state) {
  LinkState* stored = nullptr;
  if (dynamic_cast<AdapterNode*>(&node)) {
    stored = &static_cast<AdapterLink&>(OnlineStateOf(node)).state;
  } else if (dynamic_cast<ProjectNode*>(&node)) {
    stored = &static_cast<ProjectLink&>(OnlineStateOf(node)).state;
  }
  // Only adapters and projects hold a state; other nodes are ignored, and the host hears only of
  // real changes.
  if (stored == nullptr || *stored == state) return;
  *stored = state;
  host_.LinkStateChanged(node, state);
}

LinkState ProjectMonitor::LinkStateOf(const Node& node) const {
  // An adapter or project without a link reports its plain state.
  if (auto* adapter = dynamic_cast<const AdapterNode*>(&node)) {
    const AdapterLink* link = DriverBinder::Link(*adapter);
    return link ? link->state : LinkState::Adapter;
  }
  if (auto* project = dynamic_cast<const ProjectNode*>(&node)) {
    const ProjectLink* link = DriverBinder::Link(*project);
    return link ? link->state : LinkState::Project;
  }
  return LinkState::Project;
}

// Counts started adapters in monitoring projects whose last device status is 1.
int ProjectMonitor::CommunicatingCount() const {
  int count = 0;
  for (const auto& project : binder_.Workspace().Projects()) {
    if (!project->Monitoring()) continue;
    for (const auto& adapter : project->Adapters()) {
      const AdapterLink* link = DriverBinder::Link(*adapter);
      if (link && link->started && link->last_status.device == 1) ++count;
    }
  }
  return count;
}

// Counts every adapter of a monitoring project, whether it started or not.
int ProjectMonitor::MonitoredAdapterCount() const {
  int count = 0;
  for (const auto& project : binder_.Workspace().Projects()) {
    if (project->Monitoring()) count += static_cast<int>(project->Adapters().size());
  }
  return count;
}

bool ProjectCanCommunicate(const ProjectNode& project) {
  // True when at least one adapter has a definition, a communication code other than none or no
  // driver, and is not a non-communicating device.
  return std::any_of(project.Adapters().begin(), project.Adapters().end(),
                     [](const auto& adapter) { return adapter->Def() && CanCommunicate(*adapter); });
}

}  // namespace kestrion
