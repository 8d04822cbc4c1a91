/*
 * Turns the workspace's projects into a three-level display tree: a project item holds one child
 * per adapter, and an adapter item holds one child per module, in container order. Each item keeps
 * a raw pointer to its node, so the tree is valid only while those nodes live. Adapters and
 * modules also carry their catalog icon index, or 0 when they have no definition.
 */
#include "project/project_tree.h"

namespace kestrion {

ProjectTreeItem BuildProjectItem(CProjectUsr& project, int view_mode) {
  ProjectTreeItem root;
  root.node = &project;
  root.label = project.GetTreeUniqueName(view_mode);
  // The monitoring state picks the icon only when the tree is built, so a later change shows only
  // after a rebuild.
  root.icon = project.monitoring ? TreeIcon::ProjectMonitoring : TreeIcon::Project;
  root.children.reserve(project.Adapters().size());
  for (const auto& adapter : project.Adapters()) {
    ProjectTreeItem na;
    na.node = adapter.get();
    na.label = adapter->GetTreeUniqueName(view_mode);
    na.icon = adapter->monitoring ? TreeIcon::AdapterMonitoring : TreeIcon::Adapter;
    na.catalog_icon = adapter->Def() ? adapter->Def()->icon_index : 0;
    na.children.reserve(adapter->Modules().size());
    for (const auto& module : adapter->Modules()) {
      ProjectTreeItem io;
      io.node = module.get();
      io.label = module->GetTreeUniqueName(view_mode);
      io.icon = TreeIcon::Module;
      io.catalog_icon = module->Def() ? module->Def()->icon_index : 0;
      na.children.push_back(std::move(io));
    }
    root.children.push_back(std::move(na));
  }
  return root;
}

std::vector<ProjectTreeItem> BuildProjectTree(const ProjectWorkspace& workspace) {
  std::vector<ProjectTreeItem> items;
  for (const auto& project : workspace.Projects()) items.push_back(BuildProjectItem(*project, workspace.ViewMode()));
  return items;
}

}  // namespace kestrion
