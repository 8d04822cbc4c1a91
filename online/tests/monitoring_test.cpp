// Starting and stopping project monitoring, the timers and the online states,
// against the recording fake driver.
#include "online/monitoring.h"

#include <gtest/gtest.h>

#include <map>

#include "online/messages.h"
#include "online_fixture.h"

namespace kestrion::test {
namespace {

using Names = std::vector<std::string>;

// Records what monitoring asks of the main window.
class RecordingHost : public MonitorHost {
 public:
  // Keyed by project, so StopRefreshTimer's erase leaves the map empty once every project's
  // refresh timer has stopped.
  void StartRefreshTimer(ProjectNode& project, int period_ms) override { refresh[&project] = period_ms; }
  void StopRefreshTimer(ProjectNode& project) override { refresh.erase(&project); }
  void StartStatusTimer(int period_ms) override { status_period = period_ms; }
  // Zero stands for a stopped status timer; the tests read 1000 while any project monitors and 0
  // after the last one stops.
  void StopStatusTimer() override { status_period = 0; }
  void LinkStateChanged(Node& node, LinkState image) override { images[&node] = image; }
  // Only the flag is kept; the tests compare the sequence of flags.
  void OnlineRefresh(std::string_view, int flag) override { refreshes.push_back(flag); }
  void ShowValidationResult(const ValidationReport&) override { ++validation_shown; }
  void ShowCompareResult(const std::vector<CompareEntry>& entries) override { compared = entries; }
  // Runs the work at once on the calling thread and returns its result, so the check inside Start
  // behaves as if a busy dialog had run it; it also expects every busy call to ask for 30000 ms.
  int RunBusy(std::string_view title, int expected_ms, const std::function<int()>& work) override {
    busy.emplace_back(title);
    EXPECT_EQ(expected_ms, 30000);
    return work();
  }

  std::map<ProjectNode*, int> refresh;
  int status_period = 0;
  std::map<Node*, LinkState> images;
  std::vector<int> refreshes;
  int validation_shown = 0;
  std::vector<CompareEntry> compared;
  std::vector<std::string> busy;
};

class Monitoring : public OnlineTest {
 protected:
  // Members are initialised in declaration order, and host is declared before monitor, so the
  // reference handed in here already points at a constructed object.
  Monitoring() : monitor(*binder, host) {
    // The recording driver reports no station; these tests are about starting.
    monitor.SetStationCompare([](AdapterNode&, std::vector<CompareEntry>&) { return 1; });
  }

  // Status bytes per adapter for drvRead of the status area.
  void SetStatus(const AdapterNode& adapter, std::array<uint8_t, 4> bytes) {
    // Keys the bytes by the device id that binding gave the adapter; Link must find a link, which
    // AddAdapter's SetCommProperties creates.
    status[DriverBinder::Link(adapter)->device_id] = bytes;
  }
  void AnswerStatus() {
    // Each read first zeroes the buffer and succeeds for areas other than status; a status read
    // for a device with no entry returns 0, a failed read, and one with an entry copies its four
    // bytes to the start of out.
    driver.on_read = [this](intptr_t device, int, int source, uint8_t* out, size_t length) {
      std::fill(out, out + length, 0);
      if (source != kAreaStatus) return 1;
      auto it = status.find(device);
      if (it == status.end()) return 0;
      std::copy(it->second.begin(), it->second.end(), out);
      return 1;
    };
  }

  RecordingHost host;
  ProjectMonitor monitor;
  std::map<intptr_t, std::array<uint8_t, 4>> status;
};

TEST_F(Monitoring, StartSendsTheListThenStartsEveryAdapterAndTheTimers) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& a = AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  AdapterNode& b = AddAdapter(project, "ZX-3140", {}, "10.0.0.6");
  // Cleared so the names below hold only what Start asked of the driver, not what adding and
  // binding did.
  driver.ClearCalls();

  ASSERT_EQ(monitor.Start(project), 1);
  // Each adapter gets its module list and then its own start, in the order the adapters were
  // added.
  EXPECT_EQ(driver.Names(), (Names{"drvSetModuleList", "drvStartComm", "drvSetModuleList", "drvStartComm"}));
  EXPECT_TRUE(project.Monitoring());
  EXPECT_TRUE(a.Monitoring());
  EXPECT_TRUE(b.Monitoring());
  EXPECT_EQ(host.refresh[&project], 500);
  EXPECT_EQ(host.status_period, 1000);
  EXPECT_EQ(host.busy, (std::vector<std::string>{onlmsg::kCheckingConfiguration}));
  EXPECT_EQ(monitor.LinkStateOf(project), LinkState::ProjectMonitoring);
  EXPECT_FALSE(log.Matching(LogCategory::General, "Project monitoring is started. Project: Plant.").empty());

  // The status timer reads one status per adapter and sets the images.
  AnswerStatus();
  SetStatus(a, {1, 0, 0, 0});
  SetStatus(b, {1, 0, 0x82, 0});
  monitor.UpdateCommStatusOfAllProjects();
  EXPECT_EQ(monitor.LinkStateOf(a), LinkState::AdapterOk);
  EXPECT_EQ(monitor.LinkStateOf(b), LinkState::AdapterBusFaultFieldPowerOff);
  EXPECT_EQ(monitor.CommunicatingCount(), 2);
  // One status pass over two adapters gives two refreshes with flag 1.
  EXPECT_EQ(host.refreshes, (std::vector<int>{1, 1}));

  // One lost: its image only; all lost: the project's too; back again.
  EXPECT_FALSE(CommunicationLost(a));
  // A first byte of 2 instead of 1 puts a into AdapterFailed while b still answers, so the project
  // image stays ProjectMonitoring.
  SetStatus(a, {2, 0, 0, 0});
  monitor.UpdateCommStatusOfAllProjects();
  EXPECT_EQ(monitor.LinkStateOf(a), LinkState::AdapterFailed);
  EXPECT_EQ(monitor.LinkStateOf(project), LinkState::ProjectMonitoring);
  EXPECT_TRUE(CommunicationLost(a));   // the Image tab's "-OFF" pictures
  EXPECT_FALSE(CommunicationLost(b));
  SetStatus(b, {2, 0, 0, 0});
  monitor.UpdateCommStatusOfAllProjects();
  // Only when every adapter has lost contact does the project image change, and the communicating
  // count drops to 0.
  EXPECT_EQ(monitor.LinkStateOf(project), LinkState::ProjectAllFailed);
  EXPECT_EQ(monitor.CommunicatingCount(), 0);
  SetStatus(a, {1, 0, 0, 0});
  monitor.UpdateCommStatusOfAllProjects();
  EXPECT_EQ(monitor.LinkStateOf(a), LinkState::AdapterOk);
  EXPECT_EQ(monitor.LinkStateOf(project), LinkState::ProjectMonitoring);

  // Stop asks, stops every adapter and the timers.
  driver.ClearCalls();
  prompter.answers.push_back(PromptAnswer::No);
  // The queued No cancels the stop: result 0 and no driver call.
  EXPECT_EQ(monitor.Stop(project), 0);
  EXPECT_TRUE(driver.calls.empty());
  // With no answer queued this prompt lets the stop go ahead; both adapters get drvStopComm and
  // both timers end.
  EXPECT_EQ(monitor.Stop(project), 1);
  EXPECT_EQ(prompter.shown.back().text, "Do you stop 'Plant' project monitoring?");
  EXPECT_EQ(driver.Names(), (Names{"drvStopComm", "drvStopComm"}));
  EXPECT_FALSE(project.Monitoring());
  EXPECT_FALSE(a.Monitoring());
  EXPECT_FALSE(CommunicationLost(b));
  EXPECT_TRUE(host.refresh.empty());
  EXPECT_EQ(host.status_period, 0);
  // After stopping, images fall back to the plain Adapter and Project states instead of keeping
  // the last polled ones.
  EXPECT_EQ(monitor.LinkStateOf(a), LinkState::Adapter);
  EXPECT_EQ(monitor.LinkStateOf(project), LinkState::Project);
}

TEST_F(Monitoring, AdaptersThatDidNotStartAreNeverPolledAndShowFailed) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& good = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  AdapterNode& offline = AddAdapter(project, "ZX-xxxx", {}, "10.0.0.6");
  // Start still succeeds because one adapter started; the ZX-xxxx adapter is left unmarked and
  // shown as failed.
  ASSERT_EQ(monitor.Start(project), 1);
  EXPECT_FALSE(offline.Monitoring());
  EXPECT_EQ(monitor.LinkStateOf(offline), LinkState::AdapterFailed);

  AnswerStatus();
  SetStatus(good, {1, 0, 0, 0});
  driver.ClearCalls();
  monitor.UpdateCommStatusOfAllProjects();
  // Only the started adapter is polled: one drvRead, whose second argument is good's device id as
  // text.
  EXPECT_EQ(driver.CallsOf("drvRead").size(), 1u);
  EXPECT_EQ(driver.CallsOf("drvRead")[0].args[1], Device(good));
  EXPECT_EQ(monitor.LinkStateOf(project), LinkState::ProjectMonitoring);

  driver.ClearCalls();
  EXPECT_EQ(monitor.Stop(project, false), 1);
  EXPECT_EQ(driver.Names(), (Names{"drvStopComm"}));
}

TEST_F(Monitoring, AProjectWhoseAdaptersAllFailStaysStopped) {
  ProjectNode& project = NewProject(kTcpBus);
  AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  // With every drvStartComm failing, no adapter starts, so Start returns 0 and no timer is set.
  driver.results["drvStartComm"] = 0;
  EXPECT_EQ(monitor.Start(project), 0);
  EXPECT_FALSE(project.Monitoring());
  EXPECT_TRUE(host.refresh.empty());
  EXPECT_EQ(host.status_period, 0);
  // The label is the adapter's name from PlaceAdapter, ZX-3140-1 for the first ZX-3140, followed
  // by its address.
  EXPECT_EQ(prompter.Texts().back(), "[ZX-3140-1 (10.0.0.5)] Start monitoring is failed. See below log in detail.");
}

TEST_F(Monitoring, ASecondProjectAtTheSameAddressIsRefusedNamingEachAdapter) {
  ProjectNode& first = NewProject(kTcpBus, "First");
  AddAdapter(first, "ZX-3140", {}, "10.0.0.5");
  AddAdapter(first, "ZX-3140", {}, "10.0.0.6:1502");
  ASSERT_EQ(monitor.Start(first), 1);

  ProjectNode& second = NewProject(kTcpBus, "Second");
  AddAdapter(second, "ZX-3140", {}, "10.0.0.5");
  AddAdapter(second, "ZX-3140", {}, "10.0.0.6:1502");
  AddAdapter(second, "ZX-3140", {}, "10.0.0.6");   // same address, other port: no clash
  driver.ClearCalls();
  // Two of Second's adapters match First's running ones on address and port, so Start refuses
  // before any driver call, logging one error per clash and showing the box once.
  EXPECT_EQ(monitor.Start(second), 0);
  EXPECT_EQ(log.Matching(LogCategory::Error, "Network adapter during monitring have same communication properties.").size(),
            2u);
  EXPECT_EQ(prompter.Texts().back(), onlmsg::kSameCommBox);
  EXPECT_TRUE(driver.calls.empty());

  // Stopping one of two keeps the status timer; stopping the last ends it.
  ProjectNode& third = NewProject(kTcpBus, "Third");
  AddAdapter(third, "ZX-3140", {}, "10.0.0.7");
  ASSERT_EQ(monitor.Start(third), 1);
  monitor.Stop(first, false);
  EXPECT_EQ(host.status_period, 1000);
  monitor.Stop(third, false);
  EXPECT_EQ(host.status_period, 0);
}

TEST_F(Monitoring, StartChecksTheProjectOfflineAndAgainstTheStations) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& a = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  AdapterNode& b = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");   // duplicate address in the project
  // Two adapters at one address fail the offline check: the report is shown once and Start returns
  // 0.
  EXPECT_EQ(monitor.Start(project), 0);
  EXPECT_EQ(host.validation_shown, 1);
  EXPECT_EQ(prompter.Texts().back(), onlmsg::kOfflineInvalid);

  b.SetCommunication("10.0.0.6", "", "", "");
  // The compare callback now returns 1 for a and -1 for b, and b's -1 fails the start.
  monitor.SetStationCompare([&](AdapterNode& adapter, std::vector<CompareEntry>&) { return &adapter == &a ? 1 : -1; });
  driver.ClearCalls();
  EXPECT_EQ(monitor.Start(project), 0);
  ASSERT_EQ(host.compared.size(), 1u);
  EXPECT_EQ(host.compared[0].result, onlmsg::kCommunicationFail);
  // The station check runs before any adapter starts: one entry marked kCommunicationFail reaches
  // the host and drvStartComm is never called.
  EXPECT_TRUE(driver.CallsOf("drvStartComm").empty());
}

TEST_F(Monitoring, MultiDropStartAndStopGoThroughTheSharedInstance) {
  ProjectNode& project = NewProject(kRs485Bus, "Line");
  binder->LoadSharedLineInstance(project);
  AdapterNode& a = AddAdapter(project, "ZX-3173", {}, "", "3", "1");
  AdapterNode& b = AddAdapter(project, "ZX-3173", {}, "", "3", "2");
  driver.ClearCalls();
  ASSERT_EQ(monitor.Start(project), 1);
  // Both adapters, on port 3 with node addresses 1 and 2, send their module lists, then one
  // drvStartComm covers the whole line.
  EXPECT_EQ(driver.Names(), (Names{"drvSetModuleList", "drvSetModuleList", "drvStartComm"}));

  driver.ClearCalls();
  monitor.Stop(project, false);
  EXPECT_EQ(driver.Names(), (Names{"drvStopComm"}));

  // A failed shared start leaves no adapter marked as monitoring.
  driver.results["drvStartComm"] = 0;
  EXPECT_EQ(monitor.Start(project), 0);
  EXPECT_FALSE(a.Monitoring());
  EXPECT_FALSE(b.Monitoring());
  EXPECT_FALSE(project.Monitoring());
}

TEST_F(Monitoring, RefreshFollowsTheSelectedProjectOnly) {
  ProjectNode& watched = NewProject(kTcpBus, "Watched");
  AdapterNode& na = AddAdapter(watched, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  ProjectNode& other = NewProject(kTcpBus, "Other");
  ASSERT_EQ(monitor.Start(watched), 1);
  // A node inside the watched project triggers a refresh with flag 0; a node from another project
  // triggers none.
  monitor.OnRefreshTimer(watched, na.Modules()[0].get());
  monitor.OnRefreshTimer(watched, &other);
  EXPECT_EQ(host.refreshes, (std::vector<int>{0}));

  watched.mon_update_time = 200;
  // The refresh timer restarts at the project's new mon_update_time, 200 ms in place of 500.
  monitor.UpdateTimeChanged(watched);
  EXPECT_EQ(host.refresh[&watched], 200);
}

TEST_F(Monitoring, AProjectCanMonitorWhenAnyAdapterCanCommunicate) {
  ProjectNode& project = NewProject(kTcpBus);
  AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  ProjectNode& offline = NewProject(kTcpBus, "Offline");
  AddAdapter(offline, "ZX-xxxx", {}, "10.0.0.9");
  EXPECT_TRUE(ProjectCanCommunicate(project));
  EXPECT_FALSE(ProjectCanCommunicate(offline));
  // Not decided by the last adapter: one that cannot talk after one that can.
  AddAdapter(project, "ZX-xxxx", {}, "10.0.0.6");
  EXPECT_TRUE(ProjectCanCommunicate(project));
}

}  // namespace
}  // namespace kestrion::test
