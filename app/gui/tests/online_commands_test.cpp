// Start and Stop Monitoring in the main window against simulated stations
// with the real driver library: enabling, the status bar count, and the
// state each tree row shows. With KESTRION_SHOT set, the monitoring window is
// saved there as a PNG for review.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/prompter.h"
#include "image_view.h"
#include "main_window.h"
#include "online_commands.h"
#include "project/workspace.h"
#include "project_commands.h"
#include "project_tree_model.h"
#include "project_window.h"
#include "station_window_harness.h"
#include "transfer_dialogs.h"

namespace kestrion {
namespace {

QString StatusPaneText(QMainWindow& window, const QString& prefix) {
  for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
    if (label->text().startsWith(prefix)) return label->text();
  }
  return {};
}

// Two adapters, each with a digital and an analog input module.
class OnlineWindow : public ::testing::Test, protected StationWindowHarness {
 protected:
  std::filesystem::path WriteStationProject() {
    return StationWindowHarness::WriteStationProject({"Line1", "Line2"}, {{"DI", "ZX-1204"}, {"AI", "ZX-3204"}});
  }
};

TEST_F(OnlineWindow, StartShowsCommunicatingAdaptersAndStopGoesOffline) {
  const std::filesystem::path file = WriteStationProject();
  MainWindow& window = *window_;
  window.resize(1100, 700);
  window.show();

  QAction* start = window.Action(CommandId::StartMonitoring);
  QAction* stop = window.Action(CommandId::StopMonitoring);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  EXPECT_FALSE(start->isEnabled());   // nothing selected

  window.Projects()->OpenRecent(file.string());
  ProjectNode* project = window.Projects()->Workspace().Projects().front().get();
  window.ProjectTree()->Select(project->Adapters()[1].get());
  EXPECT_TRUE(start->isEnabled());
  EXPECT_FALSE(stop->isEnabled());

  start->trigger();
  ASSERT_TRUE(project->Monitoring()) << ::testing::PrintToString(prompter_.Texts());
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(stop->isEnabled());
  ProjectMonitor& monitor = window.Online()->Monitor();
  EXPECT_TRUE(WaitFor([&] { return StatusPaneText(window, "Online") == "Online: 2 of 2 adapters communicate"; }, 8000))
      << StatusPaneText(window, "Online").toStdString();
  EXPECT_EQ(monitor.LinkStateOf(*project->Adapters()[0]), LinkState::AdapterOk);
  EXPECT_EQ(monitor.LinkStateOf(*project), LinkState::ProjectMonitoring);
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
  EXPECT_FALSE(project->Monitoring());
  EXPECT_EQ(StatusPaneText(window, "Offline"), "Offline");
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(monitor.LinkStateOf(*project->Adapters()[0]), LinkState::Adapter);
  EXPECT_EQ(tree.nodeState(project->Adapters()[0].get()), NodeState::None);
  server_.Stop();
}

// Saves a widget for review when KESTRION_SHOT_DIR names a folder.
void SaveShot(QWidget& widget, const char* name) {
  if (const char* dir = std::getenv("KESTRION_SHOT_DIR")) {
    widget.grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
    WaitFor([] { return false; }, 2000);   // time for a screen capture from outside
  }
}

TEST_F(OnlineWindow, TransferCommandsFollowTheTabAndCompareFillsTwoLevels) {
  const std::filesystem::path file = WriteStationProject();
  MainWindow& window = *window_;
  window.Projects()->OpenRecent(file.string());
  ProjectNode* project = window.Projects()->Workspace().Projects().front().get();
  AdapterNode& adapter = *project->Adapters()[0];
  window.ProjectTree()->Select(&adapter);

  // The tab decides: Reset only from the parameters tab, no transfer from the image tab.
  struct Case {
    int tab;
    bool download, reset;
  };
  for (const Case& c : {Case{kTabParameters, true, true}, Case{kTabProcessImage, true, false}, Case{1, false, false}}) {
    window.MainView()->setCurrentIndex(c.tab);
    EXPECT_EQ(window.Action(CommandId::Download)->isEnabled(), c.download) << c.tab;
    EXPECT_EQ(window.Action(CommandId::Upload)->isEnabled(), c.download) << c.tab;
    EXPECT_EQ(window.Action(CommandId::CopyToProject)->isEnabled(), c.download) << c.tab;
    EXPECT_EQ(window.Action(CommandId::ResetParameter)->isEnabled(), c.reset) << c.tab;
    EXPECT_TRUE(window.Action(CommandId::Compare)->isEnabled()) << c.tab;
  }

  // The target choice: the request's texts, and the button pressed.
  TargetChoiceDialog choice({"Select a target for download parameters", "Download to NA && IOs",
                             "Download to target module", adapter.TreeLabel(0), "NA"});
  choice.show();
  SaveShot(choice, "target_choice.png");
  EXPECT_EQ(choice.windowTitle(), "Select a target for download parameters");
  choice.findChild<QPushButton*>("SelectedOnly")->click();
  EXPECT_EQ(choice.Choice(), TargetChoice::SelectedOnly);

  // Start comparing against a station whose first parameter another client changed.
  (*adapter.Modules()[0]->Memory(kMemoryPara))[0] = 1;
  const uint8_t pdu[] = {16, 0x28, 0x11, 0x00, 0x01, 0x02, 0x33, 0x00};
  ASSERT_TRUE(stations_[0]->Handle(1, pdu).send);
  CompareOfflineDialog dialog(
      window.Online()->Transfers().Comparer(),
      [&](std::string_view title, const std::function<int()>& work) {
        return window.Online()->RunBusy(title, 30000, work);
      },
      prompter_, &adapter, adapter.TreeLabel(0), &window);
  dialog.ParametersBox()->setChecked(true);
  dialog.show();
  dialog.findChild<QPushButton*>("StartComparing")->click();
  EXPECT_EQ(prompter_.Texts().back(), "Comparison completed.\nConfiguration and parameters are different.");
  QTreeWidget& grid = *dialog.Grid();
  ASSERT_EQ(grid.topLevelItemCount(), 2);   // the adapter's head row and the module's
  EXPECT_EQ(grid.topLevelItem(0)->text(0).toStdString(), adapter.TreeLabel(0));
  ASSERT_EQ(grid.topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(grid.topLevelItem(0)->child(0)->text(0), "Outputs on communication loss");
  EXPECT_EQ(grid.topLevelItem(0)->child(0)->text(3), "Mismatch value");
  EXPECT_EQ(grid.topLevelItem(1)->childCount(), 1);
  EXPECT_EQ(grid.currentItem(), grid.topLevelItem(0));
  SaveShot(dialog, "compare_parameters.png");

  // A prepared configuration list: top-level rows only.
  CompareOfflineDialog prepared(window.Online()->Transfers().Comparer(), nullptr, prompter_, nullptr, "", &window);
  prepared.ShowEntries({{kCompareAdapterEntry, 0, "Line1", "", "", ""},
                        {kCompareConfiguration, 0, "Non-exist offline", "X", "ZX-2208", ""},
                        {kCompareConfiguration, 0, "03: Non-exist online", "ZX-3204", "X", ""}});
  prepared.show();
  SaveShot(prepared, "compare_configuration.png");
  EXPECT_EQ(prepared.Grid()->topLevelItemCount(), 3);
  EXPECT_FALSE(prepared.findChild<QPushButton*>("StartComparing")->isEnabled());
  server_.Stop();
}

}  // namespace
}  // namespace kestrion
