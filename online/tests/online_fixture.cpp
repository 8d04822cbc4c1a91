#include "online_fixture.h"

namespace kestrion::test {

OnlineTest::OnlineTest() {
  catalog = std::make_unique<Catalog>();
  const std::filesystem::path dist = KESTRION_TEST_DIST;
  EXPECT_EQ(catalog->LoadAll(dist, "Eng"), 1);
  workspace = std::make_unique<ProjectWorkspace>(*catalog);
  binder = std::make_unique<DriverBinder>(*workspace, driver, prompter, OnlineSettings{"/opt/kestrion", {}, "Eng"});
}

CProjectUsr& OnlineTest::NewProject(const std::string& bus_type, const std::string& name) {
  CProjectUsr* project = workspace->CreateProject(name, "/tmp", bus_type);
  return *project;
}

CNAUsr& OnlineTest::PlaceAdapter(CProjectUsr& project, const std::string& model, const std::vector<std::string>& modules,
                                 const std::string& ip, const std::string& com_port, const std::string& node) {
  CNAUsr* adapter = workspace->CreateNA(project, "NA_" + model, model + "-" + std::to_string(project.Adapters().size() + 1));
  EXPECT_NE(adapter, nullptr) << model;
  for (const std::string& io : modules) EXPECT_NE(workspace->CreateIO(adapter, io, "IO_" + io), nullptr) << io;
  adapter->SetCommunication(ip, com_port, com_port.empty() ? "" : "9600,8,NOPARITY,1", node);
  return *adapter;
}

CNAUsr& OnlineTest::AddAdapter(CProjectUsr& project, const std::string& model, const std::vector<std::string>& modules,
                               const std::string& ip, const std::string& com_port, const std::string& node) {
  CNAUsr& adapter = PlaceAdapter(project, model, modules, ip, com_port, node);
  binder->SetCommProperties(adapter, adapter.IpAddress(), adapter.ComPort(), adapter.SerialCommSet(), adapter.NodeAddr());
  return adapter;
}

std::string OnlineTest::Device(const CNAUsr& adapter) const {
  const AdapterLink* link = DriverBinder::Link(adapter);
  return link ? std::to_string(link->device_id) : std::string("none");
}

}  // namespace kestrion::test
