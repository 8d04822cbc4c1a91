// The program's start options and the demo plant: "kestrion --demo" runs the
// station simulator for the shipped demo project in the background and opens
// that project, so that a new user can go online without hardware.
#pragma once

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrion {

namespace guitext {
inline constexpr const char* kDemoCaption = "Demo plant";
inline constexpr const char* kDemoNoSimulator =
    "The station simulator 'stationsim' was found neither beside Kestrion (%s) nor on the PATH. The demo project is "
    "opened offline; build the simulator (cmake --build --preset default) to go online with it.";
inline constexpr const char* kDemoNoProject = "The demo project %s is missing. Build the program folder again "
                                              "(cmake --build --preset default) to restore it.";
inline constexpr const char* kDemoNotStarted = "The station simulator did not start the demo plant:\n%s\nThe demo "
                                               "project is opened offline.";
inline constexpr const char* kDemoTimedOut = "The station simulator did not get ready within %d s.";
}  // namespace guitext

// What the command line asks for, after Qt has taken its own options.
struct StartOptions {
  bool demo = false;
  bool help = false;
  std::vector<std::filesystem::path> files;  // projects to open after start-up
  std::string error;                         // a refused argument; the program does not start
};
StartOptions ParseStartOptions(const QStringList& arguments);
std::string StartUsageText();

// The demo project of a program folder.
std::filesystem::path DemoProjectFile(const std::filesystem::path& program_folder);

// The simulator serving the demo project, stopped with this object (and by
// itself when the program ends any other way: it quits when its standard
// input closes).
class DemoPlant {
 public:
  DemoPlant() = default;
  ~DemoPlant();
  DemoPlant(const DemoPlant&) = delete;
  DemoPlant& operator=(const DemoPlant&) = delete;

  // Starts simulator with --project project and waits until every station
  // serves. On failure returns the text for the user (what was missing, or
  // the simulator's own words, e.g. an address it could not bind).
  std::optional<std::string> Start(const std::filesystem::path& simulator, const std::filesystem::path& project,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  void Stop();

 private:
  QProcess process_;
};

// The simulator program: beside the running program, else on the PATH.
std::optional<std::filesystem::path> FindStationSimulator(const std::filesystem::path& program_dir);

}  // namespace kestrion
