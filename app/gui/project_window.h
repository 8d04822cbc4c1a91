// The "Project Window" dock content: every open project as a root with its
// adapters and modules. Labels and icon kinds come from the project library's
// view model; this widget only shows them and reports the selected node.
#pragma once

#include <QTreeWidget>

#include "project/project_tree.h"

namespace kestrion {

class ProjectWindow : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ProjectWindow(QWidget* parent = nullptr);

  // Rebuilds the tree from the open projects, keeping the selected node
  // selected when it still exists.
  void Refresh(const ProjectWorkspace& workspace);

  Wrapper* SelectedNode() const;
  // The project of the selection, or null.
  CProjectUsr* SelectedProject() const;
  void Select(const Wrapper* node);

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const ProjectTreeItem& item);
  QTreeWidgetItem* Find(const Wrapper* node) const;
};

}  // namespace kestrion
