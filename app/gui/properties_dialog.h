// The Properties dialog: "Item" / "Setting Value" rows of the selected
// project, adapter or module. The rows are edited as text; OK hands them to
// the ProjectEditor, which checks and applies them, and Cancel changes nothing.
#pragma once

#include <QDialog>
#include <string>

#include "project/editing.h"
#include "project/properties.h"

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace kestrion {

class PropertiesDialog : public QDialog {
  Q_OBJECT
 public:
  PropertiesDialog(ProjectEditor& editor, Node& node, QWidget* parent = nullptr);

  QTableWidget* Rows() const { return rows_; }
  // The row with the item name, or -1.
  int RowOf(const QString& item) const;
  // Sets the value of an editable row (as the user would, refused when it
  // breaks the row's rule); false when the row is missing or read-only.
  bool SetValue(const QString& item, const QString& value);
  QString Value(const QString& item) const;

  void accept() override;

 private:
  void AddRow(size_t index);
  const PropertyRow* PropertyAt(int row) const;
  void CheckEnteredValue(QTableWidgetItem* cell);
  void EditSerial(int row);

  ProjectEditor& editor_;
  Node& node_;
  std::vector<PropertyRow> property_rows_;
  QTableWidget* rows_;
  QLabel* hint_;
};

}  // namespace kestrion
