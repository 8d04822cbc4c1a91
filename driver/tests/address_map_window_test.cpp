// The "Address Map" window of libtidewire.so in a small Qt host: the library is
// loaded as the program loads it into a process that owns a QApplication, as the program does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <thread>
#include <vector>

#include "online/driver_api.h"
#include "tidewire.h"

namespace {

// The path starts with a build-time prefix, so the test loads the same library file the program
// folder holds.
const char kLibrary[] = KESTRION_TEST_DIST "/libtidewire.so";

// The library's table, loaded as the program loads it.
struct Library {
  // On failure Load leaves a null table and puts the reason in error, which SetUp then prints when
  // its assertion fails.
  Library() : table(kestrion::DlopenDriverLoader().Load(kLibrary, &error)) {}
  const kestrion::DriverApi* operator->() const { return table.get(); }
  std::string error;
  std::shared_ptr<const kestrion::DriverApi> table;
};

// The timer callback copies these values out of the window while it is open, so the assertions can
// run after show_ has returned.
struct Seen {
  bool shown = false;
  QString title;
  QStringList header;
  QStringList slot_rows;
  QStringList first_module_cells;
  QStringList labels;
};

class AddressMapWindowTest : public ::testing::Test {
 protected:
  // Gives the instance a TCP channel, a device under kDevice and four module entries (the adapter
  // and three modules), so the map has rows. Each setter must return 1 or the test stops.
  void SetUp() override {
    ASSERT_NE(lib_.table, nullptr) << lib_.error;
    init_ = lib_->drvInitialize;
    uninit_ = lib_->drvUninitialize;
    show_ = lib_->drvShowAddresMap;
    get_ = lib_->drvGetAddresMap;
    free_ = lib_->drvFreeGetAddresMap;
    // Each test gets a fresh instance. TearDown releases it only when this call gave a handle.
    h_ = init_();
    ASSERT_NE(h_, nullptr);
    ASSERT_EQ(lib_->drvSetChannelProperty(h_, "Station", "TCP\t10.0.0.5,,,,,,"), 1);
    ASSERT_EQ(lib_->drvSetDeviceProperty(h_, kDevice, "ZX-3140", "500\t1,1"), 1);
    const ModuleEntry entries[] = {
        {0, "NA", "ZX-3140", 0, "", "", 0, 0, ""},
        {1, "IO", "01: ZX-1104", 0, "", "", 1, 0, "SDI,A,1,0,4,0,7,DI,1"},
        {2, "IO", "02: ZX-1105", 0, "", "", 1, 0, "SDI,B,1,0,4,0,7,DI,2"},
        {3, "IO", "03: ZX-4102", 0, "", "", 0, 4, "SAO,16,0,16,0,32,9,AO,3"},
    };
    ASSERT_EQ(lib_->drvSetModuleList(h_, kDevice, entries, 4), 1);
  }
  void TearDown() override {
    if (h_) uninit_(h_);
  }

  static constexpr intptr_t kDevice = 7;
  Library lib_;
  decltype(&drvInitialize) init_ = nullptr;
  decltype(&drvUninitialize) uninit_ = nullptr;
  decltype(&drvShowAddresMap) show_ = nullptr;
  decltype(&drvGetAddresMap) get_ = nullptr;
  decltype(&drvFreeGetAddresMap) free_ = nullptr;
  TidewireHandle h_ = nullptr;
};

TEST_F(AddressMapWindowTest, ShowsTheMapInTheGivenModesAndKeepsThem) {
  Seen seen;
  // Looks at the modal window once it is up, saves a picture of it and closes it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Until the window is up, a tick does nothing and the next tick tries again.
    if (dialog == nullptr) return;
    // Stopping first means no later tick can act on the window after it has been rejected.
    poll.stop();
    seen.shown = true;
    seen.title = dialog->windowTitle();
    auto* tree = dialog->findChild<QTreeWidget*>("addressMap");
    if (tree != nullptr) {
      for (int c = 0; c < tree->columnCount(); ++c) seen.header << tree->headerItem()->text(c);
      for (int i = 0; i < tree->topLevelItemCount(); ++i) seen.slot_rows << tree->topLevelItem(i)->text(0);
      // Top-level row 2 is the "02: SDI" slot. Its first child is the module row whose cells are
      // compared below.
      if (tree->topLevelItemCount() > 2 && tree->topLevelItem(2)->childCount() > 0) {
        QTreeWidgetItem* row = tree->topLevelItem(2)->child(0);
        for (int c = 0; c < tree->columnCount(); ++c) seen.first_module_cells << row->text(c);
      }
    }
    for (QLabel* label : dialog->findChildren<QLabel*>()) seen.labels << label->text();
    dialog->grab().save(QString::fromUtf8(KESTRION_TEST_DIST "/../tests/address_map_window.png"));
    // Rejecting ends the modal loop, which lets show_ return.
    dialog->reject();
  });
  // The timer must start before show_, because show_ does not return until the window closes.
  poll.start(20);
  // The input and output modes go in by pointer. Both are 1 here, and the C API record below
  // reports them again.
  int16_t in = 1, out = 1;
  EXPECT_EQ(show_(h_, kDevice, 0, &in, &out, 0), 1);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "Address Map");
  EXPECT_EQ(seen.header,
            (QStringList{"Slot# / Model", "Input Word", "Input Bit", "Output Word", "Output Bit"}));
  EXPECT_EQ(seen.slot_rows, (QStringList{"00: NA", "01: SDI", "02: SDI", "03: SAO"}));
  // Module 2 in compressed input mode 1: behind the status word, at bit 4.
  EXPECT_EQ(seen.first_module_cells, (QStringList{"DI 0", "0x0001.4", "0x0014", "", ""}));
  EXPECT_TRUE(seen.labels.contains("#1 Status(1word) +Compressed Input Processing Data"));
  EXPECT_TRUE(seen.labels.contains("* Address value will be changed depending on project value."));

  // The modes stay stored: the map through the C API uses them.
  AddrMapRecord* record = get_(h_, kDevice, 3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->input_mode, 1);
  EXPECT_EQ(record->output_mode, 1);
  EXPECT_STREQ(record->output_mode_text, " #1 Compressed Output Processing Data");
  ASSERT_EQ(record->slot_count, 1u);
  EXPECT_EQ(record->slot_maps[0].ordinal, 3);
  EXPECT_EQ(record->slot_maps[0].number, 9);
  EXPECT_STREQ(record->slot_maps[0].model, "SAO");
  ASSERT_EQ(record->slot_maps[0].output_count, 2u);
  EXPECT_EQ(record->slot_maps[0].outputs[1].register_address, 0x0801);
  EXPECT_EQ(record->slot_maps[0].outputs[1].bit_address, 0x1010);
  EXPECT_STREQ(record->slot_maps[0].outputs[1].type_name, "AO");
  // The record was allocated by the library and goes back through its own free function, with the
  // same handle.
  free_(h_, record);
}

TEST_F(AddressMapWindowTest, OutsideTheGuiThreadNothingIsShown) {
  int result = -1;
  // The call runs on a thread that is not the QApplication's thread.
  std::thread other([&] {
    int16_t in = 2, out = 0;
    result = show_(h_, kDevice, 0, &in, &out, 0);
  });
  // The join comes before the checks, so result is already written when it is read.
  other.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless one is already set, so the test runs without a display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // The QApplication must exist before any test runs, because the library builds its widgets in
  // this process.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
