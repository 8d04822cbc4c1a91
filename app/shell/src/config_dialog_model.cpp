/*
 * Models the configuration dialog as a fixed list of named rows built from an AppConfig and edited
 * through SetValue. Evaluate turns the rows back into a new AppConfig, refusing with a message at
 * the first row that fails. AcceptConfigDialog shows that message; on a changed configuration it
 * stores it, rewrites the start-up redirect when the path changed, saves the file, and gives
 * notice when a new language waits for a restart. Rows are found by name, so the names in the
 * constructor and in Evaluate must match, and the four flag names appear twice, with the window
 * block first.
 */
#include "shell/config_dialog_model.h"

#include <stdexcept>

#include "core/numbers.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "core/xml_writer.h"
#include "shell/config_file.h"
#include "shell/messages.h"
#include "shell/start_page.h"

namespace kestrion {
namespace {

const std::vector<std::string> kLanguages = {"Eng", "Kor"};
const std::vector<std::string> kViewModes = {kViewModeNames[0], kViewModeNames[1],
                                             kViewModeNames[2]};
const std::vector<std::string> kFlagChoices = {"True", "False"};
constexpr const char* kFlagNames[4] = {"General Info", "Error Info", "Communication Info",
                                       "Developer Info"};

std::string FlagText(bool on) { return on ? "True" : "False"; }
// Anything but "true", in any case and with surrounding spaces ignored, counts as off.
bool FlagValue(std::string_view text) { return EqualsNoCase(Trim(text), "true"); }

// An integer row: digits with an optional leading minus, within [min, max].
std::optional<int> BoundedInt(std::string_view text, int min, int max) {
  std::string_view t = Trim(text);
  if (!IsDecimalInteger(t)) return std::nullopt;
  std::optional<int64_t> value = ParseInt(t);
  if (!value || *value < min || *value > max) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

ConfigDialogModel::ConfigDialogModel(const AppConfig& c) {
  using K = ConfigRowKind;
  const LogSwitches& s = c.log;
  // Row order is the display order. The rule text of the Number rows feeds only Hint; Evaluate
  // checks against the min and max constants instead.
  rows_ = {
      {"Language", K::Choice, c.language, kLanguages, ""},
      {"StartUp View", K::Heading, "", {}, ""},
      {"Title", K::Text, c.startup_title, {}, ""},
      {"Path/Url", K::Text, c.startup_path, {}, ""},
      {"View Mode", K::Choice, c.view_mode, kViewModes, ""},
      {"Project Default Folder", K::Folder, c.prj_usr_folder, {}, ""},
      {"Log Option", K::Heading, "", {}, ""},
      {"Max Log Display", K::Number, FormatInt(s.max_wnd_display), {}, "1,100,10000"},
      {"Max File Size (MB)", K::Number, FormatInt(c.max_log_file_size), {}, "1,1,10"},
      {"Erase Old Log File (Days)", K::Number, FormatInt(c.erase_old_log_file_days), {}, "1,1,100"},
      {"Log Window Enable", K::Heading, "", {}, ""},
      {kFlagNames[0], K::Choice, FlagText(s.wnd_general), kFlagChoices, ""},
      {kFlagNames[1], K::Choice, FlagText(s.wnd_error), kFlagChoices, ""},
      {kFlagNames[2], K::Choice, FlagText(s.wnd_communication), kFlagChoices, ""},
      {kFlagNames[3], K::Choice, FlagText(s.wnd_developer), kFlagChoices, ""},
      {"Log File Enable", K::Heading, "", {}, ""},
      {kFlagNames[0], K::Choice, FlagText(s.file_general), kFlagChoices, ""},
      {kFlagNames[1], K::Choice, FlagText(s.file_error), kFlagChoices, ""},
      {kFlagNames[2], K::Choice, FlagText(s.file_communication), kFlagChoices, ""},
      {kFlagNames[3], K::Choice, FlagText(s.file_developer), kFlagChoices, ""},
  };
}

// Rows past the end and heading rows ignore the value.
void ConfigDialogModel::SetValue(size_t row, std::string value) {
  if (row < rows_.size() && rows_[row].kind != ConfigRowKind::Heading) rows_[row].value = std::move(value);
}

// Past the last row the hint is empty.
std::string ConfigDialogModel::Hint(size_t row) const {
  if (row >= rows_.size()) return {};
  return ValueRuleHint(rows_[row].rule);
}

// occurrence counts matching rows from 0, so occurrence 1 of "Error Info" is the Log File Enable
// row; a name with too few rows throws logic_error.
const ConfigRow& ConfigDialogModel::RowNamed(std::string_view name, int occurrence) const {
  for (const ConfigRow& row : rows_) {
    if (row.name == name && occurrence-- == 0) return row;
  }
  throw std::logic_error("config dialog row missing");
}

ConfigDialogResult ConfigDialogModel::Evaluate(const AppConfig& current) const {
  ConfigDialogResult r;
  AppConfig next = current;
  // r goes back before accepted is set to true, carrying only the message.
  auto refuse = [&r](std::string message) {
    r.message = std::move(message);
    return r;
  };
  // A text row whose value would not survive the configuration file.
  auto unsavable = [](const ConfigRow& row) { return HasXmlInvalidControl(row.value); };

  const ConfigRow& language = RowNamed("Language");
  // A language that differs only in case keeps the current spelling.
  if (!EqualsNoCase(language.value, current.language)) next.language = language.value;

  const ConfigRow& title = RowNamed("Title");
  // Blank means empty after trimming; the stored title keeps its spaces.
  if (Trim(title.value).empty()) return refuse(msg::kFillTitle);
  if (unsavable(title)) return refuse(StrFormat(msg::kControlCharacters, "Title"));
  next.startup_title = title.value;

  const ConfigRow& path = RowNamed("Path/Url");
  if (Trim(path.value).empty()) return refuse(msg::kFillPath);
  if (unsavable(path)) return refuse(StrFormat(msg::kControlCharacters, "Path/Url"));
  next.startup_path = path.value;

  // The view mode is taken as chosen, with no check.
  next.view_mode = RowNamed("View Mode").value;

  // A blank folder stands for the default project folder.
  const ConfigRow& folder = RowNamed("Project Default Folder");
  // Unlike Title and Path/Url, an empty folder is accepted here.
  if (unsavable(folder)) return refuse(StrFormat(msg::kControlCharacters, "Project Default Folder"));
  next.prj_usr_folder = folder.value;

  std::optional<int> max_display =
      BoundedInt(RowNamed("Max Log Display").value, kMaxWndDisplayMin, kMaxWndDisplayMax);
  // The checks run in row order, so only the first bad number is reported.
  if (!max_display) return refuse(msg::kBadMaxLogDisplay);
  next.log.max_wnd_display = *max_display;

  std::optional<int> file_size =
      BoundedInt(RowNamed("Max File Size (MB)").value, kMaxLogFileSizeMin, kMaxLogFileSizeMax);
  if (!file_size) return refuse(msg::kBadMaxFileSize);
  next.max_log_file_size = *file_size;

  std::optional<int> days =
      BoundedInt(RowNamed("Erase Old Log File (Days)").value, kEraseDaysMin, kEraseDaysMax);
  if (!days) return refuse(msg::kBadEraseDays);
  next.erase_old_log_file_days = *days;

  LogSwitches& s = next.log;
  bool* const wnd[4] = {&s.wnd_general, &s.wnd_error, &s.wnd_communication, &s.wnd_developer};
  bool* const file[4] = {&s.file_general, &s.file_error, &s.file_communication, &s.file_developer};
  // Occurrence 0 of each flag name is the Log Window Enable row and occurrence 1 the Log File
  // Enable row, matching the constructor's order.
  for (int k = 0; k < 4; ++k) {
    *wnd[k] = FlagValue(RowNamed(kFlagNames[k], 0).value);
    *file[k] = FlagValue(RowNamed(kFlagNames[k], 1).value);
  }

  r.accepted = true;
  // path_changed compares exactly, while language_changed ignores case, as the language row did.
  r.path_changed = next.startup_path != current.startup_path;
  r.language_changed = !EqualsNoCase(next.language, current.language);
  // The whole AppConfig is compared, so a change in any field counts.
  r.changed = !(next == current);
  r.config = std::move(next);
  return r;
}

bool AcceptConfigDialog(const ConfigDialogModel& model, AppConfig& config,
                        const WorkingFolders& folders, Prompter& prompter) {
  ConfigDialogResult result = model.Evaluate(config);
  if (!result.accepted) {
    prompter.ShowMessage(result.message, PromptIcon::None);
    return false;
  }
  // An unchanged configuration is accepted without a save.
  if (!result.changed) return true;
  config = std::move(result.config);
  // GotoOnline's result is not checked; the configuration is saved either way.
  if (result.path_changed) GotoOnline(folders.startup_offline, config.startup_path, prompter);
  const int saved = SaveConfig(folders.config, config, prompter);
  // The restart notice follows only a save that returned 1.
  if (saved == 1 && result.language_changed) prompter.ShowMessage(msg::kLanguageAfterRestart, PromptIcon::Information);
  return true;
}

}  // namespace kestrion
