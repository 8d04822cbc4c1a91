// The Address Map tab, the address map export and the special command dialog
// in the main window, with the driver library of the build's program folder
// (no station needed: the map is computed without a network).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "address_map_view.h"
#include "catalog/catalog.h"
#include "core/log.h"
#include "main_window.h"
#include "main_window_harness.h"
#include "online_commands.h"
#include "online/special_commands.h"
#include "online_tools.h"
#include "project_commands.h"
#include "project_window.h"
#include "special_command_dialog.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// Fixture that builds stations directly in the main window's own workspace, with no network and no
// served station, and reaches the online tools object by searching the window's children.
class OnlineToolsTest : public ::testing::Test, protected MainWindowHarness {
 protected:
  // The tools object is found by child lookup, so it stays null if the window holds none; the
  // first test asserts on it before any use.
  OnlineToolsTest() { tools_ = window_->findChild<GuiOnlineTools*>(); }

  AdapterNode& Station(const std::string& name, const std::vector<std::string>& models) {
    ProjectWorkspace& workspace = window_->Projects()->Workspace();
    ProjectNode* project = workspace.CreateProject("Hall", folder_.path(), "IDB_ModbusTCP");
    AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", name);
    na->SetCommunication("10.0.0.9", "", "", "");
    for (const std::string& model : models) workspace.CreateModule(na, "IO_" + model, "IO_" + model);
    workspace.RenumberProject(*project, false);
    window_->Online()->Binder().ProjectOpened(*project);   // as opening a project file binds it
    window_->ProjectTree()->Refresh(workspace);
    return *na;
  }

  GuiOnlineTools* tools_ = nullptr;
};

TEST_F(OnlineToolsTest, TheAddressMapTabFollowsTheSelectionAndTheExportWritesTheSameAddresses) {
  ASSERT_NE(tools_, nullptr);
  AdapterNode& na = Station("Line 1", {"ZX-1216", "ZX-2204", "ZX-3204"});
  window_->MainView()->setCurrentIndex(kAddressMapTab);
  EXPECT_EQ(window_->MainView()->tabText(kAddressMapTab), "Address Map");
  Select(&na);
  AddressMapView* view = tools_->MapView();
  ASSERT_EQ(window_->MainView()->widget(kAddressMapTab), view);
  QTreeWidget* grid = view->Grid();
  EXPECT_EQ(grid->objectName(), "AddressMap");
  EXPECT_EQ(grid->headerItem()->text(0), "Slot# / Model");
  // One head row for the adapter, then one row per module; the ZX-1216 module at row 1 has 15
  // channel rows, and the last one shows 15 in column 1.
  ASSERT_EQ(grid->topLevelItemCount(), 4);   // the adapter and three modules
  EXPECT_EQ(grid->topLevelItem(1)->childCount(), 15);
  EXPECT_EQ(grid->topLevelItem(1)->child(14)->text(1), "15");
  EXPECT_FALSE(view->InputMode()->text().isEmpty());
  EXPECT_TRUE(Enabled(CommandId::ViewAddressMap));
  EXPECT_TRUE(Enabled(CommandId::ExportAddressMap));
  EXPECT_TRUE(Enabled(CommandId::SpecialCommands));
  ShowForALook(*window_);

  // A module: its own rows only.
  Select(na.Modules()[1].get());
  // Selecting a module narrows the same grid to that module's single row; column 4 holds its first
  // output address in hex.
  ASSERT_EQ(grid->topLevelItemCount(), 1);
  const QString first_output = grid->topLevelItem(0)->text(4);
  EXPECT_TRUE(first_output.startsWith("0x")) << first_output.toStdString();

  // The export of the station carries the tab's cells.
  Select(&na);
  prompter_.file_choices.push_back((folder_.path() / "map.csv").string());
  window_->Action(CommandId::ExportAddressMap)->trigger();
  const std::string csv = folder_.Read("map.csv");
  ASSERT_FALSE(csv.empty());
  // The export starts with the UTF-8 byte order mark.
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  // Expected CSV cells come from the grid's channel-15 row: column 2 is split at '/' into two
  // cells, and column 3 follows, so "0x..../0F" gives "0x....,0F,<column 3>".
  const std::string word = grid->topLevelItem(1)->child(14)->text(2).toStdString();   // "0x..../0F"
  const std::string cells = word.substr(0, word.find('/')) + "," + word.substr(word.find('/') + 1) + "," +
                            grid->topLevelItem(1)->child(14)->text(3).toStdString();
  // The row must carry model, module type, channel 15, direction Input and those cells in this
  // order.
  EXPECT_NE(csv.find(",ZX-1216,IO_ZX-1216,15,Input," + cells + ","), std::string::npos) << csv.substr(0, 400);
}

TEST_F(OnlineToolsTest, TheSpecialCommandDialogShowsItsTargetAndAnsweringNoSendsNothing) {
  AdapterNode& na = Station("Line 1", {"ZX-1204"});
  Select(&na);
  ASSERT_TRUE(Enabled(CommandId::SpecialCommands));
  QString type, name;
  bool buttons_on = false;
  // The hook replaces the dialog's normal run, so the test builds the dialog on the given model,
  // reads its target labels and presses Restart itself.
  tools_->run_special_dialog = [&](SpecialCommandDialogModel& model) {
    SpecialCommandDialog dialog(model, window_.get());
    type = dialog.findChild<QLabel*>("TargetType")->text();
    name = dialog.findChild<QLabel*>("TargetName")->text();
    // The No answer is queued before the click so the restart question finds it; with No, the
    // dialog sends nothing.
    prompter_.answers.push_back(PromptAnswer::No);
    dialog.RestartButton()->click();
    // After a refused restart, both command buttons must still be enabled.
    buttons_on = dialog.RestartButton()->isEnabled() && dialog.ResetButton()->isEnabled();
    ShowForALook(dialog);
    if (qEnvironmentVariableIsSet("KESTRION_SHOT_DIR")) {
      dialog.grab().save(qEnvironmentVariable("KESTRION_SHOT_DIR") + "/special_command_dialog.png");
    }
  };
  window_->Action(CommandId::SpecialCommands)->trigger();
  // The target labels carry a leading space.
  EXPECT_EQ(type, " NA");
  EXPECT_EQ(name, " Line 1 (10.0.0.9)");
  EXPECT_TRUE(buttons_on);
  // Exactly one prompt, the restart question; the refusal adds no further message.
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  EXPECT_EQ(prompter_.Texts()[0], specmsg::kAskRestart);
}

}  // namespace
}  // namespace kestrion
