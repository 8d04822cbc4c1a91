// The driver calls of the binding, against the recording fake driver.
#include "online/binding.h"

#include <gtest/gtest.h>

#include "online/messages.h"
#include "project/editing.h"
#include "project/file_commands.h"
#include "project/project_file.h"
#include "online_fixture.h"

namespace kestrion::test {
namespace {

using Names = std::vector<std::string>;

// Uses the OnlineTest fixture unchanged, with its driver, binder, log and catalog.
class Binding : public OnlineTest {};

TEST_F(Binding, OwnBindingSetsUpOneInstancePerAdapterInTheDriversOrder) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& a = AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  AdapterNode& b = AddAdapter(project, "ZX-3140", {}, "10.0.0.6:1502");

  // An own-binding bus loads the library once per adapter, from the program's folder.
  ASSERT_EQ(driver.loads.size(), 2u);
  EXPECT_EQ(driver.loads[0], std::filesystem::path("/opt/kestrion/libtidewire.so"));
  // Instance h1 gets channel, device and image mode in that order; drvSetFuncPtr comes before any
  // of them, outside every instance.
  EXPECT_EQ(driver.Names("h1"), (Names{"drvSetChannelProperty", "drvSetDeviceProperty", "drvSetProcessImgMode"}));
  EXPECT_EQ(driver.Names().front(), "drvSetFuncPtr");
  const std::vector<DriverCall> channels = driver.CallsOf("drvSetChannelProperty");
  ASSERT_EQ(channels.size(), 2u);
  // Without a port in the address the channel text uses 502; the remaining fields are the same for
  // both adapters.
  EXPECT_EQ(channels[0].args[2], "TCP\t10.0.0.5,502,1000,4322,5,10,0");
  EXPECT_EQ(channels[1].args[2], "TCP\t10.0.0.6,1502,1000,4322,5,10,0");   // the address names its port
  const std::vector<DriverCall> devices = driver.CallsOf("drvSetDeviceProperty");
  // The device text holds 500, where a project with interval 100 gives 100, then the product code
  // in hex and a comma with nothing after it for this TCP adapter.
  EXPECT_EQ(devices[0].args, (std::vector<std::string>{"h1", Device(a), "ZX-3140", "500\t0x3140,"}));
  EXPECT_NE(Device(a), Device(b));
  EXPECT_GT(std::stoll(Device(a)), int64_t{0xFFFFFFFF});   // 64-bit ids reach the driver whole
  EXPECT_EQ(driver.live_instances, 2);

  // Removing an adapter uninitialises its own instance and releases its library.
  project.TakeAdapter(&b).reset();
  // Only b's instance and table go; a keeps its own.
  EXPECT_EQ(driver.live_instances, 1);
  EXPECT_EQ(driver.live_tables, 1);
}

TEST_F(Binding, MultiDropProjectLoadsOnceAndEveryAdapterJoinsItsInstance) {
  ProjectNode& project = NewProject(kRs485Bus, "Line");
  // The shared instance is loaded before any adapter exists, and the adapters added later join it
  // instead of loading again.
  EXPECT_EQ(binder->LoadSharedLineInstance(project), SharedLineLoad::Loaded);
  AdapterNode& a = AddAdapter(project, "ZX-3173", {"ZX-1204"}, "", "3", "1");
  AdapterNode& b = AddAdapter(project, "ZX-3173", {}, "", "4", "2");

  EXPECT_EQ(driver.loads.size(), 1u);
  EXPECT_EQ(driver.CallsOf("drvInitialize").size(), 1u);
  const std::vector<DriverCall> channels = driver.CallsOf("drvSetChannelProperty");
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].args[1], "Line");   // the channel is the project's
  // Each adapter resends the project's channel, so the driver keeps the port of the adapter added
  // last: 4.
  EXPECT_EQ(channels[1].args[2], "RS485\t4,9600,8,NOPARITY,1,500");   // the last adapter's port wins
  EXPECT_EQ(driver.CallsOf("drvSetDeviceProperty").size(), 2u);
  // Both links report the same instance handle.
  EXPECT_EQ(DriverBinder::Link(a)->Handle(), DriverBinder::Link(b)->Handle());

  // The adapter leaves the instance; the instance and the other device stay.
  driver.ClearCalls();
  project.TakeAdapter(&a).reset();
  // Leaving sends only drvRemoveDevice: nothing is uninitialised or released while the project
  // keeps the instance.
  EXPECT_EQ(driver.Names(), (Names{"drvRemoveDevice"}));
  EXPECT_EQ(driver.live_instances, 1);

  // The project goes: its devices first, then the one instance and the library.
  driver.ClearCalls();
  workspace->TakeProject(&project).reset();
  EXPECT_EQ(driver.Names(), (Names{"drvRemoveDevice", "drvUninitialize"}));
  EXPECT_EQ(driver.live_tables, 0);
}

// Through the project's own commands, as the program and kestrion-cli reach
// them: projects bind when opened or created, adapters when added; both leave
// the driver with their nodes.
TEST_F(Binding, ProjectsBindWhenOpenedOrCreatedAndAdaptersWhenAdded) {
  // The file is written by a workspace without hooks, so the open below is the first thing that
  // reaches the driver.
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "Plant.KPJ";
  {
    ProjectWorkspace offline(*catalog);   // no hooks: nothing binds here
    ProjectNode* saved = offline.CreateProject("Plant", folder.path(), kTcpBus);
    saved->comm_interval = 100;
    for (const char* ip : {"10.0.0.5", "10.0.0.6"}) {
      offline.CreateAdapter(*saved, "NA_ZX-3140", ip)->SetCommunication(ip, "", "", "");
    }
    offline.RenumberProject(*saved, false);
    // Saved with interval 100, which the opened project's devices must carry.
    ASSERT_TRUE(WriteProjectFile(*saved, file, ProjectAppVersion(), prompter));
  }
  EXPECT_TRUE(driver.loads.empty());

  workspace->SetBindingHooks(binder.get());
  RecentFiles recent;
  ProjectCommands commands(*workspace, prompter, recent, folder.path());
  ProjectEditor editor(*workspace, prompter, &commands);
  // Opening binds each saved adapter to its own instance: two initialises for two adapters.
  ProjectNode* plant = commands.OpenPath(file);
  ASSERT_NE(plant, nullptr);
  EXPECT_EQ(driver.CallsOf("drvInitialize").size(), 2u);
  const std::vector<DriverCall> devices = driver.CallsOf("drvSetDeviceProperty");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].args[1], Device(*plant->Adapters()[1]));
  EXPECT_EQ(devices[1].args[3], "100\t0x3140,");   // the project's interval
  // rfind(..., 0) == 0 is a prefix test, so only address and port of the second channel text are
  // checked.
  EXPECT_EQ(driver.CallsOf("drvSetChannelProperty")[1].args[2].rfind("TCP\t10.0.0.6,502,", 0), 0u);

  // Added: bound at once, with the project's interval.
  const NADef* def = catalog->FindNADefById("NA_ZX-3140");
  ASSERT_NE(def, nullptr);
  // Added through the editor, whose hooks bind the new adapter before it returns.
  AdapterNode* added = editor.AddAdapter(*plant, NewAdapterInput{def, "Third", CommSettings{"10.0.0.7", "", "", ""}});
  ASSERT_NE(added, nullptr) << ::testing::PrintToString(prompter.Texts());
  EXPECT_TRUE(binder->IsBound(*added));
  // The handle text comes from the fake, so the expectation holds whatever handle the new instance
  // got.
  EXPECT_EQ(driver.CallsOf("drvSetDeviceProperty").back().args,
            (std::vector<std::string>{driver.HandleText(DriverBinder::Link(*added)->Handle()), Device(*added),
                                      "ZX-3140", "100\t0x3140,"}));
  EXPECT_EQ(driver.live_instances, 3);

  // Deleted: its own instance goes; closed: every other one and the library.
  EXPECT_EQ(editor.Delete(*added, false), EditResult::Done);
  EXPECT_EQ(driver.live_instances, 2);
  EXPECT_EQ(commands.CloseProject(*plant, true, false), EditResult::Done);
  EXPECT_EQ(driver.live_instances, 0);
  EXPECT_EQ(driver.live_tables, 0);

  // A new multi-drop project has its shared instance before any adapter;
  // an added adapter joins it and leaves it when deleted.
  ProjectNode* line = commands.CreateNewProject({"Line", kRs485Bus, folder.path().string()});
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(binder->HasSharedInstance(*line));
  EXPECT_EQ(driver.live_instances, 1);
  const NADef* serial = catalog->FindNADefById("NA_ZX-3173");
  ASSERT_NE(serial, nullptr);
  AdapterNode* node = editor.AddAdapter(
      *line, NewAdapterInput{serial, "Node", CommSettings{"", "3", "1", "9600, 8, NOPARITY, 1"}});
  ASSERT_NE(node, nullptr) << ::testing::PrintToString(prompter.Texts());
  // The node's instance is the project's shared one.
  EXPECT_EQ(DriverBinder::Link(*node)->Handle(), DriverBinder::Link(*line)->shared->Handle());
  driver.ClearCalls();
  EXPECT_EQ(editor.Delete(*node, false), EditResult::Done);
  // Deleting only removes the device; CloseProject then ends the shared instance.
  EXPECT_EQ(driver.Names(), (Names{"drvRemoveDevice"}));
  EXPECT_EQ(commands.CloseProject(*line, true, false), EditResult::Done);
  EXPECT_EQ(driver.live_instances, 0);
}

TEST_F(Binding, EnsureBoundBindsOnlyWhatIsMissing) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& running = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  // StartMonitoring answering 1 leaves this adapter's instance running in the fake.
  ASSERT_EQ(binder->StartMonitoring(running, false), 1);
  // This adapter has no instance yet, which is what EnsureBound has to fill in.
  AdapterNode& placed = PlaceAdapter(project, "ZX-3140", {}, "10.0.0.6");
  driver.ClearCalls();

  // An adapter already bound, here one that is monitoring, causes no driver call at all.
  binder->EnsureBound(running);
  EXPECT_TRUE(driver.calls.empty());
  binder->EnsureBound(placed);
  EXPECT_TRUE(binder->IsBound(placed));
  EXPECT_EQ(driver.CallsOf("drvInitialize").size(), 1u);
  // The monitoring instance was neither stopped nor released.
  EXPECT_TRUE(driver.CallsOf("drvStopComm").empty());
  EXPECT_TRUE(driver.CallsOf("drvUninitialize").empty());
  EXPECT_EQ(driver.live_instances, 2);
}

TEST_F(Binding, NodeAddressEditSendsChannelDeviceAndListOnceInThatOrder) {
  ProjectNode& project = NewProject(kRs232Bus);
  AdapterNode& na = AddAdapter(project, "ZX-3172", {"ZX-1204"}, "", "1", "1");
  EXPECT_EQ(binder->SetModuleList(na), 1);   // binding leaves the list to send
  driver.ClearCalls();

  // What the Properties dialog does for a new node address.
  na.SetCommunication("", "1", na.SerialParameters(), "7");
  // Together with the new node address this flag makes the next SetModuleList resend channel and
  // device before the list.
  na.node_address_changed = 1;
  EXPECT_EQ(binder->SetModuleList(na), 1);
  EXPECT_EQ(driver.Names(), (Names{"drvSetChannelProperty", "drvSetDeviceProperty", "drvSetModuleList"}));
  // The new node address ends the device text after the product code.
  EXPECT_EQ(driver.CallsOf("drvSetDeviceProperty")[0].args[3], "500\t0x3172,7");

  driver.ClearCalls();
  // With every flag cleared nothing is left to send, so a repeat call is silent yet still answers
  // 1.
  EXPECT_EQ(binder->SetModuleList(na), 1);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(Binding, ChangeFlagsStayUntilTheDriverAccepts) {
  ProjectNode& project = NewProject(kTcpBus);
  // Scripting 0 makes the fake refuse every drvSetModuleList, the one sent while binding included.
  driver.results["drvSetModuleList"] = 0;
  AdapterNode& na = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  EXPECT_EQ(binder->SetModuleList(na), 0);
  EXPECT_TRUE(DriverBinder::Link(na)->module_list_pending);
  // A refused list fails the start that needed it.
  EXPECT_EQ(binder->StartMonitoring(na, false), 0);
  EXPECT_TRUE(driver.CallsOf("drvStartComm").empty());

  driver.results["drvSetModuleList"] = 1;
  // Now the list would be accepted but the channel is refused, and the change flag must stay set
  // so the next call resends it.
  driver.results["drvSetChannelProperty"] = 0;
  na.SetCommunication("10.0.0.9", "", "", "");
  EXPECT_EQ(binder->SetModuleList(na), 0);
  EXPECT_EQ(na.comm_changed, 1);
  driver.results["drvSetChannelProperty"] = 1;
  // Once the channel is accepted, the change flag and the pending list clear together.
  EXPECT_EQ(binder->SetModuleList(na), 1);
  EXPECT_EQ(na.comm_changed, 0);
  EXPECT_FALSE(DriverBinder::Link(na)->module_list_pending);
}

TEST_F(Binding, ModuleListNumbersCommunicatingModulesAndPlacesEveryNode) {
  ProjectNode& project = NewProject(kTcpBus);
  // Of the three modules ZX-5311 carries no data and so gets no sequence number.
  AdapterNode& na = AddAdapter(project, "ZX-3140", {"ZX-1204", "ZX-5311", "ZX-2208"}, "10.0.0.5");
  ASSERT_EQ(binder->SetModuleList(na), 1);

  const auto& modules = na.Modules();
  // Sequence numbers count only modules with data: 1, -1, 2.
  EXPECT_EQ(PlacementOf(*modules[0]).seq_no, 1);
  EXPECT_EQ(PlacementOf(*modules[1]).seq_no, -1);   // no data
  EXPECT_EQ(PlacementOf(*modules[2]).seq_no, 2);
  // An offset is the summed length of the adapter and every module before it, the no-data one
  // included.
  const int input_before_third = na.GetInputLength() + modules[0]->GetInputLength() + modules[1]->GetInputLength();
  EXPECT_EQ(PlacementOf(*modules[2]).offset[kAreaInput], input_before_third);
  // The adapter's input area ends right after the last module's input.
  EXPECT_EQ(binder->Area(na, kAreaInput).size(),
            static_cast<size_t>(input_before_third + modules[2]->GetInputLength()));

  ASSERT_EQ(driver.module_names.size(), 1u);
  const std::vector<std::string>& entries = driver.module_names[0];
  // One entry per node: the adapter first, then all three modules, the no-data one included.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], "ZX-3140|");   // the model, whatever the tree shows
  // The last entry's final comma field is that module's sequence number, 2.
  EXPECT_EQ(entries[3].substr(entries[3].rfind(',') + 1), "2");

  // The module without data is refused; the next one reads at its offset.
  EXPECT_EQ(binder->GetOnlineData(*modules[1], false, kAreaInput, 0, "Test", false, true), nullptr);
  EXPECT_EQ(log.Matching(LogCategory::Error, "iCommSeqNo < 0").size(), 1u);
  const uint8_t* third = binder->GetOnlineData(*modules[2], false, kAreaInput, kReadFromDriver, "Test", false, true);
  ASSERT_NE(third, nullptr);
  // The pointer is into the adapter's own area at the module's offset, not a separate buffer.
  EXPECT_EQ(third, binder->Area(na, kAreaInput).data() + input_before_third);
  const DriverCall read = driver.CallsOf("drvRead").back();
  EXPECT_EQ(read.args[2], "2");                                                  // module ordinal
  EXPECT_EQ(read.args[4], std::to_string(modules[2]->GetInputLength()));        // destination length
  // An area without a buffer.
  EXPECT_EQ(binder->GetOnlineData(na, true, kAreaMonFreq, 0, "Test", false, true), nullptr);
  EXPECT_EQ(log.Matching(LogCategory::Error, "-1033").size(), 1u);
}

TEST_F(Binding, WhileMonitoringReadsCopyTheWholeAreaButASingleReadStaysSingle) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  ASSERT_EQ(binder->SetModuleList(na), 1);
  // While monitoring, a read with flags 0 asks the driver for the whole area, module -1.
  SetMonitoring(na, true);
  driver.ClearCalls();
  ASSERT_NE(binder->GetOnlineData(*na.Modules()[0], false, kAreaInput, 0, "Test", false, true), nullptr);
  ASSERT_EQ(driver.CallsOf("drvRead").size(), 1u);
  EXPECT_EQ(driver.CallsOf("drvRead")[0].args[2], "-1");
  driver.ClearCalls();
  // kReadFromDriver still makes exactly one read.
  ASSERT_NE(binder->GetOnlineData(*na.Modules()[0], false, kAreaInput, kReadFromDriver, "Test", false, true), nullptr);
  EXPECT_EQ(driver.CallsOf("drvRead").size(), 1u);
}

TEST_F(Binding, AdaptersWithoutAUsableDriverStayOffline) {
  struct Case {
    const char* name;
    void (*change)(CommDriverInfo&);
    LogCategory category;
    const char* expected_log;
  } cases[] = {
      {"blank FileType", [](CommDriverInfo& d) { d.file_type = " "; }, LogCategory::General, "[Warning: -3500]"},
      {"file name with a folder", [](CommDriverInfo& d) { d.file_name = "../evil"; }, LogCategory::Error,
       "not a plain file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Catalog changed;
    ASSERT_EQ(changed.LoadAll(KESTRION_TEST_DIST, "Eng"), 1);
    for (const auto& def : changed.Adapters()) {
      if (def->id == "NA_ZX-3140") c.change(def->drivers_by_type["TCP"]);
    }
    ProjectWorkspace ws(changed);
    // A binder of its own over the changed catalog, sharing the fixture's fake.
    DriverBinder b(ws, driver, prompter, OnlineSettings{"/opt/kestrion", {}, "Eng"});
    ProjectNode* project = ws.CreateProject("P", "/tmp", kTcpBus);
    AdapterNode* na = ws.CreateAdapter(*project, "NA_ZX-3140", "A");
    // Loads are cleared so any load seen must come from SetCommProperties.
    driver.loads.clear();
    b.SetCommProperties(*na, "10.0.0.5", "", "", "");
    // The spoilt entry is refused before any library loads, so the adapter stays unbound.
    EXPECT_TRUE(driver.loads.empty());
    EXPECT_FALSE(b.IsBound(*na));
    EXPECT_FALSE(log.Matching(c.category, c.expected_log).empty());
  }
}

TEST_F(Binding, ALibraryWithoutItsSetUpFunctionsIsRefusedAndReleased) {
  // Each required entry point is removed in turn, with a fresh project each time.
  for (const char* name : kRequiredEntryPoints) {
    SCOPED_TRACE(name);
    driver.missing = {name};
    ProjectNode& project = NewProject(kTcpBus);
    AdapterNode& na = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
    EXPECT_FALSE(binder->IsBound(na));
    // The refused library's table is released at once.
    EXPECT_EQ(driver.live_tables, 0);
    EXPECT_FALSE(log.Matching(LogCategory::Error, "[Error Code: -1021]").empty());
  }
}

TEST_F(Binding, AnInstanceThatStillRunsIsStoppedBeforeItGoes) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  ASSERT_EQ(binder->StartMonitoring(na, false), 1);
  driver.ClearCalls();
  // The first drvUninitialize comes while the instance still runs; only after drvStopComm does the
  // second one leave no live instance.
  project.TakeAdapter(&na).reset();
  EXPECT_EQ(driver.Names(), (Names{"drvUninitialize", "drvStopComm", "drvUninitialize"}));
  EXPECT_EQ(driver.live_instances, 0);
}

TEST_F(Binding, CommStatusReadsTheStatusBytes) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  struct Case {
    std::array<uint8_t, 4> bytes;
    int result;
    CommStatus expected;
  } cases[] = {
      {{0x01, 0x00, 0x00, 0x00}, 1, {1, 1, 1}},
      {{0x01, 0x00, 0x82, 0x00}, 1, {1, 2, 2}},   // bus status register 0x0082
      {{0x01, 0x00, 0x04, 0x00}, 1, {1, 1, 1}},
      {{0x02, 0x00, 0x03, 0x00}, 1, {2, 2, 1}},
      {{0x01, 0x00, 0x00, 0x00}, 0, {2, 2, 2}},   // the read failed
  };
  for (const Case& c : cases) {
    // The fake's read checks that the binder asks the adapter's status area for 4 bytes, then
    // hands back the case's bytes and result.
    driver.on_read = [&](intptr_t, int module, int source, uint8_t* out, size_t length) {
      EXPECT_EQ(module, DRV_MODULE_ADAPTER);
      EXPECT_EQ(source, kAreaStatus);
      EXPECT_EQ(length, 4u);
      std::copy(c.bytes.begin(), c.bytes.end(), out);
      return c.result;
    };
    CommStatus status;
    // Only the status is compared in the loop; the return value is checked below.
    binder->ReadCommStatus(na, status);
    EXPECT_EQ(status, c.expected);
  }
  // Unchanged status reports 0.
  CommStatus status;
  EXPECT_EQ(binder->ReadCommStatus(na, status), 0);
}

TEST_F(Binding, AnUnboundAdapterReportsNoCommunicationOnce) {
  ProjectNode& project = NewProject(kTcpBus);
  // "ZX-xxxx" gets no binding, so its status comes without a driver read.
  AdapterNode& na = AddAdapter(project, "ZX-xxxx", {}, "10.0.0.5");
  CommStatus status;
  // The first call reports 1 with kNoCommStatus; asking again reports 0 as nothing changed.
  EXPECT_EQ(binder->ReadCommStatus(na, status), 1);
  EXPECT_EQ(status, kNoCommStatus);
  EXPECT_EQ(binder->ReadCommStatus(na, status), 0);
  EXPECT_TRUE(driver.CallsOf("drvRead").empty());
}

TEST_F(Binding, ModbusMessengerBindsTheProgramsLibraryForItsWindowOnly) {
  // The messenger loads the program's library, initialises, shows the window and uninitialises,
  // releasing the table before it returns.
  EXPECT_EQ(binder->OpenModbusMessenger(), 1);
  ASSERT_EQ(driver.loads.size(), 1u);
  EXPECT_EQ(driver.loads[0], std::filesystem::path("/opt/kestrion/libtidewire.so"));
  EXPECT_EQ(driver.Names(), (Names{"drvSetFuncPtr", "drvSetLogOption", "drvInitialize", "drvShowProtocolComm",
                                   "drvUninitialize"}));
  EXPECT_EQ(driver.live_tables, 0);

  driver.ClearCalls();
  // A refused initialise fails before drvShowProtocolComm is called.
  driver.results["drvInitialize"] = 0;
  EXPECT_EQ(binder->OpenModbusMessenger(), 0);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1022] Cannot create comm. driver instance").size(), 1u);
  EXPECT_TRUE(driver.CallsOf("drvShowProtocolComm").empty());

  // Erasing the script gives drvInitialize its default result 1 again.
  driver.results.erase("drvInitialize");
  // Now a library without drvShowProtocolComm fails with 0 as well.
  driver.missing.insert("drvShowProtocolComm");
  EXPECT_EQ(binder->OpenModbusMessenger(), 0);
  EXPECT_EQ(log.Matching(LogCategory::Error, "OnToolsModbusMsger").size(), 2u);
}

}  // namespace
}  // namespace kestrion::test
