// The configuration check of a station and of a project, the check of an
// adapter's communication settings against its project, and the power and
// field-power check run before every module edit. Nothing here changes a
// project; the texts of the findings come from the catalog's error table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/definitions.h"
#include "catalog/text_tables.h"
#include "project/nodes.h"
#include "project/project_file.h"

namespace kestrion {

class Prompter;

namespace valcode {
inline constexpr int kPowerBudget = -101;
inline constexpr int kMaxExpansion = -102;
inline constexpr int kInputSize = -103;
inline constexpr int kOutputSize = -104;
inline constexpr int kFieldPowerGroup = -105;
inline constexpr int kFirstNotCutoff = -106;
inline constexpr int kDuplicateKey = -107;
inline constexpr int kEmptyKey = -108;
inline constexpr int kComPortDiffers = -109;
inline constexpr int kSerialDiffers = -110;
inline constexpr int kEditFieldPower = -111;
inline constexpr int kOtherProductLine = -112;
inline constexpr int kEditException = -1050;
}  // namespace valcode

// The module family of an adapter's product line, from the first character
// of the adapter's Category: "N" -> "S", "R" -> "R", "G" -> "G", "M" -> "M",
// anything else "Unknown".
std::string ModuleFamilyLetter(std::string_view adapter_category);
// True when the module belongs to the adapter's product line: its Category
// begins with the adapter's family letter (the Add IO Modules dialog's rule).
bool ModuleFitsAdapter(const NADef& adapter, const IODef& module);

// The decimal value of a specification entry's text; empty (or no digits) is 0.
int SpecValue(const SpecInfo& spec);
// A module's field power group: -1 when the entry is empty.
int FieldPowerGroup(const IODef& def);

// One finding: the module's or adapter's label, the code and the error
// table's texts (class, description, action).
struct ValidationError {
  std::string label;
  int code = 0;
  std::string category;      // the error table's Class
  std::string description;
  std::string action;
  std::string kind = "Error";
};

// Findings of one adapter, or the project-level findings ("Project: %s").
struct ValidationGroup {
  std::string head;
  std::vector<ValidationError> rows;
};

// The codes of the adapter check for a station, in the order found, each with
// the index of the module that raised it. No texts; the adapter check and the
// benchmark build on this.
struct StationFinding {
  int module_index = 0;
  int code = 0;
};
std::vector<StationFinding> CheckStation(const NADef& adapter, std::span<const IODef* const> modules);

// Adapter check: true when valid; the errors found are appended to groups as
// one group headed by the adapter's label (view_mode selects the labels).
bool CheckAdapterConfig(const AdapterNode& adapter, int view_mode, const ErrorTable& errors,
                        std::vector<ValidationGroup>& groups);

// Project check: every adapter, then (for projects with an online channel)
// the communication settings; true when valid. result_text gets
// " No Error!" or " Some errors exist.". Project-level findings come first.
bool CheckProjectConfig(const ProjectNode& project, int view_mode, const ErrorTable& errors,
                        std::vector<ValidationGroup>& groups, std::string* result_text = nullptr);

// Communication settings of an adapter as entered.
struct CommSettings {
  std::string ip_address;
  std::string com_port;
  std::string node_addr;
  std::string serial_comm_set;
};
CommSettings CommSettingsOf(const AdapterNode& adapter);

// The communication kind of an adapter in its project (0..4 online, 5 or 6
// none): the project's kind, or 6 when the adapter has no driver for it.
int AdapterCommKind(const AdapterNode& adapter);

// The adapter's communication key in normalised form: IPv4 addresses as their
// number, COM ports and node addresses as integers, otherwise the trimmed
// text. nullopt for kinds without a key; "" for an empty key.
std::optional<std::string> NormalisedCommKey(int comm_kind, const CommSettings& settings);
// A serial setting text with the blanks around its fields removed, lower case.
std::string NormaliseSerialSetting(std::string_view text);
// COM port compared as a number when it is one, else as trimmed text.
std::string NormaliseComPort(std::string_view text);

// What the communication check found.
enum class AddressVerdict {
  Free,         // no rule broken
  RuleBroken,   // error_code names the first rule broken (-107 .. -110)
  NoProject,    // neither a project nor an adapter with one (logged and shown)
};
struct AddressCheck {
  AddressVerdict verdict = AddressVerdict::Free;
  int error_code = 0;   // for RuleBroken: the error table's code
};

// Checks communication settings against the other adapters of a project.
// project null: the adapter's own project and settings are used (adapter null
// logs and shows "[Bug] dwPrjPointer and dwNAPointer is NULL."). With a
// project, settings are the values to check and adapter (may be null) is the
// one skipped in the comparison. With show, a broken rule's text is shown.
AddressCheck CheckAdapterAddressFree(const ProjectNode* project, const AdapterNode* adapter, int comm_kind,
                                     const CommSettings& settings, const ErrorTable& errors, Prompter* show);

// What the Check Validation commands report: on a valid target the message
// they show (also logged), otherwise what the Validation Result window shows.
struct ValidationReport {
  bool valid = false;
  std::string valid_message;   // "%s project configuration is VALID.  " and the adapter form
  std::string target_kind;     // "Project" or "Network Adapter"
  std::string target_label;
  std::string result_text;     // " Some errors exist." when not valid
  std::vector<ValidationGroup> groups;
};
// not_read: the parts of the file that Open left out or defaulted. A check of
// what was read cannot vouch for them, so each is a finding of its own
// (headed "Project: %s", first) and the target is not valid.
ValidationReport ValidateProject(const ProjectNode& project, int view_mode, const ErrorTable& errors,
                                        std::span<const SkippedPart> not_read = {});
ValidationReport ValidateAdapter(const AdapterNode& adapter, int view_mode, const ErrorTable& errors,
                                        std::span<const SkippedPart> not_read = {});

// --- Edit checks ---

// The walk of the edit checks over a module order: 1 when the order may stand,
// otherwise -101, -106 or -111 with the budget and the consumption where it failed.
struct PowerCheckResult {
  int code = 1;
  int module_index = -1;
  int budget = 0;
  int consumption = 0;
};
PowerCheckResult CheckPowerOrder(const NADef& adapter, std::span<const IODef* const> modules);

// The Add IO Modules dialog's check: modules are the dialog's target list,
// selected the selected module's index (-1: the adapter row). operation
// "ADD" (add_def inserted after the selected one, appended when the list is
// empty), "REMOVE", "UP" or "DOWN". Shows the refusal; true when the edit may
// go ahead.
bool CheckFieldPowerInDialog(const NADef& adapter, std::span<const IODef* const> modules, int selected,
                                std::string_view operation, const IODef* add_def, const ErrorTable& errors,
                                Prompter* show);
// The main window's check on a module of a station: "REMOVE", "UP" or "DOWN".
bool CheckFieldPowerOfModule(const ModuleNode& module, std::string_view operation, const ErrorTable& errors,
                              Prompter* show);

// The text an edit refusal shows for a failed power check.
std::string PowerRefusalText(const PowerCheckResult& result, const ErrorTable& errors);

}  // namespace kestrion
