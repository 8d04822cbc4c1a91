/*
 * Shows a read-only address map: two mode fields above a tree of rows and a note below. Show
 * replaces everything from an AddrMapGrid. Rows nest, and each becomes a tree item with six text
 * columns, with its children built recursively.
 */
#include "address_map_view.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrion {
namespace {

// Recurses through row.children to any depth. Cells fill columns 0 to 5 as label, channel, input
// word, input bit, output word, output bit.
QTreeWidgetItem* RowItem(const AddrMapRow& row) {
  auto* item = new QTreeWidgetItem;
  const std::string cells[] = {row.label, row.channel, row.input_word, row.input_bit, row.output_word, row.output_bit};
  for (int c = 0; c < 6; ++c) item->setText(c, QString::fromStdString(cells[c]));
  for (const AddrMapRow& child : row.children) item->addChild(RowItem(child));
  return item;
}

}  // namespace

AddressMapView::AddressMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("AddrMapView");
  auto* layout = new QVBoxLayout(this);
  auto* modes = new QFormLayout;
  input_mode_ = new QLineEdit;
  output_mode_ = new QLineEdit;
  for (QLineEdit* field : {input_mode_, output_mode_}) field->setReadOnly(true);
  input_mode_->setObjectName("InputMode");
  output_mode_->setObjectName("OutputMode");
  modes->addRow(kAddrMapInputModeCaption, input_mode_);
  modes->addRow(kAddrMapOutputModeCaption, output_mode_);
  layout->addLayout(modes);
  grid_ = new QTreeWidget;
  grid_->setObjectName(kAddrMapGridName);
  // The column count, titles and widths all come from kAddrMapColumns, so the grid's columns
  // follow that table.
  grid_->setColumnCount(static_cast<int>(std::size(kAddrMapColumns)));
  QStringList titles;
  for (const AddrMapColumn& c : kAddrMapColumns) titles << c.title;
  grid_->setHeaderLabels(titles);
  for (int i = 0; i < grid_->columnCount(); ++i) grid_->setColumnWidth(i, kAddrMapColumns[i].width);
  grid_->header()->setStretchLastSection(true);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(grid_, 1);
  layout->addWidget(new QLabel(kAddrMapNote));
}

void AddressMapView::Show(const AddrMapGrid& grid) {
  // Drawing is off while the rows are replaced.
  grid_->setUpdatesEnabled(false);
  // clear deletes the previous items, so Show can be called again with a new grid.
  grid_->clear();
  input_mode_->setText(QString::fromStdString(grid.input_mode_text));
  output_mode_->setText(QString::fromStdString(grid.output_mode_text));
  for (const AddrMapRow& row : grid.rows) {
    QTreeWidgetItem* item = RowItem(row);
    grid_->addTopLevelItem(item);
    // Expanded after it is added, since an item can only expand inside a tree; nested rows stay
    // collapsed.
    item->setExpanded(true);
  }
  grid_->setUpdatesEnabled(true);
}

}  // namespace kestrion
