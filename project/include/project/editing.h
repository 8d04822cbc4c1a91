// The editing operations of the project window: adding adapters, composing an
// adapter's module list, deleting, moving, renaming, resetting parameters and
// applying properties. Each operation checks its rules, shows its refusals
// through the prompter, and leaves positions numbered and the modified flag
// set; the dialogs only collect input and call these.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "project/edit_result.h"
#include "project/nodes.h"
#include "project/validation.h"
#include "project/workspace.h"

namespace kestrion {

class Prompter;
class ProjectCommands;

// Most modules one adapter can hold, communicating or not.
inline constexpr int kMaxModulesPerAdapter = 1000;

// What the Add Network Adapter dialog proposes for the next adapter.
struct AdapterCommProposal {
  std::string com_port;          // "" when nothing is proposed
  std::string serial_comm_set;
  std::string node_addr;
  bool serial_fixed = false;     // RS485: COM port and serial setting are those in use
};

// The Add Network Adapter dialog's input.
struct NewAdapterInput {
  const NADef* def = nullptr;
  std::string title;
  CommSettings comm;
};

// The node address range of an adapter: its SettableNodeAddrRange, else 1..247.
struct NodeAddrRange {
  int min = 1;
  int max = 247;
  bool from_catalog = false;
};
NodeAddrRange NodeAddrRangeOf(const NADef& def);

// Communication kinds: Ethernet ("TCP", and code 1 handled alike) and serial
// (RS232C, RS422, RS485).
bool IsEthernetKind(int kind);
bool IsSerialKind(int kind);

// What the Add Network Adapter dialog offers for a chosen adapter definition:
// which settings can be typed and their starting values. A node address
// outside node_range is offered as the range's first.
struct AdapterCommForm {
  bool ip_enabled = false;
  bool serial_enabled = false;   // COM port and serial setting
  bool node_enabled = false;
  std::string com_port;          // "" for a network adapter
  std::string serial_comm_set;
  NodeAddrRange node_range;
  std::string node_addr;
};
AdapterCommForm AdapterCommDefaults(const NADef& def, int kind, const AdapterCommProposal& proposal);
// Whether Add Network Adapter offers an adapter for a project: one of its
// bus types is the project's, and it is a real product (the catalog's
// placeholder for unknown products, product ID 0, stands only for scan results).
bool AdapterOfferedFor(const NADef& def, const ProjectNode& project);

// The project and the adapter a selected node belongs to; null when none.
ProjectNode* ProjectOfNode(const Node* node);
AdapterNode* AdapterOfNode(const Node* node);

// The catalog's module categories as the Add IO Modules dialog offers them
// for an adapter: each with its modules of the adapter's family
// (ModuleFitsAdapter), in catalog order; categories without such modules are
// left out.
struct ModuleGroup {
  const IOCategory* category = nullptr;
  std::vector<const IODef*> modules;
};
std::vector<ModuleGroup> ModulesForAdapter(const Catalog& catalog, const NADef& adapter);

// A catalog entry dropped on the project window. An adapter ("NA") dropped on
// any node of a project is offered by the Add Network Adapter dialog when the
// project's bus type takes it; a module ("IO") dropped on an adapter or one
// of its modules is added after that module (at the end on the adapter) when
// the Add IO Modules dialog offers it for the adapter. Nothing is taken while
// a project monitors, from an unknown entry, or dropped beside every project.
enum class DropAction { Ignore, Refuse, AddAdapter, AddModule };
struct CatalogDrop {
  DropAction action = DropAction::Ignore;
  std::string refusal;              // Refuse: the text shown
  ProjectNode* project = nullptr;   // AddAdapter
  const NADef* adapter_def = nullptr;
  AdapterNode* adapter = nullptr;        // AddModule
  const IODef* module_def = nullptr;
  int after = -1;                   // AddModule: index of the module dropped on; -1 the adapter
};
CatalogDrop JudgeCatalogDrop(const ProjectWorkspace& workspace, std::string_view kind, std::string_view id,
                             const Node* target);

// The Serial Communication Setting dialog's choices and its text form
// "baud, data bits, parity, stop bits".
inline constexpr const char* kBaudRates[] = {"1200",  "2400",  "4800",   "9600",   "14400",  "19200",
                                             "38400", "56000", "57600", "115200", "128000", "256000"};
inline constexpr const char* kDataBits[] = {"4", "5", "6", "7", "8"};
inline constexpr const char* kParities[] = {"NOPARITY", "ODDPARITY", "EVENPARITY"};
inline constexpr const char* kStopBits[] = {"1", "1.5", "2"};
struct SerialSetting {
  std::string baud_rate = "115200";
  std::string data_bits = "8";
  std::string parity = "NOPARITY";
  std::string stop_bits = "1";
};
// The fields of a setting text (trimmed); nullopt with fewer than four fields.
std::optional<SerialSetting> ParseSerialSetting(std::string_view text);
std::string SerialSettingText(const SerialSetting& setting);

// The channel property of a serial adapter (RS232C, or a multi-drop line):
// the communication type, then the adapter's COM port and serial setting and
// the driver's parameters. Empty without a driver.
std::string MultiDropChannelText(const AdapterNode& adapter);

class ProjectEditor {
 public:
  // commands closes projects deleted from the tree; may be null when projects
  // are never deleted through the editor.
  // errors: the table the refusals take their texts from (null: the catalog's).
  ProjectEditor(ProjectWorkspace& workspace, Prompter& prompter, ProjectCommands* commands = nullptr,
                const ErrorTable* errors = nullptr);

  // True while any open project is being monitored.
  bool Monitoring() const { return workspace_.AnyMonitoring(); }

  // --- Add network adapter ---
  AdapterCommProposal ProposeAdapterComm(const ProjectNode& project) const;
  // Checks the dialog's input in the dialog's order; shows the first failure.
  bool CheckNewAdapter(const ProjectNode& project, const NewAdapterInput& input);
  // Checks, then creates the adapter with the title as name and the
  // communication settings, renumbers the project's adapters and marks the
  // project modified. Null when refused.
  AdapterNode* AddAdapter(ProjectNode& project, const NewAdapterInput& input);

  // --- Structure ---
  // Deletes a project (a modified one asks to be saved first, as Close does),
  // an adapter with its modules, or a module. Declined when the user said No
  // or cancelled.
  EditResult Delete(Node& node, bool ask = true);
  // Moves a module before its predecessor / after its successor.
  EditResult MoveModule(ModuleNode& module, bool up);
  // Renames an adapter or a module (user view only).
  EditResult Rename(Node& node, std::string_view new_name);
  // Resets the parameters of an adapter (with_modules: and of all its
  // modules) or of a module to the catalog defaults.
  EditResult ResetToFactory(Node& node, bool with_modules);

  // --- Properties (the dialog edits a copy; these apply it on OK) ---
  // Refused or Declined: the dialog stays open (the reason was shown).
  EditResult ApplyAdapterProperties(AdapterNode& adapter, const CommSettings& values);
  EditResult ApplyProjectProperties(ProjectNode& project, int comm_interval, int update_time);
  // Gives every adapter of the adapter's project its COM port and serial
  // setting and renumbers the project (every station marked changed, so the
  // online layer binds the line again with MultiDropChannelText).
  bool ApplySerialSettingsToAllAdapters(AdapterNode& adapter);

  ProjectWorkspace& Workspace() { return workspace_; }
  Prompter& GetPrompter() { return prompter_; }

 private:
  ProjectWorkspace& workspace_;
  Prompter& prompter_;
  ProjectCommands* commands_;
  const ErrorTable& errors_;
};

// The Add IO Modules dialog's model: a copy of one adapter's module order,
// edited with the dialog's checks, applied to the adapter only by Apply.
// Destroying it without Apply is Cancel: the adapter stays exactly as it was.
class ModuleListEditor {
 public:
  ModuleListEditor(ProjectWorkspace& workspace, AdapterNode& adapter, Prompter& prompter,
                   const ErrorTable* errors = nullptr);
  ~ModuleListEditor();
  ModuleListEditor(const ModuleListEditor&) = delete;
  ModuleListEditor& operator=(const ModuleListEditor&) = delete;

  struct Entry {
    ModuleNode* node = nullptr;   // an existing module, or one created here
    bool is_new = false;
    std::string name;
  };
  const std::vector<Entry>& Entries() const { return entries_; }
  // The target list's labels "%02d: %s", in order.
  std::vector<std::string> Labels() const;
  int Total() const { return static_cast<int>(entries_.size()); }
  bool Changed() const { return changed_; }

  // selected: index of the selected module, -1 for the adapter row. Each
  // returns false after showing its refusal.
  // Adds after the selected module (at the end for the adapter row); title
  // names it (blank: the module's description). On success selected is the new index.
  bool Add(const IODef* def, std::string_view title, int& selected);
  bool Remove(int selected);
  bool MoveUp(int& selected);
  bool MoveDown(int& selected);
  bool Rename(int selected, std::string_view new_name);

  // OK: gives the adapter the edited order (removed modules deleted),
  // renumbers it and marks the project modified. False when nothing changed
  // (the dialog ends as Cancel).
  bool Apply();

 private:
  std::vector<const IODef*> Defs() const;

  ProjectWorkspace& workspace_;
  AdapterNode& adapter_;
  Prompter& prompter_;
  const ErrorTable& errors_;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<ModuleNode>> created_;   // nodes created here, until Apply
  int max_expansion_ = 0;
  bool changed_ = false;
  bool applied_ = false;
};

}  // namespace kestrion
