// Download, upload, reset, copy to project and compare with the real driver
// library against a simulated station, checked on the station's request log.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalog/catalog.h"
#include "core/prompter.h"
#include "online/messages.h"
#include "online/transfers.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using namespace std::chrono_literals;
using stationsim::RequestRecord;

// Build-time folder holding the driver library and the catalog; SetUp loads the English catalog
// from it.
constexpr const char* kDist = KESTRION_TEST_DIST;
// Modbus function codes the station's request log is filtered by.
constexpr uint8_t kWriteRegisters = 16;
constexpr uint8_t kWriteCoils = 15;
// Adapter parameter register; also the upper bound of the module range checked in the reset test.
constexpr uint16_t kAdapterParameters = 0x2811;
// The module parameter registers: 0x1FF1 + 0x20 per ordinal.
constexpr uint16_t ModuleParameters(int ordinal) { return static_cast<uint16_t>(0x1FF1 + 0x20 * ordinal); }
// The adapter's named register blocks (monitoring-initial values).
bool IsMonInitBlock(uint16_t address) { return address >= 0x1003 && address < 0x1110; }

// Answers the transfers' questions without a user: every target-choice request is recorded and
// answered with choice, and the last compare result is kept.
class Host : public TransferHost {
 public:
  TargetChoice ChooseTarget(const TargetChoiceRequest& request) override {
    requests.push_back(request);
    return choice;
  }
  void ShowCompareResult(const std::vector<CompareEntry>& entries) override { compared = entries; }
  TargetChoice choice = TargetChoice::WithModules;
  std::vector<TargetChoiceRequest> requests;
  std::vector<CompareEntry> compared;
};

class TransfersAgainstAStation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(catalog_.LoadAll(kDist, "Eng"), 1); }
  // Each project's monitor is stopped before the server goes down.
  void TearDown() override {
    for (const auto& project : workspace_.Projects()) monitor_.Stop(*project, false);
    server_.Stop();
  }

  // A station of these modules, served on a free port.
  void StartStation(const std::vector<std::string>& modules) {
    std::string error;
    auto config = stationsim::StationFromCatalog(catalog_, "ZX-3140", modules, &error);
    ASSERT_TRUE(config.has_value()) << error;
    station_ = stationsim::Station::Create(*config);
    ASSERT_FALSE(server_.AddStation(station_, "127.0.0.1", 0).has_value());
    ASSERT_FALSE(server_.Start().has_value());
  }

  // Builds a project whose single adapter and modules mirror the station; the address uses the
  // server's bound port, so StartStation must run first.
  AdapterNode& Project(const std::vector<std::string>& modules) {
    ProjectNode* project = workspace_.CreateProject("Plant", "/tmp", "IDB_ModbusTCP");
    project->comm_interval = 100;
    binder_.LoadSharedLineInstance(*project);
    AdapterNode* na = workspace_.CreateAdapter(*project, "NA_ZX-3140", "Station");
    for (const std::string& io : modules) workspace_.CreateModule(na, io, "IO_" + io);
    na->comm_interval = project->comm_interval;
    binder_.SetCommProperties(*na, "127.0.0.1:" + std::to_string(server_.Port(0)), "", "", "");
    return *na;
  }

  // Requests of one function, in arrival order.
  std::vector<RequestRecord> Requests(uint8_t function) const {
    std::vector<RequestRecord> out;
    for (const RequestRecord& r : station_->RequestLog()) {
      if (r.function == function) out.push_back(r);
    }
    return out;
  }
  std::vector<uint16_t> WriteAddresses() const {
    std::vector<uint16_t> out;
    for (const RequestRecord& r : Requests(kWriteRegisters)) out.push_back(r.address);
    return out;
  }
  // True for any write function: single coil 5, single register 6, multiple coils 15 or multiple
  // registers 16.
  bool AnyWrite() const {
    for (const RequestRecord& r : station_->RequestLog()) {
      if (r.function == 5 || r.function == 6 || r.function == kWriteCoils || r.function == kWriteRegisters) return true;
    }
    return false;
  }

  // A write to the station's adapter parameters from another client.
  void ChangeParameterElsewhere(uint8_t first_byte) {
    // A function 16 request handed straight to the station with unit 1: one register at 0x2811,
    // byte count 2. It bypasses the driver, so only the station's copy changes.
    const uint8_t pdu[] = {kWriteRegisters, 0x28, 0x11, 0x00, 0x01, 0x02, 0x33,
                           first_byte};  // byte 1 as the project has it
    ASSERT_TRUE(station_->Handle(1, pdu).send);
  }

  test::RecordingLog log_;
  Catalog catalog_;
  // Declared after catalog_, which it references; binder_, transfers_ and monitor_ likewise follow
  // every member they use, so construction order stays valid.
  ProjectWorkspace workspace_{catalog_};
  DlopenDriverLoader loader_;
  ScriptedPrompter prompter_;
  DriverBinder binder_{workspace_, loader_, prompter_, OnlineSettings{kDist, {}, "Eng"}};
  Host host_;
  // Transfers and monitor share one binder and one host.
  OnlineTransfers transfers_{binder_, host_};
  ProjectMonitor monitor_{binder_, host_};
  std::shared_ptr<stationsim::Station> station_;
  stationsim::TcpServer server_;
};

const std::vector<std::string> kModules = {"ZX-1204", "ZX-2208", "ZX-3204"};

TEST_F(TransfersAgainstAStation, DownloadCompareChangeCopyCompare) {
  StartStation(kModules);
  AdapterNode& adapter = Project(kModules);
  (*adapter.Memory(kMemoryPara))[0] = 1;
  (*adapter.Modules()[0]->Memory(kMemoryPara))[0] = 1;
  ASSERT_EQ(transfers_.OnOnlineDownload(&adapter, kTabParameters), kTransferDone)
      << testing::PrintToString(prompter_.Texts());
  const std::vector<uint16_t> writes = WriteAddresses();
  // Module ordinals 1, 2 and 3 give 0x2011, 0x2031 and 0x2051; each must have been written at
  // least once, plus 0x2811 for the adapter.
  for (uint16_t address : {kAdapterParameters, ModuleParameters(1), ModuleParameters(2), ModuleParameters(3)}) {
    EXPECT_NE(std::find(writes.begin(), writes.end(), address), writes.end()) << std::hex << address;
  }
  // The byte set to 1 in the project reached the adapter (0) and the first module (1).
  EXPECT_EQ(station_->Parameters(0).at(0), 1);
  EXPECT_EQ(station_->Parameters(1).at(0), 1);

  std::vector<CompareEntry> list;
  CompareRun run = DoCompare(transfers_.Comparer(), adapter, true, list);
  EXPECT_EQ(run.result, kCompareEqual) << testing::PrintToString(list.size());
  EXPECT_EQ(run.message, "Comparison completed.\nConfiguration and parameters are equal.");

  // Changes the adapter's parameters on the station only, so the project's value 1 no longer
  // matches.
  ChangeParameterElsewhere(0);
  run = DoCompare(transfers_.Comparer(), adapter, true, list);
  EXPECT_EQ(run.result, kCompareDifferent);
  // Two entries; the second names the changed parameter and its online text.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].item, "Outputs on communication loss");
  EXPECT_EQ(list[1].online, "Clear all outputs");

  std::vector<CompareEntry> differences;
  // Copying the online parameters brings the 0 back into the project, after which the compare is
  // equal again.
  EXPECT_EQ(transfers_.CopyOnlineToProject(kAreaPara, adapter, adapter, false, true, differences, ""), kTransferDone);
  EXPECT_EQ((*adapter.Memory(kMemoryPara))[0], 0);
  list.clear();
  EXPECT_EQ(DoCompare(transfers_.Comparer(), adapter, true, list).result, kCompareEqual);
}

TEST_F(TransfersAgainstAStation, OutputsReachEachModuleAndAreReadBackOutputsFirst) {
  const std::vector<std::string> modules = {"ZX-1204", "ZX-2208", "ZX-2204"};
  StartStation(modules);
  AdapterNode& adapter = Project(modules);
  (*adapter.Modules()[1]->Memory(kMemoryOutput))[0] = 0xA5;
  (*adapter.Modules()[2]->Memory(kMemoryOutput))[0] = 0x0C;
  ASSERT_EQ(transfers_.OnOnlineDownload(&adapter, kTabProcessImage), kTransferDone)
      << testing::PrintToString(prompter_.Texts());
  EXPECT_TRUE(host_.requests.empty()) << "the adapter has no outputs: no choice";
  const auto coils = Requests(kWriteCoils);
  // One coil write per module given output data, each at its own address.
  ASSERT_EQ(coils.size(), 2u);
  EXPECT_NE(coils[0].address, coils[1].address);
  // Station slots count the adapter as 0, so Modules()[1] is slot 2 and Modules()[2] is slot 3;
  // only the low four bits of slot 3 are compared.
  EXPECT_EQ(station_->Outputs(2), (std::vector<uint8_t>{0xA5}));
  EXPECT_EQ(station_->Outputs(3).at(0) & 0x0F, 0x0C);
  // The read-back of the images (below the register blocks): outputs
  // (function 3) before inputs (function 4), after the writes.
  const auto log = station_->RequestLog();
  // The reverse search finds the last coil write; base() is the position just after it, so the
  // searches below look only at later requests.
  const auto last_write =
      std::find_if(log.rbegin(), log.rend(), [](const RequestRecord& r) { return r.function == kWriteCoils; }).base();
  // Image reads are those below 0x1000, which excludes reads of the register blocks.
  auto image_read = [](uint8_t function) {
    return [function](const RequestRecord& r) { return r.function == function && r.address < 0x1000; };
  };
  const auto fc3 = std::find_if(last_write, log.end(), image_read(3));
  const auto fc4 = std::find_if(last_write, log.end(), image_read(4));
  ASSERT_NE(fc3, log.end());
  ASSERT_NE(fc4, log.end());
  EXPECT_LT(fc3 - log.begin(), fc4 - log.begin());

  // A blocked DeviceID sends nothing.
  station_->ClearRequestLog();
  // A blocked DeviceID makes the download return kCommandNotRun; the definition is restored right
  // after, so the adapter is left as it was.
  const_cast<NADef*>(adapter.Def())->device_id = "0x3644";
  EXPECT_EQ(transfers_.OnOnlineDownload(&adapter, kTabProcessImage), kCommandNotRun);
  const_cast<NADef*>(adapter.Def())->device_id = "0x3140";
  EXPECT_TRUE(station_->RequestLog().empty());
}

TEST_F(TransfersAgainstAStation, ParametersWhileMonitoringSkipMonInitAndArriveInTheNextCycle) {
  StartStation(kModules);
  AdapterNode& adapter = Project(kModules);
  // Monitoring must be running: polls the device status up to 50 times at 50 ms, about 2.5 s,
  // until it reads 1.
  ASSERT_EQ(monitor_.Start(*adapter.Project()), 1) << testing::PrintToString(prompter_.Texts());
  CommStatus status;
  for (int i = 0; i < 50 && status.device != 1; ++i) {
    binder_.ReadCommStatus(adapter, status);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(status.device, 1);
  (*adapter.Modules()[2]->Memory(kMemoryPara))[4] = 0;
  station_->ClearRequestLog();
  // Log cleared so the write checks below see only this download and the monitoring after it.
  ASSERT_EQ(transfers_.OnOnlineDownload(&adapter, kTabParameters), kTransferDone);
  // The parameters arrive in a later monitor cycle, so wait up to 40 x 25 ms = 1 s for byte 4 to
  // turn 0.
  for (int i = 0; i < 40 && station_->Parameters(3).at(4) != 0; ++i) std::this_thread::sleep_for(25ms);
  monitor_.Stop(*adapter.Project(), false);
  EXPECT_EQ(station_->Parameters(3).at(4), 0);
  const std::vector<uint16_t> writes = WriteAddresses();
  EXPECT_NE(std::find(writes.begin(), writes.end(), ModuleParameters(3)), writes.end());
  // While monitoring, the download must leave the monitoring-initial blocks 0x1003..0x110F
  // unwritten.
  EXPECT_TRUE(std::none_of(writes.begin(), writes.end(), IsMonInitBlock));
  EXPECT_EQ(log_.Matching(LogCategory::General, "Download is requested. Source: Parameter.").size(), 1u);
}

TEST_F(TransfersAgainstAStation, ResetOfTheAdapterAloneLeavesModulesAndProject) {
  StartStation(kModules);
  AdapterNode& adapter = Project(kModules);
  (*adapter.Memory(kMemoryPara))[0] = 0;
  const std::vector<uint8_t> project_para = *adapter.Memory(kMemoryPara);
  const std::vector<uint8_t> module_para = station_->Parameters(1);
  // Resets the adapter only, not its modules.
  host_.choice = TargetChoice::SelectedOnly;
  ASSERT_EQ(transfers_.OnOnlineResetParameters(&adapter, kTabParameters), kTransferDone)
      << testing::PrintToString(prompter_.Texts());
  const std::vector<uint16_t> writes = WriteAddresses();
  std::vector<uint16_t> mon_init;
  std::copy_if(writes.begin(), writes.end(), std::back_inserter(mon_init), IsMonInitBlock);
  std::sort(mon_init.begin(), mon_init.end());
  // The writable blocks of the adapter's layout only.
  EXPECT_EQ(mon_init, (std::vector<uint16_t>{0x1020, 0x1041, 0x1045, 0x1060}));
  EXPECT_NE(std::find(writes.begin(), writes.end(), kAdapterParameters), writes.end());
  // Module parameter registers lie from 0x2011 (ordinal 1) up to just below 0x2811; none may be
  // written.
  EXPECT_TRUE(std::none_of(writes.begin(), writes.end(),
                           [](uint16_t a) { return a >= ModuleParameters(1) && a < kAdapterParameters; }));
  // The adapter's station parameters return to the catalog default, while the module and the
  // project keep their values and the project stays unmodified.
  EXPECT_EQ(station_->Parameters(0), adapter.Def()->default_para_image);
  EXPECT_EQ(station_->Parameters(1), module_para);
  EXPECT_EQ(*adapter.Memory(kMemoryPara), project_para);
  EXPECT_FALSE(adapter.Project()->Modified());
}

TEST_F(TransfersAgainstAStation, AnExtraModuleInTheStationStopsEverything) {
  // The station has a fourth module, ZX-2208, that the project lacks.
  StartStation({"ZX-1204", "ZX-2208", "ZX-3204", "ZX-2208"});
  AdapterNode& adapter = Project(kModules);
  // The station check happens before any write: kStationDiffers, one compare entry for the extra
  // module, and no write request of any kind.
  EXPECT_EQ(transfers_.OnOnlineDownload(&adapter, kTabParameters), kStationDiffers);
  ASSERT_EQ(host_.compared.size(), 1u);
  EXPECT_EQ(host_.compared[0].item, "Non-exist offline");
  EXPECT_EQ(host_.compared[0].online, "ZX-2208");
  EXPECT_FALSE(AnyWrite());
}

TEST_F(TransfersAgainstAStation, AnExceptionAtTheSecondModuleStopsTheDownload) {
  StartStation(kModules);
  AdapterNode& adapter = Project(kModules);
  stationsim::FaultSwitches faults;
  // Only a function 16 write at the second module's parameter address, 0x2031, gets exception 2.
  faults.exceptions.push_back({kWriteRegisters, ModuleParameters(2), ModuleParameters(2), 2});
  station_->SetFaults(faults);
  EXPECT_EQ(transfers_.OnOnlineDownload(&adapter, kTabParameters), 0);
  // The download stops there: the last write is 0x2031, the first module's 0x2011 was written
  // before it, and the third module's 0x2051 never is.
  const std::vector<uint16_t> writes = WriteAddresses();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), ModuleParameters(2));
  EXPECT_NE(std::find(writes.begin(), writes.end(), ModuleParameters(1)), writes.end());
  EXPECT_EQ(std::find(writes.begin(), writes.end(), ModuleParameters(3)), writes.end());
  const std::string message = prompter_.Texts().back();
  EXPECT_NE(message.find("Download is failed. See below log in detail."), std::string::npos) << message;
  // Modules()[1] is the second module, the one whose write failed.
  EXPECT_NE(message.find("Failed target: " + adapter.Modules()[1]->TreeLabel(0)), std::string::npos) << message;
}

TEST_F(TransfersAgainstAStation, AnUnreachableStationFailsTheCompare) {
  StartStation(kModules);
  AdapterNode& adapter = Project(kModules);
  // Stopped after Project, so the adapter's address names a port nothing listens on any more.
  server_.Stop();
  std::vector<CompareEntry> list;
  const CompareRun run = DoCompare(transfers_.Comparer(), adapter, false, list);
  EXPECT_EQ(run.result, kCompareFailed);
  EXPECT_EQ(run.message, "Comparison failed. See below log in detail.");
  // Error -1034 is logged exactly once, and the failed compare leaves the list empty.
  EXPECT_EQ(log_.Matching(LogCategory::Error,
                          "[Error Code: -1034] Comparison failed. See below log in detail.. Func: OnBtnDoCompare.")
                .size(),
            1u);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace kestrion
