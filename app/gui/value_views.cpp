/*
 * Builds the Process Image and Parameters tabs. Each gets a GridItemModel whose Access callbacks
 * read the rows of process_image_ or parameters_, shown in a ValueTabView that replaces the tab's
 * placeholder. GuiValueViews keeps both grids in step with the tree selection, tab switches,
 * workspace edits, the view mode and analog display selectors, and the callbacks registered with
 * the view router. Refresh functions rebuild the rows and reset a grid; Update functions change
 * only online values and announce the changed cells. Trend docks are sampled by the Process Image
 * update while that tab is current, and by a timer otherwise.
 */
#include "value_views.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "catalog_dock.h"
#include "core/prompter.h"
#include "edit_commands.h"
#include "online/view_router.h"
#include "project/editing.h"
#include "online_commands.h"
#include "project_commands.h"
#include "project_window.h"
#include "shell/command_table.h"
#include "trend_dock.h"
#include "ui_text.h"
#include "value_grid.h"

namespace kestrion {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Translates the first count names; names must hold at least count entries.
QStringList Headers(const char* const* names, int count) {
  QStringList headers;
  for (int i = 0; i < count; ++i) headers << UiText(names[i]);
  return headers;
}

// Puts a view in place of the placeholder of a tab, keeping its caption.
void ReplaceTab(QTabWidget& tabs, int index, QWidget* view) {
  // The caption is read before removeTab drops it, and the placeholder is deleted because
  // removeTab does not delete its widget.
  const QString caption = tabs.tabText(index);
  QWidget* placeholder = tabs.widget(index);
  tabs.removeTab(index);
  delete placeholder;
  tabs.insertTab(index, view, caption);
}

bool NodeInWorkspace(const ProjectWorkspace& workspace, const Node* node) {
  // Compares pointers only, against each adapter and module of each project; a node of any other
  // level is never found.
  for (const auto& project : workspace.Projects()) {
    for (const auto& adapter : project->Adapters()) {
      if (adapter.get() == node) return true;
      for (const auto& module : adapter->Modules()) {
        if (module.get() == node) return true;
      }
    }
  }
  return false;
}

}  // namespace

// The changed list may hold duplicates: the count returned is its size before CellsChanged removes
// them.
int ApplyOnlineUpdate(GridItemModel& grid, const std::function<void(std::vector<int>*)>& update,
                      int first, int last) {
  // Nothing is drawn before the event loop runs again, so the grid paints
  // the changed cells once, after every row has its new text.
  std::vector<int> changed;
  update(&changed);
  const int count = static_cast<int>(changed.size());
  grid.CellsChanged(std::move(changed), first, last);
  return count;
}

ValueTabView::ValueTabView(GridItemModel* model, const int* widths, int columns, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeView(this);
  tree_->setModel(model);
  tree_->setItemDelegate(new GridDelegate(tree_));
  tree_->setUniformRowHeights(true);
  tree_->setAlternatingRowColors(true);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // widths must hold at least columns entries.
  for (int i = 0; i < columns; ++i) tree_->setColumnWidth(i, widths[i]);
  tree_->header()->setStretchLastSection(true);
  layout->addWidget(tree_, 1);
  // The hint bar is the second item of this layout; the Trend button is later added to it by that
  // index.
  auto* hint_bar = new QHBoxLayout();
  hint_bar->setContentsMargins(4, 0, 4, 4);
  hint_bar->addWidget(new QLabel(UiText("Allowed value"), this));
  hint_ = new QLineEdit(this);
  hint_->setObjectName("AllowedValue");
  hint_->setReadOnly(true);
  hint_bar->addWidget(hint_, 1);
  layout->addLayout(hint_bar);
}

void ValueTabView::ShowRebuilt() {
  // Each new set of rows is shown fully expanded, and the old current row's hint is dropped.
  tree_->expandAll();
  hint_->clear();
}

GuiValueViews::GuiValueViews(GuiProjectCommands& projects, ProjectWindow& tree, OnlineCommands& online,
                             Prompter& prompter, QTabWidget& main_view, QMainWindow* window)
    : QObject(window),
      projects_(projects),
      tree_(tree),
      prompter_(prompter),
      main_view_(main_view),
      window_(window),
      source_(online.Binder()),
      process_image_(source_),
      parameters_(source_) {
  // Each callback reads the rows at call time, so after RefreshView replaces them the grid has to
  // be rebuilt before a view asks again.
  GridItemModel::Access process;
  process.count = [this] { return static_cast<int>(process_image_.Rows().size()); };
  process.parent = [this](int row) { return process_image_.Rows()[static_cast<size_t>(row)].parent; };
  process.text = [this](int row, int column) -> QString {
    const ProcessImageRow& r = process_image_.Rows()[static_cast<size_t>(row)];
    switch (column) {
      case kPiName: return Q(r.label);
      case kPiType: return Q(r.type);
      case kPiProject: return Q(r.project);
      case kPiOnline: return Q(r.online);
      case kPiUnit: return Q(r.unit);
      default: return {};
    }
  };
  process.editable = [this](int row) { return process_image_.Editable(row); };
  process.rule = [this](int row) { return Q(process_image_.Rows()[static_cast<size_t>(row)].rule); };
  process.choices = [](int) { return QStringList(); };
  // Only a result of 1 counts as stored; any other result refuses the edit and the cell keeps its
  // text.
  process.commit = [this](int row, const QString& text) {
    const int result = process_image_.CommitEdit(row, text.toStdString());
    if (result == 1) ValueStored();
    return result == 1;
  };
  process.icon = [this](int row) {
    const ProcessImageRow& r = process_image_.Rows()[static_cast<size_t>(row)];
    return r.IsChannel() ? QIcon() : NodeIcon(r.image);
  };
  // Six columns, with editing in the kPiProject column.
  process_grid_ = new GridItemModel(Headers(kProcessImageColumns, 6), kPiProject, process, this);

  GridItemModel::Access params;
  params.count = [this] { return static_cast<int>(parameters_.Rows().size()); };
  params.parent = [this](int row) { return parameters_.Rows()[static_cast<size_t>(row)].parent; };
  params.text = [this](int row, int column) -> QString {
    const ParameterRow& r = parameters_.Rows()[static_cast<size_t>(row)];
    switch (column) {
      case kPaName: return Q(r.label);
      case kPaProject: return Q(r.project);
      case kPaOnline: return Q(r.online);
      default: return {};
    }
  };
  params.editable = [this](int row) { return parameters_.Editable(row); };
  params.rule = [this](int row) { return Q(parameters_.Rows()[static_cast<size_t>(row)].rule); };
  // Only rows marked as choices offer a list; the others get the rule-checked line editor.
  params.choices = [this](int row) {
    QStringList choices;
    const ParameterRow& r = parameters_.Rows()[static_cast<size_t>(row)];
    if (r.choice) {
      for (const std::string& c : r.choices) choices << Q(c);
    }
    return choices;
  };
  params.commit = [this](int row, const QString& text) {
    const int result = parameters_.CommitEdit(row, text.toStdString());
    if (result == 1) ValueStored();
    return result == 1;
  };
  params.icon = [this](int row) {
    const ParameterRow& r = parameters_.Rows()[static_cast<size_t>(row)];
    return r.item != nullptr ? QIcon() : NodeIcon(r.image);
  };
  // Four columns, with editing in the kPaProject column.
  parameters_grid_ = new GridItemModel(Headers(kParametersColumns, 4), kPaProject, params, this);

  process_tab_ = new ValueTabView(process_grid_, kProcessImageColumnWidths, 6, &main_view);
  process_tab_->setObjectName("ProcessImgView");
  parameters_tab_ = new ValueTabView(parameters_grid_, kParametersColumnWidths, 4, &main_view);
  parameters_tab_->setObjectName("ParametersView");
  // The views take the places of the placeholders at the fixed tab indexes.
  ReplaceTab(main_view, main_tab::kProcessImage, process_tab_);
  ReplaceTab(main_view, main_tab::kParameter, parameters_tab_);

  // The trend: a button beside the hint line and the grid's context menu.
  auto* trend = new QAction(UiText("Trend"), process_tab_);
  trend->setObjectName("TrendAction");
  trend->setToolTip(UiText("Plot the online values of the selected channels over time"));
  connect(trend, &QAction::triggered, this, [this] { OpenTrend(); });
  trend_button_ = new QToolButton(process_tab_);
  trend_button_->setDefaultAction(trend);
  // The hint bar built by ValueTabView; the Trend button sits at its end.
  static_cast<QHBoxLayout*>(process_tab_->layout()->itemAt(1)->layout())->addWidget(trend_button_);
  connect(process_tab_->Tree(), &QTreeView::customContextMenuRequested, this, [this, trend](const QPoint& at) {
    QMenu menu;
    menu.addAction(trend);
    menu.exec(process_tab_->Tree()->viewport()->mapToGlobal(at));
  });

  // The hint line follows the current row; an invalid current index passes row -1 to Hint.
  auto hint_of = [](ValueTabView* tab, auto& model, GridItemModel* grid) {
    connect(tab->Tree()->selectionModel(), &QItemSelectionModel::currentChanged, tab,
            [tab, &model, grid](const QModelIndex& current) { tab->HintLine()->setText(Q(model.Hint(grid->RowOf(current)))); });
  };
  hint_of(process_tab_, process_image_, process_grid_);
  hint_of(parameters_tab_, parameters_, parameters_grid_);

  connect(&tree_, &ProjectWindow::SelectionChanged, this, &GuiValueViews::OnSelectionChanged);
  // Each refresh returns at once unless its tab is current, so only the tab switched to is
  // rebuilt.
  connect(&main_view_, &QTabWidget::currentChanged, this, [this] {
    RefreshProcessImage(0);
    RefreshParameters(0);
  });
  connect(&projects_, &GuiProjectCommands::ProjectsChanged, this, &GuiValueViews::OnEdited);
  // Edits are followed only if the window already has an EditCommands child here.
  if (auto* edits = window->findChild<EditCommands*>()) connect(edits, &EditCommands::Edited, this, &GuiValueViews::OnEdited);
  // Only the current tab is rebuilt; the other catches up when it becomes current.
  connect(&online, &OnlineCommands::ProjectValuesChanged, this, [this] {
    if (Current(process_tab_)) RefreshProcessImage(1);
    if (Current(parameters_tab_)) RefreshParameters(1);
  });
  // A new tree view mode renames the header and module rows only.
  if (auto* view_modes = window->findChild<QComboBox*>("ViewModeBox")) {
    connect(view_modes, &QComboBox::currentIndexChanged, this, [this] {
      const int mode = projects_.Workspace().ViewMode();
      process_image_.Relabel(mode);
      parameters_.Relabel(mode);
      // No reset follows; only the name cell of each non-channel process image row and of the
      // first parameter row is announced.
      std::vector<int> process_rows, parameter_rows;
      for (size_t i = 0; i < process_image_.Rows().size(); ++i) {
        if (!process_image_.Rows()[i].IsChannel()) process_rows.push_back(static_cast<int>(i));
      }
      if (!parameters_.Rows().empty()) parameter_rows.push_back(0);
      process_grid_->CellsChanged(std::move(process_rows), kPiName, kPiName);
      parameters_grid_->CellsChanged(std::move(parameter_rows), kPaName, kPaName);
    });
  }
  if (auto* analog = window->findChild<QComboBox*>("AnalogDisplayBox")) {
    // Remembered so that OnAnalogMode ignores an index that did not really change.
    analog_mode_ = analog->currentIndex();
    // Connected after the window's own handler, which refuses a change off
    // this tab and puts the selector back.
    connect(analog, &QComboBox::currentIndexChanged, this, &GuiValueViews::OnAnalogMode);
  }
  trend_timer_ = new QTimer(this);
  connect(trend_timer_, &QTimer::timeout, this, &GuiValueViews::SampleTrendsOffTab);
  // Registers under each view's name an update callback for online values and a refresh callback
  // that rebuilds the rows.
  online.Views().Attach(
      kProcessImageViewName, [this](int flag) { UpdateProcessImage(flag); }, [this](int flag) { RefreshProcessImage(flag); });
  online.Views().Attach(
      kParametersViewName, [this](int flag) { UpdateParameters(flag); }, [this](int flag) { RefreshParameters(flag); });
}

GuiValueViews::~GuiValueViews() = default;

bool GuiValueViews::Current(QWidget* tab) const { return main_view_.currentWidget() == tab; }

int GuiValueViews::AnalogMode() const { return analog_mode_; }

QIcon GuiValueViews::NodeIcon(int icon_index) {
  auto cached = icons_.find(icon_index);
  // Each icon index is built once and then served from icons_.
  if (cached == icons_.end()) cached = icons_.emplace(icon_index, CatalogDock::IconForIndex(icon_index)).first;
  return cached->second;
}

void GuiValueViews::RefreshProcessImage(int flag) {
  // Off the tab, only a forced refresh (flag 1) rebuilds the rows.
  if (!Current(process_tab_) && flag != 1) return;
  Node* selected = tree_.SelectedNode();
  process_image_.RefreshView(selected, flag, projects_.Workspace().ViewMode(), AnalogMode());
  // The grid is reset after RefreshView because the Access callbacks already index the new rows.
  process_grid_->Rebuild();
  process_tab_->ShowRebuilt();
  const ProjectNode* project = ProjectOfNode(selected);
  // A monitored project gets its online values at once instead of at the next update;
  // UpdateProcessImage itself does nothing off the tab.
  if (project != nullptr && project->Monitoring()) UpdateProcessImage(1);
}

void GuiValueViews::UpdateProcessImage(int flag) {
  if (!Current(process_tab_)) return;
  ApplyOnlineUpdate(*process_grid_,
                    [this, flag](std::vector<int>* changed) { process_image_.UpdateOnlineValues(flag, changed); },
                    kPiOnline, kPiUnit);
  // While the tab is current this update feeds the trends; SampleTrendsOffTab covers the other
  // case.
  for (TrendDock* trend : trends_) trend->Sample(source_);
}

void GuiValueViews::RefreshParameters(int flag) {
  if (!Current(parameters_tab_) && flag != 1) return;
  // The grid is reset when RefreshView returns 1, when nothing is selected (the rows are cleared
  // first), or when the rows shown belong to a node other than the selection.
  if (parameters_.RefreshView(tree_.SelectedNode(), flag, projects_.Workspace().ViewMode()) == 1 ||
      tree_.SelectedNode() == nullptr || parameters_.ShownNode() != tree_.SelectedNode()) {
    if (tree_.SelectedNode() == nullptr) parameters_.Clear();
    parameters_grid_->Rebuild();
    parameters_tab_->ShowRebuilt();
  }
}

void GuiValueViews::UpdateParameters(int flag) {
  if (!Current(parameters_tab_)) return;
  // Parameters change only in the online column.
  ApplyOnlineUpdate(*parameters_grid_,
                    [this, flag](std::vector<int>* changed) { parameters_.UpdateOnlineValues(flag, changed); },
                    kPaOnline, kPaOnline);
}

void GuiValueViews::OnSelectionChanged() {
  process_image_.ClearOnlineShown();
  // A value stored in a grid re-announces the same selection; the rows stay.
  if (tree_.SelectedNode() != process_image_.ShownNode() || tree_.SelectedNode() == nullptr) RefreshProcessImage(0);
  RefreshParameters(0);
}

void GuiValueViews::OnAnalogMode() {
  auto* analog = window_->findChild<QComboBox*>("AnalogDisplayBox");
  // Ignores a missing selector or an unchanged index, for example after the window's handler has
  // put the selector back.
  if (analog == nullptr || analog->currentIndex() == analog_mode_) return;
  analog_mode_ = analog->currentIndex();
  // ChangeValMode: the rows again in the new form, and their online values.
  const bool online_shown = process_image_.OnlineShown();
  RefreshProcessImage(1);
  const ProjectNode* project = ProjectOfNode(tree_.SelectedNode());
  if (online_shown || (project != nullptr && project->Monitoring())) UpdateProcessImage(1);
}

void GuiValueViews::OnEdited() {
  // Trends whose nodes left the workspace are closed before anything samples them again.
  CloseTrendsOfMissingNodes();
  // Both row sets and grids are emptied before the forced refreshes, so no grid reads rows built
  // from the workspace as it was before the edit.
  process_image_.Clear();
  parameters_.Clear();
  process_grid_->Rebuild();
  parameters_grid_->Rebuild();
  RefreshProcessImage(1);
  RefreshParameters(1);
}

void GuiValueViews::CloseTrendsOfMissingNodes() {
  const ProjectWorkspace& workspace = projects_.Workspace();
  std::vector<TrendDock*> kept;
  for (TrendDock* trend : trends_) {
    bool alive = true;
    // A trend stays open only if each of its channels' nodes is still an adapter or module of the
    // workspace.
    for (const TrendDock::Channel& c : trend->Channels()) alive = alive && NodeInWorkspace(workspace, c.node);
    if (alive) {
      kept.push_back(trend);
    } else {
      trend->close();   // deletes itself
    }
  }
  trends_ = std::move(kept);
}

void GuiValueViews::ValueStored() {
  // After the editor has closed: the window title and commands follow the
  // modified project.
  QTimer::singleShot(0, this, [this] { emit tree_.SelectionChanged(); });
}

void GuiValueViews::SampleTrendsOffTab() {
  // On the Process Image tab its own refresh feeds them.
  if (Current(process_tab_)) return;
  // The source's refresh is begun once, before any trend reads from it.
  source_.BeginRefresh();
  for (TrendDock* trend : trends_) {
    // A trend's project is taken from its first channel, which OpenTrend always provides; trends
    // of unmonitored projects are not sampled.
    const ProjectNode* project = ProjectOfNode(trend->Channels().front().node);
    if (project != nullptr && project->Monitoring()) trend->Sample(source_);
  }
}

TrendDock* GuiValueViews::OpenTrend() {
  std::vector<TrendDock::Channel> channels;
  QModelIndexList selected = process_tab_->Tree()->selectionModel()->selectedRows(0);
  // With no selected rows, the current row alone is used.
  if (selected.isEmpty() && process_tab_->Tree()->currentIndex().isValid()) {
    selected << process_tab_->Tree()->currentIndex();
  }
  std::vector<int> rows;
  for (const QModelIndex& index : selected) rows.push_back(process_grid_->RowOf(index));
  // Sorted and made unique, so channels are plotted in row order and none twice.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    const ProcessImageRow& r = process_image_.Rows()[static_cast<size_t>(row)];
    // Rows that are not plottable add no channel.
    if (!r.Plottable()) continue;
    // The series is named by the row label and carries the row unit.
    channels.push_back({r.node, r.channel, r.input, r.tag, {r.label, r.unit}});
  }
  if (channels.empty()) {
    prompter_.ShowMessage(UiText("Select one or more analog or digital channel rows to plot.").toStdString(),
                          PromptIcon::Information);
    return nullptr;
  }
  auto* dock = new TrendDock(std::move(channels), *clock_, window_);
  dock->report_failure = [this](const QString& text) { prompter_.ShowMessage(text.toStdString(), PromptIcon::Error); };
  window_->addDockWidget(Qt::RightDockWidgetArea, dock);
  dock->setFloating(false);
  // A deleted dock leaves trends_, and the timer stops when the last one goes.
  connect(dock, &QObject::destroyed, this, [this, dock] {
    trends_.erase(std::remove(trends_.begin(), trends_.end(), dock), trends_.end());
    if (trends_.empty()) trend_timer_->stop();
  });
  trends_.push_back(dock);
  // Off the tab, at the View Update Time of the project plotted.
  if (const ProjectNode* project = ProjectOfNode(dock->Channels().front().node)) {
    // One timer serves every trend, and each new trend restarts it with the update time of its own
    // first channel's project.
    trend_timer_->start(project->mon_update_time);
  }
  dock->show();
  return dock;
}

}  // namespace kestrion
