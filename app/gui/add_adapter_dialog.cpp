/*
 * Builds two Qt dialogs. The first edits a four-field serial setting through choice boxes. The
 * second lists the catalog adapters offered for a project and collects the communication fields
 * for a new one. The adapter dialog asks the ProjectEditor for a proposal once, at construction,
 * and each change of list row refills the fields from AdapterCommDefaults for the chosen
 * definition and that proposal. The serial field is read-only and changes only through the nested
 * serial dialog. Input gathers only the enabled fields, and accept closes the dialog only when the
 * editor's check of that input passes.
 */
#include "add_adapter_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui_texts.h"
#include "ui_text.h"

namespace kestrion {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A choice box whose entries keep the stored text as their data; names[i],
// when given, is what entry i shows.
template <size_t N>
QComboBox* ChoiceBox(const char* const (&choices)[N], const std::string& current, QWidget* parent,
                     const char* const* names = nullptr) {
  auto* box = new QComboBox(parent);
  // Each entry shows the translated name when names is given, else the raw choice. The raw choice
  // always goes in as the item data, so Stored reads back the stored text whatever the display
  // language.
  for (size_t i = 0; i < N; ++i) box->addItem(names ? UiText(names[i]) : QString(choices[i]), QString(choices[i]));
  // MatchFixedString compares without case, so a current text of "even" finds an entry stored as
  // "Even". A text that matches nothing gives -1, and the first entry is chosen instead.
  const int index = box->findData(Q(current), Qt::UserRole, Qt::MatchFixedString);
  box->setCurrentIndex(index < 0 ? 0 : index);
  return box;
}

QString Stored(const QComboBox* box) { return box->currentData().toString(); }

}  // namespace

// --- SerialSettingDialog ---

SerialSettingDialog::SerialSettingDialog(const std::string& text, QWidget* parent) : QDialog(parent) {
  setObjectName("SerialSettingDialog");
  setWindowTitle(UiText(guitext::kSerialCaption));
  // Text that does not parse falls back to a default SerialSetting, whose fields then pick entries
  // the same way, or the first entry when they match none.
  const SerialSetting start = ParseSerialSetting(text).value_or(SerialSetting{});
  // boxes_ is indexed 0 baud rate, 1 data bits, 2 parity, 3 stop bits; Text reads the boxes back
  // in that same order.
  boxes_[0] = ChoiceBox(kBaudRates, start.baud_rate, this);
  boxes_[1] = ChoiceBox(kDataBits, start.data_bits, this);
  // Only parity has display names: its box shows kParityNames but stores the kParities values.
  boxes_[2] = ChoiceBox(kParities, start.parity, this, guitext::kParityNames);
  boxes_[3] = ChoiceBox(kStopBits, start.stop_bits, this);
  auto* form = new QFormLayout(this);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(UiText(guitext::kBaudRate), boxes_[0]);
  form->addRow(UiText(guitext::kDataBits), boxes_[1]);
  form->addRow(UiText(guitext::kParity), boxes_[2]);
  form->addRow(UiText(guitext::kStopBits), boxes_[3]);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // Wide enough for the whole caption in the title bar.
  setMinimumWidth(fontMetrics().horizontalAdvance(UiText(guitext::kSerialCaption)) + 160);
}

std::string SerialSettingDialog::Text() const {
  // Builds the result from the stored data of the four boxes, not their shown text, so translated
  // parity names never reach the returned setting.
  return SerialSettingText({Stored(boxes_[0]).toStdString(), Stored(boxes_[1]).toStdString(),
                            Stored(boxes_[2]).toStdString(), Stored(boxes_[3]).toStdString()});
}

// --- AddAdapterDialog ---

AddAdapterDialog::AddAdapterDialog(ProjectEditor& editor, const ProjectNode& project, QWidget* parent)
    : QDialog(parent), editor_(editor), project_(project), proposal_(editor.ProposeAdapterComm(project)) {
  // proposal_ was fetched once in the initializer list and is reused for every adapter chosen
  // later in this dialog.
  setObjectName("AddAdapterDialog");
  setWindowTitle(UiText(guitext::kAddAdapterCaption));

  list_ = new QListWidget(this);
  // defs_ keeps the offered definitions in list order, so a list row is also an index into defs_.
  // Adapters that are not offered are skipped in both, and the pointers stay owned by the catalog.
  for (const auto& def : editor.Workspace().GetCatalog().Adapters()) {
    if (!AdapterOfferedFor(*def, project)) continue;
    defs_.push_back(def.get());
    list_->addItem(Q(def->name));
  }
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  description_->setMinimumHeight(40);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  description_->setFrameShape(QFrame::StyledPanel);

  title_ = new QLineEdit(this);
  ip_ = new QLineEdit(this);
  com_port_ = new QLineEdit(this);
  serial_ = new QLineEdit(this);
  // The serial text changes only through EditSerial, so it always has the form
  // SerialSettingDialog::Text writes.
  serial_->setReadOnly(true);
  serial_button_ = new QPushButton(UiText(guitext::kDetailButton), this);
  serial_button_->setFixedWidth(32);
  connect(serial_button_, &QPushButton::clicked, this, &AddAdapterDialog::EditSerial);
  node_address_ = new QComboBox(this);

  auto* serial_row = new QHBoxLayout;
  serial_row->addWidget(serial_, 1);
  serial_row->addWidget(serial_button_);
  auto* comm = new QGroupBox(this);
  auto* form = new QFormLayout(comm);
  form->addRow(UiText(guitext::kTitle), title_);
  form->addRow(UiText(guitext::kIpAddress), ip_);
  form->addRow(UiText(guitext::kComPort), com_port_);
  form->addRow(UiText(guitext::kSerialSetting), serial_row);
  form->addRow(UiText(guitext::kNodeAddress), node_address_);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(UiText(guitext::kAddAdapterList), this));
  left->addWidget(list_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(UiText(guitext::kAddAdapterDescription), this));
  right->addWidget(description_);
  right->addWidget(comm);
  right->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &AddAdapterDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &AddAdapterDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(buttons);

  // Connected after every field exists. Selecting row 0 runs OnAdapterChosen through this signal;
  // with an empty list it is called directly, so the fields still get the no-adapter state.
  connect(list_, &QListWidget::currentRowChanged, this, &AddAdapterDialog::OnAdapterChosen);
  if (list_->count() > 0) list_->setCurrentRow(0);
  else OnAdapterChosen();
  resize(620, 360);
}

const NADef* AddAdapterDialog::SelectedDef() const {
  const int row = list_->currentRow();
  // Null when nothing is selected (row -1) or the row lies past defs_.
  return row >= 0 && row < static_cast<int>(defs_.size()) ? defs_[static_cast<size_t>(row)] : nullptr;
}

void AddAdapterDialog::Choose(const NADef& def) {
  for (size_t i = 0; i < defs_.size(); ++i) {
    // Matches by address, so only a pointer from the same catalog is found. An adapter that is not
    // offered leaves the selection unchanged.
    if (defs_[i] == &def) list_->setCurrentRow(static_cast<int>(i));
  }
}

void AddAdapterDialog::OnAdapterChosen() {
  const NADef* def = SelectedDef();
  description_->setText(def ? Q(def->name_desc) : QString());
  // With no adapter the kind is kCommNone and the form is a default AdapterCommForm.
  const int kind = def ? CommTypeCodeFor(*def, CommTypeText(project_.CommType())) : kCommNone;
  const AdapterCommForm form = def ? AdapterCommDefaults(*def, kind, proposal_) : AdapterCommForm{};
  ip_->setEnabled(form.ip_enabled);
  com_port_->setEnabled(form.serial_enabled);
  serial_->setEnabled(form.serial_enabled);
  serial_button_->setEnabled(form.serial_enabled);
  node_address_->setEnabled(form.node_enabled);
  // Cleared before the early return, so a disabled node box never keeps the previous adapter's
  // addresses.
  node_address_->clear();
  com_port_->setText(Q(form.com_port));
  serial_->setText(Q(form.serial_comm_set));
  if (!form.node_enabled) return;
  // One entry per address from min to max inclusive; for example, a range of 1..3 gives 1, 2, 3. A
  // proposed address that is not in the list falls back to the first entry.
  for (int n = form.node_range.min; n <= form.node_range.max; ++n) node_address_->addItem(QString::number(n));
  const int proposed = node_address_->findText(Q(form.node_addr));
  node_address_->setCurrentIndex(proposed < 0 ? 0 : proposed);
}

void AddAdapterDialog::EditSerial() {
  // Starts from the current text; Cancel leaves the field as it was.
  SerialSettingDialog dialog(serial_->text().toStdString(), this);
  if (dialog.exec() == QDialog::Accepted) serial_->setText(Q(dialog.Text()));
}

NewAdapterInput AddAdapterDialog::Input() const {
  NewAdapterInput input;
  input.def = SelectedDef();
  input.title = title_->text().toStdString();
  // Fields that are disabled leave their members at NewAdapterInput's defaults.
  if (ip_->isEnabled()) input.comm.ip_address = ip_->text().toStdString();
  // The COM port, serial setting and node address are taken together, gated by the node box's
  // enabled state.
  if (node_address_->isEnabled()) {
    input.comm.com_port = com_port_->text().toStdString();
    input.comm.serial_comm_set = serial_->text().toStdString();
    input.comm.node_addr = node_address_->currentText().toStdString();
  }
  return input;
}

void AddAdapterDialog::accept() {
  // On a refusal the dialog stays open for correction; each OK press sends a freshly gathered
  // Input.
  if (editor_.CheckNewAdapter(project_, Input())) QDialog::accept();
}

}  // namespace kestrion
