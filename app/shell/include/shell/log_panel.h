// The content of the "Log Message" window as plain data: five tabs of rows,
// newest first, with the routing of categories and the row limit.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "shell/log_switches.h"

namespace kestrion {

enum class LogTab : int { All = 0, Error = 1, General = 2, Communication = 3, Developer = 4 };
inline constexpr int kLogTabCount = 5;
inline constexpr std::array<const char*, kLogTabCount> kLogTabNames = {
    "All", "Error", "General", "Communication", "Developer"};

enum LogIcon : int { kLogIconError = 0, kLogIconInformation = 1, kLogIconDeveloper = 2 };

struct LogRow {
  int icon = kLogIconInformation;
  std::string date;
  std::string time;
  std::string source;
  std::string message;
};

class LogPanel {
 public:
  void Insert(LogTab tab, LogRow row);            // at the top (row 0)
  // Each tab holding more than max_rows loses its last (oldest) row: one row per
  // tab per call, so a lowered limit shrinks the lists by one row per entry.
  void TrimOnce(int max_rows);
  void Clear(LogTab tab);

  const std::deque<LogRow>& Rows(LogTab tab) const { return tabs_[static_cast<int>(tab)]; }
  // Grows whenever a tab's rows change; views repaint only what changed.
  uint64_t Revision(LogTab tab) const { return revisions_[static_cast<int>(tab)]; }

  // Text of "Save Log": every row top to bottom, the five column texts joined by
  // ", " and ended by "\r\n" (column 0 is the icon number).
  std::string SaveText(LogTab tab) const;

 private:
  std::array<std::deque<LogRow>, kLogTabCount> tabs_;
  std::array<uint64_t, kLogTabCount> revisions_{};
};

// Routes drained entries to the window rows and the log file under the switches.
class LogRouter {
 public:
  LogRouter(LogPanel& panel, LogFile& file) : panel_(panel), file_(file) {}

  // Handles one entry: window rows, file line, then one trim step. Categories
  // outside 0..4 are dropped without trace.
  void Handle(const LogEntry& entry, const LogSwitches& switches);

  // Handles a batch in order with the file kept open across it.
  void HandleAll(const std::vector<LogEntry>& entries, const LogSwitches& switches);

 private:
  LogPanel& panel_;
  LogFile& file_;
};

// The two commands of the window's popup menu, on the selected tab.
// "Save Log": asks for a file and writes the tab's text; "Clear Log" asks and
// removes the rows of that tab only.
void SaveLogCommand(const LogPanel& panel, LogTab tab, Prompter& prompter);
void ClearLogCommand(LogPanel& panel, LogTab tab, Prompter& prompter);

}  // namespace kestrion
