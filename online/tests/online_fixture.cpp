/*
 * Builds the objects every online test shares: a catalog loaded from the test distribution with
 * language "Eng", a workspace over that catalog, and a driver binder joining the workspace, the
 * recording driver, the prompter and the settings. Projects come from the workspace. AddAdapter
 * places an adapter with its modules and address and then binds it; PlaceAdapter stops before
 * binding.
 */
#include "online_fixture.h"

namespace kestrion::test {

// The order matters: the workspace is built on the catalog and the binder on the workspace, so
// each must exist before the next.
OnlineTest::OnlineTest() {
  catalog = std::make_unique<Catalog>();
  const std::filesystem::path dist = KESTRION_TEST_DIST;
  EXPECT_EQ(catalog->LoadAll(dist, "Eng"), 1);
  workspace = std::make_unique<ProjectWorkspace>(*catalog);
  binder = std::make_unique<DriverBinder>(*workspace, driver, prompter, OnlineSettings{"/opt/kestrion", {}, "Eng"});
}

ProjectNode& OnlineTest::NewProject(const std::string& bus_type, const std::string& name) {
  ProjectNode* project = workspace->CreateProject(name, "/tmp", bus_type);
  return *project;
}

AdapterNode& OnlineTest::PlaceAdapter(ProjectNode& project, const std::string& model, const std::vector<std::string>& modules,
                                      const std::string& ip, const std::string& com_port, const std::string& node) {
  // The adapter is named after the count before adding, so the second ZX-3140 in a project becomes
  // ZX-3140-2.
  AdapterNode* adapter = workspace->CreateAdapter(project, "NA_" + model, model + "-" + std::to_string(project.Adapters().size() + 1));
  EXPECT_NE(adapter, nullptr) << model;
  for (const std::string& io : modules) EXPECT_NE(workspace->CreateModule(adapter, io, "IO_" + io), nullptr) << io;
  // Serial parameters are set only when a COM port is given, so a TCP adapter gets none.
  adapter->SetCommunication(ip, com_port, com_port.empty() ? "" : "9600,8,NOPARITY,1", node);
  return *adapter;
}

AdapterNode& OnlineTest::AddAdapter(ProjectNode& project, const std::string& model, const std::vector<std::string>& modules,
                                    const std::string& ip, const std::string& com_port, const std::string& node) {
  AdapterNode& adapter = PlaceAdapter(project, model, modules, ip, com_port, node);
  binder->SetCommProperties(adapter, adapter.IpAddress(), adapter.ComPort(), adapter.SerialParameters(), adapter.NodeAddress());
  return adapter;
}

std::string OnlineTest::Device(const AdapterNode& adapter) const {
  const AdapterLink* link = DriverBinder::Link(adapter);
  // An adapter that was never bound reads as "none" rather than as a device id.
  return link ? std::to_string(link->device_id) : std::string("none");
}

}  // namespace kestrion::test
