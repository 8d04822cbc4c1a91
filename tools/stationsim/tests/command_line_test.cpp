// The command line and the control commands.
#include "stationsim/command_line.h"

#include <gtest/gtest.h>

#include "station_fixtures.h"

namespace stationsim::test {
namespace {

// Runs ParseCommandLine and hands back its error text only when the caller asks for it.
std::optional<CommandLine> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  std::optional<CommandLine> cl = ParseCommandLine(args, &e);
  if (error) *error = e;
  return cl;
}

TEST(CommandLine, StationsAndTheirOptions) {
  // Options before the first --station belong to station one and each --station starts the next;
  // --io adds models whether repeated or comma-separated, while --products, --log and --control
  // apply to the whole run wherever they stand.
  std::optional<CommandLine> cl = Parse(
      {"--products",    "/tmp/P",         "--adapter",    "ZX-3171", "--io",          "ZX-1104,ZX-2108", "--io=ZX-3102",
       "--listen",      "127.0.0.1:0",    "--input-mode", "1",       "--inputs",      "fixed",           "--input",
       "2=0A0B",        "--status-word",  "0x8001",       "--block", "Firmware=0102", "--silence",       "--delay=250",
       "--exception",   "4:0x1110:6",     "--log",        "-",       "--station",     "--adapter",       "ZX-3179",
       "--listen",      "127.0.0.5:1600", "--count",      "3",       "--by-address",  "--unit",          "5",
       "--strict-unit", "--control"});
  ASSERT_TRUE(cl);
  EXPECT_EQ(cl->products, "/tmp/P");
  EXPECT_EQ(cl->log_path, "-");
  EXPECT_TRUE(cl->control);
  ASSERT_EQ(cl->stations.size(), 2u);
  const StationPlan& a = cl->stations[0];
  EXPECT_EQ(a.adapter, "ZX-3171");
  EXPECT_EQ(a.modules, (std::vector<std::string>{"ZX-1104", "ZX-2108", "ZX-3102"}));
  EXPECT_EQ(a.port, 0);
  EXPECT_EQ(a.input_mode, 1);
  EXPECT_EQ(a.live, false);
  ASSERT_EQ(a.fixed_inputs.size(), 1u);
  EXPECT_EQ(a.fixed_inputs[0].first, 2);
  EXPECT_EQ(a.fixed_inputs[0].second, (Bytes{0x0A, 0x0B}));
  EXPECT_EQ(a.status_word, 0x8001);
  ASSERT_EQ(a.blocks.size(), 1u);
  EXPECT_EQ(a.blocks[0].first, "Firmware");
  EXPECT_TRUE(a.faults.silence);
  EXPECT_EQ(a.faults.delay_ms, 250);
  ASSERT_EQ(a.faults.exceptions.size(), 1u);

  const StationPlan& b = cl->stations[1];
  EXPECT_EQ(b.adapter, "ZX-3179");
  EXPECT_EQ(b.unit, 5);
  EXPECT_TRUE(b.strict_unit);
  // Fault options given to station one do not carry into station two.
  EXPECT_FALSE(b.faults.Any()) << "faults belong to their own station";
  std::string error;
  // With --by-address the three copies step the last address byte from .5 and share port 1600.
  EXPECT_EQ(Endpoints(b, &error), (std::vector<std::pair<std::string, uint16_t>>{
                                      {"127.0.0.5", 1600}, {"127.0.0.6", 1600}, {"127.0.0.7", 1600}}));

  // Without --by-address the copies share the host and step the port: 1502, 1503, 1504.
  StationPlan ports;
  ports.port = 1502;
  ports.count = 3;
  EXPECT_EQ(Endpoints(ports, &error), (std::vector<std::pair<std::string, uint16_t>>{
                                          {"127.0.0.1", 1502}, {"127.0.0.1", 1503}, {"127.0.0.1", 1504}}));
  // Port 0 is not stepped, since each copy then takes a free port of its own.
  ports.port = 0;
  EXPECT_EQ(Endpoints(ports, &error)[2].second, 0) << "each copy gets a free port of its own";

  // The first --station does not leave an empty station behind.
  cl = Parse({"--station", "--adapter", "A-1"});
  ASSERT_TRUE(cl);
  EXPECT_EQ(cl->stations.size(), 1u);
  EXPECT_EQ(cl->stations[0].host, "127.0.0.1") << "a listening simulator stays on loopback unless told";
  EXPECT_EQ(cl->stations[0].port, 1502);
  EXPECT_TRUE(Parse({"--help"})->help);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  // Each must fail with an error text: no adapter, --io before any adapter, a second station
  // without one, --adapter with no value, port 70000, a host name, input mode 4, an unknown input
  // source, --input without '=', a non-hex digit, an empty model between commas, count 0, ten
  // addresses from .250 passing .255, ten ports from 65530 passing 65535, a non-numeric delay, an
  // unknown option and a bare word.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--io", "ZX-1104"},
      {"--adapter", "A-1", "--station", "--io", "B"},
      {"--adapter"},
      {"--adapter", "A-1", "--listen", "127.0.0.1:70000"},
      {"--adapter", "A-1", "--listen", "host.example:1502"},
      {"--adapter", "A-1", "--input-mode", "4"},
      {"--adapter", "A-1", "--inputs", "random"},
      {"--adapter", "A-1", "--input", "2:0A"},
      {"--adapter", "A-1", "--input", "2=0G"},
      {"--adapter", "A-1", "--io", "A,,B"},
      {"--adapter", "A-1", "--count", "0"},
      {"--adapter", "A-1", "--listen", "127.0.0.250:1", "--count", "10", "--by-address"},
      {"--adapter", "A-1", "--listen", "127.0.0.1:65530", "--count", "10"},
      {"--adapter", "A-1", "--delay", "soon"},
      {"--adapter", "A-1", "--frobnicate"},
      {"--adapter", "A-1", "stray"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << testing::PrintToString(args);
    EXPECT_FALSE(error.empty());
  }
}

// A project places and builds its stations; the other station options apply
// to all of them.
TEST(CommandLine, ProjectTakesTheStationOptionsForEveryStation) {
  std::string error;
  // With --project no stations come from the command line; --step-ms and fault options go into
  // plant_options for every station, and --discovery 0 is kept as port 0.
  std::optional<CommandLine> cl =
      Parse({"--project", "Demo Plant.kpj", "--step-ms", "250", "--silence", "--discovery", "0"}, &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->project, "Demo Plant.kpj");
  EXPECT_TRUE(cl->stations.empty());
  EXPECT_EQ(cl->plant_options.step_ms, 250u);
  EXPECT_TRUE(cl->plant_options.faults.silence);
  EXPECT_EQ(cl->discovery_port, 0);
  for (const char* layout : {"--adapter=ZX-3140", "--io=ZX-1204", "--listen=127.0.0.1:1502", "--count=2",
                             "--by-address", "--unit=3", "--station", "--rtu"}) {
    EXPECT_FALSE(Parse({"--project", "p.kpj", layout}, &error)) << layout;
    // The message names the option as written before any '=', so "--count=2" gives "--count" and
    // "--rtu" is taken whole.
    const std::string name = std::string(layout).substr(0, std::string(layout).find('='));
    EXPECT_EQ(error, name + " does not go with --project: the project places and builds every station") << layout;
  }
}

// A station that reports its address in a register reports the one it listens
// on, unless the command line gives the block.
TEST(CommandLine, StationsReportTheAddressTheyListenOn) {
  // The model must have the IPaddress block for there to be anything to report.
  StationConfig config = StandardConfig();
  config.adapter_model = "ZX-3171";  // a model with the IPaddress block
  StationPlan given;
  // The block name is in lower case, and the plan still counts as giving IPaddress.
  given.blocks.emplace_back("ipaddress", Bytes{10, 0, 0, 9});
  struct Case {
    const StationPlan plan;
    const char* host;
    Bytes reported;
  };
  // The listen host fills the block only when the plan does not give it and the host parses as an
  // address; otherwise the block keeps what the station was built with, here 127.0.0.1.
  const std::vector<Case> cases = {
      {StationPlan{}, "127.0.0.21", {127, 0, 0, 21}},
      {given, "127.0.0.21", {127, 0, 0, 1}},  // the block is the plan's to fill
      {StationPlan{}, "127.0.0.300", {127, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    auto station = MakeStation(config);
    ReportListenAddress(c.plan, *station, c.host);
    EXPECT_EQ(station->Block("IPaddress"), c.reported) << c.host;
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string usage = UsageText();
  // "--input " and "--split " end in a space so they cannot match inside "--inputs",
  // "--input-mode" or "--split-gap".
  for (const char* option : {"--products",       "--log",         "--control",     "--help",        "--station",
                             "--adapter",        "--io",          "--listen",      "--count",       "--by-address",
                             "--unit",           "--strict-unit", "--input-mode",  "--output-mode", "--inputs",
                             "--input ",         "--step-ms",     "--status-word", "--bus-status",  "--block",
                             "--delay",          "--silence",     "--drop-after",  "--refuse",      "--exception",
                             "--truncate",       "--split ",      "--split-gap",   "--stale-tid",   "--wrong-unit",
                             "--wrong-function", "--slot-count",  "--project"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(CommandLine, PlansShapeStations) {
  std::optional<CommandLine> cl =
      Parse({"--adapter", "ZX-3301", "--input-mode", "0", "--output-mode", "1", "--unit", "9", "--inputs", "fixed",
             "--step-ms", "20", "--input", "1=0F", "--block", "watchdogtime=F401", "--bus-status", "0080", "--refuse"});
  ASSERT_TRUE(cl);
  StationConfig config = StandardConfig();
  // ApplyPlan on a config sets what must be fixed before building: modes, unit, live or fixed
  // inputs and the step.
  ApplyPlan(cl->stations[0], config);
  EXPECT_EQ(config.input_mode, 0);
  EXPECT_EQ(config.output_mode, 1);
  EXPECT_EQ(config.unit, 9);
  EXPECT_FALSE(config.live_inputs);
  EXPECT_EQ(config.live_step_ms, 20u);
  auto station = MakeStation(config);
  // ApplyPlan on a running station returns nothing on success and an error when a setting cannot
  // be applied; here it fills slot 1's inputs, a block named in any case, the bus status read at
  // 0x1119 and the refuse fault.
  ASSERT_FALSE(ApplyPlan(cl->stations[0], *station));
  EXPECT_EQ(station->Inputs(1), (Bytes{0x0F}));
  EXPECT_EQ(station->Block("WatchdogTime"), (Bytes{0xF4, 0x01}));
  EXPECT_EQ(Read(*station, 4, 0x1119, 1), (std::vector<uint16_t>{0x0080}));
  EXPECT_TRUE(station->Faults().refuse);

  cl = Parse({"--adapter", "ZX-3301", "--input", "3=0102"});
  // Both later plans fail: slot 3 has no input bytes to fill, and InputMode is a block the station
  // computes.
  EXPECT_TRUE(ApplyPlan(cl->stations[0], *station)) << "slot 3 has no inputs";
  cl = Parse({"--adapter", "ZX-3301", "--block", "InputMode=0300"});
  EXPECT_TRUE(ApplyPlan(cl->stations[0], *station)) << "computed blocks are not set";
}

TEST(ControlCommands, ChangeRunningStations) {
  // ApplyControlLine returns an error for a refused line and nothing otherwise; a line without
  // "@n" reaches every station, and "@n" picks station n counting from 1.
  std::vector<std::shared_ptr<Station>> stations = {MakeStation(StandardConfig()), MakeStation(StandardConfig())};
  bool quit = false;
  auto run = [&](const char* line) { return ApplyControlLine(line, stations, &quit); };

  EXPECT_FALSE(run("silence on"));
  EXPECT_TRUE(stations[0]->Faults().silence && stations[1]->Faults().silence);
  EXPECT_FALSE(run("@2 silence off"));
  EXPECT_TRUE(stations[0]->Faults().silence);
  EXPECT_FALSE(stations[1]->Faults().silence);
  // The exception fault can cover an address range, here 0x1110 to 0x1112.
  EXPECT_FALSE(run("@1 exception 4:0x1110-0x1112:6"));
  EXPECT_EQ(stations[0]->Faults().exceptions.size(), 1u);
  // clear resets all the station's faults, not just the last one set.
  EXPECT_FALSE(run("@1 clear"));
  EXPECT_FALSE(stations[0]->Faults().Any());
  EXPECT_FALSE(run("@1 delay 30"));
  EXPECT_EQ(stations[0]->Faults().delay_ms, 30);

  EXPECT_FALSE(run("@2 input 4 C3"));
  EXPECT_EQ(stations[1]->Inputs(4), (Bytes{0xC3}));
  EXPECT_FALSE(run("@2 inputs live"));
  EXPECT_FALSE(run("@2 input 4 live"));
  EXPECT_FALSE(run("modes 1 1"));
  EXPECT_EQ(stations[1]->InputMode(), 1);
  EXPECT_EQ(stations[1]->OutputMode(), 1);
  // status-word sets the value read at register 0.
  EXPECT_FALSE(run("@1 status-word BEEF"));
  EXPECT_EQ(Read(*stations[0], 4, 0, 1), (std::vector<uint16_t>{0xBEEF}));
  EXPECT_FALSE(run("@1 block Firmware 0203"));
  EXPECT_EQ(stations[0]->Block("Firmware"), (Bytes{0x02, 0x03}));
  // Each drop command raises DropGeneration by exactly one.
  uint64_t generation = stations[0]->DropGeneration();
  EXPECT_FALSE(run("@1 drop"));
  EXPECT_EQ(stations[0]->DropGeneration(), generation + 1);
  // A blank line is accepted.
  EXPECT_FALSE(run("   "));

  // Refused: a station number past the two running, a non-number after @, @ alone, an unknown
  // command, commands missing values, slot 99, mode 4, a block without bytes or unknown, and words
  // other than on/off or live.
  for (const char* bad : {"@3 silence on", "@x drop", "@1", "explode", "delay", "input 4", "input 99 00", "modes 4 0",
                          "block Firmware", "block Nothing 00", "silence maybe", "inputs some"}) {
    EXPECT_TRUE(run(bad)) << bad;
  }
  // Only "quit" sets the flag; none of the refused lines touched it.
  EXPECT_FALSE(quit);
  EXPECT_FALSE(run("quit"));
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace stationsim::test
