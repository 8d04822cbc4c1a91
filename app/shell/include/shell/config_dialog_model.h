// The configuration dialog as plain data: its rows, the hint of the selected
// row, and the OK processing. The Qt dialog only shows and edits these rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "shell/app_config.h"

namespace kestrion {

enum class ConfigRowKind { Heading, Text, Folder, Number, Choice };

struct ConfigRow {
  std::string name;
  ConfigRowKind kind = ConfigRowKind::Text;
  std::string value;
  std::vector<std::string> choices;   // for Choice rows
  std::string rule;                   // value rule text, shown as the hint
};

// What OK decided.
struct ConfigDialogResult {
  bool accepted = false;          // false: message shown, dialog stays open
  std::string message;            // the refusal text when not accepted
  AppConfig config;               // the new configuration when accepted
  bool changed = false;           // any value differs from before
  bool path_changed = false;      // the start-up path differs (online.js is rewritten)
  bool language_changed = false;  // menus, dialogs and catalog texts follow after a restart
};

class ConfigDialogModel {
 public:
  static constexpr const char* kCaption = "Config";
  static constexpr const char* kColumnNames[2] = {"Property Name", "Setting Value"};

  explicit ConfigDialogModel(const AppConfig& config);

  const std::vector<ConfigRow>& Rows() const { return rows_; }
  void SetValue(size_t row, std::string value);
  // The hint line for a row: the rule's hint text, empty without a rule.
  std::string Hint(size_t row) const;

  // Checks every row in display order; the first failing check refuses with
  // its message and nothing is applied. Otherwise returns the new configuration.
  ConfigDialogResult Evaluate(const AppConfig& current) const;

 private:
  const ConfigRow& RowNamed(std::string_view name, int occurrence = 0) const;
  std::vector<ConfigRow> rows_;
};

// OK of the dialog: evaluates; on refusal shows the message and returns false.
// Otherwise applies the new configuration, rewrites online.js when the path
// changed, saves Kestrion.xml when anything changed, says that a new language
// applies after a restart, and returns true.
bool AcceptConfigDialog(const ConfigDialogModel& model, AppConfig& config,
                        const WorkingFolders& folders, Prompter& prompter);

}  // namespace kestrion
