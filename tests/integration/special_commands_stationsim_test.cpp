// The special commands through the online layer and the real driver library
// to a simulated station: what arrives is what the station's log shows.
#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "core/hex.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/binding.h"
#include "online/special_commands.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

constexpr const char* kDist = KESTRION_TEST_DIST;

TEST(SpecialCommandsAgainstAStation, RestartAndResetSendDiagnosticsAndNoSendsNothing) {
  test::RecordingLog log;
  Catalog catalog;
  ASSERT_EQ(catalog.LoadAll(kDist, "Eng"), 1);
  std::string error;
  const std::optional<stationsim::StationConfig> config =
      stationsim::StationFromCatalog(catalog, "ZX-3140", {"ZX-1204"}, &error);
  ASSERT_TRUE(config.has_value()) << error;
  // One station with a ZX-3140 adapter and a ZX-1204 module, served on a local port that port 0
  // leaves to the server to choose.
  auto station = stationsim::Station::Create(*config);
  stationsim::TcpServer server;
  ASSERT_FALSE(server.AddStation(station, "127.0.0.1", 0).has_value());
  ASSERT_FALSE(server.Start().has_value());

  ProjectWorkspace workspace(catalog);
  DlopenDriverLoader loader;
  ScriptedPrompter prompter;
  DriverBinder binder(workspace, loader, prompter, OnlineSettings{kDist, {}, "Eng"});
  ProjectNode* project = workspace.CreateProject("Plant", "/tmp", "IDB_ModbusTCP");
  AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", "Station");
  workspace.CreateModule(na, "ZX-1204", "IO");
  // Points the adapter at the port the server actually bound for its first station.
  binder.SetCommProperties(*na, "127.0.0.1:" + std::to_string(server.Port(0)), "", "", "");
  SpecialCommandDialogModel dialog(binder, prompter, *na, "Station", nullptr);

  auto diagnostics = [&] {
    std::vector<std::string> seen;
    for (const stationsim::RequestRecord& r : station->RequestLog()) {
      // Keeps function 8 requests apart from sub-function 0x0000, as four hex digits of address
      // and the data in hex; address 1 with data bytes 00 00 becomes "0001:0000".
      if (r.function == 8 && r.address != 0x0000) {   // the connection test's sub-function 0 aside
        seen.push_back(StrFormat("%04X:%s", r.address, BytesToHex(r.data).c_str()));
      }
    }
    return seen;
  };
  // Only the first prompt is answered No: that Restart returns 2 and nothing reaches the station.
  prompter.answers.push_back(PromptAnswer::No);
  EXPECT_EQ(dialog.Restart(), 2);
  EXPECT_TRUE(diagnostics().empty());
  EXPECT_EQ(dialog.Restart(), 1) << ::testing::PrintToString(prompter.Texts());
  EXPECT_EQ(dialog.ResetErrorCounters(), 1);
  // The restart arrives as sub-function 0001 and the error counter reset as 000A, each with data
  // 0000, in that order.
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{"0001:0000", "000A:0000"}));
  EXPECT_EQ(prompter.Texts().back(), specmsg::kResetBox);
  EXPECT_EQ(log.Matching(LogCategory::General, "Station network adapter is restarted.").size(), 1u);
  // From here the dialog stays bound to an address where no station answers.
  server.Stop();

  // The station is gone: the failure is logged and shown.
  EXPECT_EQ(dialog.ResetErrorCounters(), 0);
  EXPECT_EQ(prompter.Texts().back(), specmsg::kResetFailedBox);
  // Exactly one error line records the failed reset.
  EXPECT_EQ(log.Matching(LogCategory::Error, "Station Reset is failed.").size(), 1u);
}

}  // namespace
}  // namespace kestrion
