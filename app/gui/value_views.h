// The "Process Image" and "Parameter" tabs of the main view: each a grid of
// its widget-free row model with the "Allowed value" line under it. They
// follow the project window's selection, take the online refreshes of their
// tab, and the Process Image tab follows the analog display selector and
// opens trend plots of its channel rows.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "online/online_values.h"
#include "online/parameters_model.h"
#include "online/process_image_model.h"

class QLabel;
class QLineEdit;
class QMainWindow;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace kestrion {

class EditCommands;
class GridItemModel;
class GuiProjectCommands;
class OnlineCommands;
class Prompter;
class ProjectWindow;
class TrendDock;

// One online refresh of a grid: the row model's update (given the list to
// fill with the rows it changed), then the grid is told of the changed cells
// in columns first..last. The number of rows changed.
int ApplyOnlineUpdate(GridItemModel& grid, const std::function<void(std::vector<int>*)>& update,
                      int first, int last);

// One tab: the grid and the hint line.
class ValueTabView : public QWidget {
  Q_OBJECT
 public:
  ValueTabView(GridItemModel* model, const int* widths, int columns, QWidget* parent);
  QTreeView* Tree() const { return tree_; }
  QLineEdit* HintLine() const { return hint_; }
  // Shows the rows again after a rebuild, all expanded.
  void ShowRebuilt();

 private:
  QTreeView* tree_ = nullptr;
  QLineEdit* hint_ = nullptr;
};

class GuiValueViews : public QObject {
  Q_OBJECT
 public:
  // The tabs replace the placeholders of tabs 2 and 3 of main_view.
  GuiValueViews(GuiProjectCommands& projects, ProjectWindow& tree, OnlineCommands& online, Prompter& prompter,
                QTabWidget& main_view, QMainWindow* window);
  ~GuiValueViews() override;

  ProcessImageModel& ProcessImage() { return process_image_; }
  ParametersModel& Parameters() { return parameters_; }
  ValueTabView* ProcessImageTab() const { return process_tab_; }
  ValueTabView* ParametersTab() const { return parameters_tab_; }
  GridItemModel* ProcessImageGrid() const { return process_grid_; }
  GridItemModel* ParametersGrid() const { return parameters_grid_; }
  const std::vector<TrendDock*>& Trends() const { return trends_; }

  // A trend of the selected Process Image rows that can be plotted; null
  // when none of them can.
  TrendDock* OpenTrend();
  // The clock of new trends (the tests set theirs).
  void SetClock(const Clock* clock) { clock_ = clock; }

  // The router's calls for the two tabs.
  void RefreshProcessImage(int flag);
  void UpdateProcessImage(int flag);
  void RefreshParameters(int flag);
  void UpdateParameters(int flag);

 private:
  void OnSelectionChanged();
  void OnAnalogMode();
  void OnEdited();
  void CloseTrendsOfMissingNodes();
  void ValueStored();
  bool Current(QWidget* tab) const;
  int AnalogMode() const;

  GuiProjectCommands& projects_;
  ProjectWindow& tree_;
  Prompter& prompter_;
  QTabWidget& main_view_;
  QMainWindow* window_;
  BinderAreaSource source_;
  ProcessImageModel process_image_;
  ParametersModel parameters_;
  GridItemModel* process_grid_ = nullptr;
  GridItemModel* parameters_grid_ = nullptr;
  ValueTabView* process_tab_ = nullptr;
  ValueTabView* parameters_tab_ = nullptr;
  QToolButton* trend_button_ = nullptr;
  std::vector<TrendDock*> trends_;
  SystemClock system_clock_;
  const Clock* clock_ = &system_clock_;
  int analog_mode_ = 0;
};

}  // namespace kestrion
