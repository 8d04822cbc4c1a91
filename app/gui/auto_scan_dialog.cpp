/*
 * Runs the automatic scan through three parts: a LAN card picker, the scan dialog, and
 * RunAutoScanCommand, which ties them to a ScanSession and applies the result. The scan dialog
 * takes its starting values from the project, and the project's communication kind decides which
 * options are enabled. The scan button either scans at once or first asks for a local address
 * through LanCardDialog. DoScan turns the form into a ScanPlan, runs session_.Scan inside the busy
 * runner and fills the grid from session_.Rows(). After the dialog closes, the command may store
 * the serial settings back. On OK it applies the results and optionally copies online values into
 * the created adapters.
 */
#include "auto_scan_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "add_adapter_dialog.h"
#include "catalog_dock.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/messages.h"
#include "online/transfers.h"
#include "online_commands.h"
#include "project/workspace.h"
#include "ui_text.h"

namespace kestrion {
namespace {

QString Qs(const std::string& text) { return QString::fromStdString(text); }

int64_t FieldValue(const QLineEdit* edit) {
  // Trims the text first; empty or non-numeric text gives 0.
  return ParseInt(Trim(edit->text().toStdString())).value_or(0);
}

QLineEdit* NumberField(int64_t value, QWidget* parent) {
  auto* edit = new QLineEdit(QString::number(value), parent);
  edit->setMaximumWidth(70);
  return edit;
}

}  // namespace

// One entry per interface, with its first IPv4 address, or an empty address when it has none.
std::vector<LanCard> SystemLanCards() {
  std::vector<LanCard> cards;
  for (const QNetworkInterface& card : QNetworkInterface::allInterfaces()) {
    std::string address;
    for (const QNetworkAddressEntry& entry : card.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      address = entry.ip().toString().toStdString();
      break;
    }
    cards.push_back({card.humanReadableName().toStdString(), address});
  }
  return cards;
}

LanCardDialog::LanCardDialog(std::function<std::vector<LanCard>()> cards, QWidget* parent)
    : QDialog(parent), cards_(std::move(cards)) {
  setObjectName("LanCardDialog");
  setWindowTitle(UiText("SELECT LAN CARD"));
  auto* group = new QGroupBox(UiText("LAN CARD"), this);
  box_ = new QComboBox(group);
  box_->setMinimumWidth(260);
  auto* refresh = new QPushButton(UiText("REFRESH"), group);
  auto* scan = new QPushButton(UiText("SCAN"), group);
  // Return presses Scan.
  scan->setDefault(true);
  auto* row = new QHBoxLayout(group);
  row->addWidget(box_, 1);
  row->addWidget(refresh);
  row->addWidget(scan);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  connect(refresh, &QPushButton::clicked, this, &LanCardDialog::Refill);
  // Scan only accepts; the caller reads Address afterwards.
  connect(scan, &QPushButton::clicked, this, &QDialog::accept);
  Refill();
}

void LanCardDialog::Refill() {
  box_->clear();
  // shown_ keeps the filtered cards, so a box index is also an index into shown_. cards_ is called
  // again on each refresh.
  shown_ = LanCardChoices(cards_());
  for (const LanCard& card : shown_) box_->addItem(Qs(card.description));
  if (!shown_.empty()) box_->setCurrentIndex(0);
}

std::string LanCardDialog::Address() const {
  const int index = box_->currentIndex();
  // An empty box gives -1 and thus an empty address.
  return index >= 0 && index < static_cast<int>(shown_.size()) ? shown_[index].address : std::string();
}

AutoScanDialog::AutoScanDialog(ScanSession& session, const ProjectNode& project, Prompter& prompter, ScanBusyRunner busy,
                               QWidget* parent)
    : QDialog(parent),
      session_(session),
      project_(project),
      prompter_(prompter),
      busy_(std::move(busy)),
      kind_(project.CommType()) {
  setObjectName("AutoScanDlg");
  setWindowTitle(UiText("Automatic Scan"));
  // start seeds every field, while form decides what kind_ allows to be enabled or shown.
  const ScanSettings start = ScanSettingsOf(project);
  const ScanFormLayout form = ScanFormFor(kind_);

  auto* option = new QGroupBox(UiText("Step1. Select Option"), this);
  tcp_ = new QRadioButton(UiText("TCP/IP"), option);
  serial_ = new QRadioButton(UiText("Serial (RTU/ASCII)"), option);
  first_port_ = NumberField(start.first_port, option);
  last_port_ = NumberField(start.last_port, option);
  port_tilde_ = new QLabel("~", option);
  first_node_ = NumberField(start.first_node, option);
  last_node_ = NumberField(start.last_node, option);
  setting_ = new QLineEdit(option);
  setting_->setReadOnly(true);
  setting_button_ = new QPushButton("...", option);
  setting_button_->setMaximumWidth(30);
  auto* option_grid = new QGridLayout(option);
  option_grid->addWidget(tcp_, 0, 0);
  option_grid->addWidget(serial_, 0, 1, 1, 4);
  option_grid->addWidget(new QLabel(UiText("Port:"), option), 1, 0);
  option_grid->addWidget(first_port_, 1, 1);
  option_grid->addWidget(port_tilde_, 1, 2);
  option_grid->addWidget(last_port_, 1, 3);
  option_grid->addWidget(new QLabel(UiText("Node:"), option), 2, 0);
  option_grid->addWidget(first_node_, 2, 1);
  option_grid->addWidget(new QLabel("~", option), 2, 2);
  option_grid->addWidget(last_node_, 2, 3);
  option_grid->addWidget(setting_, 3, 0, 1, 4);
  option_grid->addWidget(setting_button_, 3, 4);
  modbus_port_ = NumberField(start.modbus_port, option);
  modbus_port_->setObjectName("modbusPort");
  // The Modbus port is editable only for network scan kinds, but Settings always reads it.
  modbus_port_->setEnabled(IsNetworkScanKind(kind_));
  option_grid->addWidget(new QLabel(UiText("Modbus port:"), option), 4, 0);
  option_grid->addWidget(modbus_port_, 4, 1);

  auto* step2 = new QGroupBox(UiText("Step2. Scan"), this);
  scan_button_ = new QPushButton(UiText(form.scan_caption), step2);
  scan_button_->setMinimumHeight(40);
  (new QVBoxLayout(step2))->addWidget(scan_button_);

  auto* step3 = new QGroupBox(UiText("Step3. Apply"), this);
  overwrite_ = new QRadioButton(UiText("Overwrite the project"), step3);
  add_ = new QRadioButton(UiText("Add to selected project"), step3);
  copy_parameters_ = new QCheckBox(UiText("Copy parameters"), step3);
  copy_outputs_ = new QCheckBox(UiText("Copy output values"), step3);
  auto* step3_layout = new QVBoxLayout(step3);
  for (QWidget* w : std::initializer_list<QWidget*>{overwrite_, add_, copy_parameters_, copy_outputs_}) {
    step3_layout->addWidget(w);
  }

  grid_ = new QTreeWidget(this);
  grid_->setObjectName("AutoScan");
  QStringList captions;
  const std::vector<ScanColumn> columns = ScanColumns(kind_);
  for (const ScanColumn& c : columns) captions << UiText(c.caption);
  grid_->setHeaderLabels(captions);
  for (size_t i = 0; i < columns.size(); ++i) grid_->setColumnWidth(static_cast<int>(i), columns[i].width);
  grid_->setMinimumSize(640, 260);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(UiText("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(UiText("Exit"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &AutoScanDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &AutoScanDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(option, 2);
  top->addWidget(step2, 1);
  top->addWidget(step3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addWidget(buttons);

  // Opening: the kind decides what can be chosen.
  overwrite_->setChecked(true);
  // A disabled option is also left unchecked, so only an option the kind allows can be the checked
  // one.
  tcp_->setEnabled(form.tcp_enabled);
  tcp_->setChecked(form.tcp_enabled);
  serial_->setEnabled(form.serial_enabled);
  serial_->setChecked(form.serial_enabled);
  // The port range, node range and setting button all follow the serial option.
  for (QWidget* w : std::initializer_list<QWidget*>{first_port_, last_port_, first_node_, last_node_, setting_button_}) {
    w->setEnabled(form.serial_enabled);
  }
  setting_->setText(form.serial_enabled ? Qs(start.serial_setting) : QString());
  // For kinds with no last port shown, the field and its tilde are hidden, though Settings still
  // reads last_port_.
  last_port_->setVisible(form.last_port_shown);
  port_tilde_->setVisible(form.last_port_shown);

  connect(scan_button_, &QPushButton::clicked, this, &AutoScanDialog::OnScanButton);
  connect(setting_button_, &QPushButton::clicked, this, &AutoScanDialog::EditSerialSetting);
}

ScanSettings AutoScanDialog::Settings() const {
  ScanSettings s;
  s.kind = kind_;
  s.first_port = FieldValue(first_port_);
  s.last_port = FieldValue(last_port_);
  s.first_node = FieldValue(first_node_);
  s.last_node = FieldValue(last_node_);
  s.serial_setting = setting_->text().toStdString();
  // Out of range stays out of range for PlanScan to refuse, never wraps.
  s.modbus_port = static_cast<int>(std::clamp<int64_t>(FieldValue(modbus_port_), 0, 65536));
  return s;
}

bool AutoScanDialog::Overwrite() const { return overwrite_->isChecked(); }
bool AutoScanDialog::CopyParametersChecked() const { return copy_parameters_->isChecked(); }
bool AutoScanDialog::CopyOutputsChecked() const { return copy_outputs_->isChecked(); }

void AutoScanDialog::EditSerialSetting() {
  SerialSettingDialog dialog(setting_->text().toStdString(), this);
  if (dialog.exec() == QDialog::Accepted) setting_->setText(Qs(dialog.Text()));
}

void AutoScanDialog::OnScanButton() {
  // scan_directly kinds skip the LAN card choice and scan with an empty local address.
  if (ScanFormFor(kind_).scan_directly) {
    DoScan("");
    return;
  }
  // lan_cards_ supplies the card list. If the card dialog is cancelled, nothing is scanned.
  LanCardDialog cards(lan_cards_, this);
  if (cards.exec() == QDialog::Accepted) DoScan(cards.Address());
}

void AutoScanDialog::DoScan(const std::string& local_address) {
  // A non-empty refusal returns before the grid is cleared or the session released, so the
  // previous results stay.
  const ScanPlan plan = PlanScan(Settings(), listen_ms_);
  if (!plan.refusal.empty()) {
    prompter_.ShowMessage(plan.refusal, PromptIcon::Warning);
    return;
  }
  grid_->clear();
  // Old results are released only once the plan is accepted.
  session_.Release();
  grid_->setUpdatesEnabled(false);
  // busy_ gets the plan's expected time. The scan's outcome comes back as an int and is cast back
  // to ScanOutcome.
  const int result = busy_(onlmsg::kScanBusy, plan.scan_time_ms, [&] {
    return static_cast<int>(session_.Scan(project_, plan, local_address));
  });
  FillGrid();
  grid_->setUpdatesEnabled(true);
  const auto outcome = static_cast<ScanOutcome>(result);
  // The message combines the outcome with the number of adapter rows found.
  prompter_.ShowMessage(ScanOutcomeMessage(outcome, session_.Rows().adapters.size()), PromptIcon::None);
}

void AutoScanDialog::FillGrid() {
  for (const ScanAdapterRow& row : session_.Rows().adapters) {
    auto* item = new QTreeWidgetItem(grid_);
    for (size_t c = 0; c < row.cells.size(); ++c) item->setText(static_cast<int>(c), Qs(row.cells[c]));
    item->setIcon(0, CatalogDock::IconForIndex(row.icon));
    for (const ScanModuleRow& module : row.modules) {
      auto* child = new QTreeWidgetItem(item);
      child->setText(0, Qs(module.text));
      child->setIcon(0, CatalogDock::IconForIndex(module.icon));
    }
    item->setExpanded(true);
  }
  // The first adapter row is selected when any were found.
  if (grid_->topLevelItemCount() > 0) grid_->setCurrentItem(grid_->topLevelItem(0));
  // The columns' widths are the least they get: a MAC address is not cut.
  const std::vector<ScanColumn> columns = ScanColumns(kind_);
  for (size_t i = 0; i < columns.size(); ++i) {
    const int column = static_cast<int>(i);
    grid_->resizeColumnToContents(column);
    // Each column is at least its configured width: a configured 120 with contents of 150 gives
    // 150, and contents of 80 give 120.
    grid_->setColumnWidth(column, std::max(columns[i].width, grid_->columnWidth(column)));
  }
}

void AutoScanDialog::accept() {
  // OK is refused while the session reports a refusal, and the dialog stays open.
  if (const std::optional<std::string> refusal = session_.OkRefusal()) {
    prompter_.ShowMessage(*refusal, PromptIcon::Warning);
    return;
  }
  QDialog::accept();
}

void AutoScanDialog::reject() {
  // Exit or closing the dialog releases the session's results before rejecting.
  session_.Release();
  QDialog::reject();
}

bool RunAutoScanCommand(OnlineCommands& online, ProjectWorkspace& workspace, Prompter& prompter, ProjectNode& project,
                        const std::function<void()>& show_start_view, QWidget* parent) {
  constexpr const char* kFunc = "OnOnlineAutoScan";
  const int kind = project.CommType();
  // Projects with no communication or no driver cannot scan; the bus name is logged and shown as
  // an error, and nothing changes.
  if (kind == kCommNone || kind == kCommNoDriver) {
    const std::string shown = workspace.GetCatalog().Texts().GetTextIdValue(project.BusType());
    LogKestrion(LogCategory::Error, StrFormat(onlmsg::kScanBusNoOnlineLog, onlcode::kBusNoOnline, shown.c_str(), kFunc));
    prompter.ShowMessage(StrFormat(onlmsg::kScanBusNoOnlineBox, shown.c_str()), PromptIcon::Error);
    return false;
  }
  // The session lives only for this call, bound to the online binder.
  ScanSession session(online.Binder());
  AutoScanDialog dialog(session, project, prompter,
                        [&online](const std::string& title, int expected_ms, const std::function<int()>& work) {
                          return online.RunBusy(title, expected_ms, work);
                        },
                        parent);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  bool changed = false;
  // The serial settings go back whatever closed the dialog.
  if (IsSerialScanKind(kind)) {
    // changed is true only when storing flipped the modified flag; a project already modified
    // reports false here.
    const bool was_modified = project.Modified();
    StoreScanSettings(project, dialog.Settings());
    changed = project.Modified() != was_modified;
  }
  // When cancelled, only that flag is returned and no scan result is applied.
  if (!accepted) return changed;
  if (show_start_view) show_start_view();
  // The step 3 choice decides between overwriting the project and adding to it.
  const std::vector<AdapterNode*> created =
      ApplyScanResult(workspace, project, session.Results(), dialog.Overwrite(), &online.Binder());
  // Released only after ApplyScanResult has used session.Results().
  session.Release();
  // Values are copied only into the adapters this apply created, and only for the boxes checked.
  if (dialog.CopyParametersChecked() || dialog.CopyOutputsChecked()) {
    online.Transfers().CopyOnlineValuesToProject(created, dialog.CopyParametersChecked(), dialog.CopyOutputsChecked());
  }
  // An accepted scan always reports a change.
  return true;
}

}  // namespace kestrion
