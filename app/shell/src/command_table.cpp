/*
 * Holds the static table of every shell command: menu path, caption, shortcut, tool bar group and
 * the rule that decides from a CommandState whether the command is enabled. CommandTable exposes
 * the table. FindCommand looks a command up by using its id as an array index, FindCommandByPath
 * looks one up by full menu path, and CommandEnabled runs the command's rule. The rules for
 * Download, Upload, Copy to Project and both resets also ask TabAccepts about the current main
 * tab, and a compile-time check keeps the rows in CommandId order.
 */
#include "shell/command_table.h"

#include <algorithm>
#include <array>
#include <string>

namespace kestrion {
namespace {

using S = CommandState;
using Kind = SelectionKind;

// The selection's rules. "Monitoring" alone is the editing gate: some open
// project monitors.
bool Always(const S&) { return true; }
// Used by Add Folder, whose row has no menu path.
bool Never(const S&) { return false; }
bool HasSelection(const S& s) { return s.selection != Kind::None; }
// An Adapter selection and a Module selection both pass.
bool HasAdapter(const S& s) { return s.selection == Kind::Adapter || s.selection == Kind::Module; }
// With nothing selected the rule is false whatever adapter_count holds.
bool ProjectHasAdapters(const S& s) { return HasSelection(s) && s.adapter_count > 0; }
bool SelectionNotMonitoring(const S& s) { return HasSelection(s) && !s.any_monitoring; }
bool AdapterNotMonitoring(const S& s) { return HasAdapter(s) && !s.any_monitoring; }
// Unlike the rules above, this one also needs the project tree to have focus, so a Module selected
// while another view has focus fails.
bool ModuleInFocusedTree(const S& s) { return s.selection == Kind::Module && s.tree_focused && !s.any_monitoring; }
// No tab view deletes anything, so Delete needs the project window.
bool DeleteInFocusedTree(const S& s) { return HasSelection(s) && s.tree_focused && !s.any_monitoring; }
// Only in view mode 0; no other rule here looks at view_mode.
bool RenameInUserView(const S& s) { return s.view_mode == 0 && HasAdapter(s); }
bool ResetFactoryOnTab(const S& s) { return HasAdapter(s) && TabAccepts(s.current_tab, CommandId::ResetToFactory); }
// Only a Project selection passes, not an adapter or module beneath it.
bool PowerlinkProject(const S& s) { return s.selection == Kind::Project && s.powerlink_adapter; }
// Example: with 2 recent entries, RecentFile1 and RecentFile2 are enabled and RecentFile3 and
// RecentFile4 are not.
bool RecentEntry(const S& s, int n) { return s.recent_entries >= n; }

// The online rules: the selection's adapter must be bound with online
// functions; Download and Copy to Project may run beside monitoring, the
// others need the channel to themselves.
bool OnlineIdle(const S& s) { return s.adapter_online && !s.project_monitoring; }
// Unlike the OnlineIdle rules, this checks only adapter_online, so Download and Copy to Project
// stay enabled while the project monitors.
bool DownloadOnTab(const S& s) { return s.adapter_online && TabAccepts(s.current_tab, CommandId::Download); }
bool UploadOnTab(const S& s) { return OnlineIdle(s) && TabAccepts(s.current_tab, CommandId::Upload); }
bool ResetParameterOnTab(const S& s) { return OnlineIdle(s) && TabAccepts(s.current_tab, CommandId::ResetParameter); }
// comm_kind values 5 and 6 rule the scan out; the rule does not look at adapter_online.
bool ScanFromProject(const S& s) {
  return HasSelection(s) && !s.project_monitoring && s.comm_kind != 5 && s.comm_kind != 6;
}
// Start and Stop exclude each other through project_monitoring, and Stop also needs the project to
// hold adapters.
bool CanStartMonitoring(const S& s) { return HasSelection(s) && !s.project_monitoring && s.project_can_monitor; }
bool CanStopMonitoring(const S& s) { return ProjectHasAdapters(s) && s.project_monitoring; }

// Menu levels are separated by "/"; FindCommandByPath adds one more "/" before the caption.
constexpr const char* kProjectFile = "&File/Project File";
constexpr const char* kRecent = "&File/Recent File";

// Menu order; tool bar groups 1 to 9 left to right.
constexpr CommandDef kCommands[] = {
    {CommandId::FileNew, kProjectFile, "&New", "Ctrl+N", 1, false, Always},
    {CommandId::FileOpen, kProjectFile, "&Open...", "Ctrl+O", 1, false, Always},
    {CommandId::FileClose, kProjectFile, "&Close", "", 0, false, SelectionNotMonitoring},
    {CommandId::FileSave, kProjectFile, "&Save", "Ctrl+S", 1, false, HasSelection},
    {CommandId::FileSaveAs, kProjectFile, "Save &As...", "", 0, false, SelectionNotMonitoring},
    {CommandId::DocumentProject, "&File/Documentation", "Project", "Shift+P", 8, false, ProjectHasAdapters},
    {CommandId::DocumentAdapter, "&File/Documentation", "Network Adapter", "Shift+A", 8, false, HasAdapter},
    {CommandId::InquiryProject, "&File/Inquiry", "Project", "", 9, false, ProjectHasAdapters},
    {CommandId::InquiryAdapter, "&File/Inquiry", "Selected Network Adapter", "", 9, false, HasAdapter},
    {CommandId::ExportAddressMap, "&File", "Export Address Map...", "", 0, false, HasSelection},
    {CommandId::RecentFile1, kRecent, "1", "", 0, false, [](const S& s) { return RecentEntry(s, 1); }},
    {CommandId::RecentFile2, kRecent, "2", "", 0, false, [](const S& s) { return RecentEntry(s, 2); }},
    {CommandId::RecentFile3, kRecent, "3", "", 0, false, [](const S& s) { return RecentEntry(s, 3); }},
    {CommandId::RecentFile4, kRecent, "4", "", 0, false, [](const S& s) { return RecentEntry(s, 4); }},
    {CommandId::Exit, "&File", "E&xit", "", 0, true, Always},

    {CommandId::AddAdapter, "&Edit/Add", "Network Adapter", "Ctrl+A", 2, false, SelectionNotMonitoring},
    {CommandId::AddModule, "&Edit/Add", "Module", "Ctrl+M", 2, false, AdapterNotMonitoring},
    {CommandId::AddFolder, nullptr, "Add Folder", "Ctrl+F", 0, false, Never},
    {CommandId::MoveUp, "&Edit", "Move Up", "Shift+Up", 3, false, ModuleInFocusedTree},
    {CommandId::MoveDown, "&Edit", "Move Down", "Shift+Down", 3, false, ModuleInFocusedTree},
    {CommandId::Delete, "&Edit", "&Delete", "Ctrl+D", 3, false, DeleteInFocusedTree},
    {CommandId::Rename, "&Edit", "Rename", "Ctrl+R", 0, false, RenameInUserView},
    {CommandId::Properties, "&Edit", "Properties", "Ctrl+P", 0, false, HasSelection},
    {CommandId::CheckProject, "&Edit/Check Validation", "Project", "Ctrl+Shift+P", 7, false, ProjectHasAdapters},
    {CommandId::CheckAdapter, "&Edit/Check Validation", "Network Adapter", "Ctrl+Shift+A", 7, false, HasAdapter},
    {CommandId::ResetToFactory, "&Edit", "Reset to Factory Default", "", 0, false, ResetFactoryOnTab},
    {CommandId::GenerateXdd, "&Edit", "Generate XDD File", "", 0, false, PowerlinkProject},

    {CommandId::ViewAddressMap, "&View", "View Address Map", "Ctrl+Shift+M", 0, false, HasAdapter},
    {CommandId::ShowToolBox, "&View", "&NA && IO List", "", 0, true, Always},
    {CommandId::ShowProjectWindow, "&View", "&Project Window", "", 0, false, Always},
    {CommandId::ShowLog, "&View", "&Log Message", "", 0, false, Always},
    {CommandId::ShowToolBar, "&View", "&Toolbar", "", 0, false, Always},
    {CommandId::ShowStatusBar, "&View", "&Status Bar", "", 0, false, Always},

    {CommandId::AutomaticScan, "&Online", "Automatic Scan", "Shift+S", 4, false, ScanFromProject},
    {CommandId::Compare, "&Online", "Compare with Offline (NA)", "Shift+C", 4, false, OnlineIdle},
    {CommandId::Download, "&Online", "Download", "", 5, false, DownloadOnTab},
    {CommandId::Upload, "&Online", "Upload", "", 5, false, UploadOnTab},
    {CommandId::ResetParameter, "&Online", "Reset Parameter", "", 5, false, ResetParameterOnTab},
    {CommandId::CopyToProject, "&Online", "Copy to Project", "", 5, false, DownloadOnTab},
    {CommandId::SpecialCommands, "&Online", "Special Commands (NA)", "", 0, false, OnlineIdle},
    {CommandId::StartMonitoring, "&Online", "Start Monitoring", "Shift+M", 6, false, CanStartMonitoring},
    {CommandId::StopMonitoring, "&Online", "Stop Monitoring", "Shift+O", 6, false, CanStopMonitoring},

    {CommandId::Configuration, "O&ptions", "Configuration", "", 0, false, Always},
    {CommandId::BootpServer, "&Tools", "Bootp Server", "", 0, false, Always},
    {CommandId::ModbusMessenger, "&Tools/Protocol Messenger", "Modbus", "Shift+B", 0, false, Always},
    {CommandId::PositionTableHelper, "&Tools", "ZT-4421 Position Table Setting Helper", "", 0, false, Always},

    {CommandId::HelpManual, "&Help", "Kestrion...", "F1", 0, false, Always},
    {CommandId::HelpTechnicalData, "&Help", "Varnex Technical Data", "", 0, false, Always},
    {CommandId::About, "&Help", "&About Kestrion...", "", 1, false, Always},
};

}  // namespace

// The span covers the whole table in menu order.
std::span<const CommandDef> CommandTable() { return kCommands; }

// id must be one of the CommandId values; the static_assert below guarantees that each of them has
// its row at that index.
const CommandDef& FindCommand(CommandId id) {
  // The table lists the ids in declaration order.
  const CommandDef& def = kCommands[static_cast<size_t>(id)];
  return def;
}

// Linear search on the full path with its & markers kept: "&File/Project File/&New" finds FileNew,
// but "File/Project File/New" finds nothing. A row with a null menu, such as Add Folder, matches
// on its caption alone, and null comes back when no row matches.
const CommandDef* FindCommandByPath(std::string_view path) {
  for (const CommandDef& def : kCommands) {
    const std::string full = def.menu ? std::string(def.menu) + "/" + def.text : std::string(def.text);
    if (full == path) return &def;
  }
  return nullptr;
}

// The answer comes only from the command's rule applied to state.
bool CommandEnabled(CommandId id, const CommandState& state) { return FindCommand(id).enabled(state); }

// Tab numbers come from main_tab; any command not listed is refused on every tab.
bool TabAccepts(int tab, CommandId id) {
  switch (id) {
    case CommandId::Download:
    case CommandId::Upload:
    case CommandId::CopyToProject: return tab == main_tab::kProcessImage || tab == main_tab::kParameter;
    case CommandId::ResetParameter:
    case CommandId::ResetToFactory: return tab == main_tab::kParameter;
    default: return false;
  }
}

// FindCommand indexes the table by id: the two must stay in the same order.
static_assert([] {
  // Each row's id must equal its index and the row count must end at About, so a row added or
  // moved out of order stops the build.
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    if (static_cast<size_t>(kCommands[i].id) != i) return false;
  }
  return std::size(kCommands) == static_cast<size_t>(CommandId::About) + 1;
}());

}  // namespace kestrion
