/*
 * Builds the read-only Address Map dialog from an AddressMap and, when a QApplication runs on the
 * calling thread, shows it modally. MakeAddressMapDialog stacks the two mode labels, a tree with
 * one expanded row per slot, a note and a Close button. AddChannels fills in one child row per
 * channel under each slot row. ShowAddressMap checks the thread, builds the dialog, runs it and
 * destroys it on return.
 */
#include "address_map_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "messages.h"

namespace tidewire::ui {
namespace {

// At least four upper-case hex digits: 18 gives "0x0012", and values above 0xFFFF widen the text
// rather than being cut.
QString Hex(int value) { return QString::fromStdString(kestrion::StrFormat("0x%04X", value)); }

// Channel numbers restart at 0 on each call, so a slot's inputs and outputs are numbered
// separately. Inputs fill columns 1 and 2 and outputs columns 3 and 4, leaving the other pair
// blank. A register cell reads like "0x0001.3".
void AddChannels(QTreeWidgetItem* parent, const std::vector<ChannelAddress>& channels, bool input) {
  int index = 0;
  for (const ChannelAddress& c : channels) {
    auto* row = new QTreeWidgetItem(parent);
    row->setText(0, QString::fromStdString(kestrion::StrFormat("%s %d", c.type.c_str(), index++)));
    const int column = input ? 1 : 3;
    row->setText(column, Hex(c.register_address) + QString::fromStdString(kestrion::StrFormat(".%d", c.bit)));
    row->setText(column + 1, Hex(c.bit_address));
  }
}

}  // namespace

std::unique_ptr<QDialog> MakeAddressMapDialog(const AddressMap& map) {
  auto dialog = std::make_unique<QDialog>();
  dialog->setWindowTitle(QString::fromUtf8(msg::kAddressMapTitle));
  auto* layout = new QVBoxLayout(dialog.get());
  layout->addWidget(new QLabel(QString::fromUtf8(InputModeText(map.input_mode)).trimmed()));
  layout->addWidget(new QLabel(QString::fromUtf8(OutputModeText(map.output_mode)).trimmed()));
  auto* tree = new QTreeWidget;
  tree->setObjectName("addressMap");
  QStringList columns;
  for (const char* c : msg::kAddressMapColumns) columns << QString::fromUtf8(c);
  tree->setHeaderLabels(columns);
  for (const SlotAddressMap& member : map.members) {
    auto* item = new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(
                         kestrion::StrFormat(msg::kAddressMapSlotRow, member.ordinal, member.model.c_str())));
    AddChannels(item, member.inputs, true);
    AddChannels(item, member.outputs, false);
    item->setExpanded(true);
  }
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(tree);
  layout->addWidget(new QLabel(QString::fromUtf8(msg::kAddressMapNote)));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
  layout->addWidget(buttons);
  dialog->resize(640, 480);
  return dialog;
}

int ShowAddressMap(const AddressMap& map) {
  QCoreApplication* app = QCoreApplication::instance();
  // A null instance fails the cast, so app is only dereferenced when a QApplication exists; the
  // modal dialog needs both a widget application and its GUI thread.
  if (qobject_cast<QApplication*>(app) == nullptr || QThread::currentThread() != app->thread()) {
    return 0;
  }
  std::unique_ptr<QDialog> dialog = MakeAddressMapDialog(map);
  dialog->exec();
  return 1;
}

}  // namespace tidewire::ui
