/*
 * Checks the command table against a list of expected rows. Each menu path must find its command
 * and shortcut, each command must be enabled in its starting state, and each listed state change
 * must either keep it enabled or disable it. Further tests check the tool bar's groups and their
 * order, and which main tabs accept the transfer and reset commands. States are plain CommandState
 * values built by small helpers and changed by named Flip functions, so a failing check names both
 * the row and the change.
 */
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kestrion {
namespace {

using Kind = SelectionKind;

// A module of a bound, idle TCP project with two adapters, on the Parameter
// tab with the project window focused: the state in which most commands run.
CommandState ModuleReady() {
  CommandState s;
  s.selection = Kind::Module;
  s.adapter_count = 2;
  s.project_can_monitor = true;
  s.adapter_online = true;
  s.comm_kind = 0;
  s.tree_focused = true;
  s.current_tab = main_tab::kParameter;
  s.recent_entries = 4;
  return s;
}

// Selecting a project or nothing also clears adapter_online; selecting nothing also removes the
// adapters and the ability to monitor.
CommandState With(CommandState s, Kind kind) {
  s.selection = kind;
  if (kind == Kind::Project || kind == Kind::None) s.adapter_online = false;
  // The comma operator puts both assignments under the if.
  if (kind == Kind::None) s.adapter_count = 0, s.project_can_monitor = false;
  return s;
}

// One change of the state; a row lists the changes that keep its command
// enabled and those that disable it.
struct Flip {
  const char* name;
  void (*apply)(CommandState&);
};
const Flip kNoSelection{"no selection", [](CommandState& s) { s = With(s, Kind::None); }};
const Flip kProject{"project selected", [](CommandState& s) { s = With(s, Kind::Project); }};
// Only the selection changes, and the adapter count and flags keep the ready values.
const Flip kAdapter{"adapter selected", [](CommandState& s) { s.selection = Kind::Adapter; }};
const Flip kNoAdapters{"project without adapters", [](CommandState& s) {
  s = With(s, Kind::Project);
  s.adapter_count = 0;
  s.project_can_monitor = false;
}};
const Flip kOtherMonitors{"another project monitors", [](CommandState& s) { s.any_monitoring = true; }};
// Its own project monitoring also means some project monitors, so both flags are set.
const Flip kMonitors{"its project monitors", [](CommandState& s) { s.project_monitoring = s.any_monitoring = true; }};
const Flip kUnbound{"adapter not bound", [](CommandState& s) { s.adapter_online = false; }};
const Flip kTreeUnfocused{"a tab view has the focus", [](CommandState& s) { s.tree_focused = false; }};
const Flip kStartTab{"start tab", [](CommandState& s) { s.current_tab = main_tab::kStart; }};
const Flip kImageTab{"image tab", [](CommandState& s) { s.current_tab = main_tab::kImage; }};
const Flip kProcessImageTab{"process image tab", [](CommandState& s) { s.current_tab = main_tab::kProcessImage; }};
const Flip kCommentTab{"comment tab", [](CommandState& s) { s.current_tab = main_tab::kComment; }};
const Flip kProductView{"product view", [](CommandState& s) { s.view_mode = 1; }};
const Flip kDescView{"description view", [](CommandState& s) { s.view_mode = 2; }};
const Flip kCommNone{"communication kind 5", [](CommandState& s) { s.comm_kind = 5; }};
const Flip kCommNoDriver{"communication kind 6", [](CommandState& s) { s.comm_kind = 6; }};
const Flip kRs485{"communication kind RS485", [](CommandState& s) { s.comm_kind = 4; }};
const Flip kCannotMonitor{"no adapter can communicate", [](CommandState& s) { s.project_can_monitor = false; }};
const Flip kOneRecent{"one recent file", [](CommandState& s) { s.recent_entries = 1; }};
const Flip kNoRecent{"no recent file", [](CommandState& s) { s.recent_entries = 0; }};
const Flip kNotPowerlink{"adapter is not the POWERLINK one", [](CommandState& s) { s.powerlink_adapter = false; }};
// Applied to the ProjectMonitoring state that the StopMonitoring row starts from.
const Flip kStops{"its project stops", [](CommandState& s) { s.project_monitoring = s.any_monitoring = false; }};
// Starts from a default state and ignores the row's state, so it only suits commands that need
// nothing.
const Flip kEverything{"monitoring, nothing selected, start tab", [](CommandState& s) {
  s = With(CommandState{}, Kind::None);
  s.any_monitoring = true;
}};

// A selected project with monitoring on; the starting state for StopMonitoring.
CommandState ProjectMonitoring() {
  CommandState s = With(ModuleReady(), Kind::Project);
  s.project_monitoring = s.any_monitoring = true;
  return s;
}

// A selected project with one POWERLINK adapter; the starting state for GenerateXdd.
CommandState PowerlinkProject() {
  CommandState s = With(ModuleReady(), Kind::Project);
  s.adapter_count = 1;
  s.powerlink_adapter = true;
  return s;
}

// enabled_in must enable the command, except for AddFolder. keeps and disables are each applied
// alone to a copy of it.
struct Row {
  CommandId id;
  const char* path;       // the English menu path
  const char* shortcut;
  CommandState enabled_in;
  std::vector<Flip> keeps;
  std::vector<Flip> disables;
};

// The vector is built once, on the first call; ready is recomputed on every call but used only
// then.
const std::vector<Row>& Rows() {
  const CommandState ready = ModuleReady();
  // Menu paths use & before a mnemonic letter and && for a literal &. In the RecentFile rows,
  // entry n stays enabled only while at least n recent files exist: with one file, entries 2 to 4
  // are disabled, and with none, entry 1 is too. Every change listed under disables must turn the
  // command off by itself.
  static const std::vector<Row> rows = {
      {CommandId::FileNew, "&File/Project File/&New", "Ctrl+N", ready, {kEverything}, {}},
      {CommandId::FileOpen, "&File/Project File/&Open...", "Ctrl+O", ready, {kEverything}, {}},
      {CommandId::FileClose, "&File/Project File/&Close", "", ready, {kProject}, {kNoSelection, kOtherMonitors}},
      {CommandId::FileSave, "&File/Project File/&Save", "Ctrl+S", ready, {kMonitors, kProject}, {kNoSelection}},
      {CommandId::FileSaveAs, "&File/Project File/Save &As...", "", ready, {kProject}, {kNoSelection, kOtherMonitors}},
      {CommandId::DocumentProject, "&File/Documentation/Project", "Shift+P", ready, {kProject, kMonitors},
       {kNoSelection, kNoAdapters}},
      {CommandId::DocumentAdapter, "&File/Documentation/Network Adapter", "Shift+A", ready, {kAdapter, kMonitors},
       {kNoSelection, kProject}},
      {CommandId::InquiryProject, "&File/Inquiry/Project", "", ready, {kProject}, {kNoSelection, kNoAdapters}},
      {CommandId::InquiryAdapter, "&File/Inquiry/Selected Network Adapter", "", ready, {kAdapter},
       {kNoSelection, kProject}},
      {CommandId::ExportAddressMap, "&File/Export Address Map...", "", ready, {kProject}, {kNoSelection}},
      {CommandId::RecentFile1, "&File/Recent File/1", "", ready, {kOneRecent, kMonitors}, {kNoRecent}},
      {CommandId::RecentFile2, "&File/Recent File/2", "", ready, {}, {kOneRecent, kNoRecent}},
      {CommandId::RecentFile3, "&File/Recent File/3", "", ready, {}, {kOneRecent}},
      {CommandId::RecentFile4, "&File/Recent File/4", "", ready, {}, {kOneRecent}},
      {CommandId::Exit, "&File/E&xit", "", ready, {kEverything}, {}},
      {CommandId::AddAdapter, "&Edit/Add/Network Adapter", "Ctrl+A", ready, {kProject, kNoAdapters},
       {kNoSelection, kOtherMonitors}},
      {CommandId::AddModule, "&Edit/Add/Module", "Ctrl+M", ready, {kAdapter},
       {kProject, kNoSelection, kOtherMonitors}},
      {CommandId::AddFolder, "Add Folder", "Ctrl+F", ready, {}, {}},
      {CommandId::MoveUp, "&Edit/Move Up", "Shift+Up", ready, {},
       {kAdapter, kProject, kOtherMonitors, kTreeUnfocused}},
      {CommandId::MoveDown, "&Edit/Move Down", "Shift+Down", ready, {},
       {kAdapter, kProject, kOtherMonitors, kTreeUnfocused}},
      {CommandId::Delete, "&Edit/&Delete", "Ctrl+D", ready, {kProject, kAdapter},
       {kNoSelection, kOtherMonitors, kTreeUnfocused}},
      {CommandId::Rename, "&Edit/Rename", "Ctrl+R", ready, {kAdapter, kMonitors},
       {kProject, kNoSelection, kProductView, kDescView}},
      {CommandId::Properties, "&Edit/Properties", "Ctrl+P", ready, {kProject, kMonitors, kProductView},
       {kNoSelection}},
      {CommandId::CheckProject, "&Edit/Check Validation/Project", "Ctrl+Shift+P", ready, {kProject, kMonitors},
       {kNoSelection, kNoAdapters}},
      {CommandId::CheckAdapter, "&Edit/Check Validation/Network Adapter", "Ctrl+Shift+A", ready, {kAdapter},
       {kNoSelection, kProject}},
      {CommandId::ResetToFactory, "&Edit/Reset to Factory Default", "", ready, {kAdapter, kTreeUnfocused},
       {kProject, kNoSelection, kProcessImageTab, kStartTab, kCommentTab}},
      {CommandId::GenerateXdd, "&Edit/Generate XDD File", "", PowerlinkProject(), {kMonitors},
       {kAdapter, kNoSelection, kNotPowerlink}},
      {CommandId::ViewAddressMap, "&View/View Address Map", "Ctrl+Shift+M", ready, {kAdapter, kMonitors},
       {kProject, kNoSelection}},
      {CommandId::ShowToolBox, "&View/&NA && IO List", "", ready, {kEverything}, {}},
      {CommandId::ShowProjectWindow, "&View/&Project Window", "", ready, {kEverything}, {}},
      {CommandId::ShowLog, "&View/&Log Message", "", ready, {kEverything}, {}},
      {CommandId::ShowToolBar, "&View/&Toolbar", "", ready, {kEverything}, {}},
      {CommandId::ShowStatusBar, "&View/&Status Bar", "", ready, {kEverything}, {}},
      {CommandId::AutomaticScan, "&Online/Automatic Scan", "Shift+S", ready, {kProject, kOtherMonitors, kRs485},
       {kNoSelection, kMonitors, kCommNone, kCommNoDriver}},
      {CommandId::Compare, "&Online/Compare with Offline (NA)", "Shift+C", ready, {kAdapter, kOtherMonitors},
       {kProject, kUnbound, kMonitors}},
      // Download and Copy to Project run beside monitoring; the other
      // transfers need the channel to themselves.
      {CommandId::Download, "&Online/Download", "", ready, {kMonitors, kProcessImageTab, kAdapter},
       {kUnbound, kProject, kStartTab, kImageTab, kCommentTab}},
      {CommandId::Upload, "&Online/Upload", "", ready, {kProcessImageTab, kOtherMonitors},
       {kMonitors, kUnbound, kStartTab, kCommentTab}},
      {CommandId::ResetParameter, "&Online/Reset Parameter", "", ready, {kAdapter, kOtherMonitors},
       {kMonitors, kUnbound, kProcessImageTab, kImageTab}},
      {CommandId::CopyToProject, "&Online/Copy to Project", "", ready, {kMonitors, kProcessImageTab},
       {kUnbound, kStartTab, kCommentTab}},
      {CommandId::SpecialCommands, "&Online/Special Commands (NA)", "", ready, {kAdapter, kStartTab},
       {kMonitors, kUnbound, kProject}},
      // Any adapter that can communicate starts a project.
      {CommandId::StartMonitoring, "&Online/Start Monitoring", "Shift+M", ready, {kProject, kOtherMonitors, kUnbound},
       {kNoSelection, kMonitors, kCannotMonitor, kNoAdapters}},
      {CommandId::StopMonitoring, "&Online/Stop Monitoring", "Shift+O", ProjectMonitoring(), {kAdapter},
       {kNoSelection, kStops, kNoAdapters}},
      {CommandId::Configuration, "O&ptions/Configuration", "", ready, {kEverything}, {}},
      {CommandId::BootpServer, "&Tools/Bootp Server", "", ready, {kEverything}, {}},
      {CommandId::ModbusMessenger, "&Tools/Protocol Messenger/Modbus", "Shift+B", ready, {kEverything}, {}},
      {CommandId::PositionTableHelper, "&Tools/ZT-4421 Position Table Setting Helper", "", ready, {kEverything}, {}},
      {CommandId::HelpManual, "&Help/Kestrion...", "F1", ready, {kEverything}, {}},
      {CommandId::HelpTechnicalData, "&Help/Varnex Technical Data", "", ready, {kEverything}, {}},
      {CommandId::About, "&Help/&About Kestrion...", "", ready, {kEverything}, {}},
  };
  return rows;
}

TEST(CommandTable, EveryCommandHasItsPathShortcutAndEnablingRule) {
  std::set<CommandId> seen;
  for (const Row& row : Rows()) {
    // Tags every failure below with the row's menu path.
    SCOPED_TRACE(row.path);
    seen.insert(row.id);
    const CommandDef* def = FindCommandByPath(row.path);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->id, row.id);
    EXPECT_STREQ(def->shortcut, row.shortcut);
    // AddFolder is the one command expected to be off even in its ready state; every other command
    // must be on.
    const bool never = row.id == CommandId::AddFolder;
    EXPECT_EQ(CommandEnabled(row.id, row.enabled_in), !never);
    for (const Flip& flip : row.keeps) {
      // Each flip starts from a fresh copy, so flips are tested one at a time and never combined.
      CommandState s = row.enabled_in;
      flip.apply(s);
      // The streamed text names the flip in the failure message.
      EXPECT_TRUE(CommandEnabled(row.id, s)) << "stays enabled with " << flip.name;
    }
    for (const Flip& flip : row.disables) {
      CommandState s = row.enabled_in;
      flip.apply(s);
      EXPECT_FALSE(CommandEnabled(row.id, s)) << "disabled with " << flip.name;
    }
  }
  // The set counts each id once, so this holds only when the rows name as many distinct commands
  // as the table holds.
  EXPECT_EQ(seen.size(), CommandTable().size());
}

TEST(CommandTable, ToolBarHoldsTheCommandsInTheirGroupsLeftToRight) {
  // Ten slots, so group numbers must stay below 10. Group 0 and below mean no tool bar place and
  // are skipped, so slot 0 stays empty.
  std::vector<std::vector<std::string>> groups(10);
  for (const CommandDef& def : CommandTable()) {
    // Within a group, names keep table order, which the expected lists fix as left-to-right order.
    if (def.tool_bar_group > 0) groups[static_cast<size_t>(def.tool_bar_group)].push_back(def.text);
  }
  // Only the texts are compared, so same-named items from different menus cannot be told apart.
  // Groups 7 and 8 both hold a Project and a Network Adapter item.
  const std::vector<std::vector<std::string>> expected = {
      {},
      {"&New", "&Open...", "&Save", "&About Kestrion..."},
      {"Network Adapter", "Module"},
      {"Move Up", "Move Down", "&Delete"},
      {"Automatic Scan", "Compare with Offline (NA)"},
      {"Download", "Upload", "Reset Parameter", "Copy to Project"},
      {"Start Monitoring", "Stop Monitoring"},
      {"Project", "Network Adapter"},
      {"Project", "Network Adapter"},
      {"Project", "Selected Network Adapter"},
  };
  EXPECT_EQ(groups, expected);
}

TEST(CommandTable, OnlyTheTransferViewsTakeTheirCommands) {
  struct Case {
    int tab;
    bool download;   // also Upload and Copy to Project
    bool reset;      // Reset Parameter and Reset to Factory Default
  } cases[] = {
      {main_tab::kStart, false, false},      {main_tab::kImage, false, false},
      {main_tab::kProcessImage, true, false}, {main_tab::kParameter, true, true},
      {main_tab::kAddressMap, false, false}, {main_tab::kComment, false, false},
  };
  // Only Parameter accepts the reset commands; Process Image and Parameter accept the three
  // transfer commands.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    for (CommandId id : {CommandId::Download, CommandId::Upload, CommandId::CopyToProject}) {
      EXPECT_EQ(TabAccepts(c.tab, id), c.download);
    }
    EXPECT_EQ(TabAccepts(c.tab, CommandId::ResetParameter), c.reset);
    EXPECT_EQ(TabAccepts(c.tab, CommandId::ResetToFactory), c.reset);
    // Delete is accepted by none of these tabs.
    EXPECT_FALSE(TabAccepts(c.tab, CommandId::Delete));
  }
}

}  // namespace
}  // namespace kestrion
