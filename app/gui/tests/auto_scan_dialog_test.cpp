// The "Automatic Scan" dialog with the real driver library against simulated
// stations that answer the search on loopback addresses: what the form
// offers per bus, the refusals, the two-level grid, and applying the result.
// With KESTRION_SHOT set, the dialog after the scan is saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "auto_scan_dialog.h"
#include "catalog/catalog.h"
#include "demo_plant.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/binding.h"
#include "online/messages.h"
#include "online/transfers.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"
#include "stationsim/discovery.h"
#include "stationsim/tcp_server.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// The program folder the catalog and the driver are loaded from; the fixture expects LoadAll to
// find exactly one catalog there.
constexpr const char* kDist = KESTRION_TEST_DIST;
constexpr int kStations = 50;

// Runs the work on the calling thread and returns its result, so DoScan has finished before the
// grid is read; the text and number arguments are ignored.
int RunNow(const std::string&, int, const std::function<int()>& work) { return work(); }

class ScanDialog : public ::testing::Test {
 protected:
  ScanDialog()
      : workspace_(catalog_),
        binder_(workspace_, loader_, prompter_, OnlineSettings{kDist, {}, "Eng"}),
        session_(binder_) {
    EXPECT_EQ(catalog_.LoadAll(kDist, "Eng"), 1);
  }
  // Stops the simulated servers and removes the scan setting, so the next test starts without
  // them.
  ~ScanDialog() override {
    responder_.Stop();
    server_.Stop();
    unsetenv("TIDEWIRE_SCAN_NET");
  }

  // Stations on 127.0.0.2 ... that answer the search; the driver is pointed at
  // their ports.
  void ServeStations(int count) {
    std::string error;
    // One station layout built from the catalog: adapter ZX-3140 with modules ZX-1204 and ZX-3204.
    const auto config = stationsim::StationFromCatalog(catalog_, "ZX-3140", {"ZX-1204", "ZX-3204"}, &error);
    ASSERT_TRUE(config.has_value()) << error;
    // An empty result means success, for the responder here and for the server and start calls
    // below.
    ASSERT_FALSE(responder_.Open(0).has_value());
    uint16_t port = 0;
    for (int i = 0; i < count; ++i) {
      stations_.push_back(stationsim::Station::Create(*config));
      const std::string host = StrFormat("127.0.0.%d", i + 2);
      // The first station is added with port 0, and each later one with the port the server
      // reports afterwards, so all stations share one Modbus port.
      ASSERT_FALSE(server_.AddStation(stations_.back(), host, port).has_value()) << host;
      port = server_.Port(0);
      // The responder answers searches with each station's identity at its host and port.
      responder_.AddStation(stations_.back(), *stationsim::IdentityFor(host, port, config->product_code));
    }
    ASSERT_FALSE(server_.Start().has_value());
    ASSERT_FALSE(responder_.Start().has_value());
    // Points the scan at the simulated Modbus and discovery ports and the loopback broadcast
    // address; the destructor removes it.
    setenv("TIDEWIRE_SCAN_NET",
           StrFormat("modbus=%u;discovery=%u;local=0;broadcast=127.255.255.255", static_cast<unsigned>(port),
                     static_cast<unsigned>(responder_.Port()))
               .c_str(),
           1);
  }

  test::TempFolder folder_;
  Catalog catalog_;
  ProjectWorkspace workspace_;
  ScriptedPrompter prompter_;
  DlopenDriverLoader loader_;
  DriverBinder binder_;
  ScanSession session_;
  std::vector<std::shared_ptr<stationsim::Station>> stations_;
  stationsim::TcpServer server_;
  stationsim::DiscoveryResponder responder_;
};

TEST_F(ScanDialog, NetworkScanListsStationsWithModulesAndApplies) {
  ServeStations(kStations);
  ProjectNode* project = workspace_.CreateProject("Plant", folder_.path(), "IDB_ModbusTCP");
  // RunNow makes the scan run synchronously inside DoScan.
  AutoScanDialog dialog(session_, *project, prompter_, RunNow);
  // Each search listens 400 ms for answers.
  dialog.SetListenMs(400);
  // On the TCP bus the scan button first asks for a LAN card.
  EXPECT_EQ(dialog.ScanButton()->text(), "SELECT LAN CARD");
  EXPECT_TRUE(dialog.TcpButton()->isChecked());
  EXPECT_TRUE(dialog.CopyParameters()->isEnabled());
  EXPECT_FALSE(dialog.CopyParameters()->isChecked());

  // Scans from the loopback card, bypassing the card window.
  dialog.DoScan("127.0.0.1");
  QTreeWidget* grid = dialog.Grid();
  EXPECT_EQ(grid->objectName(), "AutoScan");
  EXPECT_EQ(grid->headerItem()->text(1), "IP Address");
  EXPECT_EQ(grid->headerItem()->text(5), "IO No.");
  ASSERT_EQ(grid->topLevelItemCount(), kStations) << ::testing::PrintToString(prompter_.Texts());
  for (int i = 0; i < kStations; ++i) {
    const QTreeWidgetItem* row = grid->topLevelItem(i);
    EXPECT_EQ(row->text(0), "ZX-3140");
    // The stations' Modbus port is not 502: the address names it.
    EXPECT_EQ(row->text(1), QString("127.0.0.%1:%2").arg(i + 2).arg(server_.Port(0)));
    // Column 5 holds the station's module count, two here.
    EXPECT_EQ(row->text(5), "2");
    ASSERT_EQ(row->childCount(), 2);
    // Child rows read as slot number, colon and product code.
    EXPECT_EQ(row->child(0)->text(0), "01: ZX-1204");
    EXPECT_EQ(row->child(1)->text(0), "02: ZX-3204");
  }
  EXPECT_EQ(grid->currentItem(), grid->topLevelItem(0));
  EXPECT_EQ(prompter_.Texts().back(), onlmsg::kScanSucceeded);

  if (const char* shot = std::getenv("KESTRION_SHOT")) {
    dialog.resize(900, 560);
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(shot);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);  // time for a capture from outside
    while (std::chrono::steady_clock::now() < end) QApplication::processEvents();
  }

  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Overwrite());
  // Added before the scan result is applied; the checks below show it stays at index 0 and the
  // scanned adapters follow it.
  AdapterNode* kept = workspace_.CreateAdapter(*project, "NA_ZX-3140", "Kept");
  ASSERT_NE(kept, nullptr);
  const std::vector<AdapterNode*> created = ApplyScanResult(workspace_, *project, session_.Results(), false, &binder_);
  ASSERT_EQ(created.size(), static_cast<size_t>(kStations));
  ASSERT_EQ(project->Adapters().size(), static_cast<size_t>(kStations) + 1);
  EXPECT_EQ(project->Adapters()[0].get(), kept);
  EXPECT_EQ(project->Adapters()[kStations]->IpAddress(),
            StrFormat("127.0.0.%d:%u", kStations + 1, static_cast<unsigned>(server_.Port(0))));
  EXPECT_EQ(project->Adapters()[kStations]->Modules().size(), 2u);
  // "Copy parameters" and "Copy output values": every new adapter takes its
  // station's values, reached at the address the scan gave it.
  TransferHost host;
  OnlineTransfers transfers(binder_, host);
  // The count is one per created adapter, so every station's values were copied.
  EXPECT_EQ(transfers.CopyOnlineValuesToProject(created, true, true), kStations);
}

// The demo plant as the program starts it (kestrion --demo, scripts/run.sh),
// scanned from the dialog as a new user would: the loopback card among the
// computer's own cards, no environment setting, the Modbus port the demo
// project's scan settings store.
TEST_F(ScanDialog, FindsTheDemoPlantAsANewUserScansIt) {
  // The demo plant must be found without the scan setting that ServeStations uses.
  unsetenv("TIDEWIRE_SCAN_NET");
  DemoPlant demo;
  // Start returns an error text on failure, for example when another demo plant already holds the
  // addresses.
  const std::optional<std::string> failed = demo.Start(STATIONSIM_EXE, KESTRION_DEMO_PROJECT);
  ASSERT_FALSE(failed.has_value()) << *failed << "\nA demo plant already running on this computer holds its "
                                                  "addresses: stop it and run the test again.";
  ASSERT_EQ(OpenProject(workspace_, KESTRION_DEMO_PROJECT, prompter_), OpenResult::Opened) << ::testing::PrintToString(prompter_.Texts());
  ProjectNode* project = workspace_.FindByName("Demo Plant");
  ASSERT_NE(project, nullptr);

  AutoScanDialog dialog(session_, *project, prompter_, RunNow);
  // The form shows the Modbus port stored in the demo project's scan settings.
  EXPECT_EQ(dialog.findChild<QLineEdit*>("modbusPort")->text(), "1502");
  bool loopback_offered = false;
  // Checks that the card the scan uses is among those a user could choose.
  for (const LanCard& card : LanCardChoices(SystemLanCards())) loopback_offered |= card.address == "127.0.0.1";
  ASSERT_TRUE(loopback_offered) << "the LAN card window offers the loopback card";
  dialog.SetListenMs(1000);
  dialog.DoScan("127.0.0.1");

  QTreeWidget* grid = dialog.Grid();
  ASSERT_EQ(grid->topLevelItemCount(), 3) << ::testing::PrintToString(prompter_.Texts());
  const struct {
    const char* address;
    int modules;
  } expected[] = {{"127.0.0.11:1502", 3}, {"127.0.0.12:1502", 4}, {"127.0.0.13:1502", 6}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].address);
    const QTreeWidgetItem* row = grid->topLevelItem(i);
    EXPECT_EQ(row->text(0), "ZX-3140");
    EXPECT_EQ(row->text(1), expected[i].address);
    EXPECT_EQ(row->childCount(), expected[i].modules);
  }
  // The third station's second module.
  EXPECT_EQ(grid->topLevelItem(2)->child(1)->text(0), "02: ZX-3214");
  EXPECT_EQ(prompter_.Texts().back(), onlmsg::kScanSucceeded);
}

TEST_F(ScanDialog, SerialFormRefusesBadRangesAndAnEmptyList) {
  ProjectNode* project = workspace_.CreateProject("Line", folder_.path(), "IDB_Modbus485");
  // A range whose start is above its end, which the scan must refuse.
  project->node_addr_range = "5,4";
  AutoScanDialog dialog(session_, *project, prompter_, RunNow);
  // On a serial-bus project the button scans directly and the TCP choice is disabled.
  EXPECT_EQ(dialog.ScanButton()->text(), "SCAN");
  EXPECT_FALSE(dialog.TcpButton()->isEnabled());
  EXPECT_TRUE(dialog.LastPortEdit()->isHidden());
  EXPECT_EQ(dialog.Settings().serial_setting, "9600, 8, NOPARITY, 1");

  // The bad range stops the scan with the node-range message.
  dialog.OnScanButton();
  EXPECT_EQ(prompter_.Texts().back(), onlmsg::kScanNodeRange);
  // With no scanned stations OK is refused, so the dialog is not accepted.
  dialog.accept();
  EXPECT_EQ(prompter_.Texts().back(), onlmsg::kScanEmptyList);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(LanCardWindow, ListsCardsWithAnAddressAndGivesTheChosenOne) {
  // The card list comes from the lambda instead of the system.
  LanCardDialog dialog([] {
    return std::vector<LanCard>{{"lo", "127.0.0.1"}, {"eth0", "0.0.0.0"}, {"eth1", "192.168.1.20"}};
  });
  ASSERT_EQ(dialog.Cards()->count(), 2);
  // The first listed card is chosen at the start.
  EXPECT_EQ(dialog.Address(), "127.0.0.1");
  dialog.Cards()->setCurrentIndex(1);
  EXPECT_EQ(dialog.Address(), "192.168.1.20");
  // The system's list has the loopback card.
  const std::vector<LanCard> system = LanCardChoices(SystemLanCards());
  EXPECT_TRUE(std::any_of(system.begin(), system.end(), [](const LanCard& c) { return c.address == "127.0.0.1"; }));
}

}  // namespace
}  // namespace kestrion
