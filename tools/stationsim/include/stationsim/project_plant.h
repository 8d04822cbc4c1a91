// A plant from a project file: every adapter of a project becomes a simulated
// station with the project's modules, reachable where the project expects it
// (a TCP address and port, or a node on the RS485/RS232C line of a COM port).
// The mapping is plain data; PlantServer puts it on sockets and
// pseudo-terminals.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "stationsim/command_line.h"
#include "stationsim/discovery.h"
#include "stationsim/rtu_line.h"
#include "stationsim/station_config.h"
#include "stationsim/tcp_server.h"

namespace kestrion {
class ProjectNode;
}

namespace stationsim {

// One adapter of the project as a station.
struct PlantStation {
  int adapter_no = 0;  // 1-based position in the project
  std::string name;    // the adapter's name in the project
  StationConfig config;
  // Network adapters.
  std::string host;
  uint16_t port = 0;
  // Adapters on a serial line.
  int com_port = 0;
  uint8_t node = 0;
};

enum class PlantLink { Tcp, Serial };

struct Plant {
  std::string project_name;
  PlantLink link = PlantLink::Tcp;
  std::vector<PlantStation> stations;  // in project order
};

// The stations of an open project: adapters and modules from their catalog
// definitions in project order, image modes from the adapter's MON_INIT values,
// TCP addresses from "IP Address" (a missing port is the one the catalog gives
// the adapter's driver), serial stations from "Com Port" and "Node Address".
// nullopt with an error text when an adapter cannot be placed (no address, two
// adapters on one address or node, a bus without online functions).
std::optional<Plant> PlantFromProject(const kestrion::ProjectNode& project, std::string* error);

// Reads a project file with the catalog and maps it. Parts of the file that
// could not be read are listed in *warnings (the rest is served).
std::optional<Plant> ReadPlant(const kestrion::Catalog& catalog, const std::filesystem::path& file,
                               std::vector<std::string>* warnings, std::string* error);

// Serves a plant: one TCP listener per network station, one pseudo-terminal
// per COM port with its stations at their nodes.
class PlantServer {
 public:
  PlantServer() = default;
  PlantServer(const PlantServer&) = delete;
  PlantServer& operator=(const PlantServer&) = delete;

  // Builds every station, gives it the settings of options (live inputs,
  // faults, ...) and binds its address or line. discovery (may be null)
  // learns the network stations. Returns an error text, or nullopt.
  std::optional<std::string> Open(const Plant& plant, const StationPlan& options,
                                  std::chrono::milliseconds idle_timeout, DiscoveryResponder* discovery);
  std::optional<std::string> Start();
  void Stop();

  const std::vector<std::shared_ptr<Station>>& Stations() const { return stations_; }
  // What a user needs to reach the stations, one line each: every station
  // with its address or COM port and node, every line's COM port and
  // pseudo-terminal, the TIDEWIRE_COM_PORTS value that maps them, and last
  // "serving project NAME: N station(s)".
  std::vector<std::string> ReadyLines() const;

 private:
  Plant plant_;
  TcpServer tcp_;
  std::map<int, std::unique_ptr<RtuLine>> lines_;  // by COM port
  std::vector<std::shared_ptr<Station>> stations_;
  bool serving_ = false;
};

}  // namespace stationsim
