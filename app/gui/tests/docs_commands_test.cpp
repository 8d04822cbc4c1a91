// The documentation commands in the main window: the Image tab, the Inquiry
// dialog, the Documentation and XDD commands with their enabling.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

#include "catalog/catalog.h"
#include "core/log.h"
#include "docs_commands.h"
#include "edit_commands.h"
#include "image_view.h"
#include "inquiry_dialog.h"
#include "main_window.h"
#include "main_window_harness.h"
#include "project_commands.h"
#include "project_window.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// A main window over the shipped catalog in a language, started on the
// program folder of the build, with one project of one station.
class DocsCommandsTest : public ::testing::TestWithParam<const char*>, protected MainWindowHarness {
 protected:
  // The harness is built in the parameter's language; the docs commands object is then looked up
  // among the window's children.
  DocsCommandsTest() : MainWindowHarness(GetParam()) { docs_ = window_->findChild<GuiDocsCommands*>(); }

  AdapterNode& Station(const char* bus, const char* na_id, const std::string& name, const std::vector<std::string>& ios) {
    ProjectWorkspace& workspace = window_->Projects()->Workspace();
    ProjectNode* project = workspace.CreateProject("Hall", folder_.path(), bus);
    AdapterNode* na = workspace.CreateAdapter(*project, na_id, name);
    na->SetCommunication("10.0.0.9", "", "", "");
    for (const std::string& id : ios) workspace.CreateModule(na, id.substr(3), id);
    workspace.RenumberProject(*project, false);
    window_->ProjectTree()->Refresh(workspace);
    return *na;
  }

  GuiDocsCommands* docs_ = nullptr;
};

TEST_P(DocsCommandsTest, TheImageTabShowsTheSelectedStationAndAPictureOpensItsProperties) {
  AdapterNode& na = Station("IDB_ModbusTCP", "NA_ZX-3140", "Line & 1",
                            {"IO_ZX-1204", "IO_ZX-2204", "IO_ZX-3204", "IO_ZX-5201", "IO_ZX-4204"});
  // Tab 1 is made current first, so the Image view updates when the station is selected.
  window_->MainView()->setCurrentIndex(1);
  Select(&na);
  ImageView* view = docs_->Images();
  ASSERT_EQ(window_->MainView()->widget(1), view);
  EXPECT_EQ(window_->MainView()->tabText(1), "Image");
  EXPECT_EQ(view->Title()->text(), "Line & 1 (10.0.0.9)");
  EXPECT_EQ(view->Caption(1)->text(), "Total Current");
  // 40 + 45 + 75 + 10 + 110 mA; the power module adds 1500 mA.
  EXPECT_EQ(view->Value(1)->text(), "280 mA (Max. 3000 mA @ 5VDC)");
  EXPECT_EQ(view->Value(2)->text(), "Width: 70, Height: 99, Length: 105 (mm)");
  // Six pictures: the adapter first, then one for each of the five modules.
  ASSERT_EQ(view->Pictures().size(), 6u);
  for (size_t k = 1; k < view->Pictures().size(); ++k) {
    const QRect prev = view->Pictures()[k - 1]->geometry(), cur = view->Pictures()[k]->geometry();
    EXPECT_EQ(cur.left(), prev.right() + 1);     // side by side without gaps
    EXPECT_EQ(cur.bottom(), prev.bottom());      // on one bottom line
  }
  ShowForALook(*window_);
  // In the product view mode the title shows the model name and no longer the user's name.
  window_->ViewModeBox()->setCurrentIndex(kViewProduct);
  EXPECT_EQ(view->Title()->text(), "ZX-3140 (10.0.0.9)");
  window_->ViewModeBox()->setCurrentIndex(kViewUser);

  // The third picture is the second module.
  Node* opened = nullptr;
  // The hook replaces the real Properties dialog and records which node the click opened.
  window_->Edits()->run_properties_dialog = [&](Node& node) {
    opened = &node;
    return false;
  };
  // Picture 0 is the adapter, so picture 2 is the module at index 1.
  view->Pictures()[2]->click();
  EXPECT_EQ(opened, na.Modules()[1].get());

  // A module: its own picture and data sheet.
  Select(na.Modules()[2].get());
  EXPECT_EQ(view->Pictures().size(), 1u);
  EXPECT_EQ(view->Value(2)->text(), "Power Dissipation: Max. 75 mA @ 5.0Vdc");
  // Closing the project empties the tab.
  window_->Projects()->Close();
  EXPECT_TRUE(view->Pictures().empty());
  EXPECT_EQ(view->Title()->text(), "");
}

TEST_P(DocsCommandsTest, TheInquiryDialogEditsQuantitiesAndSavesThemToCsv) {
  AdapterNode& na = Station("IDB_ModbusTCP", "NA_ZX-3140", "L1", {"IO_ZX-1204", "IO_ZX-1204"});
  Select(na.Project());
  std::vector<InquiryItem> shown;
  // The two ZX-1204 modules are counted in one row with quantity 2, and the adapter takes the
  // second row.
  InquiryDialog dialog(GetInquiryList(*na.Project()), *na.Project(), folder_.path(), "/help", prompter_);
  QTableWidget* table = dialog.Table();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 1)->text(), "2");
  EXPECT_EQ(table->item(0, 2)->text(), "ZX-1204");
  table->item(0, 1)->setText("5");
  // A negative quantity is refused and the cell goes back to its last value, 1.
  table->item(1, 1)->setText("-3");   // refused: stays as it was
  EXPECT_EQ(table->item(1, 1)->text(), "1");
  EXPECT_FALSE(table->item(0, 2)->flags() & Qt::ItemIsEditable);
  ShowForALook(dialog);

  std::filesystem::path opened;
  // The hook stands in for the desktop opener and records the path, so both the CSV file and the
  // help page can be checked without a viewer.
  dialog.open_document = [&](const std::filesystem::path& path) {
    opened = path;
    return true;
  };
  prompter_.file_choices.push_back((folder_.path() / "order.csv").string());
  dialog.SaveToFile();
  // The quantity typed into the table, 5, is the one that reaches the file, not the counted 2.
  EXPECT_EQ(folder_.Read("order.csv"), "No,Quantity,Model Name,Part No.\n\n1, 5, ZX-1204, VX.1204.01\n"
                                       "2, 1, ZX-3140, VX.3140.01\n");
  EXPECT_EQ(opened, folder_.path() / "order.csv");
  table->setCurrentCell(1, 0);
  // Row 1 is the adapter, so its technical page is looked for in the help folder given to the
  // dialog.
  dialog.ShowTechnicalData();
  EXPECT_EQ(opened, std::filesystem::path("/help/Varnex Information.htm"));

  // The menu command shows the list of the selection.
  docs_->run_inquiry_dialog = [&](std::vector<InquiryItem> items, const Node&) { shown = std::move(items); };
  Select(na.Modules()[0].get());
  window_->Action(CommandId::InquiryAdapter)->trigger();
  EXPECT_EQ(shown.size(), 2u);
}

TEST_P(DocsCommandsTest, DocumentationWritesTheSetAndStartsTheReportGenerator) {
  AdapterNode& na = Station("IDB_ModbusTCP", "NA_ZX-3140", "L1", {"IO_ZX-1204"});
  auto* launcher = new RecordingLauncher;
  // launcher takes ownership of the recorder; the raw pointer is kept only to read the calls.
  docs_->launcher.reset(launcher);
  Select(&na);
  EXPECT_TRUE(Enabled(CommandId::DocumentProject));
  EXPECT_TRUE(Enabled(CommandId::DocumentAdapter));
  window_->Action(CommandId::DocumentAdapter)->trigger();
  ASSERT_EQ(launcher->calls.size(), 1u);
  const std::string argument = launcher->calls[0].arguments.at(0);
  // The argument is "NA*" followed by a file under the session's tmp folder; the file after these
  // three characters must exist.
  ASSERT_TRUE(argument.starts_with("NA*" + session_.Folders().tmp.string() + "/na"));
  EXPECT_TRUE(std::filesystem::exists(argument.substr(3)));
  Select(na.Project());
  // With the project selected there is no adapter to document, but the project inquiry stays on.
  EXPECT_FALSE(Enabled(CommandId::DocumentAdapter));
  EXPECT_TRUE(Enabled(CommandId::InquiryProject));
}

TEST_P(DocsCommandsTest, GenerateXddIsOfferedForTheProjectOfOnePowerlinkAdapter) {
  AdapterNode& na = Station("IDB_Powerlink", "NA_ZR-3165", "ZR-3165", {"IO_ZR-3108"});
  Select(&na);
  // The command is off while the adapter is selected and only comes on with the project selected.
  EXPECT_FALSE(Enabled(CommandId::GenerateXdd));
  Select(na.Project());
  EXPECT_TRUE(Enabled(CommandId::GenerateXdd));
  prompter_.file_choices.push_back((folder_.path() / "station.xdd").string());
  window_->Action(CommandId::GenerateXdd)->trigger();
  EXPECT_TRUE(folder_.Read("station.xdd").starts_with("<?xml"));

  // A second adapter in the same project turns the command off again.
  window_->Projects()->Workspace().CreateAdapter(*na.Project(), "NA_ZR-3165", "ZR-3165");
  window_->ProjectTree()->Refresh(window_->Projects()->Workspace());
  Select(na.Project());
  EXPECT_FALSE(Enabled(CommandId::GenerateXdd));
}

// Every test runs once in each of the two catalog languages.
INSTANTIATE_TEST_SUITE_P(Languages, DocsCommandsTest, ::testing::Values("Eng", "Kor"));

}  // namespace
}  // namespace kestrion
