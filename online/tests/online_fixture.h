// Projects on the shipped catalog bound to the recording fake driver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "core/prompter.h"
#include "online/binding.h"
#include "online_testing/fake_driver.h"
#include "project/workspace.h"
#include "testing/test_support.h"

namespace kestrion::test {

inline constexpr const char* kTcpBus = "IDB_ModbusTCP";
inline constexpr const char* kRs232Bus = "IDB_Modbus232";
inline constexpr const char* kRs485Bus = "IDB_Modbus485";

class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest();

  // A project on the bus, not yet bound.
  ProjectNode& NewProject(const std::string& bus_type, const std::string& name = "Plant");
  // An adapter with modules (catalog models) and its address, bound through
  // SetCommProperties as a newly added adapter is.
  AdapterNode& AddAdapter(ProjectNode& project, const std::string& model, const std::vector<std::string>& modules,
                          const std::string& ip, const std::string& com_port = "", const std::string& node = "");
  // The same without binding (for projects bound as a whole).
  AdapterNode& PlaceAdapter(ProjectNode& project, const std::string& model, const std::vector<std::string>& modules,
                            const std::string& ip, const std::string& com_port = "", const std::string& node = "");
  std::string Device(const AdapterNode& adapter) const;

  RecordingLog log;
  FakeDriver driver;
  std::unique_ptr<Catalog> catalog;
  std::unique_ptr<ProjectWorkspace> workspace;
  ScriptedPrompter prompter;
  std::unique_ptr<DriverBinder> binder;
};

}  // namespace kestrion::test
