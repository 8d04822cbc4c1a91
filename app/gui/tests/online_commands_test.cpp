// Start and Stop Monitoring in the main window against simulated stations
// with the real driver library: enabling, the status bar count, and the
// state each tree row shows. With KESTRION_SHOT set, the monitoring window is
// saved there as a PNG for review.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <chrono>
#include <filesystem>
#include <thread>

#include "catalog/catalog.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/prompter.h"
#include "image_view.h"
#include "main_window.h"
#include "online_commands.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "project_commands.h"
#include "project_tree_model.h"
#include "project_window.h"
#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "shell/log_panel.h"
#include "shell/shell_session.h"
#include "stationsim/catalog_station.h"
#include "stationsim/tcp_server.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

constexpr const char* kDist = KESTRION_TEST_DIST;

// Lets the event loop run until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int max_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

QString StatusPaneText(QMainWindow& window, const QString& prefix) {
  for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
    if (label->text().startsWith(prefix)) return label->text();
  }
  return {};
}

class OnlineWindow : public ::testing::Test {
 protected:
  OnlineWindow() : hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    InstallLogWriter(&hub_);
  }
  ~OnlineWindow() override { InstallLogWriter(nullptr); }

  // A project file of one adapter per simulated station.
  std::filesystem::path WriteStationProject() {
    std::string error;
    const auto config = stationsim::StationFromCatalog(catalog_, "ZX-3140", {"ZX-1204", "ZX-3204"}, &error);
    EXPECT_TRUE(config.has_value()) << error;
    for (int i = 0; i < 2; ++i) {
      stations_.push_back(stationsim::Station::Create(*config));
      EXPECT_FALSE(server_.AddStation(stations_.back(), "127.0.0.1", 0).has_value());
    }
    EXPECT_FALSE(server_.Start().has_value());
    ProjectWorkspace workspace(catalog_);
    CProjectUsr* project = workspace.CreateProject("Plant", folder_.path(), "IDB_ModbusTCP");
    project->comm_interval = 100;
    for (size_t i = 0; i < stations_.size(); ++i) {
      CNAUsr* na = workspace.CreateNA(*project, "NA_ZX-3140", "Line" + std::to_string(i + 1));
      workspace.CreateIO(na, "DI", "IO_ZX-1204");
      workspace.CreateIO(na, "AI", "IO_ZX-3204");
      na->SetCommunication("127.0.0.1:" + std::to_string(server_.Port(i)), "", "", "");
    }
    workspace.RenumberProject(*project, false);
    const std::filesystem::path path = folder_.path() / "Plant.KPJ";
    EXPECT_EQ(WriteProjectFile(*project, path, ProjectAppVersion(), prompter_), 1);
    return path;
  }

  test::TempFolder folder_;
  SystemClock clock_;
  ScriptedPrompter prompter_;
  LogHub hub_;
  LogFile log_file_;
  LogPanel panel_;
  LogRouter router_;
  ShellSession session_;
  Catalog catalog_;
  std::vector<std::shared_ptr<stationsim::Station>> stations_;
  stationsim::TcpServer server_;
};

TEST_F(OnlineWindow, StartShowsCommunicatingAdaptersAndStopGoesOffline) {
  ASSERT_EQ(catalog_.LoadAll(kDist, "Eng"), 1);
  const std::filesystem::path file = WriteStationProject();
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.AttachCatalog(catalog_);
  window.Online()->SetSettingsSource([] { return OnlineSettings{kDist, {}, "Eng"}; });
  window.resize(1100, 700);
  window.show();

  QAction* start = window.Command("&Online/Start Monitoring");
  QAction* stop = window.Command("&Online/Stop Monitoring");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  EXPECT_FALSE(start->isEnabled());   // nothing selected

  window.Projects()->OpenRecent(file.string());
  CProjectUsr* project = window.Projects()->Workspace().Projects().front().get();
  window.ProjectTree()->Select(project->Adapters()[1].get());
  EXPECT_TRUE(start->isEnabled());
  EXPECT_FALSE(stop->isEnabled());

  start->trigger();
  ASSERT_EQ(project->monitoring, 1) << ::testing::PrintToString(prompter_.Texts());
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(stop->isEnabled());
  ProjectMonitor& monitor = window.Online()->Monitor();
  EXPECT_TRUE(WaitFor([&] { return StatusPaneText(window, "Online") == "Online: 2 of 2 adapters communicate"; }, 8000))
      << StatusPaneText(window, "Online").toStdString();
  EXPECT_EQ(monitor.ImageOf(*project->Adapters()[0]), StateImage::AdapterOk);
  EXPECT_EQ(monitor.ImageOf(*project), StateImage::ProjectMonitoring);
  ProjectTreeModel& tree = *window.ProjectTree()->Model();
  EXPECT_EQ(tree.nodeState(project->Adapters()[0].get()), NodeState::MonitoringOk);
  EXPECT_EQ(tree.nodeState(project), NodeState::MonitoringOk);

  if (const char* shot = std::getenv("KESTRION_SHOT")) {
    window.grab().save(shot);
    WaitFor([] { return false; }, 3000);   // time for a screen capture from outside
  }

  // The Image tab follows the live state: a silenced station turns its title
  // red (and its pictures to the "-OFF" ones) at the next status change.
  window.MainView()->setCurrentIndex(1);
  auto* images = qobject_cast<ImageView*>(window.MainView()->widget(1));
  ASSERT_NE(images, nullptr);
  window.ProjectTree()->Select(project->Adapters()[0].get());
  EXPECT_FALSE(images->Model().Content().title_red);
  stationsim::FaultSwitches silent;
  silent.silence = true;
  stations_[0]->SetFaults(silent);
  EXPECT_TRUE(WaitFor([&] { return images->Model().Content().title_red; }, 8000));
  EXPECT_EQ(images->Title()->styleSheet(), "color: red;");
  stations_[0]->SetFaults({});

  prompter_.answers.push_back(PromptAnswer::Yes);
  stop->trigger();
  EXPECT_EQ(project->monitoring, 0);
  EXPECT_EQ(StatusPaneText(window, "Offline"), "Offline");
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(monitor.ImageOf(*project->Adapters()[0]), StateImage::Adapter);
  EXPECT_EQ(tree.nodeState(project->Adapters()[0].get()), NodeState::None);
  server_.Stop();
}

}  // namespace
}  // namespace kestrion
