// The grid shared by the Process Image and Parameter tabs: a tree of rows
// taken from a widget-free row model, one editable column whose editor
// checks the cell's value rule (or offers the value list), and updates that
// touch only the cells whose text changed.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QValidator>
#include <functional>
#include <vector>

namespace kestrion {

// Accepts what the value rule accepts; anything else is still being typed.
class RuleValidator : public QValidator {
 public:
  RuleValidator(QString rule, QObject* parent) : QValidator(parent), rule_(std::move(rule)) {}
  State validate(QString& input, int& pos) const override;

 private:
  QString rule_;
};

class GridItemModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // How the grid reads and edits the rows of its row model.
  struct Access {
    std::function<int()> count;
    std::function<int(int row)> parent;                // -1 for a top row
    std::function<QString(int row, int column)> text;
    std::function<bool(int row)> editable;             // in the edit column
    std::function<QString(int row)> rule;
    std::function<QStringList(int row)> choices;       // empty: typed
    std::function<bool(int row, const QString& text)> commit;
  };
  GridItemModel(QStringList headers, int edit_column, Access access, QObject* parent);

  // The row model was rebuilt.
  void Rebuild();
  // Cells of these rows changed in columns first..last.
  void CellsChanged(std::vector<int> rows, int first, int last);
  int RowOf(const QModelIndex& index) const;
  QModelIndex IndexOf(int row, int column) const;
  int EditColumn() const { return edit_column_; }
  const Access& Rows() const { return access_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  QStringList headers_;
  int edit_column_;
  Access access_;
  std::vector<std::vector<int>> children_;   // [parent + 1] -> rows in order
  std::vector<int> position_;                // row -> place among its siblings
};

// The editor of the edit column: a choice list, or a line checked by the rule.
class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace kestrion
