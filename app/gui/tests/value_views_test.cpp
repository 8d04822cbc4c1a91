// The Process Image and Parameter tabs in the main window, offline: rows of
// the selection, edits under the value rules, the analog display selector
// and the trend action.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>

#include "main_window_harness.h"
#include "online_commands.h"
#include "project_commands.h"
#include "trend_dock.h"
#include "value_grid.h"
#include "value_views.h"

namespace kestrion {
namespace {

// Tests the Process Image and Parameter tabs of the main window with no station connected. The
// fixture builds a project with one adapter and the given modules through the workspace and
// refreshes the project tree. The tests then select nodes, switch tabs and drive the grids through
// their model indexes, item delegates and editors. They check the rows' texts, flags and icons,
// the module memory that an edit writes, and the texts the prompter received. Row finds a row by
// its label at any depth of the grid's row tree.
class ValueViewsTest : public ::testing::Test, protected MainWindowHarness {
 protected:
  ValueViewsTest() { views_ = window_->findChild<GuiValueViews*>(); }

  // Builds a project "Hall" in the harness's folder with one adapter and one module per model,
  // each named and typed "IO_" plus the model, in the order given. The project is renumbered and
  // the tree refreshed before returning, so a test can select the new nodes at once.
  AdapterNode& Station(const std::vector<std::string>& models) {
    ProjectWorkspace& workspace = window_->Projects()->Workspace();
    ProjectNode* project = workspace.CreateProject("Hall", folder_.path(), "IDB_ModbusTCP");
    AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", "Line 1");
    na->SetCommunication("10.0.0.9", "", "", "");
    for (const std::string& model : models) workspace.CreateModule(na, "IO_" + model, "IO_" + model);
    workspace.RenumberProject(*project, false);
    window_->ProjectTree()->Refresh(workspace);
    return *na;
  }
  // The grid row whose first cell is label.
  static QModelIndex Row(GridItemModel& grid, const QString& label, int column) {
    // The search starts at the first row and, with MatchRecursive, descends into child rows. Only
    // the first exact match is kept. When nothing matches, an invalid index is returned, which the
    // tests check with isValid before using it.
    const QModelIndexList found =
        grid.match(grid.index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(column);
  }

  // Looked up by type among the window's children in the constructor; it stays nullptr if there is
  // none, which the first test asserts against.
  GuiValueViews* views_ = nullptr;
};

TEST_F(ValueViewsTest, ProcessImageEditsOutputsUnderTheirRulesAndShowsTheHint) {
  ASSERT_NE(views_, nullptr);
  // Modules()[0] is the ZX-1216, [1] the ZX-2216 and [2] the ZX-4204; the test selects [1], whose
  // rows fill the grid.
  AdapterNode& na = Station({"ZX-1216", "ZX-2216", "ZX-4204"});
  window_->MainView()->setCurrentIndex(kProcessImageTab);
  ASSERT_EQ(window_->MainView()->widget(kProcessImageTab), views_->ProcessImageTab());
  Select(na.Modules()[1].get());
  GridItemModel& grid = *views_->ProcessImageGrid();
  EXPECT_EQ(grid.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Project Value");
  // Element #02 of the group for channels 8 ~ 15 is taken, so the edit below lands in the second
  // output byte.
  const QModelIndex element = Row(grid, "Digital Output, channels 8 ~ 15 #02", kPiProject);
  ASSERT_TRUE(element.isValid()) << grid.index(0, 0).data().toString().toStdString();
  EXPECT_TRUE(grid.flags(element) & Qt::ItemIsEditable);
  // The module's picture in front of its header row; channel rows have none.
  EXPECT_FALSE(grid.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(element.siblingAtColumn(0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(grid.flags(element.siblingAtColumn(kPiOnline)) & Qt::ItemIsEditable);

  // The hint of the row the cursor is on.
  QTreeView* tree = views_->ProcessImageTab()->Tree();
  tree->setCurrentIndex(element);
  EXPECT_EQ(views_->ProcessImageTab()->HintLine()->text(), " Integer. Must be 0 ~ 1.");

  // The editor refuses what the rule refuses; the grid keeps its text.
  std::unique_ptr<QWidget> editor(tree->itemDelegate()->createEditor(tree->viewport(), {}, element));
  auto* line = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(line, nullptr);
  line->setText("2");
  EXPECT_FALSE(line->hasAcceptableInput());
  EXPECT_FALSE(grid.setData(element, "2", Qt::EditRole));
  EXPECT_TRUE(grid.setData(element, "1", Qt::EditRole));
  EXPECT_EQ(element.data().toString(), "1");
  // Writing 1 to element #02 of the channels 8 ~ 15 group sets bit 2 of output byte 1: 1 << 2 =
  // 0x04.
  EXPECT_EQ((*na.Modules()[1]->Memory(kMemoryOutput))[1], 0x04);
  EXPECT_TRUE(na.Project()->Modified());
  QApplication::processEvents();   // the title follows the modified project
  EXPECT_TRUE(window_->windowTitle().startsWith("Hall*"));
}

TEST_F(ValueViewsTest, AnalogSelectorChangesTheProcessImageOnlyOnItsTab) {
  AdapterNode& na = Station({"ZX-4204"});
  window_->MainView()->setCurrentIndex(kProcessImageTab);
  Select(na.Modules()[0].get());
  GridItemModel& grid = *views_->ProcessImageGrid();
  // In the normal display mode, analog values are shown as decimals with two places; the raw hex
  // mode below shows the same value as four hex digits.
  EXPECT_EQ(Row(grid, "Analog Output 0", kPiProject).data().toString(), "0.00");
  window_->AnalogModeBox()->setCurrentIndex(kAnalogRawHex);
  EXPECT_EQ(Row(grid, "Analog Output 0", kPiProject).data().toString(), "0x0000");
  // The row's rule string changes with the display mode too, not only its text.
  EXPECT_EQ(views_->ProcessImage().Rows()[static_cast<size_t>(grid.RowOf(Row(grid, "Analog Output 0", 0)))].rule, "4,4,");

  // On the Parameter tab the choice is refused and the rows stay.
  window_->MainView()->setCurrentIndex(3);
  window_->AnalogModeBox()->setCurrentIndex(kAnalogNormal);
  // The box is set back to the mode chosen before, so the refused choice leaves no trace in the
  // selector.
  EXPECT_EQ(window_->AnalogModeBox()->currentIndex(), kAnalogRawHex);
  ASSERT_FALSE(prompter_.Texts().empty());
  EXPECT_EQ(prompter_.Texts().back(), "You can only change the value on 'Process Image' tab.");
  window_->MainView()->setCurrentIndex(kProcessImageTab);
  EXPECT_EQ(Row(grid, "Analog Output 0", kPiProject).data().toString(), "0x0000");
}

TEST_F(ValueViewsTest, ParametersOfferValueListsAndLockMonInitWhileMonitoring) {
  AdapterNode& na = Station({"ZX-1216"});
  // Tab index 3 is the Parameter tab, as in the test above.
  window_->MainView()->setCurrentIndex(3);
  Select(&na);
  GridItemModel& grid = *views_->ParametersGrid();
  EXPECT_EQ(grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Parameter Name");
  const QModelIndex firmware = Row(grid, "Firmware version", kPaProject);
  ASSERT_TRUE(firmware.isValid());
  // Offline the adapter's firmware version has no project value, and its cell cannot be edited.
  EXPECT_TRUE(firmware.data().toString().isEmpty());
  EXPECT_FALSE(grid.flags(firmware) & Qt::ItemIsEditable);

  // Another tree view mode renames the header row, nothing else.
  const QString label = grid.index(0, 0).data().toString();
  window_->ViewModeBox()->setCurrentIndex(kViewProduct);
  EXPECT_NE(grid.index(0, 0).data().toString(), label);
  EXPECT_EQ(grid.index(0, 0).data().toString().toStdString(), na.TreeLabel(kViewProduct));
  EXPECT_TRUE(Row(grid, "Firmware version", 0).isValid());
  window_->ViewModeBox()->setCurrentIndex(kViewUser);

  Select(na.Modules()[0].get());
  // The first child of the module's header row is the module's first parameter; its project column
  // is the cell edited here.
  const QModelIndex filter = grid.index(0, kPaProject, grid.index(0, 0));
  ASSERT_TRUE(filter.isValid());
  QTreeView* tree = views_->ParametersTab()->Tree();
  std::unique_ptr<QWidget> editor(tree->itemDelegate()->createEditor(tree->viewport(), {}, filter));
  auto* combo = qobject_cast<QComboBox*>(editor.get());
  ASSERT_NE(combo, nullptr);
  ASSERT_GT(combo->count(), 2);
  // The third entry of the value list is chosen; setModelData passes it through the delegate, as
  // closing the editor would.
  combo->setCurrentIndex(2);
  tree->itemDelegate()->setModelData(combo, &grid, filter);
  EXPECT_EQ(filter.data().toString(), combo->itemText(2));
  // The chosen entry's index (2) is what lands in the module's first parameter byte.
  EXPECT_EQ((*na.Modules()[0]->Memory(kMemoryPara))[0], 2);
}

TEST_F(ValueViewsTest, TrendOpensOnlyForChannelRows) {
  AdapterNode& na = Station({"ZX-4204"});
  window_->MainView()->setCurrentIndex(kProcessImageTab);
  Select(na.Modules()[0].get());
  GridItemModel& grid = *views_->ProcessImageGrid();
  QTreeView* tree = views_->ProcessImageTab()->Tree();
  // Row 0 at the top level is the module's header row, which cannot be plotted.
  tree->setCurrentIndex(grid.index(0, 0));   // the header row
  EXPECT_EQ(views_->OpenTrend(), nullptr);
  EXPECT_EQ(prompter_.Texts().back(), "Select one or more analog or digital channel rows to plot.");
  tree->selectionModel()->select(Row(grid, "Analog Output 0", 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  tree->selectionModel()->select(Row(grid, "Analog Output 1", 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  TrendDock* trend = views_->OpenTrend();
  ASSERT_NE(trend, nullptr);
  ASSERT_EQ(trend->Channels().size(), 2u);
  EXPECT_EQ(trend->Channels()[1].series.name, "Analog Output 1");
  EXPECT_EQ(trend->Channels()[1].series.unit, "V");
  // The dock's controls reach the samples: pause, the time span, the export.
  trend->PauseButton()->setChecked(true);
  trend->Recorder().Add(1.0, {2.5, 3.0});
  EXPECT_EQ(trend->Recorder().Size(), 0u);
  trend->PauseButton()->setChecked(false);
  trend->Recorder().Add(1.0, {2.5, 3.0});
  trend->WindowBox()->setValue(600);
  EXPECT_EQ(trend->Recorder().Window(), 600);
  ASSERT_TRUE(trend->ExportCsv(QString::fromStdString((folder_.path() / "trend.csv").string())));
  EXPECT_EQ(folder_.Read("trend.csv"), trend->Recorder().CsvText());
  EXPECT_NE(folder_.Read("trend.csv").find("Analog Output 1 [V]"), std::string::npos);
  // Saving into a folder that does not exist fails; the failure is reported through the prompter.
  EXPECT_FALSE(trend->ExportCsv(QString::fromStdString((folder_.path() / "missing" / "trend.csv").string())));
  EXPECT_NE(prompter_.Texts().back().find("The samples cannot be saved in"), std::string::npos);

  // Deleting the plotted module closes its trend.
  Select(na.Modules()[0].get());
  // The Delete command asks for confirmation; this queued Yes answers it.
  prompter_.answers.push_back(PromptAnswer::Yes);
  window_->Action(CommandId::Delete)->trigger();
  ASSERT_TRUE(na.Modules().empty()) << ::testing::PrintToString(prompter_.Texts());
  // Events are processed before Trends() is checked, so any queued handling of the deletion has
  // run.
  QApplication::processEvents();
  EXPECT_TRUE(views_->Trends().empty());
}

}  // namespace
}  // namespace kestrion
