// Stations served from a project file: where each adapter of a project is
// reached and what it is made of.
#include "stationsim/project_plant.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "core/prompter.h"
#include "line_client.h"
#include "project/nodes.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "station_fixtures.h"
#include "stationsim/catalog_station.h"
#include "testing/test_support.h"

namespace stationsim::test {
namespace {

using kestrion::AdapterNode;
using kestrion::ProjectNode;

// One adapter of a project being built: model, address settings, modules.
struct AdapterRow {
  const char* model;
  const char* ip;
  const char* com;
  const char* node;
  std::vector<const char*> modules;
};
// Net leaves COM and node empty; ip may carry ":port" and surrounding spaces, as the cases below
// use.
AdapterRow Net(const char* ip, std::vector<const char*> modules = {}, const char* model = "ZX-3140") {
  return {model, ip, "", "", std::move(modules)};
}
// Line leaves the IP empty and takes the COM port and node as text.
AdapterRow Line(const char* com, const char* node, std::vector<const char*> modules = {},
                const char* model = "ZX-3173") {
  return {model, "", com, node, std::move(modules)};
}

class ProjectPlantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path products = STATIONSIM_SHIPPED_PRODUCTS;
    // Without the shipped catalog every test here is skipped, not failed.
    if (!std::filesystem::exists(products / "listNA.xml")) GTEST_SKIP() << "no shipped catalog at " << products;
    std::string error;
    catalog_ = LoadCatalog(products, &error);
    ASSERT_TRUE(catalog_) << error;
    workspace_ = std::make_unique<kestrion::ProjectWorkspace>(*catalog_);
  }

  // A failed adapter is reported and skipped, so the row count and the station count can differ.
  // RenumberProject runs once, after every adapter and module has been added.
  ProjectNode& Project(const char* bus_type, const std::vector<AdapterRow>& rows) {
    ProjectNode* project = workspace_->CreateProject("Plant", folder_.path(), bus_type);
    for (const AdapterRow& row : rows) {
      AdapterNode* na = workspace_->CreateAdapter(*project, std::string("NA_") + row.model, row.model);
      EXPECT_NE(na, nullptr) << row.model;
      if (na == nullptr) continue;
      // All rows share the same serial settings; only the IP, COM port and node differ.
      na->SetCommunication(row.ip, row.com, "9600, 8, NOPARITY, 1", row.node);
      for (const char* io : row.modules) EXPECT_NE(workspace_->CreateModule(na, io, std::string("IO_") + io), nullptr);
    }
    workspace_->RenumberProject(*project, false);
    return *project;
  }

  std::unique_ptr<kestrion::Catalog> catalog_;
  std::unique_ptr<kestrion::ProjectWorkspace> workspace_;
  kestrion::test::TempFolder folder_;
};

// The adapter's code comes first, then the module codes in config order, as register 0x1113 onward
// reports them.
std::vector<uint16_t> ProductCodes(const StationConfig& config) {
  std::vector<uint16_t> codes = {config.product_code};
  for (const ModuleConfig& m : config.modules) codes.push_back(m.product_code);
  return codes;
}

TEST_F(ProjectPlantTest, NetworkAdaptersListenWhereTheProjectSays) {
  ProjectNode& project =
      Project("IDB_ModbusTCP", {Net("127.0.0.11:1502", {"ZX-1204", "ZX-5311", "ZX-3204"}), Net(" 127.0.0.12 "),
                                Net("localhost:15020", {"ZX-2204"})});
  // The project runs the first adapter with the plain input image.
  AdapterNode& first = *project.Adapters()[0];
  // The first adapter's InputMode item is written as 0. The second adapter keeps the catalog
  // default of 2, as checked below.
  for (const kestrion::ParaDef& item : first.Def()->blocks[0].items) {
    if (item.type == "InputMode") {
      ASSERT_EQ(first.WriteValue("0", "MON_INIT", kestrion::AddressOf(item)), kestrion::ValueResult::Done);
    }
  }
  std::string error;
  std::optional<Plant> plant = PlantFromProject(project, &error);
  ASSERT_TRUE(plant) << error;
  EXPECT_EQ(plant->link, PlantLink::Tcp);
  EXPECT_EQ(plant->project_name, "Plant");
  ASSERT_EQ(plant->stations.size(), 3u);

  const PlantStation& a = plant->stations[0];
  EXPECT_EQ(a.adapter_no, 1);
  EXPECT_EQ(a.host, "127.0.0.11");
  EXPECT_EQ(a.port, 1502);
  // Every module in slot order, the passive power feed too, as a station reports them.
  EXPECT_EQ(ProductCodes(a.config), (std::vector<uint16_t>{0x3140, 0x1204, 0x5311, 0x3204}));
  EXPECT_EQ(a.config.input_mode, 0);
  EXPECT_EQ(a.config.output_mode, 0);
  EXPECT_EQ(plant->stations[1].config.input_mode, 2) << "the catalog's default";

  // Without a port the catalog's driver port; localhost as its address.
  EXPECT_EQ(plant->stations[1].host, "127.0.0.12");
  EXPECT_EQ(plant->stations[1].port, 502);
  EXPECT_EQ(plant->stations[2].host, "127.0.0.1");
  EXPECT_EQ(plant->stations[2].port, 15020);

  // The station built from the mapping serves the project's layout.
  StationConfig served = a.config;
  // The station is built from a copy, so the plant's config stays unchanged.
  served.live_inputs = false;
  auto station = MakeStation(served);
  // The four registers from 0x1113 are the adapter's code and its three modules' codes.
  EXPECT_EQ(Read(*station, 4, 0x1113, 4), (std::vector<uint16_t>{0x3140, 0x1204, 0x5311, 0x3204}));
}

TEST_F(ProjectPlantTest, SerialAdaptersSitAtTheirNodeOnTheirComPort) {
  // COM3 carries nodes 1 and 7. Node 1 appears again on COM4, which is allowed because it is
  // another port.
  ProjectNode& project = Project("IDB_Modbus485", {Line("3", "1", {"ZX-1204"}), Line("3", "7", {"ZX-3204"}), Line("4", "1")});
  std::string error;
  std::optional<Plant> plant = PlantFromProject(project, &error);
  ASSERT_TRUE(plant) << error;
  EXPECT_EQ(plant->link, PlantLink::Serial);
  ASSERT_EQ(plant->stations.size(), 3u);
  const std::vector<std::pair<int, int>> expected = {{3, 1}, {3, 7}, {4, 1}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(plant->stations[i].com_port, expected[i].first) << i;
    EXPECT_EQ(plant->stations[i].node, expected[i].second) << i;
    // The node number also becomes the station's Modbus unit.
    EXPECT_EQ(plant->stations[i].config.unit, expected[i].second) << i;
  }
  EXPECT_EQ(ProductCodes(plant->stations[1].config), (std::vector<uint16_t>{0x3173, 0x3204}));
}

TEST_F(ProjectPlantTest, AdaptersThatCannotBePlacedAreRefused) {
  struct Case {
    const char* what;
    const char* bus;
    std::vector<AdapterRow> rows;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no address", "IDB_ModbusTCP", {Net("")}, "adapter 1 \"ZX-3140\" has no usable IP address ('')"},
      {"a port that is not one", "IDB_ModbusTCP", {Net("127.0.0.1:http")}, "no usable IP address"},
      {"one address twice", "IDB_ModbusTCP", {Net("127.0.0.1:1502"), Net("localhost:1502")},
       "adapters 1 and 2 are both at 127.0.0.1:1502"},
      {"one node twice", "IDB_Modbus485", {Line("2", "5"), Line("2", "5")}, "adapters 1 and 2 are both at COM2 node 5"},
      {"a point-to-point line twice", "IDB_Modbus232", {Line("1", "1", {}, "ZX-3172"), Line("1", "2", {}, "ZX-3172")},
       "adapters 1 and 2 are both at COM1"},
      {"no COM port", "IDB_Modbus485", {Line("", "1")}, "has no usable COM port"},
      {"a node outside the line's range", "IDB_Modbus485", {Line("1", "248")},
       "has no usable node address ('248'; 1 to 247)"},
      {"a bus without online functions", "IDB_Powerlink", {Net("127.0.0.1", {}, "ZR-3165")}, "has no online functions"},
      {"no adapters", "IDB_ModbusTCP", {}, "the project has no network adapters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // Every case adds a new project to the same workspace and folder.
    EXPECT_FALSE(PlantFromProject(Project(c.bus, c.rows), &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST_F(ProjectPlantTest, ReadFromTheProjectFile) {
  ProjectNode& project =
      Project("IDB_ModbusTCP", {Net("127.0.0.21:1502", {"ZX-1204", "ZX-2204", "ZX-5211"})});
  const std::filesystem::path file = folder_.path() / "Plant.kpj";
  kestrion::ScriptedPrompter prompter;
  // The project is saved as a .kpj and read back through ReadPlant, which resolves it against the
  // loaded catalog.
  ASSERT_TRUE(kestrion::WriteProjectFile(project, file, kestrion::ProjectAppVersion(), prompter));

  std::string error;
  std::vector<std::string> warnings;
  std::optional<Plant> plant = ReadPlant(*catalog_, file, &warnings, &error);
  ASSERT_TRUE(plant) << error;
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(plant->stations.size(), 1u);
  EXPECT_EQ(plant->stations[0].host, "127.0.0.21");
  EXPECT_EQ(ProductCodes(plant->stations[0].config), (std::vector<uint16_t>{0x3140, 0x1204, 0x2204, 0x5211}));

  // warnings may be nullptr. A missing file and a truncated XML file give different error texts.
  EXPECT_FALSE(ReadPlant(*catalog_, folder_.path() / "missing.kpj", nullptr, &error));
  EXPECT_NE(error.find("missing.kpj: no such file"), std::string::npos) << error;
  const std::filesystem::path broken = folder_.path() / "broken.kpj";
  std::ofstream(broken) << "<KestrionProject><Node";
  EXPECT_FALSE(ReadPlant(*catalog_, broken, nullptr, &error));
  EXPECT_NE(error.find("cannot read the project " + broken.string()), std::string::npos) << error;
}

// Each COM port of a plant gets its own line; a client on the printed
// pseudo-terminal reaches the station at its node.
TEST_F(ProjectPlantTest, ServedLinesFollowTheComMapping) {
  ProjectNode& project = Project("IDB_Modbus485", {Line("3", "1", {"ZX-1204"}), Line("3", "7", {"ZX-3204"}), Line("4", "1")});
  std::string error;
  std::optional<Plant> plant = PlantFromProject(project, &error);
  ASSERT_TRUE(plant) << error;
  PlantServer server;
  // Open and then Start each return nullopt on success, with a default StationPlan.
  ASSERT_EQ(server.Open(*plant, StationPlan{}, std::chrono::seconds(60), nullptr), std::nullopt);
  ASSERT_EQ(server.Start(), std::nullopt);
  const std::vector<std::string> lines = server.ReadyLines();
  // The seven lines are three station lines, one "COMn is path" line for each of the two ports,
  // the TIDEWIRE_COM_PORTS line and the closing summary.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "station 2 ZX-3173 \"ZX-3173\" on COM3 node 7");
  EXPECT_EQ(lines.back(), "serving project Plant: 3 station(s)");
  std::map<int, std::string> paths;
  for (int com : {3, 4}) {
    const std::string prefix = "COM" + std::to_string(com) + " is ";
    for (const std::string& l : lines) {
      if (l.rfind(prefix, 0) == 0) paths[com] = l.substr(prefix.size());
    }
  }
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[3], paths[4]);
  // The variable line maps each COM number to its pty path as "com=path", joined by ';' in port
  // order.
  EXPECT_EQ(lines[lines.size() - 2], "TIDEWIRE_COM_PORTS=3=" + paths[3] + ";4=" + paths[4]);

  // FC4 of the product codes: node 7 on COM3 answers with its modules; COM4 has no node 7.
  const Bytes request = Framed({7, 0x04, 0x11, 0x13, 0x00, 0x02});
  LineClient com3(paths[3]);
  // The reply's byte count 4 carries 0x3173 for the adapter and 0x3204 for node 7's module, with
  // the reply's own CRC.
  EXPECT_EQ(com3.Ask(request), Framed({7, 0x04, 0x04, 0x31, 0x73, 0x32, 0x04}));
  LineClient com4(paths[4]);
  // COM4 holds only node 1, so the request goes unanswered and Ask returns nothing once the line
  // stays quiet.
  EXPECT_TRUE(com4.Ask(request).empty());
  server.Stop();
}

TEST_F(ProjectPlantTest, AnAddressInUseIsReportedWithWhatToDo) {
  // A listening socket on a loopback port picked by the system makes the project's address busy.
  const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t len = sizeof sa;
  getsockname(taken, reinterpret_cast<sockaddr*>(&sa), &len);
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(sa.sin_port));

  std::string error;
  std::optional<Plant> plant = PlantFromProject(Project("IDB_ModbusTCP", {Net(address.c_str())}), &error);
  ASSERT_TRUE(plant) << error;
  PlantServer server;
  const std::optional<std::string> refused = server.Open(*plant, StationPlan{}, std::chrono::seconds(60), nullptr);
  // The socket is closed only after Open, so the port stays taken while Open tries it.
  close(taken);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("station 1 ZX-3140 \"ZX-3140\": cannot listen on " + address), std::string::npos) << *refused;
  EXPECT_NE(refused->find("another program"), std::string::npos) << *refused;
}

TEST(ListenAdviceTest, SaysWhatToDoForTheCommonRefusals) {
  struct Case {
    int error_number;
    uint16_t port;
    const char* advice;  // empty: nothing to add
  };
  // EACCES gets advice only for ports below 1024. EADDRNOTAVAIL suggests adding the address to the
  // loopback device, EADDRINUSE points to another listener, and EINVAL adds nothing.
  const std::vector<Case> cases = {
      {EACCES, 502, "ports below 1024 need root; run as root or use a port of 1024 or above (e.g. 127.0.0.11:1502"},
      {EACCES, 1502, ""},
      {EADDRNOTAVAIL, 1502, "ip address add 127.0.0.11/8 dev lo"},
      {EADDRINUSE, 1502, "another program (or another stationsim) listens there"},
      {EINVAL, 1502, ""},
  };
  for (const Case& c : cases) {
    const std::string advice = ListenAdvice(c.error_number, "127.0.0.11", c.port);
    if (std::string(c.advice).empty()) {
      EXPECT_EQ(advice, "") << c.error_number;
    } else {
      EXPECT_NE(advice.find(c.advice), std::string::npos) << advice;
    }
  }
}

}  // namespace
}  // namespace stationsim::test
