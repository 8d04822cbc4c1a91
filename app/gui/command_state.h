// The snapshot the command table's rules read, taken from the projects, the
// selection and the driver bindings. No widgets: the main window passes in
// what only it knows (focus, current tab, recent files).
#pragma once

#include "shell/command_table.h"

namespace kestrion {

class DriverBinder;
class ProjectWorkspace;
class Node;

struct CommandContext {
  const ProjectWorkspace& workspace;
  const Node* selection;
  const DriverBinder* binder;   // null: nothing is bound
  bool tree_focused;
  int current_tab;
  int recent_entries;
};

CommandState CommandStateOf(const CommandContext& context);

}  // namespace kestrion
