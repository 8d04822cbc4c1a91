// The Process Image tab against a simulated station with the driver library:
// moving inputs while monitoring, a trend of an analog input, and an output
// written in the project that a download carries to the station. With
// KESTRION_SHOT_DIR set, the window with the trend is saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "catalog/catalog.h"
#include "core/clock.h"
#include "core/log.h"
#include "main_window.h"
#include "online_commands.h"
#include "project/project_file.h"
#include "project_commands.h"
#include "project_window.h"
#include "shell/shell_session.h"
#include "stationsim/catalog_station.h"
#include "stationsim/tcp_server.h"
#include "testing/test_support.h"
#include "trend_dock.h"
#include "value_grid.h"
#include "value_views.h"

namespace kestrion {
namespace {

constexpr const char* kDist = KESTRION_TEST_DIST;

bool WaitFor(const std::function<bool()>& condition, int max_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

QModelIndex Row(GridItemModel& grid, const QString& label, int column) {
  const QModelIndexList found =
      grid.match(grid.index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(column);
}

class ValueViewsOnline : public ::testing::Test {
 protected:
  ValueViewsOnline() : hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    InstallLogWriter(&hub_);
  }
  ~ValueViewsOnline() override {
    server_.Stop();
    InstallLogWriter(nullptr);
  }

  // A station with a digital input, a digital output and an analog input module.
  std::filesystem::path WriteStationProject() {
    std::string error;
    const auto config = stationsim::StationFromCatalog(catalog_, "ZX-3140", {"ZX-1216", "ZX-2216", "ZX-3204"}, &error);
    EXPECT_TRUE(config.has_value()) << error;
    station_ = stationsim::Station::Create(*config);
    EXPECT_FALSE(server_.AddStation(station_, "127.0.0.1", 0).has_value());
    EXPECT_FALSE(server_.Start().has_value());
    ProjectWorkspace workspace(catalog_);
    CProjectUsr* project = workspace.CreateProject("Plant", folder_.path(), "IDB_ModbusTCP");
    project->comm_interval = 100;
    project->mon_update_time = 100;
    CNAUsr* na = workspace.CreateNA(*project, "NA_ZX-3140", "Line");
    workspace.CreateIO(na, "DI", "IO_ZX-1216");
    workspace.CreateIO(na, "DO", "IO_ZX-2216");
    workspace.CreateIO(na, "AI", "IO_ZX-3204");
    na->SetCommunication("127.0.0.1:" + std::to_string(server_.Port(0)), "", "", "");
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
  std::shared_ptr<stationsim::Station> station_;
  stationsim::TcpServer server_;
};

TEST_F(ValueViewsOnline, MonitoringShowsMovingInputsAndADownloadedOutputReachesTheStation) {
  ASSERT_EQ(catalog_.LoadAll(kDist, "Eng"), 1);
  const std::filesystem::path file = WriteStationProject();
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.AttachCatalog(catalog_);
  window.Online()->SetSettingsSource([] { return OnlineSettings{kDist, {}, "Eng"}; });
  window.resize(1280, 860);
  window.show();
  auto* views = window.findChild<GuiValueViews*>();
  ASSERT_NE(views, nullptr);
  window.Projects()->OpenRecent(file.string());
  CProjectUsr* project = window.Projects()->Workspace().Projects().front().get();
  CNAUsr& adapter = *project->Adapters()[0];
  CIOUsr& digital_in = *adapter.Modules()[0];
  CIOUsr& digital_out = *adapter.Modules()[1];
  CIOUsr& analog_in = *adapter.Modules()[2];
  window.MainView()->setCurrentIndex(kProcessImageTab);
  window.ProjectTree()->Select(&analog_in);
  window.Action(CommandId::StartMonitoring)->trigger();
  ASSERT_EQ(project->monitoring, 1) << ::testing::PrintToString(prompter_.Texts());

  // The analog input ramps: its cell takes several values.
  GridItemModel& grid = *views->ProcessImageGrid();
  const QModelIndex ai0 = Row(grid, "Analog Input 0", kPiOnline);
  ASSERT_TRUE(ai0.isValid());
  std::set<QString> seen;
  EXPECT_TRUE(WaitFor([&] {
    if (!ai0.data().toString().isEmpty()) seen.insert(ai0.data().toString());
    return seen.size() >= 3;
  }, 10000)) << seen.size();

  // Its trend gets the same values in engineering units, rising between wraps.
  QTreeView* tree = views->ProcessImageTab()->Tree();
  tree->selectionModel()->select(ai0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  TrendDock* trend = views->OpenTrend();
  ASSERT_NE(trend, nullptr);
  ASSERT_TRUE(WaitFor([&] { return trend->Recorder().Size() >= 12; }, 10000)) << trend->Recorder().Size();
  const std::vector<TrendPoint> samples = trend->Recorder().Shown();
  int rises = 0, falls = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    ASSERT_TRUE(samples[i].values[0].has_value());
    EXPECT_GE(samples[i].t, samples[i - 1].t);
    if (*samples[i].values[0] > *samples[i - 1].values[0]) ++rises;
    if (*samples[i].values[0] < *samples[i - 1].values[0]) ++falls;
  }
  EXPECT_GT(rises, 2 * falls) << "a ramp rises and wraps now and then";
  if (const char* dir = std::getenv("KESTRION_SHOT_DIR")) {
    WaitFor([&] { return trend->Recorder().Size() >= 60; }, 15000);
    window.grab().save(QString::fromStdString((std::filesystem::path(dir) / "trend_ai.png").string()));
  }

  // The digital inputs show the station's bits.
  window.ProjectTree()->Select(&digital_in);
  const QModelIndex di0 = Row(grid, "Digital Input, channels 0 ~ 7 #00", kPiOnline);
  ASSERT_TRUE(di0.isValid());
  EXPECT_TRUE(WaitFor([&] { return di0.data().toString() == "0" || di0.data().toString() == "1"; }, 5000));

  prompter_.answers.push_back(PromptAnswer::Yes);
  window.Action(CommandId::StopMonitoring)->trigger();
  ASSERT_EQ(project->monitoring, 0);

  // An output element set in the project goes to the station's coils with the download.
  window.ProjectTree()->Select(&digital_out);
  const QModelIndex do2 = Row(grid, "Digital Output, channels 0 ~ 7 #02", kPiProject);
  ASSERT_TRUE(do2.isValid());
  ASSERT_TRUE(grid.setData(do2, "1", Qt::EditRole));
  station_->ClearRequestLog();
  EXPECT_EQ(window.Online()->Transfers().OnOnlineDn(&digital_out, kTabProcessImage), 1)
      << ::testing::PrintToString(prompter_.Texts());
  const std::vector<uint8_t> outputs = station_->Outputs(2);
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs[0], 0x04);
  bool written = false;
  for (const stationsim::RequestRecord& r : station_->RequestLog()) {
    if (r.function == 15 || r.function == 16 || r.function == 5 || r.function == 6) written = true;
  }
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace kestrion
