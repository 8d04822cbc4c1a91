// The "Log Message" window: five tabs of log rows over the LogPanel, filled from
// the LogHub queue on the user-interface thread.
#pragma once

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QIcon>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

#include "core/prompter.h"
#include "shell/log_hub.h"
#include "shell/log_panel.h"
#include "shell/log_switches.h"

class QTabWidget;
class QTableView;

namespace kestrion {

// One tab's rows as a table: "!", "Date", "Time", "From", "Message", newest first.
// The view sees a change only through Refresh, once per drained batch.
class LogTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column : int { kIcon = 0, kDate, kTime, kSource, kMessage, kColumnCount };

  LogTableModel(const LogPanel& panel, LogTab tab, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Resets the model when the tab's rows changed since the last refresh.
  void Refresh();
  LogTab Tab() const { return tab_; }

 private:
  const LogPanel& panel_;
  LogTab tab_;
  uint64_t revision_ = 0;
  int rows_ = 0;  // row count the views were last told about
  std::array<QIcon, 3> icons_;
};

class LogDock : public QDockWidget {
  Q_OBJECT

 public:
  // hub, panel, router and prompter must outlive the window. switches is asked
  // once per drained batch.
  LogDock(LogHub& hub, LogPanel& panel, LogRouter& router, std::function<LogSwitches()> switches,
          Prompter& prompter, QWidget* parent = nullptr);
  ~LogDock() override;

  // Takes everything queued and shows it now (close of the program, tests).
  void DrainNow();

  // "Save Log" and "Clear Log" of the popup menu, on the selected tab.
  void SaveLog();
  void ClearLog();

  LogTab SelectedTab() const;
  void SelectTab(LogTab tab);
  QTabWidget* Tabs() const { return tabs_; }
  QTableView* View(LogTab tab) const { return views_[static_cast<int>(tab)]; }
  LogTableModel* Model(LogTab tab) const { return models_[static_cast<int>(tab)]; }

  static constexpr int kDrainDelayMs = 50;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ScheduleDrain();
  void RefreshModels();
  void ShowOutputMenu(const QPoint& global_pos);
  void WatchDescendants();

  LogHub& hub_;
  LogPanel& panel_;
  LogRouter& router_;
  std::function<LogSwitches()> switches_;
  Prompter& prompter_;
  QTabWidget* tabs_ = nullptr;
  std::array<QTableView*, kLogTabCount> views_{};
  std::array<LogTableModel*, kLogTabCount> models_{};
  QTimer drain_timer_;
};

}  // namespace kestrion
