/*
 * Adapts a flat row model, reached only through the Access callbacks, to Qt's tree model
 * interface. Rebuild derives two tables from the parent callback: the children of each parent, and
 * each row's place among its siblings. Every index carries the row model's row number as its
 * internal id, so RowOf and IndexOf convert in both directions. Text, editability and commits go
 * straight to the callbacks. GridDelegate picks a combo box or a rule-checked line for the edit
 * column.
 */
#include "value_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "core/value_rule.h"

namespace kestrion {

QValidator::State RuleValidator::validate(QString& input, int& /*pos*/) const {
  // A rejected text is Intermediate, not Invalid, so typing is never blocked; hasAcceptableInput
  // stays false until the rule accepts.
  return ValueRuleAccepts(rule_.toStdString(), input.toStdString()) ? Acceptable : Intermediate;
}

GridItemModel::GridItemModel(QStringList headers, int edit_column, Access access, QObject* parent)
    : QAbstractItemModel(parent), headers_(std::move(headers)), edit_column_(edit_column), access_(std::move(access)) {
  Rebuild();
}

void GridItemModel::Rebuild() {
  beginResetModel();
  const int count = access_.count();
  // Slot 0 holds the top rows and slot p+1 the children of row p, so every parent must be -1 or
  // below count. Example: parents {-1, 0, 0, -1} give children_ {{0,3},{1,2},{},{},{}} and
  // position_ {0,0,1,1}.
  children_.assign(static_cast<size_t>(count) + 1, {});
  position_.assign(static_cast<size_t>(count), 0);
  for (int row = 0; row < count; ++row) {
    std::vector<int>& siblings = children_[static_cast<size_t>(access_.parent(row) + 1)];
    position_[static_cast<size_t>(row)] = static_cast<int>(siblings.size());
    siblings.push_back(row);
  }
  endResetModel();
}

void GridItemModel::CellsChanged(std::vector<int> rows, int first, int last) {
  // Duplicates are removed so that no cell is announced twice.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // One notice per cell: a view repaints just that cell's rectangle (a range
  // would repaint the whole grid), and only cells on screen cost any drawing.
  for (int row : rows) {
    for (int column = first; column <= last; ++column) {
      const QModelIndex cell = IndexOf(row, column);
      emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
  }
}

int GridItemModel::RowOf(const QModelIndex& index) const {
  // The root (an invalid index) maps to -1, which makes RowOf(parent) + 1 the children_ slot of
  // its children.
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex GridItemModel::IndexOf(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(position_.size())) return {};
  // The index's row is the place among its siblings, as views expect, while the id keeps the row
  // model's number.
  return createIndex(position_[static_cast<size_t>(row)], column, static_cast<quintptr>(row));
}

QModelIndex GridItemModel::index(int row, int column, const QModelIndex& parent) const {
  const size_t slot = static_cast<size_t>(RowOf(parent) + 1);
  // An out-of-range slot, row or column gives an invalid index instead of reading past the tables.
  if (slot >= children_.size() || row < 0 || row >= static_cast<int>(children_[slot].size())) return {};
  if (column < 0 || column >= headers_.size()) return {};
  return createIndex(row, column, static_cast<quintptr>(children_[slot][static_cast<size_t>(row)]));
}

QModelIndex GridItemModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const int parent = access_.parent(RowOf(child));
  return parent < 0 ? QModelIndex() : IndexOf(parent, 0);
}

int GridItemModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 cells have children.
  if (parent.isValid() && parent.column() != 0) return 0;
  const size_t slot = static_cast<size_t>(RowOf(parent) + 1);
  return slot < children_.size() ? static_cast<int>(children_[slot].size()) : 0;
}

int GridItemModel::columnCount(const QModelIndex&) const { return static_cast<int>(headers_.size()); }

QVariant GridItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = RowOf(index);
  if (role == Qt::DisplayRole || role == Qt::EditRole) return access_.text(row, index.column());
  // Column 0 is its own tooltip.
  if (role == Qt::ToolTipRole && index.column() == 0) return access_.text(row, 0);
  return {};
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
  return {};
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the edit column gets an editor, and there only on rows the row model calls editable.
  if (index.column() == edit_column_ && access_.editable(RowOf(index))) flags |= Qt::ItemIsEditable;
  return flags;
}

bool GridItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() != edit_column_) return false;
  const int row = RowOf(index);
  // A refused commit changes nothing, and the false return tells the view that the edit failed.
  if (!access_.commit(row, value.toString())) return false;
  emit dataChanged(index, index, {Qt::DisplayRole});
  return true;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const GridItemModel*>(index.model());
  if (model == nullptr) return nullptr;
  const int row = model->RowOf(index);
  // A non-empty choice list takes precedence over the rule.
  const QStringList choices = model->Rows().choices(row);
  if (!choices.isEmpty()) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("ChoiceEditor");
    combo->addItems(choices);
    return combo;
  }
  auto* line = new QLineEdit(parent);
  line->setObjectName("ValueEditor");
  line->setValidator(new RuleValidator(model->Rows().rule(row), line));
  return line;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::EditRole).toString();
  // A text missing from the list selects the first choice, because findText's -1 becomes 0.
  if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentIndex(std::max(0, combo->findText(text)));
  else if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, combo->currentText(), Qt::EditRole);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    // Only a text the rule accepts reaches the node; the cell keeps its text otherwise.
    if (line->hasAcceptableInput()) model->setData(index, line->text(), Qt::EditRole);
  }
}

}  // namespace kestrion
