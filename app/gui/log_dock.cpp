/*
 * Shows the log in a dock with one read-only table tab per LogTab, each backed by a LogTableModel
 * that reads rows directly from the shared LogPanel. Entries written on any thread land in the
 * LogHub; the hub's wake callback posts ScheduleDrain to this window's thread, a single-shot timer
 * batches the wakes, and DrainNow takes the queued entries, passes them to the LogRouter and then
 * asks each model to refresh. A model resets its views only when the panel's revision for its tab
 * has moved. Right clicks and the keyboard menu key anywhere in the dock open a Save/Clear menu
 * for the selected tab.
 */
#include "log_dock.h"
#include "ui_text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <utility>

namespace kestrion {

namespace {

// Header title and starting pixel width of one column, indexed by LogTableModel::Column.
struct ColumnLook {
  const char* title;
  int width;
};
constexpr std::array<ColumnLook, LogTableModel::kColumnCount> kColumns = {{
    {"!", 20},
    {"Date", 80},
    {"Time", 90},
    {"From", 150},
    {"Message", 660},
}};

// Text for the display and tooltip roles; the icon column shows the icon index as a number, while
// the picture itself comes through DecorationRole.
QString ColumnText(const LogRow& row, int column) {
  switch (column) {
    case LogTableModel::kIcon:
      return QString::number(row.icon);
    case LogTableModel::kDate:
      return QString::fromStdString(row.date);
    case LogTableModel::kTime:
      return QString::fromStdString(row.time);
    case LogTableModel::kSource:
      return QString::fromStdString(row.source);
    case LogTableModel::kMessage:
      return QString::fromStdString(row.message);
    default:
      return {};
  }
}

}  // namespace

// Revision and row count are captured here, so the first Refresh resets only if the panel changed
// after construction.
LogTableModel::LogTableModel(const LogPanel& panel, LogTab tab, QObject* parent)
    : QAbstractTableModel(parent),
      panel_(panel),
      tab_(tab),
      revision_(panel.Revision(tab)),
      rows_(static_cast<int>(panel.Rows(tab).size())) {
  // Icons are indexed by a row's icon value; without an application style all three stay null
  // icons.
  if (QStyle* style = QApplication::style()) {
    icons_[kLogIconError] = style->standardIcon(QStyle::SP_MessageBoxCritical);
    icons_[kLogIconInformation] = style->standardIcon(QStyle::SP_MessageBoxInformation);
    icons_[kLogIconDeveloper] = style->standardIcon(QStyle::SP_FileDialogDetailedView);
  }
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : rows_;
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
  const std::deque<LogRow>& rows = panel_.Rows(tab_);
  // rows_ is the count last announced to the views; the panel may already hold a different number
  // of rows before Refresh, so both limits are checked and a stale index yields nothing instead of
  // reading past the deque.
  if (!index.isValid() || index.row() >= rows_ || static_cast<size_t>(index.row()) >= rows.size()) {
    return {};
  }
  const LogRow& row = rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return ColumnText(row, index.column());
    case Qt::DecorationRole:
      // Only the icon column gets a picture, and only for an icon value from 0 to 2; any other
      // value leaves just the number text.
      if (index.column() == kIcon && row.icon >= 0 && row.icon < static_cast<int>(icons_.size())) {
        return icons_[row.icon];
      }
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers exist; the dock hides the vertical header anyway.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return UiText(kColumns[section].title);
  }
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  }
  return {};
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  // Rows can be selected but never edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void LogTableModel::Refresh() {
  const uint64_t revision = panel_.Revision(tab_);
  // An unchanged revision means no reset, so selection and scroll position survive a drain that
  // added nothing to this tab.
  if (revision == revision_) {
    return;
  }
  // A full reset instead of row inserts: the row count is re-read between begin and end, and views
  // re-query every row.
  beginResetModel();
  revision_ = revision;
  rows_ = static_cast<int>(panel_.Rows(tab_).size());
  endResetModel();
}

LogDock::LogDock(LogHub& hub, LogPanel& panel, LogRouter& router,
                 std::function<LogSwitches()> switches, Prompter& prompter, QWidget* parent)
    : QDockWidget(UiText("Log Message"), parent),
      hub_(hub),
      panel_(panel),
      router_(router),
      switches_(std::move(switches)),
      prompter_(prompter) {
  setObjectName(QStringLiteral("LogMessageBar"));

  tabs_ = new QTabWidget(this);
  // One model and view per tab in LogTab order, so views_[i], models_[i] and tab index i all
  // belong to the same LogTab, which SelectTab and SelectedTab rely on.
  for (int i = 0; i < kLogTabCount; ++i) {
    const LogTab tab = static_cast<LogTab>(i);
    auto* model = new LogTableModel(panel_, tab, this);
    auto* view = new QTableView(tabs_);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setIconSize(QSize(16, 16));
    view->verticalHeader()->hide();
    // One fixed height for every row keeps large lists cheap to lay out.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 4 pixels, e.g. 20 for a 16-pixel font.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(
        kColumns[LogTableModel::kIcon].width);  // the style's minimum is wider
    for (int column = 0; column < LogTableModel::kColumnCount; ++column) {
      header->resizeSection(column, kColumns[column].width);
    }
    // The message column takes the rest of the window, so long lines are readable.
    header->setStretchLastSection(true);
    tabs_->addTab(view, UiText(kLogTabNames[i]));
    views_[i] = view;
    models_[i] = model;
  }
  setWidget(tabs_);
  // Runs after setWidget, so the tabs, views and their viewports already exist; widgets created
  // later are not filtered.
  WatchDescendants();

  // Single shot: any number of wakes within kDrainDelayMs lead to one drain.
  drain_timer_.setSingleShot(true);
  drain_timer_.setInterval(kDrainDelayMs);
  connect(&drain_timer_, &QTimer::timeout, this, &LogDock::DrainNow);

  // Runs on the writing thread: only posts a request to this window's thread.
  // The hub holds its lock while this runs and the destructor clears it, so
  // the window is alive for every call.
  hub_.SetWakeCallback(
      [this] { QMetaObject::invokeMethod(this, &LogDock::ScheduleDrain, Qt::QueuedConnection); });
  // Entries queued before this window existed woke nobody.
  ScheduleDrain();
}

// Clearing the callback before the members go stops the writing thread from posting to a destroyed
// window.
LogDock::~LogDock() { hub_.SetWakeCallback({}); }

void LogDock::ScheduleDrain() {
  // A running timer is not restarted, so a steady stream of wakes still drains every kDrainDelayMs
  // (50 ms) instead of being pushed back on each wake.
  if (!drain_timer_.isActive()) {
    drain_timer_.start();
  }
}

void LogDock::DrainNow() {
  // DrainNow is also called directly, so a pending timeout is cancelled to avoid a second, empty
  // drain.
  drain_timer_.stop();
  const std::vector<LogEntry> entries = hub_.TakeAll();
  if (!entries.empty()) {
    // Without a switches function default LogSwitches are used; models are refreshed even when
    // nothing was taken, and a model whose revision is unchanged does nothing.
    router_.HandleAll(entries, switches_ ? switches_() : LogSwitches{});
  }
  RefreshModels();
}

void LogDock::RefreshModels() {
  for (LogTableModel* model : models_) {
    model->Refresh();
  }
}

LogTab LogDock::SelectedTab() const {
  const int index = tabs_->currentIndex();
  // An index out of range, such as -1 when there are no tabs, falls back to the All tab.
  return (index >= 0 && index < kLogTabCount) ? static_cast<LogTab>(index) : LogTab::All;
}

void LogDock::SelectTab(LogTab tab) { tabs_->setCurrentIndex(static_cast<int>(tab)); }

void LogDock::SaveLog() { SaveLogCommand(panel_, SelectedTab(), prompter_); }

void LogDock::ClearLog() {
  ClearLogCommand(panel_, SelectedTab(), prompter_);
  // The panel changed outside a drain, so the views are refreshed at once instead of waiting for
  // the next log entry.
  RefreshModels();
}

void LogDock::ShowOutputMenu(const QPoint& global_pos) {
  // The menu lives on the stack; exec blocks until it closes, and a chosen action runs SaveLog or
  // ClearLog before exec returns.
  QMenu menu(UiText("Output"), this);
  menu.setObjectName(QStringLiteral("LogOutputMenu"));
  connect(menu.addAction(UiText("Save Log")), &QAction::triggered, this, &LogDock::SaveLog);
  connect(menu.addAction(UiText("Clear Log")), &QAction::triggered, this,
          &LogDock::ClearLog);
  menu.exec(global_pos);
}

void LogDock::WatchDescendants() {
  for (QWidget* child : findChildren<QWidget*>()) {
    child->installEventFilter(this);
  }
}

bool LogDock::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A right press opens the menu at once and is consumed, so the watched child does not also
      // act on it, for example by changing the table selection.
      if (mouse->button() == Qt::RightButton) {
        ShowOutputMenu(mouse->globalPosition().toPoint());
        return true;
      }
      break;
    }
    case QEvent::ContextMenu: {
      // Mouse requests were answered on the press; the keyboard opens the menu here.
      auto* request = static_cast<QContextMenuEvent*>(event);
      if (request->reason() == QContextMenuEvent::Keyboard) {
        ShowOutputMenu(request->globalPos());
      }
      // Returning true for every reason keeps the children's own context menus from appearing.
      return true;
    }
    default:
      break;
  }
  return QDockWidget::eventFilter(watched, event);
}

void LogDock::mousePressEvent(QMouseEvent* event) {
  // Covers presses on parts of the dock not covered by a watched child.
  if (event->button() == Qt::RightButton) {
    ShowOutputMenu(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QDockWidget::mousePressEvent(event);
}

void LogDock::contextMenuEvent(QContextMenuEvent* event) {
  // Same split as the filter: the mouse path is answered on the press, so only the keyboard opens
  // the menu here, and the event is accepted either way.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    ShowOutputMenu(event->globalPos());
  }
  event->accept();
}

}  // namespace kestrion
