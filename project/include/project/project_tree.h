// What the "Project Window" shows: one root per open project, its adapters and
// their modules, with the label of the current tree view mode and an icon
// kind. The widget only copies this into its tree.
#pragma once

#include <string>
#include <vector>

#include "project/workspace.h"

namespace kestrion {

enum class TreeIcon { Project, ProjectMonitoring, Adapter, AdapterMonitoring, Module };

struct ProjectTreeItem {
  Wrapper* node = nullptr;
  std::string label;
  TreeIcon icon = TreeIcon::Project;
  int catalog_icon = 0;   // the icon number of the product's catalog group
  std::vector<ProjectTreeItem> children;
};

// The item of one project, labelled for the view mode.
ProjectTreeItem BuildProjectItem(CProjectUsr& project, int view_mode);
// Every open project, in list order, labelled for the workspace's view mode.
std::vector<ProjectTreeItem> BuildProjectTree(const ProjectWorkspace& workspace);

}  // namespace kestrion
