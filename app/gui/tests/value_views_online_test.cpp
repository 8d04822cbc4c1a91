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

#include "main_window.h"
#include "online_commands.h"
#include "project_commands.h"
#include "project_window.h"
#include "station_window_harness.h"
#include "trend_dock.h"
#include "value_grid.h"
#include "value_views.h"

namespace kestrion {
namespace {

QModelIndex Row(GridItemModel& grid, const QString& label, int column) {
  const QModelIndexList found =
      grid.match(grid.index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(column);
}

// A station with a digital input, a digital output and an analog input module.
class ValueViewsOnline : public ::testing::Test, protected StationWindowHarness {
 protected:
  std::filesystem::path WriteStationProject() {
    return StationWindowHarness::WriteStationProject({"Line"}, {{"DI", "ZX-1216"}, {"DO", "ZX-2216"}, {"AI", "ZX-3204"}});
  }
};

TEST_F(ValueViewsOnline, MonitoringShowsMovingInputsAndADownloadedOutputReachesTheStation) {
  const std::filesystem::path file = WriteStationProject();
  MainWindow& window = *window_;
  window.resize(1280, 860);
  window.show();
  auto* views = window.findChild<GuiValueViews*>();
  ASSERT_NE(views, nullptr);
  window.Projects()->OpenRecent(file.string());
  ProjectNode* project = window.Projects()->Workspace().Projects().front().get();
  AdapterNode& adapter = *project->Adapters()[0];
  ModuleNode& digital_in = *adapter.Modules()[0];
  ModuleNode& digital_out = *adapter.Modules()[1];
  ModuleNode& analog_in = *adapter.Modules()[2];
  window.MainView()->setCurrentIndex(kProcessImageTab);
  window.ProjectTree()->Select(&analog_in);
  window.Action(CommandId::StartMonitoring)->trigger();
  ASSERT_TRUE(project->Monitoring()) << ::testing::PrintToString(prompter_.Texts());

  // The analog input moves: its cell takes several values.
  GridItemModel& grid = *views->ProcessImageGrid();
  const QModelIndex ai0 = Row(grid, "Analog Input 0", kPiOnline);
  ASSERT_TRUE(ai0.isValid());
  std::set<QString> seen;
  EXPECT_TRUE(WaitFor([&] {
    if (!ai0.data().toString().isEmpty()) seen.insert(ai0.data().toString());
    return seen.size() >= 3;
  }, 10000)) << seen.size();

  // Its trend gets the same values in engineering units, rising from the low
  // end of the range where the station's wave for channel 0 starts.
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
  EXPECT_GT(rises, 2 * falls) << "the first half of the wave rises";
  if (const char* dir = std::getenv("KESTRION_SHOT_DIR")) {
    WaitFor([&] { return trend->Recorder().Size() >= 60; }, 15000);
    window.grab().save(QString::fromStdString((std::filesystem::path(dir) / "trend_ai.png").string()));
  }

  // Another tab on screen: the trend goes on sampling. The Parameter tab
  // shows the adapter's status items as texts, its MON_INIT rows locked.
  window.MainView()->setCurrentIndex(kTabParameters);
  window.ProjectTree()->Select(&adapter);
  const size_t before = trend->Recorder().Size();
  EXPECT_TRUE(WaitFor([&] { return trend->Recorder().Size() >= before + 3; }, 5000));
  GridItemModel& parameters = *views->ParametersGrid();
  const QModelIndex firmware = Row(parameters, "Firmware version", kPaOnline);
  ASSERT_TRUE(firmware.isValid());
  EXPECT_TRUE(WaitFor([&] { return firmware.data().toString().contains('.'); }, 5000)) << firmware.data().toString().toStdString();
  EXPECT_FALSE(parameters.flags(Row(parameters, "TCP connection timeout (s)", kPaProject)) & Qt::ItemIsEditable);
  if (const char* dir = std::getenv("KESTRION_SHOT_DIR")) {
    window.grab().save(QString::fromStdString((std::filesystem::path(dir) / "parameters_monitoring.png").string()));
  }
  window.MainView()->setCurrentIndex(kProcessImageTab);

  // The digital inputs show the station's bits, each in its own row.
  constexpr uint8_t kBits = 0xA5;
  ASSERT_FALSE(stations_[0]->SetFixedInputs(1, {kBits, 0x00}).has_value());
  window.ProjectTree()->Select(&digital_in);
  QStringList expected, shown;
  for (int bit = 0; bit < 8; ++bit) expected << QString::number((kBits >> bit) & 1);
  EXPECT_TRUE(WaitFor([&] {
    shown.clear();
    for (int bit = 0; bit < 8; ++bit) {
      shown << Row(grid, QString("Digital Input, channels 0 ~ 7 #%1").arg(bit, 2, 10, QChar('0')), kPiOnline)
                   .data()
                   .toString();
    }
    return shown == expected;
  }, 5000)) << shown.join(',').toStdString() << " instead of " << expected.join(',').toStdString();

  prompter_.answers.push_back(PromptAnswer::Yes);
  window.Action(CommandId::StopMonitoring)->trigger();
  ASSERT_FALSE(project->Monitoring());

  // An output element set in the project goes to the station's coils with the download.
  window.ProjectTree()->Select(&digital_out);
  const QModelIndex do2 = Row(grid, "Digital Output, channels 0 ~ 7 #02", kPiProject);
  ASSERT_TRUE(do2.isValid());
  ASSERT_TRUE(grid.setData(do2, "1", Qt::EditRole));
  stations_[0]->ClearRequestLog();
  EXPECT_EQ(window.Online()->Transfers().OnOnlineDownload(&digital_out, kTabProcessImage), 1)
      << ::testing::PrintToString(prompter_.Texts());
  const std::vector<uint8_t> outputs = stations_[0]->Outputs(2);
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs[0], 0x04);
  bool written = false;
  for (const stationsim::RequestRecord& r : stations_[0]->RequestLog()) {
    if (r.function == 15 || r.function == 16 || r.function == 5 || r.function == 6) written = true;
  }
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace kestrion
