// The online layer with the real driver library against simulated stations:
// monitoring a project of three TCP stations, losing them, refusing a second
// project on the same addresses, and stopping all traffic. Regaining a lost
// station after the reconnect period is the monitoring tests' (a fake clock).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalog/catalog.h"
#include "core/prompter.h"
#include "online/binding.h"
#include "online/monitoring.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDist = KESTRION_TEST_DIST;
const std::vector<std::string> kModules = {"ZX-1204", "ZX-2208", "ZX-3204"};

class OnlineAgainstStations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(catalog_.LoadAll(kDist, "Eng"), 1);
    std::string error;
    std::optional<stationsim::StationConfig> config =
        stationsim::StationFromCatalog(catalog_, "ZX-3140", kModules, &error);
    ASSERT_TRUE(config.has_value()) << error;
    for (int i = 0; i < 3; ++i) {
      stations_.push_back(stationsim::Station::Create(*config));
      ASSERT_FALSE(server_.AddStation(stations_.back(), "127.0.0.1", 0).has_value());
    }
    ASSERT_FALSE(server_.Start().has_value());
  }
  void TearDown() override {
    for (const auto& project : workspace_.Projects()) monitor_.Stop(*project, false);
    while (!workspace_.Projects().empty()) workspace_.TakeProject(workspace_.Projects().front().get());
    server_.Stop();
  }

  // A project of one adapter per station, polled every 100 ms.
  ProjectNode& StationProject(const std::string& name) {
    ProjectNode* project = workspace_.CreateProject(name, "/tmp", "IDB_ModbusTCP");
    project->comm_interval = 100;
    binder_.LoadSharedLineInstance(*project);
    for (size_t i = 0; i < stations_.size(); ++i) {
      AdapterNode* na = workspace_.CreateAdapter(*project, "NA_ZX-3140", "Station" + std::to_string(i + 1));
      for (const std::string& io : kModules) workspace_.CreateModule(na, io, "IO_" + io);
      na->comm_interval = project->comm_interval;
      binder_.SetCommProperties(*na, "127.0.0.1:" + std::to_string(server_.Port(i)), "", "", "");
    }
    return *project;
  }

  // Runs the status timer (the main window's runs once a second; here every
  // poll interval, so that nothing waits longer than it must) until the
  // condition holds; the number of ticks it took, or -1.
  int TicksUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const int max_ticks = static_cast<int>(limit / kStatusTick);
    for (int tick = 0; tick <= max_ticks; ++tick) {
      monitor_.UpdateCommStatusOfAllProjects();
      if (condition()) return tick;
      std::this_thread::sleep_for(kStatusTick);
    }
    return -1;
  }
  static constexpr std::chrono::milliseconds kStatusTick{100};

  size_t DriverErrorLines() const {
    size_t count = 0;
    for (const auto& entry : log_.Entries()) {
      if (entry.source == "libtidewire.so" &&
          (entry.category == static_cast<int>(LogCategory::CommunicationError) ||
           entry.category == static_cast<int>(LogCategory::Error))) {
        ++count;
      }
    }
    return count;
  }

  test::RecordingLog log_;
  Catalog catalog_;
  ProjectWorkspace workspace_{catalog_};
  DlopenDriverLoader loader_;
  ScriptedPrompter prompter_;
  DriverBinder binder_{workspace_, loader_, prompter_, OnlineSettings{kDist, {}, "Eng"}};
  MonitorHost host_;
  ProjectMonitor monitor_{binder_, host_};
  std::vector<std::shared_ptr<stationsim::Station>> stations_;
  stationsim::TcpServer server_;
};

TEST_F(OnlineAgainstStations, MonitorsLosesRefusesDuplicatesAndStopsAllTraffic) {
  ProjectNode& project = StationProject("Plant");
  const auto& adapters = project.Adapters();
  ASSERT_EQ(monitor_.Start(project), 1) << ::testing::PrintToString(prompter_.Texts());
  auto image = [&](size_t i) { return monitor_.LinkStateOf(*adapters[i]); };
  auto all = [&](LinkState wanted) {
    return std::all_of(adapters.begin(), adapters.end(), [&](const auto& a) { return monitor_.LinkStateOf(*a) == wanted; });
  };

  // Communicating: OK images, and the inputs move.
  ASSERT_GE(TicksUntil([&] { return all(LinkState::AdapterOk); }, 5s), 0);
  EXPECT_EQ(monitor_.LinkStateOf(project), LinkState::ProjectMonitoring);
  EXPECT_EQ(monitor_.CommunicatingCount(), 3);
  AdapterNode& first = *adapters[0];
  ASSERT_NE(binder_.GetOnlineData(first, true, kAreaInput, 0, "Test", false, true), nullptr);
  const std::vector<uint8_t> before(binder_.Area(first, kAreaInput).begin(), binder_.Area(first, kAreaInput).end());
  std::this_thread::sleep_for(600ms);
  ASSERT_NE(binder_.GetOnlineData(first, true, kAreaInput, 0, "Test", false, true), nullptr);
  const std::vector<uint8_t> after(binder_.Area(first, kAreaInput).begin(), binder_.Area(first, kAreaInput).end());
  EXPECT_NE(before, after);

  // One station silenced: its image turns failed no later than the status
  // tick after the driver's first error line about it.
  stationsim::FaultSwitches silent;
  silent.silence = true;
  const size_t errors_before = DriverErrorLines();
  stations_[1]->SetFaults(silent);
  int noticed = -1;
  const int failed = TicksUntil(
      [&] {
        if (noticed < 0 && DriverErrorLines() > errors_before) noticed = 0;
        else if (noticed >= 0) ++noticed;
        return image(1) == LinkState::AdapterFailed;
      },
      15s);
  ASSERT_GE(failed, 0);
  ASSERT_GE(noticed, 0) << "no error line from the driver";
  EXPECT_LE(noticed, 1) << "ticks between the driver's error line and the failed image";
  EXPECT_EQ(image(0), LinkState::AdapterOk);
  EXPECT_EQ(monitor_.LinkStateOf(project), LinkState::ProjectMonitoring);

  // All silenced: the project follows.
  stations_[0]->SetFaults(silent);
  stations_[2]->SetFaults(silent);
  ASSERT_GE(TicksUntil([&] { return monitor_.LinkStateOf(project) == LinkState::ProjectAllFailed; }, 15s), 0);
  EXPECT_TRUE(all(LinkState::AdapterFailed));
  for (const auto& station : stations_) station->SetFaults({});

  // A second project on the same addresses cannot start: one line per adapter.
  ProjectNode& second = StationProject("Copy");
  EXPECT_EQ(monitor_.Start(second), 0);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "Network adapter during monitring have same communication properties.").size(),
            3u);
  EXPECT_FALSE(second.Monitoring());

  // Stop: the stations hear nothing more.
  ASSERT_EQ(monitor_.Stop(project, false), 1);
  for (const auto& station : stations_) station->ClearRequestLog();
  std::this_thread::sleep_for(300ms);  // three poll intervals
  for (size_t i = 0; i < stations_.size(); ++i) {
    EXPECT_TRUE(stations_[i]->RequestLog().empty()) << "station " << i;
    EXPECT_EQ(server_.ConnectionCount(i), 0u) << "station " << i;
  }
}

}  // namespace
}  // namespace kestrion
