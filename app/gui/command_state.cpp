/*
 * Builds the CommandState snapshot from a CommandContext. The workspace-wide and window-supplied
 * fields are always filled. The project, adapter and selection fields are filled only when the
 * selected node belongs to a project; otherwise they keep their defaults.
 */
#include "command_state.h"

#include "exports/xdd.h"
#include "online/binding.h"
#include "online/monitoring.h"
#include "project/editing.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

// Any node that is neither a project, an adapter nor a module counts as no selection.
SelectionKind KindOf(const Node* node) {
  if (dynamic_cast<const ProjectNode*>(node)) return SelectionKind::Project;
  if (dynamic_cast<const AdapterNode*>(node)) return SelectionKind::Adapter;
  if (dynamic_cast<const ModuleNode*>(node)) return SelectionKind::Module;
  return SelectionKind::None;
}

}  // namespace

CommandState CommandStateOf(const CommandContext& context) {
  CommandState state;
  state.any_monitoring = context.workspace.AnyMonitoring();
  state.view_mode = context.workspace.ViewMode();
  state.tree_focused = context.tree_focused;
  state.current_tab = context.current_tab;
  state.recent_entries = context.recent_entries;
  const ProjectNode* project = ProjectOfNode(context.selection);
  // Without an owning project the selection stays at its default, even if a node is selected.
  if (project == nullptr) return state;
  state.selection = KindOf(context.selection);
  state.adapter_count = static_cast<int>(project->Adapters().size());
  state.project_monitoring = project->Monitoring();
  state.project_can_monitor = ProjectCanCommunicate(*project);
  state.comm_kind = project->CommType();
  state.powerlink_adapter = XddCommandEnabled(project);
  const AdapterNode* adapter = AdapterOfNode(context.selection);
  // An adapter counts as online only when the selection has an adapter, a binder exists and that
  // binder reports the adapter bound.
  state.adapter_online = adapter && context.binder && context.binder->IsBound(*adapter);
  return state;
}

}  // namespace kestrion
