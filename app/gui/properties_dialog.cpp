/*
 * A two-column dialog over the node's property rows, read once from PropertyRows at construction.
 * Value cells are typed, or for the serial setting chosen in SerialSettingDialog. Each value cell
 * stores the index of its PropertyRow and the last value PropertyValueRefusal let through. A
 * refused edit is put back and a warning goes through the editor's prompter. On OK the values are
 * read back by item name and handed to ApplyProjectProperties or ApplyAdapterProperties, and the
 * dialog closes only when Applied reports success; other node kinds close at once.
 */
#include "properties_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "add_adapter_dialog.h"
#include "core/prompter.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "project/properties.h"
#include "gui_texts.h"
#include "ui_text.h"

namespace kestrion {
namespace {

// Stored on the value cell, so PropertyAt maps a table row to its PropertyRow without relying on
// the row number.
constexpr int kRowIndexRole = Qt::UserRole + 1;   // index into the PropertyRows
// Written back into the cell whenever an edit is refused.
constexpr int kAcceptedRole = Qt::UserRole + 2;   // the last value that met the rule

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Text that does not parse, such as "" or "12a", gives the fallback, while " 250 " gives 250
// because it is trimmed first.
int IntOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : fallback;
}

}  // namespace

PropertiesDialog::PropertiesDialog(ProjectEditor& editor, Node& node, QWidget* parent)
    : QDialog(parent), editor_(editor), node_(node), property_rows_(PropertyRows(node, editor.Workspace().GetCatalog().Texts())) {
  setObjectName("PropertiesDialog");
  setWindowTitle(UiText(guitext::kPropertiesCaption));
  rows_ = new QTableWidget(0, 2, this);
  rows_->setHorizontalHeaderLabels({UiText(guitext::kPropertiesColumns[0]), UiText(guitext::kPropertiesColumns[1])});
  rows_->verticalHeader()->hide();
  rows_->horizontalHeader()->setStretchLastSection(true);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
  hint_ = new QLabel(this);

  for (size_t i = 0; i < property_rows_.size(); ++i) AddRow(i);
  rows_->resizeColumnToContents(0);
  // Only the new row is taken. The hint reads "<allowed-value text>:<rule hint>" and is blank for
  // rows without a rule or when no row is current (row -1).
  connect(rows_, &QTableWidget::currentCellChanged, this, [this](int row) {
    const PropertyRow* property = PropertyAt(row);
    const QString hint = property && !property->rule.empty() ? Q(ValueRuleHint(property->rule)) : QString();
    hint_->setText(hint.isEmpty() ? QString() : UiText(guitext::kAllowedValue) + ":" + hint);
  });
  // Every double click is passed on; EditSerial ignores rows that are not edited through the
  // serial dialog.
  connect(rows_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { EditSerial(row); });
  connect(rows_, &QTableWidget::itemChanged, this, &PropertiesDialog::CheckEnteredValue);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &PropertiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PropertiesDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rows_, 1);
  layout->addWidget(hint_);
  layout->addWidget(buttons);
  resize(480, 360);
}

void PropertiesDialog::AddRow(size_t index) {
  const PropertyRow& property = property_rows_[index];
  // Signals stay off while the cells are filled, so setItem never reaches CheckEnteredValue for
  // the initial values.
  const QSignalBlocker block(rows_);
  const int row = rows_->rowCount();
  rows_->insertRow(row);
  auto* name = new QTableWidgetItem(Q(property.item));
  name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  auto* cell = new QTableWidgetItem(Q(property.value));
  cell->setData(kRowIndexRole, static_cast<int>(index));
  cell->setData(kAcceptedRole, Q(property.value));
  // The serial setting is chosen in its own dialog, never typed.
  const bool typed = property.editor == PropertyEditor::Text;
  cell->setFlags(typed ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                       : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  // Grey text marks rows that are not Editable; the edit flag above depends on the editor kind
  // alone.
  if (!property.Editable()) cell->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  rows_->setItem(row, 0, name);
  rows_->setItem(row, 1, cell);
}

const PropertyRow* PropertiesDialog::PropertyAt(int row) const {
  // A negative row (no current cell), a missing cell or an index outside property_rows_ all give
  // null.
  const QTableWidgetItem* cell = row >= 0 ? rows_->item(row, 1) : nullptr;
  if (cell == nullptr) return nullptr;
  const int index = cell->data(kRowIndexRole).toInt();
  return index >= 0 && index < static_cast<int>(property_rows_.size()) ? &property_rows_[static_cast<size_t>(index)]
                                                                       : nullptr;
}

void PropertiesDialog::CheckEnteredValue(QTableWidgetItem* cell) {
  if (cell == nullptr || cell->column() != 1) return;
  const PropertyRow* property = PropertyAt(cell->row());
  if (property == nullptr) return;
  // An empty refusal text means the value meets the row's rule.
  const std::string refusal = PropertyValueRefusal(*property, cell->text().toStdString());
  // Blocked so that storing the accepted value, or putting the old text back, does not call this
  // method again through itemChanged.
  const QSignalBlocker block(rows_);
  if (refusal.empty()) {
    cell->setData(kAcceptedRole, cell->text());
    return;
  }
  // Refused as it is entered, like the other dialogs' rows: the cell keeps its last good value.
  cell->setText(cell->data(kAcceptedRole).toString());
  editor_.GetPrompter().ShowMessage(refusal, PromptIcon::Warning);
}

void PropertiesDialog::EditSerial(int row) {
  const PropertyRow* property = PropertyAt(row);
  if (property == nullptr || property->editor != PropertyEditor::SerialSettingDialog) return;
  QTableWidgetItem* cell = rows_->item(row, 1);
  SerialSettingDialog dialog(cell->text().toStdString(), this);
  // setText raises itemChanged, so the chosen text goes through CheckEnteredValue like a typed
  // one.
  if (dialog.exec() == QDialog::Accepted) cell->setText(Q(dialog.Text()));
}

int PropertiesDialog::RowOf(const QString& item) const {
  for (int row = 0; row < rows_->rowCount(); ++row) {
    // Returns the first row whose item name matches exactly; a later row with the same name is
    // never found by name.
    if (rows_->item(row, 0)->text() == item) return row;
  }
  return -1;
}

bool PropertiesDialog::SetValue(const QString& item, const QString& value) {
  // A missing item makes RowOf give -1, which PropertyAt turns into null.
  const PropertyRow* property = PropertyAt(RowOf(item));
  if (property == nullptr || !property->Editable()) return false;
  // The change fires itemChanged, so a value that breaks the rule is put back and warned about,
  // yet true is still returned.
  rows_->item(RowOf(item), 1)->setText(value);
  return true;
}

QString PropertiesDialog::Value(const QString& item) const {
  const int row = RowOf(item);
  return row < 0 ? QString() : rows_->item(row, 1)->text();
}

void PropertiesDialog::accept() {
  if (auto* project = dynamic_cast<ProjectNode*>(&node_)) {
    // A project without the interval row has nothing to apply here and closes at once.
    if (RowOf(proprow::kCommInterval) < 0) {
      QDialog::accept();
      return;
    }
    // The editor names the row whose value breaks its rule.
    const int interval = IntOr(Value(proprow::kCommInterval), -1);
    const int update = IntOr(Value(proprow::kUpdateTime), -1);
    if (Applied(editor_.ApplyProjectProperties(*project, interval, update))) QDialog::accept();
    return;
  }
  if (auto* adapter = dynamic_cast<AdapterNode*>(&node_)) {
    CommSettings values;
    // Each field is read by item name; a row this adapter does not show reads as empty text.
    values.ip_address = Value(proprow::kIp).toStdString();
    values.com_port = Value(proprow::kComPort).toStdString();
    values.serial_comm_set = Value(proprow::kSerial).toStdString();
    values.node_addr = Value(proprow::kNodeAddr).toStdString();
    if (Applied(editor_.ApplyAdapterProperties(*adapter, values))) QDialog::accept();
    return;
  }
  // Nodes that are neither a project nor an adapter close without applying anything.
  QDialog::accept();
}

}  // namespace kestrion
