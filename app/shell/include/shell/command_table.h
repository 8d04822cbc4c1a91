// The main window's command set in one table: every command with its menu
// place, shortcut, tool bar group and the rule that enables it. The rules read
// a plain snapshot of the window's state, so they are decided here once and
// tested without widgets; the window builds its menus and tool bar from the
// table and asks it for every enabled state.
#pragma once

#include <span>
#include <string_view>

namespace kestrion {

enum class CommandId {
  FileNew, FileOpen, FileClose, FileSave, FileSaveAs,
  DocumentProject, DocumentAdapter, InquiryProject, InquiryAdapter, ExportAddressMap,
  RecentFile1, RecentFile2, RecentFile3, RecentFile4, Exit,
  AddAdapter, AddModule, AddFolder, MoveUp, MoveDown, Delete, Rename, Properties,
  CheckProject, CheckAdapter, ResetToFactory, GenerateXdd,
  ViewAddressMap, ShowToolBox, ShowProjectWindow, ShowLog, ShowToolBar, ShowStatusBar,
  AutomaticScan, Compare, Download, Upload, ResetParameter, CopyToProject, SpecialCommands,
  StartMonitoring, StopMonitoring,
  Configuration, BootpServer, ModbusMessenger, PositionTableHelper,
  HelpManual, HelpTechnicalData, About,
};

// What the project window has selected.
enum class SelectionKind { None, Project, Adapter, Module };

// The main view's tabs, in order.
namespace main_tab {
inline constexpr int kStart = 0;
inline constexpr int kImage = 1;
inline constexpr int kProcessImage = 2;
inline constexpr int kParameter = 3;
inline constexpr int kAddressMap = 4;
inline constexpr int kComment = 5;
}  // namespace main_tab

// The window's state as the enabling rules see it. "The selected project" is
// the project of the selection, "the selection's adapter" the adapter that
// holds it.
struct CommandState {
  SelectionKind selection = SelectionKind::None;
  int adapter_count = 0;              // adapters of the selected project
  bool project_monitoring = false;    // the selected project monitors
  bool any_monitoring = false;        // some open project monitors (the editing gate)
  bool project_can_monitor = false;   // an adapter of the selected project can communicate
  bool adapter_online = false;        // the selection's adapter is bound with online functions
  int comm_kind = 5;                  // the selected project's communication kind
  bool powerlink_adapter = false;     // the selected project's one adapter is the POWERLINK adapter
  bool tree_focused = false;          // the project window has the keyboard focus
  int current_tab = main_tab::kStart;
  int view_mode = 0;                  // 0 user names, 1 models, 2 descriptions
  int recent_entries = 0;
};

struct CommandDef {
  CommandId id;
  // English menu path of the entry ("&File/Project File"); null for a
  // command that has only its shortcut.
  const char* menu;
  const char* text;       // English menu text, the key of its translation
  const char* shortcut;   // "" for none
  int tool_bar_group;     // 0: not on the tool bar; groups are separated there
  bool separator_before;  // a menu separator goes before the entry
  bool (*enabled)(const CommandState&);
};

// Every command in menu order.
std::span<const CommandDef> CommandTable();
const CommandDef& FindCommand(CommandId id);
// The command whose English path ("&File/Project File/&New", or the text of a
// command without menu) is path; null when none.
const CommandDef* FindCommandByPath(std::string_view path);
bool CommandEnabled(CommandId id, const CommandState& state);

// Whether the tab view on screen takes a command that views handle: the
// process image view takes Download, Upload and Copy to Project, the
// parameters view those and Reset Parameter and Reset to Factory Default.
bool TabAccepts(int tab, CommandId id);

}  // namespace kestrion
