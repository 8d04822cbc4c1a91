/*
 * Tests how LogRouter spreads entries over LogPanel tabs and the log file, the panel's row limit
 * and revision counters, and the Save Log and Clear Log commands. The fixture builds a panel, a
 * LogFile in a scratch folder and a router over both, with a clock fixed at 14:05:09.042 UTC.
 * Entries are stamped with the clock's current time. The commands reach the user through
 * ScriptedPrompter, which hands out queued file choices and answers and records each message
 * shown.
 */
#include "shell/log_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "log_test_support.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedTimeZone;
using testing_support::TempFolder;
using testing_support::UtcTime;

// Every window and file switch is on, so an entry appears in both places unless a case turns one
// off.
LogSwitches EverythingOn() {
  LogSwitches s;
  s.wnd_general = s.wnd_error = s.wnd_communication = s.wnd_developer = true;
  s.file_general = s.file_error = s.file_communication = s.file_developer = true;
  return s;
}

// A router over a fresh panel and a log file in a scratch folder, local time UTC.
class LogRouterTest : public ::testing::Test {
 protected:
  ScopedTimeZone zone_{"UTC0"};
  TempFolder folder_;
  ManualClock clock_{UtcTime(2026, 12, 13, 14, 5, 9, 42)};
  LogFile file_{clock_};
  LogPanel panel_;
  LogRouter router_{panel_, file_};

  void SetUp() override { file_.SetProgramFolder(folder_.path()); }

  // The entry takes the clock's current time, so advancing clock_ between calls changes its stamp.
  LogEntry Entry(int category, std::string message, std::string source = "Src") const {
    return LogEntry{category, std::move(source), std::move(message), clock_.Now()};
  }
  std::string FileText() const { return ReadFile(file_.CurrentFile()); }
  // Row counts of all tabs in LogTab order, so any change to any list shows in one comparison.
  std::vector<size_t> Sizes() const {
    std::vector<size_t> sizes;
    for (int t = 0; t < kLogTabCount; ++t) sizes.push_back(panel_.Rows(LogTab(t)).size());
    return sizes;
  }
};

// ---- Routing ----------------------------------------------------------------

struct RouteCase {
  int category;
  std::set<LogTab> tabs;
  int icon;
  // Member pointers to the switches that gate this category in the window and in the file, so each
  // case can turn off just its own pair.
  bool LogSwitches::*window;
  bool LogSwitches::*file;
};

// Categories 0 and 1 also appear in All. Categories 2 and 3 share Communication and differ only in
// icon. Category 4 goes to Developer. Each case runs with everything on, then with only its window
// switch off, then with only its file switch off, each time on a fresh panel and file so no rows
// or lines carry over.
TEST_F(LogRouterTest, CategoriesGoToTheirTabsIconAndFileUnderTheirSwitches) {
  using T = LogTab;
  const RouteCase cases[] = {
      {0, {T::All, T::Error}, 0, &LogSwitches::wnd_error, &LogSwitches::file_error},
      {1, {T::All, T::General}, 1, &LogSwitches::wnd_general, &LogSwitches::file_general},
      {2, {T::Communication}, 1, &LogSwitches::wnd_communication, &LogSwitches::file_communication},
      {3, {T::Communication}, 0, &LogSwitches::wnd_communication, &LogSwitches::file_communication},
      {4, {T::Developer}, 2, &LogSwitches::wnd_developer, &LogSwitches::file_developer},
  };
  for (const RouteCase& c : cases) {
    for (const char* variant : {"all on", "window off", "file off"}) {
      SCOPED_TRACE("category " + std::to_string(c.category) + ", " + variant);
      LogPanel panel;
      TempFolder folder;
      LogFile file(clock_);
      file.SetProgramFolder(folder.path());
      LogRouter router(panel, file);
      LogSwitches switches = EverythingOn();
      const bool window_on = std::string(variant) != "window off";
      const bool file_on = std::string(variant) != "file off";
      switches.*(c.window) = window_on;
      switches.*(c.file) = file_on;

      router.Handle(Entry(c.category, "msg"), switches);

      for (int t = 0; t < kLogTabCount; ++t) {
        const bool expected = window_on && c.tabs.count(LogTab(t)) != 0;
        ASSERT_EQ(panel.Rows(LogTab(t)).size(), expected ? 1u : 0u) << kLogTabNames[t];
        if (expected) {
          EXPECT_EQ(panel.Rows(LogTab(t)).front().icon, c.icon) << kLogTabNames[t];
        }
      }
      // With the file switch off the file is never created, and ReadFile gives an empty string for
      // it.
      EXPECT_EQ(
          ReadFile(file.CurrentFile()),
          file_on ? std::to_string(c.category) + ", 2026-12-13, 14:05:09.042, Src, msg\n" : "");
    }
  }
}

TEST_F(LogRouterTest, UnknownCategoriesLeaveNoTrace) {
  // Each tab starts with one row and the limit is 0, so any trimming would shrink a list.
  // Categories 5, -1 and 1000 must change no list and create no file.
  for (int t = 0; t < kLogTabCount; ++t) panel_.Insert(LogTab(t), LogRow{});
  const std::vector<size_t> before = Sizes();
  LogSwitches tight = EverythingOn();
  tight.max_wnd_display = 0;  // a trim step would show
  router_.HandleAll({Entry(5, "five"), Entry(-1, "minus"), Entry(1000, "big")}, tight);
  EXPECT_EQ(Sizes(), before);
  EXPECT_FALSE(fs::exists(file_.CurrentFile()));
}

// ---- Row limit ----------------------------------------------------------------

TEST_F(LogRouterTest, EachEntryTrimsTheOldestRowOfFullLists) {
  const LogSwitches switches;  // limit 1000
  // One error row goes in first, so All receives it plus 1001 general rows. Trimming drops the
  // oldest rows: All and General keep g1001 at the front and g2 at the back, losing the error row
  // and g1 from All, while Error keeps its single row.
  router_.Handle(Entry(0, "error"), switches);
  std::vector<LogEntry> general;
  for (int n = 1; n <= 1001; ++n) general.push_back(Entry(1, "g" + std::to_string(n)));
  router_.HandleAll(general, switches);

  for (LogTab tab : {LogTab::All, LogTab::General}) {
    SCOPED_TRACE(kLogTabNames[int(tab)]);
    ASSERT_EQ(panel_.Rows(tab).size(), 1000u);
    EXPECT_EQ(panel_.Rows(tab).front().message, "g1001");
    EXPECT_EQ(panel_.Rows(tab).back().message, "g2");
  }
  ASSERT_EQ(panel_.Rows(LogTab::Error).size(), 1u);
  EXPECT_EQ(panel_.Rows(LogTab::Error).front().message, "error");
}

// After the limit falls from 1000 to 10, each entry removes only one row from each over-full list
// instead of cutting it to the limit. A list that also gets a new row keeps its size. Developer,
// holding one row, is under the limit and untouched. The dev entry trims g1, and g1001 trims g2,
// which leaves g3 at the back.
TEST_F(LogRouterTest, LoweredLimitShrinksListsByOneRowPerEntry) {
  LogSwitches switches = EverythingOn();
  std::vector<LogEntry> general;
  for (int n = 1; n <= 1000; ++n) general.push_back(Entry(1, "g" + std::to_string(n)));
  router_.HandleAll(general, switches);
  ASSERT_EQ(Sizes(), (std::vector<size_t>{1000, 0, 1000, 0, 0}));

  switches.max_wnd_display = 10;
  router_.Handle(Entry(4, "dev"), switches);
  EXPECT_EQ(Sizes(), (std::vector<size_t>{999, 0, 999, 0, 1}));
  router_.Handle(Entry(1, "g1001"), switches);
  EXPECT_EQ(Sizes(), (std::vector<size_t>{999, 0, 999, 0, 1}));
  EXPECT_EQ(panel_.Rows(LogTab::General).front().message, "g1001");
  EXPECT_EQ(panel_.Rows(LogTab::General).back().message, "g3");

  // Window switched off: nothing is inserted, the lists still shrink.
  switches.wnd_general = false;
  router_.Handle(Entry(1, "hidden"), switches);
  EXPECT_EQ(Sizes(), (std::vector<size_t>{998, 0, 998, 0, 1}));
}

// Only tabs that received a row get a new revision, so an error entry moves All and Error;
// clearing a tab also moves its revision.
TEST_F(LogRouterTest, RevisionMovesOnlyForChangedTabs) {
  std::vector<uint64_t> before;
  for (int t = 0; t < kLogTabCount; ++t) before.push_back(panel_.Revision(LogTab(t)));
  router_.Handle(Entry(0, "e"), LogSwitches{});
  for (int t = 0; t < kLogTabCount; ++t) {
    const bool changed = LogTab(t) == LogTab::All || LogTab(t) == LogTab::Error;
    EXPECT_EQ(panel_.Revision(LogTab(t)) != before[t], changed) << kLogTabNames[t];
  }
  const uint64_t error_revision = panel_.Revision(LogTab::Error);
  panel_.Clear(LogTab::Error);
  EXPECT_NE(panel_.Revision(LogTab::Error), error_revision);
}

// ---- Save Log / Clear Log ---------------------------------------------------------

class LogCommandTest : public LogRouterTest {
 protected:
  void SetUp() override {
    LogRouterTest::SetUp();
    // Two entries 1 ms apart in different categories give All two rows, whose order and
    // comma-containing message the save tests check.
    router_.Handle(Entry(1, "older", "Kestrion"), LogSwitches{});
    clock_.Advance(std::chrono::milliseconds(1));
    router_.Handle(Entry(0, "newer, with comma", "Driver"), LogSwitches{});
  }
  ScriptedPrompter prompter_;
};

// A name without an extension gets .txt, while one ending in .log is kept. Lines are written
// newest first with CRLF endings, and the comma inside a message is written unchanged. A
// successful save shows no message.
TEST_F(LogCommandTest, SaveWritesTheTabNewestFirstWithCrLf) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"all", "all.txt"},
      {"all.log", "all.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    prompter_.file_choices.push_back((folder_.path() / c.chosen).string());
    SaveLogCommand(panel_, LogTab::All, prompter_);
    EXPECT_EQ(ReadFile(folder_.path() / c.written),
              "0, 2026-12-13, 14:05:09.043, Driver, newer, with comma\r\n"
              "1, 2026-12-13, 14:05:09.042, Kestrion, older\r\n");
  }
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_FALSE(fs::exists(folder_.path() / "all"));
}

// An empty tab is reported before the file dialog, so its queued choice stays unused. A cancelled
// dialog (nullopt) shows nothing. A folder that does not exist is reported with the system's
// reason and an error icon.
TEST_F(LogCommandTest, SaveReportsEmptyTabCancelAndFailure) {
  const struct {
    const char* name;
    LogTab tab;
    std::optional<std::string> chosen;
    std::vector<std::string> texts;
    PromptIcon icon;
    bool asks_for_file;
  } cases[] = {
      {"empty tab",
       LogTab::Developer,
       (folder_.path() / "x.txt").string(),
       {"Log data is empty"},
       PromptIcon::Information,
       false},
      {"cancelled", LogTab::All, std::nullopt, {}, PromptIcon::None, true},
      {"unwritable",
       LogTab::All,
       (folder_.path() / "missing" / "x.txt").string(),
       {"File save failed. Reason: No such file or directory."},
       PromptIcon::Error,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter prompter;
    prompter.file_choices.push_back(c.chosen);
    SaveLogCommand(panel_, c.tab, prompter);
    EXPECT_EQ(prompter.Texts(), c.texts);
    if (!c.texts.empty()) {
      EXPECT_EQ(prompter.shown.back().icon, c.icon);
    }
    // file_choices becomes empty only when the command asked for a file.
    EXPECT_EQ(prompter.file_choices.empty(), c.asks_for_file);
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "x.txt"));
}

// The first answer, No, leaves the Error row in place. Yes then clears Error alone, so All keeps
// two rows and General keeps one. A third call, on the now-empty tab, shows a plain notice instead
// of the question.
TEST_F(LogCommandTest, ClearAsksAndEmptiesOnlyTheSelectedTab) {
  prompter_.answers = {PromptAnswer::No, PromptAnswer::Yes};
  ClearLogCommand(panel_, LogTab::Error, prompter_);
  EXPECT_EQ(panel_.Rows(LogTab::Error).size(), 1u);
  ClearLogCommand(panel_, LogTab::Error, prompter_);
  EXPECT_TRUE(panel_.Rows(LogTab::Error).empty());
  EXPECT_EQ(panel_.Rows(LogTab::All).size(), 2u);
  EXPECT_EQ(panel_.Rows(LogTab::General).size(), 1u);
  ClearLogCommand(panel_, LogTab::Error, prompter_);

  ASSERT_EQ(prompter_.shown.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(prompter_.shown[i].text, "Delete logs of the selected tab?");
    EXPECT_EQ(prompter_.shown[i].icon, PromptIcon::Warning);
    EXPECT_TRUE(prompter_.shown[i].question);
  }
  EXPECT_EQ(prompter_.shown[2].text, "Log data is empty");
  EXPECT_FALSE(prompter_.shown[2].question);
}

}  // namespace
}  // namespace kestrion
