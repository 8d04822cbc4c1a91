/*
 * Keeps the log window's rows per tab and routes log entries to the window and to the log file.
 * LogRouter looks up a route by category, writes to LogFile when the file switch is on, and
 * inserts a row into LogPanel when the window switch is on; it then trims each tab by at most one
 * row. Each tab's revision counter rises on every change to its rows. SaveLogCommand and
 * ClearLogCommand act on one tab after checking that it has rows.
 */
#include "shell/log_panel.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/atomic_file.h"
#include "core/file_reports.h"

namespace kestrion {

void LogPanel::Insert(LogTab tab, LogRow row) {
  const int index = static_cast<int>(tab);
  // Newest rows go to the front, so saved text lists them newest first.
  tabs_[index].push_front(std::move(row));
  ++revisions_[index];
}

// Removes at most one oldest row per tab. Handle calls this once per entry, and each entry adds at
// most one row per tab, so a full tab stays at max_rows. After max_rows is lowered, tabs shrink by
// one row per entry.
void LogPanel::TrimOnce(int max_rows) {
  for (int index = 0; index < kLogTabCount; ++index) {
    std::deque<LogRow>& rows = tabs_[index];
    if (static_cast<int64_t>(rows.size()) > max_rows) {
      rows.pop_back();
      ++revisions_[index];
    }
  }
}

void LogPanel::Clear(LogTab tab) {
  const int index = static_cast<int>(tab);
  // The revision rises only when rows are actually removed.
  if (!tabs_[index].empty()) {
    tabs_[index].clear();
    ++revisions_[index];
  }
}

std::string LogPanel::SaveText(LogTab tab) const {
  std::string text;
  for (const LogRow& row : Rows(tab)) {
    text += std::to_string(row.icon);
    text += ", ";
    text += row.date;
    text += ", ";
    text += row.time;
    text += ", ";
    text += row.source;
    text += ", ";
    text += row.message;
    // Lines end in CRLF and begin with the icon number, while file lines begin with the category.
    text += "\r\n";
  }
  return text;
}

namespace {

// Where an entry of a category goes: the window switch, the tabs, the icon and
// the file switch.
struct LogRoute {
  bool LogSwitches::*window;
  bool LogSwitches::*file;
  int icon;
  bool in_all;
  LogTab tab;
};

// The category is the array index. Categories 0 and 1 also go to the All tab, and 2 and 3 both go
// to Communication with different icons; any other value gives nullptr.
const LogRoute* RouteOf(int category) {
  static constexpr LogRoute kRoutes[] = {
      {&LogSwitches::wnd_error, &LogSwitches::file_error, kLogIconError, true, LogTab::Error},
      {&LogSwitches::wnd_general, &LogSwitches::file_general, kLogIconInformation, true,
       LogTab::General},
      {&LogSwitches::wnd_communication, &LogSwitches::file_communication, kLogIconInformation,
       false, LogTab::Communication},
      {&LogSwitches::wnd_communication, &LogSwitches::file_communication, kLogIconError, false,
       LogTab::Communication},
      {&LogSwitches::wnd_developer, &LogSwitches::file_developer, kLogIconDeveloper, false,
       LogTab::Developer},
  };
  if (category < 0 || category >= static_cast<int>(std::size(kRoutes))) {
    return nullptr;
  }
  return &kRoutes[category];
}

}  // namespace

void LogRouter::Handle(const LogEntry& entry, const LogSwitches& switches) {
  const LogRoute* route = RouteOf(entry.category);
  if (route == nullptr) {
    // An unknown category is dropped before TrimOnce runs.
    return;
  }
  const bool to_window = switches.*(route->window);
  const bool to_file = switches.*(route->file);
  // Date and time text are formatted only when some output needs them.
  if (to_window || to_file) {
    const LocalTime local = ToLocalTime(entry.when);
    std::string date = LogDateText(local);
    std::string time = LogTimeText(local);
    if (to_file) {
      file_.WriteLine(entry.category, date, time, entry.source, entry.message);
    }
    if (to_window) {
      LogRow row{route->icon, std::move(date), std::move(time), entry.source, entry.message};
      if (route->in_all) {
        // The All tab gets a copy, and the route's own tab then takes the moved row.
        panel_.Insert(LogTab::All, row);
      }
      panel_.Insert(route->tab, std::move(row));
    }
  }
  panel_.TrimOnce(switches.max_wnd_display);
}

void LogRouter::HandleAll(const std::vector<LogEntry>& entries, const LogSwitches& switches) {
  // The batch keeps the log file open for all the entries and closes it once after the last.
  file_.BeginBatch();
  for (const LogEntry& entry : entries) {
    Handle(entry, switches);
  }
  file_.EndBatch();
}

namespace {

constexpr std::string_view kLogEmpty = "Log data is empty";

}  // namespace

void SaveLogCommand(const LogPanel& panel, LogTab tab, Prompter& prompter) {
  if (panel.Rows(tab).empty()) {
    prompter.ShowMessage(kLogEmpty, PromptIcon::Information);
    return;
  }
  const std::string text = panel.SaveText(tab);
  std::error_code ec;
  // If the current folder cannot be read, the dialog starts from an empty path.
  const std::string start_folder = std::filesystem::current_path(ec).string();
  const std::optional<std::string> chosen =
      prompter.ChooseSaveFile(start_folder, FileFilter{"Text Files (*.txt)", "txt"});
  if (!chosen || chosen->empty()) {
    return;
  }
  std::filesystem::path path(*chosen);
  // An extension is added only when there is none, so a typed name ending in .log keeps it.
  if (!path.has_extension()) {
    path += ".txt";
  }
  const FileWriteResult written = WriteFileAtomically(path, text);
  if (!written.ok) {
    prompter.ShowMessage(WithReason("File save failed.", written.error_text), PromptIcon::Error);
  }
}

void ClearLogCommand(LogPanel& panel, LogTab tab, Prompter& prompter) {
  if (panel.Rows(tab).empty()) {
    prompter.ShowMessage(kLogEmpty, PromptIcon::Information);
    return;
  }
  if (prompter.Ask("Delete logs of the selected tab?", PromptButtons::YesNo, PromptIcon::Warning,
                   kDefaultPromptTitle) == PromptAnswer::Yes) {
    panel.Clear(tab);
  }
}

}  // namespace kestrion
