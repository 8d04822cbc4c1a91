// The stationsim command line and the control commands it reads on its
// standard input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stationsim/faults.h"
#include "stationsim/station.h"
#include "stationsim/station_config.h"

namespace stationsim {

// One --station group of the command line.
struct StationPlan {
  std::string adapter;
  std::vector<std::string> modules;
  std::string host = "127.0.0.1";
  uint16_t port = 1502;
  int count = 1;                  // copies of the station
  bool spread_addresses = false;  // copies on consecutive addresses instead of consecutive ports

  std::optional<int> unit;
  bool strict_unit = false;
  std::optional<int> input_mode;
  std::optional<int> output_mode;
  std::optional<bool> live;
  std::optional<unsigned> step_ms;
  std::optional<uint16_t> status_word;
  std::optional<uint16_t> bus_status;
  std::vector<std::pair<int, std::vector<uint8_t>>> fixed_inputs;    // slot, bytes
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks;  // name, bytes
  FaultSwitches faults;
};

struct CommandLine {
  bool help = false;
  std::string products;  // empty: the program folder's Products
  std::string log_path;  // request log: a file, "-" for standard output, empty for none
  bool control = false;  // read control commands from standard input
  bool rtu = false;      // all stations on one Modbus RTU pseudo-terminal line
  int idle_timeout_s = 60;   // TCP connections idle this long are closed; 0 never
  std::optional<uint16_t> discovery_port;  // answer network scans on this UDP port (0: a free one)
  std::vector<StationPlan> stations;
  // --project FILE: the project's adapters are the stations (stations is then
  // empty) and every one of them takes the settings of plant_options.
  std::string project;
  StationPlan plant_options;
};

// Parses the arguments after the program name. On failure returns nullopt
// and sets error.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);

std::string UsageText();

// The listen addresses of a plan's copies, in order.
std::vector<std::pair<std::string, uint16_t>> Endpoints(const StationPlan& plan, std::string* error);

// The node addresses of a plan's copies on an RTU line: --unit (default 1) and
// the next ones. Empty with error set when a node would leave 1 ... 247.
std::vector<uint8_t> RtuNodes(const StationPlan& plan, std::string* error);

// Settings of a plan that shape the configuration (unit, modes, inputs).
void ApplyPlan(const StationPlan& plan, StationConfig& config);
// Settings of a plan that a built station takes (fixed inputs, blocks, faults).
std::optional<std::string> ApplyPlan(const StationPlan& plan, Station& station);
// Adapters that report their address in a register ("IPaddress") report the
// dotted quad they listen on, unless the plan gives the block's contents.
void ReportListenAddress(const StationPlan& plan, Station& station, const std::string& host);

// One control command for the stations (1-based @N selects one, else all):
//   [@N] <fault setting> [VALUE]     as on the command line, plus "clear"
//   [@N] input SLOT HEX | input SLOT live
//   [@N] inputs live|fixed
//   [@N] modes INPUT OUTPUT
//   [@N] status-word HEX | bus-status HEX | block NAME HEX
//   [@N] drop                        close the open connections
//   quit
// Returns an error text, or nullopt. quit is set by "quit".
std::optional<std::string> ApplyControlLine(std::string_view line,
                                            const std::vector<std::shared_ptr<Station>>& stations, bool* quit);

}  // namespace stationsim
