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

  // The kind ("NA" or "IO") and definition ID of a dragged catalog entry;
  // false when the data is not one.
  static bool DecodeCatalogEntry(const QMimeData* data, QString& kind, QString& id);

 signals:
  // A catalog entry was dropped on target (null: on no item).
  void CatalogEntryDropped(const QString& kind, const QString& id, Wrapper* target);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const ProjectTreeItem& item);
  QTreeWidgetItem* Find(const Wrapper* node) const;
};

}  // namespace kestrion
