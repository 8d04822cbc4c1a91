/*
 * Builds the Modbus communication dialog: protocol and link setup, a list of built-in messages
 * loaded from a file, the request fields, and a response view with display format, word swap and
 * trim controls. Send copies every field into a MessengerForm, has ResolveCountedQuantity and
 * BuildMessengerRequest check it, then sends through the MessengerSender under a wait cursor.
 * ShowResult keeps the returned bytes so that a format, swap or trim change can redraw them
 * without sending again. Choosing a built-in message only fills the request and display controls.
 * ShowMessenger runs the dialog modally over the system sender on the GUI thread.
 */
#include "messenger_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QThread>
#include <QVBoxLayout>

#include "core/file_reports.h"
#include "messenger.h"

namespace tidewire::ui {
namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The "Serial Communication Setting" window: picks the four parts of a setting
// text ("9600, 8, NOPARITY, 1"), starting from the current one.
QString ChooseSerialSetting(QWidget* parent, const QString& current) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Q(msgr::kSerialWindowTitle));
  auto* form = new QFormLayout(&dialog);
  const QStringList parts = current.split(',');
  auto add = [&](const char* label, const QStringList& items, int index, const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    // Part i of the current text selects combo box i, and a missing part or a text not in the list
    // falls back to the first item. So "19200, 9, NOPARITY" opens as 19200, 4, NOPARITY, 1.
    const QString wanted = index < parts.size() ? parts[index].trimmed() : QString();
    box->setCurrentIndex(std::max(0, static_cast<int>(items.indexOf(wanted))));
    form->addRow(Q(label), box);
    return box;
  };
  QComboBox* baud = add(msgr::kBaudRate,
                        {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200",
                         "128000", "256000"},
                        0, "baudRate");
  QComboBox* bits = add(msgr::kDataBits, {"4", "5", "6", "7", "8"}, 1, "dataBits");
  QComboBox* parity = add(msgr::kParity, {"NOPARITY", "ODDPARITY", "EVENPARITY"}, 2, "parity");
  QComboBox* stop = add(msgr::kStopBits, {"1", "1.5", "2"}, 3, "stopBits");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  // Cancel returns current untouched; OK rebuilds the text with ", " between the parts, whatever
  // spacing the old text had.
  if (dialog.exec() != QDialog::Accepted) return current;
  return baud->currentText() + ", " + bits->currentText() + ", " + parity->currentText() + ", " + stop->currentText();
}

class MessengerDialog : public QDialog {
 public:
  // Only a reference is kept, so the sender must outlive the dialog.
  explicit MessengerDialog(MessengerSender& sender) : sender_(sender) {
    setWindowTitle(Q(msgr::kWindowTitle));
    setObjectName("ModbusCommunication");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SetupGroup());
    layout->addWidget(MessagesGroup());
    layout->addWidget(RequestGroup());
    auto* hint = new QLabel(Q(msgr::kHint));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(ResponseGroup());
    auto* bottom = new QHBoxLayout;
    log_ = Field("log");
    log_->setReadOnly(true);
    bottom->addWidget(new QLabel(Q(msgr::kLog)));
    bottom->addWidget(log_, 1);
    auto* exit = new QPushButton(Q(msgr::kExit));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(exit);
    layout->addLayout(bottom);
    // Run once after every group exists, because both read widgets from several groups and their
    // signal connections fire only on later changes; this applies the initial enabling.
    OnProtocol();
    OnFunction();
    resize(720, 640);
  }

 private:
  QLineEdit* Field(const char* name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    return field;
  }

  QGroupBox* SetupGroup() {
    auto* group = new QGroupBox(Q(msgr::kCommunicationSetup));
    auto* grid = new QGridLayout(group);
    protocol_ = new QComboBox;
    protocol_->setObjectName("protocol");
    protocol_->addItems({Q(msgr::kProtocolRtu), Q(msgr::kProtocolTcp)});
    // The index is cast to and from MessengerProtocol, so the item order RTU then TCP must match
    // the enum values.
    protocol_->setCurrentIndex(static_cast<int>(MessengerProtocol::Tcp));
    ip_ = Field("ipAddress");
    ip_->setPlaceholderText("192.168.0.10[:502]");
    com_ = Field("comPort");
    serial_ = new QLabel(Q(msgr::kDefaultSerialSetting));
    serial_->setObjectName("serialSetting");
    serial_button_ = new QPushButton("...");
    connect(serial_button_, &QPushButton::clicked, this,
            [this] { serial_->setText(ChooseSerialSetting(this, serial_->text())); });
    grid->addWidget(new QLabel(Q(msgr::kProtocol)), 0, 0);
    grid->addWidget(protocol_, 0, 1);
    grid->addWidget(new QLabel(Q(msgr::kIpAddress)), 0, 2);
    grid->addWidget(ip_, 0, 3, 1, 3);
    grid->addWidget(new QLabel(Q(msgr::kComPort)), 1, 2);
    grid->addWidget(com_, 1, 3);
    grid->addWidget(serial_, 1, 4);
    grid->addWidget(serial_button_, 1, 5);
    // Connected after the initial index is set, since an OnProtocol call at that point would reach
    // ip_, com_ and serial_button_ before they exist.
    connect(protocol_, &QComboBox::currentIndexChanged, this, [this] { OnProtocol(); });
    return group;
  }

  QGroupBox* MessagesGroup() {
    auto* group = new QGroupBox(Q(msgr::kBuiltInMessages));
    auto* row = new QHBoxLayout(group);
    auto* choose = new QPushButton("...");
    choose->setObjectName("chooseMessages");
    file_name_ = new QLabel;
    file_name_->setObjectName("messageFile");
    list_ = new QListWidget;
    list_->setObjectName("messages");
    list_->setMaximumHeight(90);
    auto* left = new QVBoxLayout;
    left->addWidget(choose);
    left->addWidget(file_name_);
    left->addStretch();
    row->addLayout(left);
    row->addWidget(list_, 1);
    connect(choose, &QPushButton::clicked, this, [this] {
      const QString file = QFileDialog::getOpenFileName(this, Q(msgr::kBuiltInMessages),
                                                        QString::fromStdString(BuiltInMessageFolder().string()),
                                                        Q(msgr::kFileFilter));
      // An empty name means the file dialog was cancelled, and the loaded list stays as it is.
      if (!file.isEmpty()) LoadMessages(file);
    });
    // Clearing the list emits row -1, which ChooseMessage ignores.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ChooseMessage(row); });
    return group;
  }

  QGroupBox* RequestGroup() {
    auto* group = new QGroupBox(Q(msgr::kRequest));
    auto* grid = new QGridLayout(group);
    slave_ = Field("slaveId");
    slave_->setText("1");
    function_ = new QComboBox;
    function_->setObjectName("function");
    for (const MessengerFunction& f : kMessengerFunctions) function_->addItem(Q(f.text));
    // Items follow kMessengerFunctions, whose index OnFunction, ChooseMessage and Send all use.
    // The initial index is set before the connection, so no OnFunction runs while quantity_ and
    // data_ are still null.
    function_->setCurrentIndex(3);
    address_ = Field("address");
    quantity_ = Field("quantity");
    unit_ = new QLabel;
    unit_->setObjectName("quantityUnit");
    data_ = Field("sendData");
    auto* send = new QPushButton(Q(msgr::kSend));
    send->setObjectName("send");
    // As the default button, Enter in any request field triggers Send.
    send->setDefault(true);
    grid->addWidget(new QLabel(Q(msgr::kSlaveId)), 0, 0);
    grid->addWidget(slave_, 0, 1);
    grid->addWidget(new QLabel(Q(msgr::kFunction)), 0, 2);
    grid->addWidget(function_, 0, 3, 1, 2);
    grid->addWidget(new QLabel(Q(msgr::kAddress)), 1, 0);
    grid->addWidget(address_, 1, 1);
    grid->addWidget(new QLabel(Q(msgr::kQuantity)), 1, 2);
    grid->addWidget(quantity_, 1, 3);
    grid->addWidget(unit_, 1, 4);
    grid->addWidget(new QLabel(Q(msgr::kSendData)), 2, 0);
    grid->addWidget(data_, 2, 1, 1, 3);
    grid->addWidget(send, 2, 4);
    connect(function_, &QComboBox::currentIndexChanged, this, [this] { OnFunction(); });
    connect(send, &QPushButton::clicked, this, [this] { Send(); });
    return group;
  }

  QGroupBox* ResponseGroup() {
    auto* group = new QGroupBox(Q(msgr::kResponse));
    auto* layout = new QVBoxLayout(group);
    response_ = Field("response");
    response_->setReadOnly(true);
    layout->addWidget(response_);
    auto* formats = new QGridLayout;
    formats_ = new QButtonGroup(this);
    // Each button's id is its loop index, read back as DisplayFormat in ShowResponse and
    // ChooseMessage. Past the seventh, i = 7 lands at row 1 column 0, i = 10 at row 1 column 3,
    // and i = 11 at row 2 column 0.
    for (int i = 0; i < kDisplayFormatCount; ++i) {
      auto* radio = new QRadioButton(Q(kDisplayFormatNames[i]));
      formats_->addButton(radio, i);
      // The window's seven first, the 32-bit values in rows of four below.
      if (i < 7) formats->addWidget(radio, 0, i);
      else formats->addWidget(radio, 1 + (i - 7) / 4, (i - 7) % 4);
    }
    formats_->button(0)->setChecked(true);
    layout->addLayout(formats);
    auto* row = new QHBoxLayout;
    swap_ = new QCheckBox(Q(msgr::kSwapWord));
    swap_->setObjectName("swapWord");
    // Registers show as the station holds them, as built-in messages show them;
    // unticking shows the bytes of every register in the driver's buffer order.
    swap_->setChecked(true);
    trim_ = new QSpinBox;
    trim_->setObjectName("trimLength");
    trim_->setRange(0, static_cast<int>(kMessengerReceiveArea));
    // The special text replaces the minimum value, so a trim of 0 shows as a blank box.
    trim_->setSpecialValueText(" ");
    row->addWidget(swap_);
    row->addSpacing(20);
    row->addWidget(new QLabel(Q(msgr::kTrimLength)));
    row->addWidget(trim_);
    row->addWidget(new QLabel(Q(msgr::kTrimUnit)));
    row->addStretch();
    layout->addLayout(row);
    // A new format, swap or trim shows the last response again.
    connect(formats_, &QButtonGroup::idClicked, this, [this] { ShowResponse(); });
    connect(swap_, &QCheckBox::toggled, this, [this] { ShowResponse(); });
    connect(trim_, &QSpinBox::valueChanged, this, [this] { ShowResponse(); });
    return group;
  }

  void OnProtocol() {
    const bool rtu = protocol_->currentIndex() == static_cast<int>(MessengerProtocol::Rtu);
    ip_->setEnabled(!rtu);
    com_->setEnabled(rtu);
    serial_button_->setEnabled(rtu);
  }

  void OnFunction() {
    // max guards against the -1 of an empty combo box, which would index before the table.
    const MessengerFunction& f = kMessengerFunctions[std::max(0, function_->currentIndex())];
    quantity_->setEnabled(f.has_quantity);
    unit_->setText(Q(f.bit_unit ? msgr::kUnitBit : msgr::kUnitWord));
    // Header-mode functions take no send data, so the field is disabled for them.
    data_->setEnabled(f.mode != GenericMode::Header);
  }

  void LoadMessages(const QString& file) {
    // Both are cleared before loading, so a file that fails leaves an empty list rather than the
    // old messages. List rows and messages_ share indices from here on.
    list_->clear();
    messages_.clear();
    std::string reason;
    const std::optional<std::vector<BuiltInMessage>> loaded = LoadBuiltInMessages(file.toStdString(), &reason);
    if (!loaded) {
      QMessageBox::warning(this, windowTitle(), Q(kestrion::WithReason(msgr::kCannotOpenFile, reason)));
      return;
    }
    messages_ = *loaded;
    file_name_->setText(QFileInfo(file).fileName());
    for (const BuiltInMessage& m : messages_) list_->addItem(Q(m.name));
  }

  void ChooseMessage(int row) {
    if (row < 0 || row >= static_cast<int>(messages_.size())) return;
    const BuiltInMessage& m = messages_[static_cast<size_t>(row)];
    // Setting the function first runs OnFunction, so the fields are enabled to match before the
    // texts go in. Checking a format button from code does not emit idClicked, while a changed
    // swap or trim value does emit its signal, and only those redraw the last response.
    function_->setCurrentIndex(m.function_index);
    address_->setText(Q(m.address));
    quantity_->setText(Q(m.quantity));
    data_->setText(Q(m.send_data));
    formats_->button(static_cast<int>(m.format))->setChecked(true);
    swap_->setChecked(m.swap_word);
    trim_->setValue(m.trim_length);
  }

  void Send() {
    MessengerForm form;
    // Every field is copied whether enabled or not; the protocol is the combo index cast back to
    // the enum.
    form.protocol = static_cast<MessengerProtocol>(protocol_->currentIndex());
    form.ip_address = ip_->text().toStdString();
    form.com_port = com_->text().toStdString();
    form.serial_setting = serial_->text().toStdString();
    form.slave_id = slave_->text().toStdString();
    form.function_index = function_->currentIndex();
    form.address = address_->text().toStdString();
    form.quantity = quantity_->text().toStdString();
    form.send_data = data_->text().toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // When a result comes back, it is shown as the outcome and no request is built or sent.
    const std::optional<MessengerResult> count_failed = ResolveCountedQuantity(form, sender_);
    QApplication::restoreOverrideCursor();
    if (count_failed) {
      ShowResult(*count_failed);
      return;
    }
    const MessengerCheck check = BuildMessengerRequest(form);
    if (!check.request) {
      QMessageBox::warning(this, windowTitle(), Q(check.refusal->text));
      // The refusal names the field at fault, and focus moves there so the user can correct it.
      FieldOf(check.refusal->field)->setFocus();
      return;
    }
    // Send blocks the GUI thread, so the wait cursor covers the whole exchange and is restored
    // before the result is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MessengerResult result = sender_.Send(*check.request);
    QApplication::restoreOverrideCursor();
    ShowResult(result);
  }

  void ShowResult(const MessengerResult& result) {
    log_->setText(Q(result.log_line));
    // The bytes are stored whatever the code; only code 1 draws them, and any other code clears
    // the response field.
    response_bytes_ = result.response;
    if (result.code == 1) ShowResponse();
    else response_->clear();
  }

  void ShowResponse() {
    // With no bytes the field keeps its current text.
    if (response_bytes_.empty()) return;
    response_->setText(Q(FormatResponse(response_bytes_, static_cast<DisplayFormat>(formats_->checkedId()),
                                        swap_->isChecked(), trim_->value())));
  }

  QWidget* FieldOf(MessengerField field) const {
    switch (field) {
      case MessengerField::ComPort: return com_;
      case MessengerField::IpAddress: return ip_;
      case MessengerField::SlaveId: return slave_;
      case MessengerField::Address: return address_;
      case MessengerField::Quantity: return quantity_;
      case MessengerField::SendData: return data_;
    }
    // Reached only for a value outside the listed enumerators.
    return slave_;
  }

  MessengerSender& sender_;
  // The widgets are owned by the dialog through their parents and layouts; each pointer is null
  // until the constructor's group builders set it.
  QComboBox* protocol_ = nullptr;
  QLineEdit* ip_ = nullptr;
  QLineEdit* com_ = nullptr;
  QLabel* serial_ = nullptr;
  QPushButton* serial_button_ = nullptr;
  QLabel* file_name_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* slave_ = nullptr;
  QComboBox* function_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  QLabel* unit_ = nullptr;
  QLineEdit* data_ = nullptr;
  QLineEdit* response_ = nullptr;
  QButtonGroup* formats_ = nullptr;
  QCheckBox* swap_ = nullptr;
  QSpinBox* trim_ = nullptr;
  QLineEdit* log_ = nullptr;
  // Indexed in step with the rows of list_.
  std::vector<BuiltInMessage> messages_;
  // The last response, kept so that display changes can redraw it.
  std::vector<uint8_t> response_bytes_;
};

}  // namespace

std::unique_ptr<QDialog> MakeMessengerDialog(MessengerSender& sender) {
  return std::make_unique<MessengerDialog>(sender);
}

int ShowMessenger() {
  QCoreApplication* app = QCoreApplication::instance();
  if (qobject_cast<QApplication*>(app) == nullptr || QThread::currentThread() != app->thread()) {
    return 0;
  }
  // sender is declared before dialog, so it is destroyed after the dialog that refers to it.
  MessengerSender sender = SystemMessengerSender();
  std::unique_ptr<QDialog> dialog = MakeMessengerDialog(sender);
  dialog->exec();
  return 1;
}

}  // namespace tidewire::ui
