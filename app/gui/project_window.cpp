#include "project_window.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QStyle>

#include "catalog_dock.h"

namespace kestrion {
namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

Wrapper* NodeOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<Wrapper*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

}  // namespace

ProjectWindow::ProjectWindow(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("ProjectTree");
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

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
  emit CatalogEntryDropped(kind, id, NodeOf(itemAt(event->position().toPoint())));
}

QTreeWidgetItem* ProjectWindow::AddItem(QTreeWidgetItem* parent, const ProjectTreeItem& item) {
  auto* widget_item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  widget_item->setText(0, QString::fromStdString(item.label));
  widget_item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(item.node)));
  QStyle::StandardPixmap pixmap = QStyle::SP_DirIcon;
  switch (item.icon) {
    case TreeIcon::Project: pixmap = QStyle::SP_DirIcon; break;
    case TreeIcon::ProjectMonitoring: pixmap = QStyle::SP_DirOpenIcon; break;
    case TreeIcon::Adapter: pixmap = QStyle::SP_DriveNetIcon; break;
    case TreeIcon::AdapterMonitoring: pixmap = QStyle::SP_MediaPlay; break;
    case TreeIcon::Module: pixmap = QStyle::SP_FileIcon; break;
  }
  widget_item->setIcon(0, style()->standardIcon(pixmap));
  for (const ProjectTreeItem& child : item.children) AddItem(widget_item, child);
  return widget_item;
}

void ProjectWindow::Refresh(const ProjectWorkspace& workspace) {
  const Wrapper* selected = SelectedNode();
  setUpdatesEnabled(false);
  {
    QSignalBlocker block(this);
    clear();
    for (const ProjectTreeItem& item : BuildProjectTree(workspace)) AddItem(nullptr, item)->setExpanded(true);
    expandAll();
    if (QTreeWidgetItem* again = Find(selected)) setCurrentItem(again);
  }
  setUpdatesEnabled(true);
  emit itemSelectionChanged();
}

Wrapper* ProjectWindow::SelectedNode() const { return NodeOf(currentItem()); }

CProjectUsr* ProjectWindow::SelectedProject() const {
  const QTreeWidgetItem* item = currentItem();
  while (item && item->parent()) item = item->parent();
  return dynamic_cast<CProjectUsr*>(NodeOf(item));
}

QTreeWidgetItem* ProjectWindow::Find(const Wrapper* node) const {
  if (node == nullptr) return nullptr;
  for (QTreeWidgetItemIterator it(const_cast<ProjectWindow*>(this)); *it; ++it) {
    if (NodeOf(*it) == node) return *it;
  }
  return nullptr;
}

void ProjectWindow::Select(const Wrapper* node) {
  if (QTreeWidgetItem* item = Find(node)) setCurrentItem(item);
}

}  // namespace kestrion
