/*
 * Mirrors the workspace's projects, adapters and modules as a one-column Qt tree model. Each Item
 * owns its child Items and points back to its parent and to the Node it shows. by_node_ maps a
 * Node to its Item, so refreshes and state changes find a row without walking the tree. Sync runs
 * top-down: it removes rows whose nodes are gone, moves or inserts rows to match the node order,
 * updates labels and icons, then recurses, wrapping each change in Qt's begin/end calls so
 * attached views keep their state. Icons combine a node's base icon with a coloured badge for its
 * online state.
 */
#include "project_tree_model.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <set>

#include "catalog_dock.h"

namespace kestrion {

// One row: the node it shows, its owner, and the cached label, icon number, monitoring flag and
// state. UpdateItem compares against these caches to decide whether dataChanged is due.
struct ProjectTreeModel::Item {
  Node* node = nullptr;
  Item* parent = nullptr;
  std::vector<std::unique_ptr<Item>> children;
  QString label;
  int icon_index = -1;    // the catalog's icon number; -1 for projects and nodes without a definition
  bool monitoring = false;
  NodeState state = NodeState::None;

  // Searches the parent's children linearly. The root reports 0, and -1 means the item is not
  // among its parent's children.
  int Row() const {
    if (parent == nullptr) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i) {
      if (parent->children[i].get() == this) return static_cast<int>(i);
    }
    return -1;
  }
};

namespace {

// The nodes under a node in tree order: a project's adapters, an adapter's modules.
std::vector<Node*> ChildNodes(const Node* node) {
  // Any other node, such as a module, yields an empty list, which ends the recursion in
  // SyncChildren.
  std::vector<Node*> nodes;
  if (const auto* project = dynamic_cast<const ProjectNode*>(node)) {
    for (const auto& adapter : project->Adapters()) nodes.push_back(adapter.get());
  } else if (const auto* adapter = dynamic_cast<const AdapterNode*>(node)) {
    for (const auto& module : adapter->Modules()) nodes.push_back(module.get());
  }
  return nodes;
}

// A coloured badge in the lower right corner of the node's own icon, so that
// the kind of node stays recognisable while its state shows.
QIcon WithBadge(const QIcon& base, const QColor& colour) {
  // The base icon is drawn at 32 by 32, and a null pixmap becomes a transparent square so the
  // badge still shows. The 13-pixel circle starts at 17, ending 2 pixels in from the right and
  // bottom edges.
  constexpr int kSize = 32;
  QPixmap pixmap = base.pixmap(kSize, kSize);
  if (pixmap.isNull()) {
    pixmap = QPixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
  }
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(kSize - 15, kSize - 15, 13, 13));
  return QIcon(pixmap);
}

// Returns an invalid colour for None; IconOf never asks for it, because it badges only a set state
// or MonitoringOk.
QColor BadgeColour(NodeState state) {
  switch (state) {
    case NodeState::MonitoringOk: return QColor(0x2e, 0x9d, 0x4f);
    case NodeState::MonitoringFailed: return QColor(0xd3, 0x2f, 0x2f);
    case NodeState::BusFault: return QColor(0xef, 0x8f, 0x00);
    case NodeState::FieldPowerOff: return QColor(0x75, 0x75, 0x75);
    case NodeState::None: break;
  }
  return {};
}

}  // namespace

// The root Item holds the projects, has no node and maps to the invalid index.
ProjectTreeModel::ProjectTreeModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Item>()) {}

ProjectTreeModel::~ProjectTreeModel() = default;

// Only a modified project gets the '*'; adapters and modules show their tree label unchanged.
QString ProjectTreeModel::LabelOf(const Node& node, int view_mode) {
  QString label = QString::fromStdString(node.TreeLabel(view_mode));
  if (const auto* project = dynamic_cast<const ProjectNode*>(&node); project && project->Modified()) label += '*';
  return label;
}

void ProjectTreeModel::Sync(const ProjectWorkspace& workspace) {
  // The view mode is kept so that later RefreshNode calls label rows the same way.
  view_mode_ = workspace.ViewMode();
  std::vector<Node*> projects;
  for (const auto& project : workspace.Projects()) projects.push_back(project.get());
  SyncChildren(*root_, projects, view_mode_);
}

void ProjectTreeModel::SyncChildren(Item& parent, const std::vector<Node*>& nodes, int view_mode) {
  // The parent's index is taken once; its own row does not change while its children are synced.
  const QModelIndex parent_index = IndexOfItem(&parent);
  auto& children = parent.children;
  const std::set<Node*> wanted(nodes.begin(), nodes.end());

  // Removal runs from the last row down, so rows not yet visited keep their positions. Example:
  // with rows A, B, C and only A wanted, C goes first, then B, and A stays at row 0.
  for (int row = static_cast<int>(children.size()) - 1; row >= 0; --row) {
    if (wanted.count(children[static_cast<size_t>(row)]->node)) continue;
    beginRemoveRows(parent_index, row, row);
    // Forget the subtree's nodes, unless a node already lives on in another row.
    std::vector<Item*> stack{children[static_cast<size_t>(row)].get()};
    while (!stack.empty()) {
      Item* gone = stack.back();
      stack.pop_back();
      auto it = by_node_.find(gone->node);
      if (it != by_node_.end() && it->second == gone) by_node_.erase(it);
      for (const auto& child : gone->children) stack.push_back(child.get());
    }
    // Erasing the unique_ptr destroys the whole subtree; its nodes were unmapped just above, so
    // by_node_ keeps no dangling Item.
    children.erase(children.begin() + row);
    endRemoveRows();
  }

  // After removal every remaining child is wanted. Each position i is made to hold nodes[i],
  // either by keeping it, by moving it up from a later row, or by inserting a new row.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i < children.size() && children[i]->node == nodes[i]) continue;
    // Rows before i are already placed, so the search starts at i; min keeps the start within
    // range.
    const auto later = std::find_if(children.begin() + static_cast<std::ptrdiff_t>(std::min(i, children.size())),
                                    children.end(), [&](const auto& item) { return item->node == nodes[i]; });
    const int to = static_cast<int>(i);
    if (later != children.end()) {
      const int from = static_cast<int>(later - children.begin());
      // The found row is always after i, so Qt's destination is the final row itself. Example:
      // with children A, C, B and nodes A, B, C, at i = 1 B is found at row 2 and moved to row 1.
      beginMoveRows(parent_index, from, from, parent_index, to);
      std::unique_ptr<Item> moved = std::move(*later);
      children.erase(later);
      children.insert(children.begin() + to, std::move(moved));
      endMoveRows();
      continue;
    }
    // A node not present anywhere gets a new Item at i, with its label, icon number and monitoring
    // flag cached.
    auto item = std::make_unique<Item>();
    item->node = nodes[i];
    item->parent = &parent;
    item->label = LabelOf(*nodes[i], view_mode);
    // A node with no definition keeps -1; IconOf then draws a generic file icon unless the node is
    // a project.
    item->icon_index = nodes[i]->Definition() ? nodes[i]->Definition()->icon_index : -1;
    item->monitoring = nodes[i]->Monitoring();
    beginInsertRows(parent_index, to, to);
    by_node_[nodes[i]] = item.get();
    children.insert(children.begin() + to, std::move(item));
    endInsertRows();
  }

  // Every child is updated and recursed into, including newly inserted ones, whose own children
  // are added by the nested call.
  for (const auto& child : children) {
    UpdateItem(*child, view_mode);
    SyncChildren(*child, ChildNodes(child->node), view_mode);
  }
}

void ProjectTreeModel::UpdateItem(Item& item, int view_mode) {
  const DeviceDef* def = item.node->Definition();
  const QString label = LabelOf(*item.node, view_mode);
  const int icon_index = def ? def->icon_index : -1;
  const bool monitoring = item.node->Monitoring();
  // Nothing is emitted when none of the three cached values differs. The online state is not part
  // of this check.
  if (label == item.label && icon_index == item.icon_index && monitoring == item.monitoring) return;
  item.label = label;
  item.icon_index = icon_index;
  item.monitoring = monitoring;
  const QModelIndex index = IndexOfItem(&item);
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::DecorationRole});
}

void ProjectTreeModel::RefreshNode(const Node* node) {
  // Uses the view mode of the last Sync; a node without a row is ignored.
  if (Item* item = ItemOf(node)) UpdateItem(*item, view_mode_);
}

void ProjectTreeModel::setNodeState(const Node* node, NodeState state) {
  Item* item = ItemOf(node);
  // Unknown nodes and unchanged states emit nothing. Only the decoration role changes, since the
  // state shows in the icon.
  if (item == nullptr || item->state == state) return;
  item->state = state;
  const QModelIndex index = IndexOfItem(item);
  emit dataChanged(index, index, {Qt::DecorationRole});
}

NodeState ProjectTreeModel::nodeState(const Node* node) const {
  const Item* item = ItemOf(node);
  return item ? item->state : NodeState::None;
}

ProjectTreeModel::Item* ProjectTreeModel::ItemOf(const Node* node) const {
  auto it = by_node_.find(node);
  return it == by_node_.end() ? nullptr : it->second;
}

QModelIndex ProjectTreeModel::IndexOfItem(const Item* item) const {
  // Null and the root both map to the invalid index, which Qt treats as the top level.
  if (item == nullptr || item == root_.get()) return {};
  return createIndex(item->Row(), 0, const_cast<Item*>(item));
}

QModelIndex ProjectTreeModel::IndexOf(const Node* node) const { return IndexOfItem(ItemOf(node)); }

Node* ProjectTreeModel::NodeOf(const QModelIndex& index) {
  // The internal pointer is always an Item created by this model; an invalid index gives null.
  return index.isValid() ? static_cast<Item*>(index.internalPointer())->node : nullptr;
}

// Projects use the style's folder icon, open while monitoring. Catalog icons are loaded once per
// number and cached; other nodes use the file icon. A set state adds a badge in that state's
// colour. Otherwise a monitoring adapter or module gets the MonitoringOk badge, while a monitoring
// project shows only its open folder.
QIcon ProjectTreeModel::IconOf(const Item& item) const {
  QIcon base;
  if (dynamic_cast<const ProjectNode*>(item.node)) {
    base = QApplication::style()->standardIcon(item.monitoring ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon);
  } else if (item.icon_index >= 0) {
    auto cached = catalog_icons_.find(item.icon_index);
    if (cached == catalog_icons_.end()) {
      cached = catalog_icons_.emplace(item.icon_index, CatalogDock::IconForIndex(item.icon_index)).first;
    }
    base = cached->second;
  } else {
    base = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
  if (item.state != NodeState::None) return WithBadge(base, BadgeColour(item.state));
  if (item.monitoring && !dynamic_cast<const ProjectNode*>(item.node)) {
    return WithBadge(base, BadgeColour(NodeState::MonitoringOk));
  }
  return base;
}

QModelIndex ProjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Item* owner = parent.isValid() ? static_cast<Item*>(parent.internalPointer()) : root_.get();
  // Only column 0 and rows within the owner's child count are valid; a top-level query uses the
  // root.
  if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size())) return {};
  return createIndex(row, 0, owner->children[static_cast<size_t>(row)].get());
}

QModelIndex ProjectTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOfItem(static_cast<Item*>(child.internalPointer())->parent);
}

int ProjectTreeModel::rowCount(const QModelIndex& parent) const {
  // Children hang only off column 0, so any other column reports none.
  if (parent.column() > 0) return 0;
  const Item* owner = parent.isValid() ? static_cast<Item*>(parent.internalPointer()) : root_.get();
  return static_cast<int>(owner->children.size());
}

int ProjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ProjectTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Item& item = *static_cast<Item*>(index.internalPointer());
  switch (role) {
    case Qt::DisplayRole: return item.label;
    case Qt::DecorationRole: return IconOf(item);
    // The node pointer goes out as an integer; NodeOf is the typed way back from an index.
    case kNodeRole: return QVariant::fromValue(reinterpret_cast<quintptr>(item.node));
    default: return {};
  }
}

Qt::ItemFlags ProjectTreeModel::flags(const QModelIndex& index) const {
  // The top level accepts drops. Rows are enabled, selectable and accept drops, but they carry no
  // drag flag.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

}  // namespace kestrion
