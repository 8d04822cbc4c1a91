// The "Modbus communication" window of libtidewire.so in a small Qt host,
// opened through drvShowProtocolComm as the program's Tools menu opens it, and
// sending one request to a simulated station.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>

#include "online/driver_api.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "tidewire.h"

namespace {

// Every module gets product code 0x1000, which is why the slot list below shows 1000 twice.
stationsim::ModuleConfig Module(const char* model, const char* category, uint16_t in_bytes, uint16_t in_bits) {
  stationsim::ModuleConfig m;
  m.model = model;
  m.product_code = 0x1000;
  m.category = category;
  m.priority = "A";
  m.input_bytes = in_bytes;
  m.input_bits = in_bits;
  return m;
}

// drvShowProtocolComm shows the window modally and returns only when it closes, so a timer on the
// same event loop drives it: every 20 ms it looks for the active modal dialog, then fills it in,
// sends twice, reads the results and rejects it.
TEST(MessengerWindowTest, SendsARequestToAStationAndShowsTheResponse) {
  std::string error;
  const auto lib = kestrion::DlopenDriverLoader().Load(KESTRION_TEST_DIST "/libtidewire.so", &error);
  ASSERT_NE(lib, nullptr) << error;
  stationsim::StationConfig config;
  config.adapter_model = "ZX-3140";
  config.product_code = 0x3140;
  config.modules = {Module("ZX-1216", "SDI", 2, 16), Module("ZX-1208", "SDI", 1, 8)};
  auto station = stationsim::Station::Create(config);
  stationsim::TcpServer server;
  ASSERT_FALSE(server.AddStation(station, "127.0.0.1", 0).has_value());
  ASSERT_FALSE(server.Start().has_value());

  QString title, response, log, unit, slot_list;
  bool quantity_enabled_fc6 = true;
  bool swap_by_default = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // Stopping first means the dialog is driven only once.
    poll.stop();
    title = dialog->windowTitle();
    auto* function = dialog->findChild<QComboBox*>("function");
    // Index 5 is FC6, which takes no quantity, so the field is disabled; index 3 is FC4.
    function->setCurrentIndex(5);   // 06: no quantity
    quantity_enabled_fc6 = dialog->findChild<QLineEdit*>("quantity")->isEnabled();
    function->setCurrentIndex(3);   // 04, Read Input Registers
    unit = dialog->findChild<QLabel*>("quantityUnit")->text();
    dialog->findChild<QLineEdit*>("ipAddress")->setText(QString("127.0.0.1:%1").arg(server.Port(0)));
    dialog->findChild<QLineEdit*>("address")->setText("1110");
    dialog->findChild<QLineEdit*>("quantity")->setText("1");
    // Read before anything is clicked, to check the default.
    swap_by_default = dialog->findChild<QCheckBox*>("swapWord")->isChecked();
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
      if (radio->text() == "WordUnsigned") radio->click();
    }
    // The send completes inside click(), so the response and log can be read right after.
    dialog->findChild<QPushButton*>("send")->click();
    response = dialog->findChild<QLineEdit*>("response")->text();
    log = dialog->findChild<QLineEdit*>("log")->text();
    // The shipped "Slot list" form: the quantity is the slot count plus one.
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
      if (radio->text() == "WordHex") radio->click();
    }
    dialog->findChild<QLineEdit*>("address")->setText("1113");
    // "[1110]+1" makes the window read the slot count at 1110 first, 2 here, then 3 registers at
    // 1113: the second and third requests in the station's log.
    dialog->findChild<QLineEdit*>("quantity")->setText("[1110]+1");
    dialog->findChild<QPushButton*>("send")->click();
    slot_list = dialog->findChild<QLineEdit*>("response")->text();
    dialog->grab().save(QString::fromUtf8(KESTRION_TEST_DIST "/../tests/messenger_window.png"));
    // Rejecting ends the modal loop, so drvShowProtocolComm returns.
    dialog->reject();
  });
  poll.start(20);
  TidewireHandle h = lib->drvInitialize();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(lib->drvShowProtocolComm(h, 1), 1);
  lib->drvUninitialize(h);
  server.Stop();
  EXPECT_EQ(title, "Modbus communication");
  EXPECT_FALSE(quantity_enabled_fc6);
  EXPECT_EQ(unit, "Word");
  EXPECT_EQ(log, " Success.");
  EXPECT_TRUE(swap_by_default);
  EXPECT_EQ(response, " 2");   // the station's two expansion slots, as it holds them
  // The two module codes and the adapter's 0x3140.
  EXPECT_EQ(slot_list, " 1000 1000 3140");
  const auto requests = station->RequestLog();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].address, 0x1110);
  EXPECT_EQ(requests[1].address, 0x1110);
  EXPECT_EQ(requests[2].address, 0x1113);
  EXPECT_EQ(requests[2].quantity, 3);
}

}  // namespace
