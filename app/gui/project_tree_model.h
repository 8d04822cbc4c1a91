// The item model of the "Project Window": every open project as a root with
// its adapters and modules. The model mirrors the workspace's node tree and
// Sync() brings the mirror up to date with the smallest set of row inserts,
// removals, moves and dataChanged signals, so views keep their selection,
// expansion and scroll position while projects are edited.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <map>
#include <memory>
#include <vector>

#include "project/workspace.h"

namespace kestrion {

// What the online layer reports for a project or an adapter; shown as the
// node's icon. None shows the node's own icon.
enum class NodeState { None, MonitoringOk, MonitoringFailed, BusFault, FieldPowerOff };

class ProjectTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // The node of an index, as a quintptr (Node*).
  static constexpr int kNodeRole = Qt::UserRole + 1;

  explicit ProjectTreeModel(QObject* parent = nullptr);
  ~ProjectTreeModel() override;

  // Brings the rows up to date with the workspace: projects, adapters and
  // modules added, removed or moved, labels and icons changed.
  void Sync(const ProjectWorkspace& workspace);
  // Relabels one node's row (after a change that Sync would also find).
  void RefreshNode(const Node* node);
  // Shows the node's state icon; emits dataChanged for that row only.
  void setNodeState(const Node* node, NodeState state);
  NodeState nodeState(const Node* node) const;

  QModelIndex IndexOf(const Node* node) const;
  static Node* NodeOf(const QModelIndex& index);

  // The label a node shows: its tree label, with "*" after a modified project's name.
  static QString LabelOf(const Node& node, int view_mode);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Item;

  void SyncChildren(Item& parent, const std::vector<Node*>& nodes, int view_mode);
  void UpdateItem(Item& item, int view_mode);
  QModelIndex IndexOfItem(const Item* item) const;
  Item* ItemOf(const Node* node) const;
  QIcon IconOf(const Item& item) const;

  std::unique_ptr<Item> root_;
  std::map<const Node*, Item*> by_node_;
  mutable std::map<int, QIcon> catalog_icons_;   // drawn once per catalog icon number
  int view_mode_ = kViewUser;
};

}  // namespace kestrion
