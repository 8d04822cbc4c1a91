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
#include "gui_texts.h"

namespace kestrion {
namespace {

constexpr int kRuleRole = Qt::UserRole + 1;
constexpr const char* kCommIntervalRule = "1,50,10000";
constexpr const char* kUpdateTimeRule = "1,100,10000";
constexpr const char* kIpRule = "3,,";
constexpr const char* kComPortRule = "1,1,";

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString SpecText(const SpecInfo& spec) {
  return spec.unit.empty() ? Q(spec.value) : Q(spec.value) + " " + Q(spec.unit);
}

int IntOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : fallback;
}

}  // namespace

PropertiesDialog::PropertiesDialog(ProjectEditor& editor, Wrapper& node, QWidget* parent)
    : QDialog(parent), editor_(editor), node_(node) {
  setObjectName("PropertiesDialog");
  setWindowTitle(guitext::kPropertiesCaption);
  rows_ = new QTableWidget(0, 2, this);
  rows_->setHorizontalHeaderLabels({guitext::kPropertiesColumns[0], guitext::kPropertiesColumns[1]});
  rows_->verticalHeader()->hide();
  rows_->horizontalHeader()->setStretchLastSection(true);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
  hint_ = new QLabel(this);

  if (auto* project = dynamic_cast<CProjectUsr*>(&node)) {
    AddRow(guitext::kRowProjectPath, Q(project->FilePath().string()), false);
    AddRow(guitext::kRowBusType, Q(project->BusType()), false);
    AddRow(guitext::kRowAdapterCount, QString::number(project->Adapters().size()), false);
    if (project->CommType() != kCommNone && project->CommType() != kCommNoDriver) {
      AddRow(guitext::kRowCommInterval, QString::number(project->comm_interval), !project->monitoring,
             kCommIntervalRule);
      AddRow(guitext::kRowUpdateTime, QString::number(project->mon_update_time), true, kUpdateTimeRule);
    }
  } else {
    if (auto* adapter = dynamic_cast<CNAUsr*>(&node)) {
      const bool editable = !(adapter->Project() && adapter->Project()->monitoring);
      if (!adapter->IpAddress().empty()) AddRow(guitext::kRowIp, Q(adapter->IpAddress()), editable, kIpRule);
      if (!adapter->ComPort().empty()) AddRow(guitext::kRowComPort, Q(adapter->ComPort()), editable, kComPortRule);
      if (!adapter->SerialCommSet().empty()) AddRow(guitext::kRowSerial, Q(adapter->SerialCommSet()), editable);
      if (!adapter->NodeAddr().empty()) {
        const std::string range = adapter->Def() ? adapter->Def()->settable_node_addr_range.value : std::string();
        AddRow(guitext::kRowNodeAddr, Q(adapter->NodeAddr()), editable, "1," + Q(range));
      }
    }
    if (const DeviceDef* def = node.Definition()) {
      AddRow(guitext::kRowModelName, Q(def->name), false);
      AddRow(Q(def->hardware_ver.name), SpecText(def->hardware_ver), false);
      AddRow(Q(def->power_dissipation.name), SpecText(def->power_dissipation), false);
      AddRow(Q(def->dimension.name),
             Q(StrFormat(guitext::kDimensionFormat, def->width.c_str(), def->height.c_str(),
                         def->dimension.value.c_str())),
             false);
      for (const SpecInfo& spec : def->spec_items) {
        if (spec.visible) AddRow(Q(spec.name), SpecText(spec), false);
      }
    }
  }
  rows_->resizeColumnToContents(0);
  connect(rows_, &QTableWidget::currentCellChanged, this, [this](int row) {
    const QTableWidgetItem* value = row >= 0 ? rows_->item(row, 1) : nullptr;
    const QString rule = value ? value->data(kRuleRole).toString() : QString();
    hint_->setText(rule.isEmpty() ? QString() : QString(guitext::kAllowedValue) + ":" + Q(ValueRuleHint(rule.toStdString())));
  });
  connect(rows_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { EditSerial(row); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &PropertiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PropertiesDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rows_, 1);
  layout->addWidget(hint_);
  layout->addWidget(buttons);
  resize(480, 360);
}

void PropertiesDialog::AddRow(const QString& item, const QString& value, bool editable, const QString& rule) {
  if (item.isEmpty()) return;
  const int row = rows_->rowCount();
  rows_->insertRow(row);
  auto* name = new QTableWidgetItem(item);
  name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  auto* cell = new QTableWidgetItem(value);
  cell->setData(kRuleRole, rule);
  const bool typed = editable && item != guitext::kRowSerial;   // the serial setting has its own dialog
  cell->setFlags(typed ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                       : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (!editable) cell->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  cell->setData(Qt::UserRole, editable);
  rows_->setItem(row, 0, name);
  rows_->setItem(row, 1, cell);
}

void PropertiesDialog::EditSerial(int row) {
  if (row < 0 || rows_->item(row, 0)->text() != guitext::kRowSerial) return;
  QTableWidgetItem* cell = rows_->item(row, 1);
  if (!cell->data(Qt::UserRole).toBool()) return;
  SerialSettingDialog dialog(cell->text().toStdString(), this);
  if (dialog.exec() == QDialog::Accepted) cell->setText(Q(dialog.Text()));
}

int PropertiesDialog::RowOf(const QString& item) const {
  for (int row = 0; row < rows_->rowCount(); ++row) {
    if (rows_->item(row, 0)->text() == item) return row;
  }
  return -1;
}

bool PropertiesDialog::SetValue(const QString& item, const QString& value) {
  const int row = RowOf(item);
  if (row < 0 || !rows_->item(row, 1)->data(Qt::UserRole).toBool()) return false;
  rows_->item(row, 1)->setText(value);
  return true;
}

QString PropertiesDialog::Value(const QString& item) const {
  const int row = RowOf(item);
  return row < 0 ? QString() : rows_->item(row, 1)->text();
}

void PropertiesDialog::accept() {
  if (auto* project = dynamic_cast<CProjectUsr*>(&node_)) {
    if (RowOf(guitext::kRowCommInterval) < 0) {
      QDialog::accept();
      return;
    }
    const int interval = IntOr(Value(guitext::kRowCommInterval), -1);
    const int update = IntOr(Value(guitext::kRowUpdateTime), -1);
    if (editor_.ApplyProjectProperties(*project, interval, update) == 1) {
      QDialog::accept();
      return;
    }
    // The values are outside their rules: say which rules they break.
    editor_.GetPrompter().ShowMessage(
        std::string(guitext::kRowCommInterval) + ":" + ValueRuleHint(kCommIntervalRule) + "\n" +
            guitext::kRowUpdateTime + ":" + ValueRuleHint(kUpdateTimeRule),
        PromptIcon::Warning);
    return;
  }
  if (auto* adapter = dynamic_cast<CNAUsr*>(&node_)) {
    CommSettings values;
    values.ip_address = Value(guitext::kRowIp).toStdString();
    values.com_port = Value(guitext::kRowComPort).toStdString();
    values.serial_comm_set = Value(guitext::kRowSerial).toStdString();
    values.node_addr = Value(guitext::kRowNodeAddr).toStdString();
    if (editor_.ApplyAdapterProperties(*adapter, values) == 1) QDialog::accept();
    return;
  }
  QDialog::accept();
}

}  // namespace kestrion
