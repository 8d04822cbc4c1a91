/*
 * A tree view over a ProjectTreeModel it owns. It lists the open projects and accepts dropped
 * catalog entries only. Refresh hands the workspace to the model's Sync while syncing_ keeps the
 * current-changed hook silent, so listeners hear a single SelectionChanged at the end. Drag enter,
 * drag move and drop all test the payload with DecodeCatalogEntry. A drop then emits the decoded
 * kind and id with the node under the pointer. Rows the model inserts are opened together with all
 * their descendants.
 */
#include "project_window.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include "catalog_dock.h"

namespace kestrion {

ProjectWindow::ProjectWindow(QWidget* parent) : QTreeView(parent), model_(new ProjectTreeModel(this)) {
  setObjectName("ProjectTree");
  setModel(model_);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // Silenced while Refresh runs, because Sync may move the current row several times before the
  // tree settles.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!syncing_) emit SelectionChanged();
  });
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu acts on the row under the pointer, as in every tree.
    const QModelIndex at = indexAt(pos);
    // A click on empty space leaves the current row as it was, so the menu then acts on the
    // earlier selection.
    if (at.isValid()) setCurrentIndex(at);
    emit ContextMenuRequested(viewport()->mapToGlobal(pos));
  });
  // New rows (a project opened, an adapter or module added) are shown unfolded.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    // Each inserted row opens with all its children, and the parent is opened too so the new rows
    // can be seen.
    for (int row = first; row <= last; ++row) expandRecursively(model_->index(row, 0, parent));
    if (parent.isValid()) expand(parent);
  });
}

// The payload is UTF-8 text "kind\nid": "IO\nZX-1204" gives kind IO and id ZX-1204. A trailing
// newline makes three parts and is refused, as are an empty id and any kind other than NA or IO.
bool ProjectWindow::DecodeCatalogEntry(const QMimeData* data, QString& kind, QString& id) {
  if (data == nullptr || !data->hasFormat(CatalogDock::kEntryMimeType)) return false;
  const QStringList parts = QString::fromUtf8(data->data(CatalogDock::kEntryMimeType)).split('\n');
  if (parts.size() != 2 || parts[1].isEmpty() || (parts[0] != "NA" && parts[0] != "IO")) return false;
  kind = parts[0];
  id = parts[1];
  return true;
}

void ProjectWindow::dragEnterEvent(QDragEnterEvent* event) {
  QString kind, id;
  // Accepting only decodable data makes the cursor refuse other drags; dragMoveEvent repeats the
  // test on every move.
  if (DecodeCatalogEntry(event->mimeData(), kind, id)) event->acceptProposedAction();
  else event->ignore();
}

void ProjectWindow::dragMoveEvent(QDragMoveEvent* event) {
  QString kind, id;
  if (DecodeCatalogEntry(event->mimeData(), kind, id)) event->acceptProposedAction();
  else event->ignore();
}

void ProjectWindow::dropEvent(QDropEvent* event) {
  QString kind, id;
  if (!DecodeCatalogEntry(event->mimeData(), kind, id)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Over empty space indexAt gives an invalid index, the case the signal documents as a null
  // target.
  emit CatalogEntryDropped(kind, id, ProjectTreeModel::NodeOf(indexAt(event->position().toPoint())));
}

void ProjectWindow::Refresh(const ProjectWorkspace& workspace) {
  // The selection moves while rows go; listeners hear once, at the end.
  const Node* selected = SelectedNode();
  syncing_ = true;
  model_->Sync(workspace);
  if (SelectedNode() != selected) Select(selected);
  syncing_ = false;
  emit SelectionChanged();
}

Node* ProjectWindow::SelectedNode() const { return ProjectTreeModel::NodeOf(currentIndex()); }

ProjectNode* ProjectWindow::SelectedProject() const {
  // Walks up to the top-level row; the cast gives null when that row's node is not a ProjectNode.
  QModelIndex index = currentIndex();
  while (index.parent().isValid()) index = index.parent();
  return dynamic_cast<ProjectNode*>(ProjectTreeModel::NodeOf(index));
}

void ProjectWindow::Select(const Node* node) {
  const QModelIndex index = model_->IndexOf(node);
  if (!index.isValid()) {
    selectionModel()->clear();
    return;
  }
  setCurrentIndex(index);
  scrollTo(index);
}

QStringList ProjectWindow::Labels() const {
  QStringList labels;
  std::vector<QModelIndex> stack;
  // Roots are pushed in reverse so the first pops first, and children the same way, giving each
  // parent before its children's subtrees in display order, folded or not.
  for (int row = model_->rowCount() - 1; row >= 0; --row) stack.push_back(model_->index(row, 0));
  while (!stack.empty()) {
    const QModelIndex index = stack.back();
    stack.pop_back();
    labels << index.data().toString();
    for (int row = model_->rowCount(index) - 1; row >= 0; --row) stack.push_back(model_->index(row, 0, index));
  }
  return labels;
}

QString ProjectWindow::CurrentLabel() const { return currentIndex().data().toString(); }

}  // namespace kestrion
