// The program's side of the automatic scan on the shipped catalog: the range
// checks, the scan settings of a project, the scan's own binding against the
// recording driver, the result rows and applying a result.
#include "online/auto_scan.h"

#include <deque>

#include "core/text.h"
#include "online/messages.h"
#include "online_fixture.h"

namespace kestrion::test {
namespace {

// A result list as the driver hands it over, built from plain values.
class ScanList {
 public:
  // For serial records the same string fields carry port, serial setting and node, as
  // SerialRecordsGivePortSettingAndNode shows.
  struct Station {
    uint16_t code;
    std::string address, mac, mask, gateway;
    std::vector<uint16_t> modules;
  };
  // The records point into stations_ and empty_, so they are filled only after stations_ is moved
  // in, and stations_ is never resized afterwards.
  explicit ScanList(std::vector<Station> stations) : stations_(std::move(stations)) {
    for (Station& s : stations_) {
      ConfigRecord& r = records_.emplace_back();
      r.product_code = s.code;
      // empty_ holds a single NUL, so each text the record points at reads as an empty C string.
      r.text = empty_.data();
      r.address = s.address.data();
      r.mac = s.mac.data();
      r.mask = s.mask.data();
      r.gateway = s.gateway.data();
      auto& ids = ids_.emplace_back();
      for (uint16_t m : s.modules) ids.push_back({m, empty_.data()});
      r.modules = ids.data();
      r.module_count = ids.size();
    }
    // The pointer array is built once every record exists; records_ is a deque, so emplace_back
    // never moved the records already filled.
    for (ConfigRecord& r : records_) pointers_.push_back(&r);
    list_.items = pointers_.data();
    list_.count = pointers_.size();
  }
  // The list points into this object's own members, so it is usable only while the ScanList lives
  // where it was built.
  ConfigRecordList* get() { return &list_; }

 private:
  std::vector<Station> stations_;
  std::string empty_ = std::string(1, '\0');
  std::deque<ConfigRecord> records_;
  // Each id vector is its own deque element, so the data pointer stored in a record stays put as
  // more stations are added.
  std::deque<std::vector<ModuleId>> ids_;
  std::vector<ConfigRecord*> pointers_;
  ConfigRecordList list_{};
};

class AutoScan : public OnlineTest {
 protected:
  // Product ids come from the catalog by model, so the cases hold for whatever ids the shipped
  // catalog gives.
  uint16_t Code(const char* model) const { return catalog->FindByModel(model)->product_id; }
};

TEST(ScanPlanTest, RangesScanTimeAndParameterText) {
  struct Case {
    int kind;
    int64_t first_port, last_port, first_node, last_node;
    int time;
    std::string parameters;
    std::string refusal;
  };
  // An over-long scan is refused with the limit text followed by the formula on a new line.
  const std::string limit = std::string(onlmsg::kScanTimeLimit) + "\n" + onlmsg::kScanTimeFormula;
  // Scan time is ports times nodes times 300 ms: RS232C ports 1 to 3 with nodes 1 to 33 give 3 ×
  // 33 × 300 = 29700, while ports 1 to 4 with 32 nodes give 38400 and are refused. RS422 and RS485
  // count only the first port, so 4 to 1 becomes "4,4". Parameters join "ports:nodes:" with the
  // default serial setting.
  const Case cases[] = {
      {kCommRs485, 1, 9, 1, 32, 9600, "1,1:1,32:9600, 8, NOPARITY, 1", ""},  // RS485 scans the first port only
      {kCommRs422, 4, 1, 1, 2, 600, "4,4:1,2:9600, 8, NOPARITY, 1", ""},
      {kCommRs232, 1, 3, 1, 33, 29700, "1,3:1,33:9600, 8, NOPARITY, 1", ""},
      {kCommRs232, 1, 4, 1, 32, 0, "", limit},  // 38400 ms
      {kCommRs485, 1, 1, 5, 4, 0, "", onlmsg::kScanNodeRange},
      {kCommRs485, 1, 1, 5, 3, 0, "", onlmsg::kScanNodeRange},  // no wrap to a huge count
      {kCommRs232, 3, 2, 1, 1, 0, "", onlmsg::kScanPortRange},
      {kCommRs232, 3, 1, 1, 1, 0, "", onlmsg::kScanPortRange},
      {kCommRs485, 1, 1, 0, 3, 0, "", "Please enter an integer between 1 and 255."},
      {kCommRs485, 1, 1, 1, 256, 0, "", "Please enter an integer between 1 and 255."},
      {kCommRs232, 1, 70000, 1, 1, 0, "", "Please enter an integer between 1 and 65535."},
      {kCommRs485, 1, 70000, 1, 1, 300, "1,1:1,1:9600, 8, NOPARITY, 1", ""},  // the last port is not read
      {kCommTcp, 0, 0, 0, 0, 5000, "", ""},
  };
  for (const Case& c : cases) {
    ScanSettings s;
    s.kind = c.kind;
    s.first_port = c.first_port;
    s.last_port = c.last_port;
    s.first_node = c.first_node;
    s.last_node = c.last_node;
    const ScanPlan plan = PlanScan(s);
    const std::string what = StrFormat("kind %d ports %lld-%lld nodes %lld-%lld", c.kind, (long long)c.first_port,
                                       (long long)c.last_port, (long long)c.first_node, (long long)c.last_node);
    // what names the case in failure output, since the loop has no SCOPED_TRACE.
    EXPECT_EQ(plan.refusal, c.refusal) << what;
    // A refused plan carries scan time 0 whatever the time column says.
    EXPECT_EQ(plan.scan_time_ms, c.refusal.empty() ? c.time : 0) << what;
    EXPECT_EQ(plan.parameters, c.parameters) << what;
  }
  // With default settings a scan time passed in is kept as it stands: 800 in, 800 out.
  EXPECT_EQ(PlanScan(ScanSettings{}, 800).scan_time_ms, 800);
}

TEST(ScanFormTest, FamiliesLayoutsAndLanCards) {
  // The letter depends on the exact text: lower-case "na", other words and empty text all give
  // "Unknown".
  const std::pair<const char*, const char*> letters[] = {{"NA", "S"}, {"RNA", "R"}, {"G", "G"}, {"Modular", "M"},
                                                         {"na", "Unknown"}, {"X", "Unknown"}, {"", "Unknown"}};
  for (const auto& [text, letter] : letters) EXPECT_EQ(FamilyLetter(text), letter) << text;

  // A TCP scan first picks a LAN card and leaves the serial fields off; of the serial kinds only
  // RS232C shows a last port.
  EXPECT_STREQ(ScanFormFor(kCommTcp).scan_caption, "SELECT LAN CARD");
  EXPECT_FALSE(ScanFormFor(kCommTcp).serial_enabled);
  EXPECT_TRUE(ScanFormFor(kCommRs232).last_port_shown);
  for (int kind : {kCommRs422, kCommRs485}) {
    EXPECT_STREQ(ScanFormFor(kind).scan_caption, "SCAN");
    EXPECT_TRUE(ScanFormFor(kind).scan_directly);
    EXPECT_FALSE(ScanFormFor(kind).last_port_shown);
    EXPECT_FALSE(ScanFormFor(kind).tcp_enabled);
  }

  const std::vector<LanCard> cards = LanCardChoices(
      {{"lo", "127.0.0.1"}, {"eth0", "0.0.0.0"}, {"wlan0", "10.0.0.5"}, {"usb", ""}, {"lo", "127.0.0.2"}});
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].description, "lo");
  EXPECT_EQ(cards[0].address, "127.0.0.2");
  EXPECT_EQ(cards[1].address, "10.0.0.5");
}

TEST_F(AutoScan, SettingsComeFromTheProjectAndGoBackWhenChanged) {
  ProjectNode& project = NewProject(kRs485Bus);
  project.com_port_range = "3,5";
  project.node_addr_range = "1,2,3";  // not two fields: the default stays
  project.scan_serial_parameters = "19200, 8, EVENPARITY";  // not four fields
  // Only the port range parses, so the nodes stay 1 to 32 and the serial setting stays "9600, 8,
  // NOPARITY, 1".
  ScanSettings s = ScanSettingsOf(project);
  EXPECT_EQ(s.kind, kCommRs485);
  EXPECT_EQ(s.first_port, 3);
  EXPECT_EQ(s.last_port, 5);
  EXPECT_EQ(s.first_node, 1);
  EXPECT_EQ(s.last_node, 32);
  EXPECT_EQ(s.serial_setting, "9600, 8, NOPARITY, 1");

  project.node_addr_range = "1,32";
  project.scan_serial_parameters = "9600, 8, NOPARITY, 1";
  project.SetModified(false);
  // Storing the settings just read back changes nothing, so the project stays unmodified; only a
  // real change, last node 7, writes "1,7" and marks it.
  StoreScanSettings(project, ScanSettingsOf(project));
  EXPECT_FALSE(project.Modified());
  s.last_node = 7;
  StoreScanSettings(project, s);
  EXPECT_TRUE(project.Modified());
  EXPECT_EQ(project.com_port_range, "3,5");
  EXPECT_EQ(project.node_addr_range, "1,7");
}

TEST_F(AutoScan, SessionBindsItsOwnInstanceListsTheCatalogsNamesAndReleases) {
  ProjectNode& project = NewProject(kTcpBus);
  ScanList list({{Code("ZX-3140"), "10.0.0.1", "00:11:22:33:44:55", "255.255.255.0", "10.0.0.254",
                  {Code("ZX-1204"), Code("ZX-3204"), 0xFFF1}},
                 {Code("ZX-3172"), "10.0.0.2", "00:11:22:33:44:56", "255.255.255.0", "10.0.0.254", {}},
                 {0xFEED, "10.0.0.3", "00:11:22:33:44:57", "255.255.255.0", "10.0.0.254", {}}});
  // The fake's drvStartAutoScan answers with this list, which the test keeps owning.
  driver.scan_result = list.get();
  {
    ScanSession session(*binder);
    const ScanOutcome outcome = session.Scan(project, PlanScan(ScanSettingsOf(project), 1200), "10.0.0.99");
    // The 0xFEED station alone makes the outcome UnknownProduct, though the other stations are
    // known.
    EXPECT_EQ(outcome, ScanOutcome::UnknownProduct);
    EXPECT_EQ(ScanOutcomeMessage(outcome, session.Rows().adapters.size()), onlmsg::kScanUnknownProduct);
    const auto calls = driver.CallsOf("drvStartAutoScan");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"h1", "0", "1200", "", "10.0.0.99"}));

    const ScanRows& rows = session.Rows();
    ASSERT_EQ(rows.adapters.size(), 2u);  // the RS232C adapter is another bus's
    // The last cell is the module count, 3 here, the unknown id included.
    EXPECT_EQ(rows.adapters[0].cells, (std::vector<std::string>{"ZX-3140", "10.0.0.1", "00:11:22:33:44:55",
                                                                "255.255.255.0", "10.0.0.254", "3"}));
    std::vector<std::string> modules;
    for (const ScanModuleRow& m : rows.adapters[0].modules) modules.push_back(m.text);
    // Modules are numbered by slot from 01, and an id the catalog lacks shows as Undefined instead
    // of being dropped.
    EXPECT_EQ(modules, (std::vector<std::string>{"01: ZX-1204", "02: ZX-3204", "03: Undefined"}));
    EXPECT_EQ(rows.adapters[1].cells[0], catalog->FindByModel("ZX-xxxx")->name);  // the placeholder adapter
    // The dropped adapter is logged once under its model.
    EXPECT_EQ(log.Matching(LogCategory::Error, "mismatch bus type exists same communication bus. Model: ZX-3172.")
                  .size(),
              1u);
    // With rows to show, OkRefusal gives no refusal text.
    EXPECT_EQ(session.OkRefusal(), std::nullopt);
    // The session bound an instance of its own: set-up, initialise and the scan, with no channel
    // or device calls.
    EXPECT_EQ(driver.Names(), (std::vector<std::string>{"drvSetFuncPtr", "drvSetLogOption", "drvInitialize",
                                                        "drvStartAutoScan"}));
  }
  // Leaving frees the list through the driver, then ends the instance.
  const std::vector<std::string> names = driver.Names();
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"drvFreeAutoScan", "drvUninitialize"}));
  // The fake records the freed list as "result".
  EXPECT_EQ(driver.CallsOf("drvFreeAutoScan")[0].args[1], "result");
  // Both counts at zero show that the session released its table as well as its instance.
  EXPECT_EQ(driver.live_instances, 0);
  EXPECT_EQ(driver.live_tables, 0);
}

TEST_F(AutoScan, RefusedScansSayWhy) {
  ProjectNode& project = NewProject(kTcpBus);
  const ScanPlan plan = PlanScan(ScanSettingsOf(project));
  struct Case {
    const char* missing;
    const char* line;
  };
  // Each case removes one entry point or none; with none removed, scan_result is still null, so
  // the fake's drvStartAutoScan returns no list and the scan fails with -1028.
  for (const Case& c : {Case{"drvStartAutoScan", "[Error Code: -1024] Cannot find drvStartAutoScan function."},
                        Case{"drvFreeAutoScan", "[Error Code: -1024] Cannot find drvFreeAutoScan function."},
                        Case{"", "[Error Code: -1028] Auto scan is failed. See below log in detail. Func: ScanStart."}}) {
    driver.missing.clear();
    if (*c.missing) driver.missing.insert(c.missing);
    // Calls are cleared per case so the drvStartAutoScan count is this case's alone; the log is
    // not cleared here, so each case looks for a different line.
    driver.ClearCalls();
    ScanSession session(*binder);
    EXPECT_EQ(session.Scan(project, plan, ""), ScanOutcome::Failed) << c.line;
    EXPECT_EQ(log.Matching(LogCategory::Error, c.line).size(), 1u) << c.line;
    // A library without the scan's entry points is never called for a scan.
    EXPECT_EQ(driver.CallsOf("drvStartAutoScan").size(), *c.missing ? 0u : 1u) << c.line;
    // Each failed scan leaves kScanEmptyList as the refusal for OK.
    EXPECT_EQ(session.OkRefusal(), std::string(onlmsg::kScanEmptyList));
  }
  driver.missing.clear();
  ScanSession session(*binder);
  // A project on the "IDB_Powerlink" bus fails too, with a [Bug] Communication line in the log.
  ProjectNode& offline = NewProject("IDB_Powerlink");
  EXPECT_EQ(session.Scan(offline, plan, ""), ScanOutcome::Failed);
  EXPECT_FALSE(log.Matching(LogCategory::Error, "[Bug] Communication").empty());
}

TEST_F(AutoScan, ApplyAddsOrOverwritesWithSettingsAndModulesOfTheFamily) {
  ScanList list({{Code("ZX-3140"), "10.0.0.1", "00:11:22:33:44:55", "255.255.255.0", "10.0.0.254",
                  {Code("ZX-1204"), 0xFFF1, Code("ZX-3204")}},
                 {Code("ZX-3172"), "10.0.0.2", "", "", "", {Code("ZX-1204")}},
                 {0xFEED, "10.0.0.3", "", "", "", {}}});
  // Both modes run on a fresh project holding one placed adapter at 10.0.0.50.
  for (bool overwrite : {false, true}) {
    ProjectNode& project = NewProject(kTcpBus, overwrite ? "Overwritten" : "Added");
    PlaceAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.50");
    project.SetModified(false);
    // The ZX-3172 station is left out as another bus's, so the two created adapters are the
    // ZX-3140 and the placeholder for 0xFEED.
    const std::vector<AdapterNode*> created = ApplyScanResult(*workspace, project, list.get(), overwrite, nullptr);
    ASSERT_EQ(created.size(), 2u);
    // Overwriting replaces the existing adapter, leaving 2; adding appends after it, leaving 3
    // with the new ones from index 1.
    ASSERT_EQ(project.Adapters().size(), overwrite ? 2u : 3u);
    const AdapterNode& first = *project.Adapters()[overwrite ? 0 : 1];
    EXPECT_EQ(&first, created[0]);
    EXPECT_EQ(first.IpAddress(), "10.0.0.1");
    // A TCP record sets no COM port.
    EXPECT_EQ(first.ComPort(), "");
    ASSERT_EQ(first.Modules().size(), 2u);  // the unknown slot is skipped
    EXPECT_EQ(first.Modules()[0]->Def()->name, "ZX-1204");
    EXPECT_EQ(first.Modules()[1]->Def()->name, "ZX-3204");
    EXPECT_EQ(created[1]->Def()->product_id, 0);  // the placeholder adapter is applied too
    EXPECT_TRUE(project.Modified());
    if (!overwrite) {
      EXPECT_EQ(project.Adapters()[0]->IpAddress(), "10.0.0.50");
    }
  }
  ProjectNode& project = NewProject(kTcpBus, "Nothing");
  // A null list creates nothing and logs a [Bug] line.
  EXPECT_TRUE(ApplyScanResult(*workspace, project, nullptr, true, nullptr).empty());
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Auto scan result pointer is null. OnOnlineAutoScan").size(), 1u);
}

TEST_F(AutoScan, SerialRecordsGivePortSettingAndNode) {
  ProjectNode& project = NewProject(kRs485Bus);
  // Serial records carry COM port, serial setting and node address in the address, mac and mask
  // fields: "3", "19200,8,EVENPARITY,1" and "5" come out as ComPort, SerialParameters and
  // NodeAddress.
  ScanList list({{Code("ZX-3173"), "3", "19200,8,EVENPARITY,1", "5", "", {Code("ZX-1204")}}});
  // Here the binder is passed, where the TCP test passes nullptr.
  const std::vector<AdapterNode*> created = ApplyScanResult(*workspace, project, list.get(), true, binder.get());
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]->IpAddress(), "");
  EXPECT_EQ(created[0]->ComPort(), "3");
  EXPECT_EQ(created[0]->SerialParameters(), "19200,8,EVENPARITY,1");
  EXPECT_EQ(created[0]->NodeAddress(), "5");
  EXPECT_EQ(created[0]->Modules().size(), 1u);
}

}  // namespace
}  // namespace kestrion::test
