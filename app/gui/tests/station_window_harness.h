// The main window going online with the real driver library against
// stations the test serves on loopback: the fixture of the window's online
// tests. The window is the harness's; the stations start when the test writes
// its project.
#pragma once

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main_window_harness.h"
#include "online_commands.h"
#include "project/project_file.h"
#include "project_commands.h"
#include "stationsim/catalog_station.h"
#include "stationsim/tcp_server.h"

namespace kestrion {

// Lets the event loop run until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int max_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

class StationWindowHarness : protected MainWindowHarness {
 protected:
  // A module of the test project: its name in the tree and its catalog model.
  struct ModuleSpec {
    const char* name;
    const char* model;
  };

  StationWindowHarness() {
    window_->Online()->SetSettingsSource([] { return OnlineSettings{KESTRION_TEST_DIST, {}, "Eng"}; });
  }
  ~StationWindowHarness() {
    window_.reset();   // stops monitoring while the stations still answer
    server_.Stop();
  }

  // Serves one ZX-3140 station with the modules for each adapter name and
  // writes "Plant.KPJ" with those adapters, polled and shown every 100 ms.
  std::filesystem::path WriteStationProject(const std::vector<std::string>& adapters,
                                            const std::vector<ModuleSpec>& modules) {
    std::vector<std::string> models;
    for (const ModuleSpec& m : modules) models.push_back(m.model);
    std::string error;
    const auto config = stationsim::StationFromCatalog(catalog_, "ZX-3140", models, &error);
    EXPECT_TRUE(config.has_value()) << error;
    for (size_t i = 0; i < adapters.size(); ++i) {
      stations_.push_back(stationsim::Station::Create(*config));
      EXPECT_FALSE(server_.AddStation(stations_.back(), "127.0.0.1", 0).has_value());
    }
    EXPECT_FALSE(server_.Start().has_value());
    ProjectWorkspace workspace(catalog_);
    ProjectNode* project = workspace.CreateProject("Plant", folder_.path(), "IDB_ModbusTCP");
    project->comm_interval = 100;
    project->mon_update_time = 100;
    for (size_t i = 0; i < adapters.size(); ++i) {
      AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", adapters[i]);
      for (const ModuleSpec& m : modules) workspace.CreateModule(na, m.name, std::string("IO_") + m.model);
      na->SetCommunication("127.0.0.1:" + std::to_string(server_.Port(i)), "", "", "");
    }
    workspace.RenumberProject(*project, false);
    const std::filesystem::path path = folder_.path() / "Plant.KPJ";
    EXPECT_EQ(WriteProjectFile(*project, path, ProjectAppVersion(), prompter_), 1);
    return path;
  }

  std::vector<std::shared_ptr<stationsim::Station>> stations_;
  stationsim::TcpServer server_;
};

}  // namespace kestrion
