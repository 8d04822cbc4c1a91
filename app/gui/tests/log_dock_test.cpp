// The log window over a real hub, panel, router and file, on the offscreen platform.
#include "log_dock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "shell/log_file.h"

namespace kestrion {
namespace {

// The program's GUI test main brings its QApplication; built alone with
// gtest_main, this one makes one.
class QtEnvironment : public ::testing::Environment {
 public:
  // If the GUI test main already made a QApplication, that one is used and this environment owns
  // nothing. Otherwise one is made here, before any test builds a widget, keeping any platform
  // already set in the environment.
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    if (getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  // Frees only an application made in SetUp; app_ stays empty when another main supplied it.
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps references to argc and argv for its whole life, so they are members that
  // outlive app_; the name is a writable array because argv holds non-const char pointers.
  int argc_ = 1;
  char name_[16] = "log_dock_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
// Registered during static initialization; googletest owns the environment and runs its SetUp
// before the first test.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the event loop until done() holds or the time is up.
template <typename Done>
bool ProcessEventsUntil(Done done, std::chrono::milliseconds limit) {
  // Returns true at once if done() already holds; each pass waits at most 10 ms for events, so the
  // limit can be overshot by about one pass before false comes back.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class LogDockTest : public ::testing::Test {
 protected:
  // mkdtemp gives each test its own log folder, and a failed mkdtemp ends the test here. The dock
  // reads switches through a lambda over switches_, so a test can change switches_ after
  // construction and the next drain sees it.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrion_dock_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_.SetProgramFolder(folder_);
    dock_ = std::make_unique<LogDock>(
        hub_, panel_, router_, [this] { return switches_; }, prompter_);
    dock_->resize(1000, 300);
    dock_->show();
  }
  // The dock goes first, while everything it was given still exists; the error_code overload keeps
  // a failed removal from throwing.
  void TearDown() override {
    dock_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  int Rows(LogTab tab) const { return dock_->Model(tab)->rowCount(); }
  QString Cell(LogTab tab, int row, int column, int role = Qt::DisplayRole) const {
    const QAbstractItemModel* model = dock_->Model(tab);
    return model->data(model->index(row, column), role).toString();
  }

  // Writes count entries from another thread: categories cycle 0, 1, 4.
  void WriteFromThread(int count) {
    // 300 writes give 100 each of categories 0, 1 and 4; the join makes every write queued before
    // the test pumps events or drains.
    std::thread writer([this, count] {
      for (int i = 0; i < count; ++i) {
        hub_.WriteLog(i % 3 == 2 ? 4 : i % 3, "Worker", "entry " + std::to_string(i));
      }
    });
    writer.join();
  }

  // Members are built in this order: clock_ before hub_ and file_, which take it, and panel_ and
  // file_ before router_.
  SystemClock clock_;
  LogHub hub_{clock_};
  std::filesystem::path folder_;
  LogFile file_{clock_};
  LogPanel panel_;
  LogRouter router_{panel_, file_};
  LogSwitches switches_;
  ScriptedPrompter prompter_;
  std::unique_ptr<LogDock> dock_;
};

TEST_F(LogDockTest, LooksAsSpecifiedForTheWindow) {
  EXPECT_EQ(dock_->windowTitle(), "Log Message");
  EXPECT_EQ(dock_->objectName(), "LogMessageBar");
  ASSERT_EQ(dock_->Tabs()->count(), kLogTabCount);
  const int widths[] = {20, 80, 90, 150, 660};
  const char* titles[] = {"!", "Date", "Time", "From", "Message"};
  for (int t = 0; t < kLogTabCount; ++t) {
    EXPECT_EQ(dock_->Tabs()->tabText(t), kLogTabNames[t]);
    const QTableView* view = dock_->View(LogTab(t));
    EXPECT_EQ(dock_->Tabs()->widget(t), view);
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(view->horizontalHeader()->sectionSize(c), widths[c]);
      EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    }
  }
}

// Nothing calls DrainNow, so the writes must wake the dock on their own. Category 4 stays out of
// All while the developer switch is off, leaving 200 rows, newest first: row 0 is entry 298, since
// 299 is category 4, and Error row 99 is entry 0.
TEST_F(LogDockTest, EntriesFromAThreadAppearWithoutExplicitDraining) {
  WriteFromThread(300);
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return Rows(LogTab::All) == 200; }, std::chrono::milliseconds(3000)))
      << "rows in All: " << Rows(LogTab::All);
  EXPECT_EQ(Rows(LogTab::Error), 100);
  EXPECT_EQ(Rows(LogTab::General), 100);
  EXPECT_EQ(Rows(LogTab::Developer), 0);  // window switch off by default
  EXPECT_EQ(Cell(LogTab::All, 0, LogTableModel::kMessage), "entry 298");
  EXPECT_EQ(Cell(LogTab::All, 0, LogTableModel::kIcon), "1");
  EXPECT_EQ(Cell(LogTab::Error, 0, LogTableModel::kIcon), "0");
  EXPECT_EQ(Cell(LogTab::Error, 99, LogTableModel::kMessage), "entry 0");
  EXPECT_EQ(Cell(LogTab::Error, 0, LogTableModel::kSource), "Worker");
  EXPECT_FALSE(dock_->Model(LogTab::Error)
                   ->data(dock_->Model(LogTab::Error)->index(0, 0), Qt::DecorationRole)
                   .value<QIcon>()
                   .isNull());
}

// With the developer switch on, 600 writes give 200 per category. One DrainNow must raise exactly
// one modelReset on All, however many entries it moves, and none on Communication, which received
// nothing.
TEST_F(LogDockTest, DrainNowResetsEachChangedModelOncePerBatch) {
  switches_.wnd_developer = true;
  int all_resets = 0;
  int comm_resets = 0;
  QObject::connect(dock_->Model(LogTab::All), &QAbstractItemModel::modelReset,
                   [&] { ++all_resets; });
  QObject::connect(dock_->Model(LogTab::Communication), &QAbstractItemModel::modelReset,
                   [&] { ++comm_resets; });
  WriteFromThread(600);
  dock_->DrainNow();
  EXPECT_EQ(all_resets, 1);
  EXPECT_EQ(comm_resets, 0);
  EXPECT_EQ(Rows(LogTab::All), 400);
  EXPECT_EQ(Rows(LogTab::Developer), 200);
  EXPECT_EQ(Cell(LogTab::Developer, 0, LogTableModel::kMessage), "entry 599");
  EXPECT_EQ(Cell(LogTab::Developer, 0, LogTableModel::kIcon), "2");

  // The wake posted by the writes finds nothing left to do.
  QApplication::processEvents();
  // The always-false predicate pumps events for twice the drain delay, long enough for the wake
  // queued by the writes to run; it must find nothing left and reset nothing.
  ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(2 * LogDock::kDrainDelayMs));
  EXPECT_EQ(all_resets, 1);
}

// The popup runs its own event loop inside sendEvent, so the zero-delay timer fires while the menu
// is open, records it and triggers Clear Log; the default Yes answers the confirmation. Only
// Error's 10 rows go, and All keeps its 20.
TEST_F(LogDockTest, RightPressOpensTheOutputMenuActingOnTheSelectedTab) {
  WriteFromThread(30);
  dock_->DrainNow();
  dock_->SelectTab(LogTab::Error);
  prompter_.default_answer = PromptAnswer::Yes;

  QString title;
  QStringList actions;
  QObject guard;  // ends the timers below with the test
  // Closes any popup still open after 3 seconds, so the blocking sendEvent below cannot hang.
  QTimer::singleShot(3000, &guard, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  QTimer::singleShot(0, &guard, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    title = menu->title();
    for (QAction* a : menu->actions()) actions << a->text();
    for (QAction* a : menu->actions()) {
      if (a->text() == "Clear Log") a->trigger();
    }
    menu->close();
  });
  QWidget* viewport = dock_->View(LogTab::Error)->viewport();
  const QPointF local(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, local, viewport->mapToGlobal(local), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);

  EXPECT_EQ(title, "Output");
  EXPECT_EQ(actions, (QStringList{"Save Log", "Clear Log"}));
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{"Delete logs of the selected tab?"});
  EXPECT_EQ(Rows(LogTab::Error), 0);
  EXPECT_EQ(Rows(LogTab::All), 20);
}

// The chosen name has no extension, and the log appears as out.txt. Each line starts with the
// category and ends in CRLF, and saving asks nothing.
TEST_F(LogDockTest, SaveLogWritesTheSelectedTab) {
  hub_.WriteLog(1, "Kestrion", "saved");
  dock_->DrainNow();
  dock_->SelectTab(LogTab::General);
  prompter_.file_choices.push_back((folder_ / "out").string());
  dock_->SaveLog();
  std::FILE* f = std::fopen((folder_ / "out.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[128] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  const std::string text(buffer, n);
  EXPECT_EQ(text.substr(0, 3), "1, ");
  EXPECT_NE(text.find(", Kestrion, saved\r\n"), std::string::npos) << text;
  EXPECT_TRUE(prompter_.shown.empty());
}

// With the dock gone, a write from another thread must not reach it when the posted events run;
// the entry stays queued in the hub for TakeAll.
TEST_F(LogDockTest, DestroyedWindowIsNoLongerWoken) {
  dock_.reset();
  std::thread writer([this] { EXPECT_EQ(hub_.WriteLog(1, "W", "after the window"), 0); });
  writer.join();
  QApplication::processEvents();
  EXPECT_EQ(hub_.TakeAll().size(), 1u);
}

// A burst far beyond the window's limit keeps the newest thousand rows in
// one drain (its timing and the window's responsiveness under a steady flood
// are measured by log_dock_benchmark, outside the unit suite).
TEST_F(LogDockTest, ABurstOfTenThousandEntriesKeepsTheNewestThousand) {
  // Only categories 0 and 1 reach All, which is two of every three numbers. The numbers 8500 to
  // 9999 are 1500 in all, 500 of them category 4 (8501, 8504, ..., 9998), leaving exactly 1000
  // rows with entry 8500 the oldest.
  WriteFromThread(10000);
  dock_->DrainNow();
  EXPECT_EQ(Rows(LogTab::All), 1000);
  EXPECT_EQ(Cell(LogTab::All, 0, LogTableModel::kMessage), "entry 9999");
  EXPECT_EQ(Cell(LogTab::All, 999, LogTableModel::kMessage), "entry 8500");
}

}  // namespace
}  // namespace kestrion
