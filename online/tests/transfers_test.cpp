// Download, upload, reset and copy to project against the recording fake
// driver: what is written or read in which order, the questions, the
// messages, and what the project keeps.
#include "online/transfers.h"

#include <gtest/gtest.h>

#include "online/messages.h"
#include "transfer_fixture.h"

namespace kestrion::test {
namespace {

using Targets = std::vector<std::string>;

// Each test builds its station through Station(), so the fake driver reports exactly the project's
// layout and answers reads from the images and failing sets the test fills in before running a
// command.
class Transfers : public TransferTest {
 protected:
  // ZX-3140 (parameters, MON_INIT, no process data) with an input module
  // with a parameter, an output module and an analog input module.
  AdapterNode& Station() {
    ProjectNode& project = NewProject(kTcpBus);
    AdapterNode& adapter = AddAdapter(project, "ZX-3140", {"ZX-1204", "ZX-2208", "ZX-3204"}, "10.0.0.5");
    // StationAsProject must come before any command, because download, upload, reset and copy
    // compare the station's reported configuration with the project first and stop on a
    // difference.
    StationAsProject(adapter);
    ServeImages(adapter);
    return adapter;
  }
  // TreeLabel(0) is the node text the transfer messages embed, so expected busy titles, logs and
  // prompts are built from it rather than from literal names.
  std::string Label(const Node& node) const { return node.TreeLabel(0); }
};

TEST_F(Transfers, DownloadParametersToTheAdapterAndItsModules) {
  AdapterNode& adapter = Station();
  host.choices = {TargetChoice::WithModules};
  EXPECT_EQ(transfers.OnOnlineDownload(&adapter, kTabParameters), kTransferDone);

  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].caption, "Select a target for download parameters");
  EXPECT_EQ(host.requests[0].with_modules_button, "Download to NA && IOs");
  EXPECT_EQ(host.requests[0].selected_button, "Download to target module");
  // MON_INIT, the adapter's parameters, then every module with parameters, in slot order.
  EXPECT_EQ(WriteTargets(), (Targets{"0:1", "0:0", "1:0", "2:0", "3:0"}));
  // writes[1] is the "0:0" write, the adapter's own parameters, so its bytes must equal the
  // project's parameter memory unchanged.
  EXPECT_EQ(driver.writes[1].bytes, *adapter.Memory(kMemoryPara));
  // Compared before writing, read back after.
  const auto names = driver.Names();
  // find returns first_write when drvGetIOConfig is absent from the calls before it, so the
  // inequality proves the station was compared before the first byte was written.
  const auto first_write = std::find(names.begin(), names.end(), "drvWriteByte");
  EXPECT_NE(std::find(names.begin(), first_write, "drvGetIOConfig"), first_write);
  EXPECT_EQ(driver.CallsOf("drvRead").size(), 2u);
  // With WithModules chosen the target text is the adapter label plus " and IO modules", and the
  // same text appears in the busy title and the completion log.
  const std::string target = Label(adapter) + " and IO modules";
  EXPECT_EQ(host.busy, (Targets{"Downloading Parameter. Target: " + target + "."}));
  EXPECT_EQ(log.Matching(LogCategory::General, "Download is completed. Source: Parameter. Target. " + target).size(),
            1u);

  // Cancel in the choice: nothing happens.
  driver.writes.clear();
  // The one queued choice was used by the first download, so ChooseTarget now finds the queue
  // empty and answers Cancel, which gives kCommandNotRun.
  EXPECT_EQ(transfers.OnOnlineDownload(&adapter, kTabParameters), kCommandNotRun);
  EXPECT_TRUE(driver.writes.empty());
}

TEST_F(Transfers, OutputsOfModulesOnlyNeedNoChoice) {
  AdapterNode& adapter = Station();
  EXPECT_EQ(transfers.OnOnlineDownload(&adapter, kTabProcessImage), kTransferDone);
  // The choice queue is empty, so if the command had asked for a target it would have been
  // cancelled; an empty request list shows that a process image download asks nothing.
  EXPECT_TRUE(host.requests.empty());
  // Only module 2, the output module, gets a write; the adapter and the input modules have no
  // outputs to send.
  EXPECT_EQ(WriteTargets(), (Targets{"2:4"}));
  // Outputs and inputs are read back, so the view shows the new values at once.
  const auto reads = driver.CallsOf("drvRead");
  ASSERT_EQ(reads.size(), 2u);
  // The fourth recorded argument of a drvRead is the area; the read-back takes area 4 first, then
  // area 3.
  EXPECT_EQ(reads[0].args[3], "4");
  EXPECT_EQ(reads[1].args[3], "3");
  EXPECT_EQ(host.refreshed.back(), "ProcessImgView");
}

TEST_F(Transfers, RefusalsWriteNothing) {
  AdapterNode& adapter = Station();
  ModuleNode& input = *adapter.Modules()[0];
  struct Case {
    const char* name;
    std::function<int()> command;
    std::string message;
  };
  // Each case must return kCommandNotRun and leave its own text as the prompter's last message;
  // the two "[Bug]" texts carry the tab number and the handler's name.
  const std::vector<Case> cases = {
      {"outputs of an input module", [&] { return transfers.OnOnlineDownload(&input, kTabProcessImage); },
       onlmsg::kCannotDownloadIO},
      {"copy outputs of an input module", [&] { return transfers.OnOnlineCopyToOffline(&input, kTabProcessImage); },
       onlmsg::kCannotCopyIO},
      {"another tab", [&] { return transfers.OnOnlineDownload(&adapter, 4); },
       "[Bug] Selected view cannot handle download. Selected View: 4. Func: OnOnlineDn."},
      {"reset from the process image", [&] { return transfers.OnOnlineResetParameters(&adapter, kTabProcessImage); },
       "[Bug] Selected view cannot handle download. Selected View: 2. Func: OnOnlineResetPara."},
  };
  for (const Case& c : cases) {
    // Clearing before each case makes back() this case's message, and the ASSERT stops before
    // back() is called on an empty list.
    prompter.shown.clear();
    EXPECT_EQ(c.command(), kCommandNotRun) << c.name;
    ASSERT_FALSE(prompter.shown.empty()) << c.name;
    EXPECT_EQ(prompter.shown.back().text, c.message) << c.name;
  }
  // A blocked DeviceID, written in any form, cannot take outputs.
  const_cast<NADef*>(adapter.Def())->device_id = "0X3644";
  EXPECT_EQ(transfers.OnOnlineDownload(&adapter, kTabProcessImage), kCommandNotRun);
  EXPECT_EQ(prompter.Texts().back(),
            "This " + Label(adapter) + " can not Comunicate at the selected NA in the left pane! ");
  // writes is never cleared here, so this one check covers all five refused commands.
  EXPECT_TRUE(driver.writes.empty());
}

TEST_F(Transfers, WhileMonitoringADownloadIsQueuedWithoutMonInit) {
  AdapterNode& adapter = Station();
  // SetModuleList and both monitoring flags reproduce a running monitor; ClearCalls then drops
  // these calls so the checks below see only the download's.
  ASSERT_EQ(binder->SetModuleList(adapter), 1);  // as monitoring's start sends it
  SetMonitoring(adapter, true);
  SetMonitoring(*adapter.Project(), true);
  driver.ClearCalls();
  host.choices = {TargetChoice::WithModules};
  EXPECT_EQ(transfers.OnOnlineDownload(&adapter, kTabParameters), kTransferDone);
  // While monitoring, the MON_INIT write "0:1" is left out and only the parameter writes are
  // queued.
  EXPECT_EQ(WriteTargets(), (Targets{"0:0", "1:0", "2:0", "3:0"}));
  EXPECT_TRUE(driver.CallsOf("drvGetIOConfig").empty());
  EXPECT_TRUE(host.busy.empty());
  EXPECT_EQ(log.Matching(LogCategory::General, "Download is requested. Source: Parameter.").size(), 1u);
  EXPECT_TRUE(log.Matching(LogCategory::General, "Download is completed").empty());
}

TEST_F(Transfers, AFailedWriteStopsAndSaysWhatWasWritten) {
  AdapterNode& adapter = Station();
  // Every write to module ordinal 2, which is Modules()[1], fails with -8004; every other write
  // returns 1.
  driver.on_write = [](int module, int) { return module == 2 ? -8004 : 1; };
  host.choices = {TargetChoice::WithModules};
  EXPECT_EQ(transfers.OnOnlineDownload(&adapter, kTabParameters), 0);
  // The failed write is still recorded, and nothing after it, so module 3 is never written.
  EXPECT_EQ(WriteTargets(), (Targets{"0:1", "0:0", "1:0", "2:0"}));
  EXPECT_TRUE(driver.CallsOf("drvRead").empty()) << "no read-back after a failure";
  const std::string message = prompter.Texts().back();
  // rfind with position 0 only matches at the start, so comparing with 0 checks the message's
  // prefix.
  EXPECT_EQ(message.rfind("Download is failed. See below log in detail. Source: Parameter.", 0), 0u) << message;
  const std::string na = Label(adapter);
  // The adapter appears twice among the earlier targets because MON_INIT and its parameters were
  // both written to it.
  EXPECT_NE(message.find("Failed target: " + Label(*adapter.Modules()[1]) +
                         ". Written before it (kept in the station): " + na + ", " + na + ", " +
                         Label(*adapter.Modules()[0]) + "."),
            std::string::npos)
      << message;
}

TEST_F(Transfers, ADifferentStationStopsEveryCommandWithTheList) {
  AdapterNode& adapter = Station();
  // A module the project lacks makes the station differ, so every command must stop before any
  // read or write.
  driver.station->modules.push_back(0x2208);
  const std::vector<std::function<int()>> commands = {
      [&] { return transfers.OnOnlineDownload(&adapter, kTabProcessImage); },
      [&] { return transfers.OnOnlineUpload(&adapter, kTabParameters); },
      [&] { return transfers.OnOnlineResetParameters(adapter.Modules()[0].get(), kTabParameters); },
      [&] { return transfers.OnOnlineCopyToOffline(adapter.Modules()[1].get(), kTabProcessImage); },
  };
  for (const auto& command : commands) {
    // Cleared per command so that the size check counts only the entries this command produced.
    host.compared.clear();
    EXPECT_EQ(command(), kStationDiffers);
    EXPECT_EQ(prompter.Texts().back(), onlmsg::kOnlineDifferent);
    ASSERT_EQ(host.compared.size(), 1u);
    EXPECT_EQ(host.compared[0].item, "Non-exist offline");
  }
  EXPECT_TRUE(driver.writes.empty());
  EXPECT_TRUE(driver.CallsOf("drvRead").empty());
}

TEST_F(Transfers, ResetWritesFactoryImagesAndLeavesTheProject) {
  AdapterNode& adapter = Station();
  std::vector<uint8_t>& para = *adapter.Memory(kMemoryPara);
  // The copy is taken after this edit; the project must still hold it after the reset, since a
  // reset writes only to the station.
  para[0] = 0;
  const std::vector<uint8_t> kept = para;
  host.choices = {TargetChoice::SelectedOnly};
  EXPECT_EQ(transfers.OnOnlineResetParameters(&adapter, kTabParameters), kTransferDone);
  EXPECT_EQ(host.requests.at(0).caption, "Select a target for reset parameters");
  // SelectedOnly limits the reset to the adapter: its communication-init image and its default
  // parameters, with no module writes.
  EXPECT_EQ(WriteTargets(), (Targets{"0:1", "0:0"}));
  EXPECT_EQ(driver.writes[0].bytes, adapter.Def()->comm_init_image);
  EXPECT_EQ(driver.writes[1].bytes, adapter.Def()->default_para_image);
  EXPECT_EQ(*adapter.Memory(kMemoryPara), kept);
  EXPECT_FALSE(adapter.Project()->Modified());
  EXPECT_EQ(
      log.Matching(LogCategory::General, "Reset is completed. Source: Parameters. Target. " + Label(adapter)).size(),
      1u);

  // A module: the question instead of the choice; No stops.
  ModuleNode& module = *adapter.Modules()[0];
  driver.writes.clear();
  // For a module the prompter is asked instead of ChooseTarget; the queued No makes the command
  // stop before any write.
  prompter.answers = {PromptAnswer::No};
  EXPECT_EQ(transfers.OnOnlineResetParameters(&module, kTabParameters), kCommandNotRun);
  EXPECT_EQ(prompter.Texts().back(), "Do you reset selected " + Label(module) + " parameters to factory default?");
  EXPECT_TRUE(driver.writes.empty());
}

TEST_F(Transfers, CopyToProjectTakesTheStationsValuesOnlyWhenEveryReadSucceeds) {
  AdapterNode& adapter = Station();
  std::vector<uint8_t> mon_init = *adapter.Memory(kMemoryMonInit);
  mon_init[24] = 30;   // TCP connection timeout (changeable)
  mon_init[0] = 0x12;  // firmware (the station's own)
  images[kAreaMonInit] = mon_init;
  std::vector<uint8_t> station_para = ProjectParameterImage(adapter);
  // Flipping the low bit of every byte makes each station byte differ from the project's, so an
  // equal image afterwards proves a full copy.
  for (uint8_t& b : station_para) b ^= 0x01;
  images[kAreaPara] = station_para;

  // A failed parameter read: nothing changes.
  const std::vector<uint8_t> before = ProjectParameterImage(adapter);
  // The MON_INIT read would succeed, yet its timeout byte must stay 60: a copy keeps nothing
  // unless every read succeeds.
  failing = {kAreaPara};
  host.choices = {TargetChoice::WithModules};
  EXPECT_EQ(transfers.OnOnlineCopyToOffline(&adapter, kTabParameters), 0);
  EXPECT_EQ(ProjectParameterImage(adapter), before);
  EXPECT_EQ((*adapter.Memory(kMemoryMonInit))[24], 60);
  EXPECT_FALSE(adapter.Project()->Modified());

  failing.clear();
  // The failed run used the queued choice; without a new one ChooseTarget would cancel.
  host.choices = {TargetChoice::WithModules};
  EXPECT_EQ(transfers.OnOnlineCopyToOffline(&adapter, kTabParameters), kTransferDone);
  EXPECT_EQ(ProjectParameterImage(adapter), station_para);
  EXPECT_EQ((*adapter.Memory(kMemoryMonInit))[24], 30);
  EXPECT_EQ((*adapter.Memory(kMemoryMonInit))[0], 0) << "only changeable items are copied";
  EXPECT_TRUE(adapter.Project()->Modified());
  EXPECT_TRUE(driver.writes.empty());
}

TEST_F(Transfers, CopyWhileMonitoringTakesTheDriversValuesWithoutAskingTheStation) {
  AdapterNode& adapter = Station();
  ASSERT_EQ(binder->SetModuleList(adapter), 1);  // as monitoring's start sends it
  SetMonitoring(adapter, true);
  SetMonitoring(*adapter.Project(), true);
  images[kAreaOutput] = {0x77};
  // Clearing after monitoring is set up leaves only the copy's calls for the drvGetIOConfig check.
  driver.ClearCalls();
  ModuleNode& output = *adapter.Modules()[1];
  EXPECT_EQ(transfers.OnOnlineCopyToOffline(&output, kTabProcessImage), kTransferDone);
  // The output module's memory becomes the one served byte, and the project is marked modified as
  // with any copy.
  EXPECT_EQ(*output.Memory(kMemoryOutput), (std::vector<uint8_t>{0x77}));
  EXPECT_TRUE(adapter.Project()->Modified());
  EXPECT_TRUE(driver.CallsOf("drvGetIOConfig").empty());
  EXPECT_TRUE(host.busy.empty());
  EXPECT_EQ(host.refreshed.back(), "ProcessImgView");
}

TEST_F(Transfers, CopyAfterAScanReadsNowAndSkipsAnAdapterWithAFailedRead) {
  AdapterNode& adapter = Station();
  // The fake serves every device from the same images, so the second adapter would read the same
  // bytes unless a read is made to fail.
  AdapterNode& second = AddAdapter(*adapter.Project(), "ZX-3140", {"ZX-2208"}, "10.0.0.6");
  std::vector<uint8_t> para = ProjectParameterImage(adapter);
  para[0] = 1;
  images[kAreaPara] = para;
  images[kAreaMonInit] = *adapter.Memory(kMemoryMonInit);
  images[kAreaOutput] = {0x5A};
  const std::vector<uint8_t> second_before = ProjectParameterImage(second);
  // The second adapter's output read fails (the fake serves every device the same way).
  int output_reads = 0;
  // The fixture's handler is copied before it is replaced; the wrapper calls the copy, which
  // avoids calling itself.
  const auto serve = driver.on_read;
  driver.on_read = [&](intptr_t device, int module, int source, uint8_t* out, size_t length) {
    // The first output read succeeds and the second fails; with the adapters read in list order,
    // the second is the second adapter's, as the log check below confirms.
    if (source == kAreaOutput && ++output_reads == 2) return 0;
    return serve(device, module, source, out, length);
  };
  // Only the first adapter's values are taken here: the second is skipped whole, so its parameters
  // stay as they were despite a successful parameter read.
  EXPECT_EQ(transfers.CopyOnlineValuesToProject({&adapter, &second}, true, true), 1);
  EXPECT_EQ(host.busy, (Targets{"Copying parameters and output value of online to project..."}));
  EXPECT_EQ((*adapter.Memory(kMemoryPara))[0], 1);
  EXPECT_EQ((*adapter.Modules()[1]->Memory(kMemoryOutput))[0], 0x5A);
  EXPECT_EQ(ProjectParameterImage(second), second_before);
  EXPECT_EQ(log.Matching(LogCategory::Error, "Cannot get NA's output info from online. NA: " + Label(second)).size(),
            1u);
  for (const DriverCall& call : driver.CallsOf("drvRead")) {
    // Area "1" is MON_INIT; args[2] is the module argument, where 0 means the adapter's part and
    // -1 the whole station.
    if (call.args[3] == "1") {
      EXPECT_EQ(call.args[2], "0") << "MON_INIT is the adapter's own read";
    }
  }
  // An empty adapter list copies nothing and returns 0.
  EXPECT_EQ(transfers.CopyOnlineValuesToProject({}, true, true), 0);
}

TEST_F(Transfers, UploadReadsWithoutChangingTheProject) {
  AdapterNode& adapter = Station();
  images[kAreaOutput] = {0x33};
  const std::vector<uint8_t> before = *adapter.Modules()[1]->Memory(kMemoryOutput);
  EXPECT_EQ(transfers.OnOnlineUpload(&adapter, kTabProcessImage), kTransferDone);
  EXPECT_EQ(host.busy, (Targets{"Uploading Input/Output of selected " + Label(adapter) + "."}));
  // The station's outputs land in the binder's area for the adapter while the module's project
  // memory keeps its old bytes.
  EXPECT_EQ(binder->Area(adapter, kAreaOutput)[0], 0x33);
  EXPECT_EQ(*adapter.Modules()[1]->Memory(kMemoryOutput), before);
  EXPECT_EQ(log.Matching(LogCategory::General, "Upload is completed. Source: Input/Output.").size(), 1u);
  failing = {kAreaInput};
  // A failing input read makes the upload return 0 and show its failure with the adapter as
  // target.
  EXPECT_EQ(transfers.OnOnlineUpload(&adapter, kTabProcessImage), 0);
  EXPECT_EQ(prompter.Texts().back(),
            "Upload is failed. See below log in detail. Source: Input/Output. Target. " + Label(adapter) + ".");
}

TEST_F(Transfers, MonitoringStartComparesEveryStation) {
  AdapterNode& adapter = Station();
  // Dropping the last station module leaves the project's third module, ZX-3204, without a station
  // counterpart, listed as "03: Non-exist online".
  driver.station->modules.pop_back();
  ProjectMonitor monitor(*binder, host);
  EXPECT_EQ(monitor.Start(*adapter.Project()), 0);
  EXPECT_EQ(host.compared,
            (std::vector<CompareEntry>{{kCompareAdapterEntry, 0, Label(adapter), "", "", ""},
                                       {kCompareConfiguration, 0, "03: Non-exist online", "ZX-3204", "X", ""}}));
  // A difference found at start keeps monitoring from starting communication with the station.
  EXPECT_TRUE(driver.CallsOf("drvStartComm").empty());
}

TEST_F(Transfers, TheBinderNeverTurnsAnAdapterOrModuleReadIntoAWholeStationOne) {
  AdapterNode& adapter = Station();
  // The monitoring-initial blocks are the adapter's alone, whatever the caller asks.
  ASSERT_NE(binder->GetOnlineData(adapter, true, kAreaMonInit, kReadFromDriver, "Test", false, true), nullptr);
  // args[2] of the last read is the module argument: 0 asks for the adapter's part, not -1 for the
  // whole station.
  EXPECT_EQ(driver.CallsOf("drvRead").back().args[2], "0");
  // A module without data has no ordinal: its write is refused, not sent as "all".
  ModuleNode& output = *adapter.Modules()[1];
  const_cast<IODef*>(output.Def())->can_communication = false;
  // ModuleListEdited tells the adapter's online state that its module list changed, so the edited
  // definition takes effect before the write.
  OnlineStateOf(adapter).ModuleListEdited();
  EXPECT_EQ(binder->WriteOnlineData(output, kAreaOutput, false, "Test", false), 0);
  EXPECT_TRUE(driver.writes.empty());
  // The flag is restored because the const_cast changed the definition itself, not this node.
  const_cast<IODef*>(output.Def())->can_communication = true;
}

}  // namespace
}  // namespace kestrion::test
