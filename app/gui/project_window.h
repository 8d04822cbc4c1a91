// The "Project Window" dock content: every open project as a root with its
// adapters and modules, shown from the ProjectTreeModel. This view reports
// the selected node and takes catalog entries dropped on it.
#pragma once

#include <QTreeView>

#include "project_tree_model.h"

class QMimeData;

namespace kestrion {

class ProjectWindow : public QTreeView {
  Q_OBJECT
 public:
  explicit ProjectWindow(QWidget* parent = nullptr);

  ProjectTreeModel* Model() const { return model_; }

  // Brings the rows up to date with the open projects; the selected node stays
  // selected when it still exists, new rows are expanded.
  void Refresh(const ProjectWorkspace& workspace);

  Node* SelectedNode() const;
  // The project of the selection, or null.
  ProjectNode* SelectedProject() const;
  // Selects the node's row (null: clears the selection).
  void Select(const Node* node);
  // The labels of every row, depth first (what the user reads, top to bottom).
  QStringList Labels() const;
  // The label of the selected row, or empty.
  QString CurrentLabel() const;

  // The kind ("NA" or "IO") and definition ID of a dragged catalog entry;
  // false when the data is not one.
  static bool DecodeCatalogEntry(const QMimeData* data, QString& kind, QString& id);

 signals:
  // The selected node changed.
  void SelectionChanged();
  // A catalog entry was dropped on target (null: on no item).
  void CatalogEntryDropped(const QString& kind, const QString& id, Node* target);
  // The context menu was asked for at a global position, on the node now selected (null: none).
  void ContextMenuRequested(const QPoint& global_pos);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ProjectTreeModel* model_;
  bool syncing_ = false;
};

}  // namespace kestrion
