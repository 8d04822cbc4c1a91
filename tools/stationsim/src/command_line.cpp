/*
 * Turns the simulator's arguments into a CommandLine of general settings and one StationPlan per
 * described station, applies those plans to station configs and running stations, and interprets
 * the control commands read line by line. ParseCommandLine reads the arguments once. General
 * options go straight into CommandLine fields, and every other option goes through
 * ApplyStationOption onto the last plan, which --station closes. With --project the single plan
 * becomes plant_options and layout options are refused; otherwise each plan needs an adapter and
 * addresses that Endpoints can expand. The ApplyPlan overload taking a StationConfig sets fields
 * before a station is built, while the one taking a Station pushes inputs, blocks, status values
 * and faults into it. ApplyControlLine picks its targets from an optional @N prefix and calls the
 * matching Station setters.
 */
#include "stationsim/command_line.h"

#include <arpa/inet.h>

#include <algorithm>

#include "core/hex.h"
#include "core/numbers.h"
#include "core/text.h"

namespace stationsim {

using kestrion::StrFormat;

namespace {

// Splits on spaces, tabs and carriage returns and drops empty runs, so "  @2\tdelay  50\r" gives
// "@2", "delay" and "50", and a blank line gives an empty vector.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// Accepts only what kestrion::ParseInt reads and what lies in lo..hi inclusive; callers cannot
// tell unparsable text from an out-of-range number, since both give nullopt.
std::optional<int64_t> Int(std::string_view text, int64_t lo, int64_t hi) {
  std::optional<int64_t> n = kestrion::ParseInt(text);
  if (!n || *n < lo || *n > hi) return std::nullopt;
  return n;
}

// Anything above 0xFFFF fails, so "FFFF" passes and "10000" gives nullopt.
std::optional<uint16_t> Hex16(std::string_view text) {
  std::optional<uint32_t> n = kestrion::ParseHexNumber(text);
  if (!n || *n > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*n);
}

// "SLOT=HEX" or "NAME=HEX".
bool SplitAssignment(std::string_view text, std::string& key, std::vector<uint8_t>& bytes) {
  // Only the first '=' splits the text. The key is trimmed and must be non-empty, and the rest
  // must parse as hex bytes. The key is written even when the call then returns false, but the
  // bytes only on success.
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  key = std::string(kestrion::Trim(text.substr(0, eq)));
  std::optional<std::vector<uint8_t>> parsed = kestrion::ParseHexBytes(text.substr(eq + 1));
  if (key.empty() || !parsed) return false;
  bytes = std::move(*parsed);
  return true;
}

// Options of a station that take a value (faults come from faults.h).
bool TakesValue(std::string_view name) {
  // A listed option written without "=VALUE" consumes the next argument whatever it looks like;
  // options not listed, such as --control or --by-address, never consume one.
  for (std::string_view n : {"products", "project", "log", "idle-timeout", "discovery", "adapter", "io", "listen", "count", "unit", "input-mode", "output-mode",
                             "inputs", "input", "step-ms", "status-word", "bus-status", "block"}) {
    if (name == n) return true;
  }
  // Fault switches and "clear" read no following argument; ParseCommandLine hands a bare switch
  // the value "on".
  return IsFaultSetting(name) && !IsFaultSwitch(name) && name != "clear";
}

// Options that say where stations are and what they are made of: a project
// file says that itself.
bool DescribesLayout(std::string_view name) {
  // ParseCommandLine records the first of these it sees and names it in the error when --project
  // is also given.
  for (std::string_view n : {"station", "adapter", "io", "listen", "count", "by-address", "unit", "rtu"}) {
    if (name == n) return true;
  }
  return false;
}

std::optional<std::string> ParseListen(std::string_view text, StationPlan& plan) {
  std::string host = "127.0.0.1";
  std::string_view port_text = text;
  size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    // An empty host before the colon keeps the default rather than storing an empty string.
    if (colon > 0) host = std::string(text.substr(0, colon));
    port_text = text.substr(colon + 1);
  }
  std::optional<int64_t> port = Int(port_text, 0, 65535);
  if (!port) return StrFormat("--listen: '%.*s' is not HOST:PORT", static_cast<int>(text.size()), text.data());
  // The plan changes only after the port has parsed, so a bad value leaves the earlier listen
  // address in place.
  plan.host = host;
  plan.port = static_cast<uint16_t>(*port);
  return std::nullopt;
}

// Returns nullopt on success or the error text, and each branch writes one StationPlan field.
// ParseCommandLine sends here every option it does not handle itself, so an option unknown to both
// ends in the last branch.
std::optional<std::string> ApplyStationOption(StationPlan& plan, const std::string& name, const std::string& value) {
  // Produces messages such as "--count: '0' is not a count from 1 to 1000".
  auto bad = [&](const char* what) { return StrFormat("--%s: '%s' is not %s", name.c_str(), value.c_str(), what); };
  if (name == "adapter") {
    plan.adapter = std::string(kestrion::Trim(value));
  } else if (name == "io") {
    // Appends, so "--io A,B --io C" gives modules A, B, C. An empty field such as in "A,,B" fails
    // the whole command line.
    for (const std::string& m : kestrion::SplitFields(value, ',')) {
      if (m.empty()) return bad("a list of module models");
      plan.modules.push_back(m);
    }
  } else if (name == "listen") {
    return ParseListen(value, plan);
  } else if (name == "count") {
    // Copies are limited to 1..1000; Endpoints and RtuNodes then check that they fit the address,
    // port or node range.
    std::optional<int64_t> n = Int(value, 1, 1000);
    if (!n) return bad("a count from 1 to 1000");
    plan.count = static_cast<int>(*n);
  } else if (name == "by-address") {
    plan.spread_addresses = true;
  } else if (name == "unit") {
    std::optional<int64_t> n = Int(value, 0, 255);
    if (!n) return bad("a unit identifier (0 to 255)");
    plan.unit = static_cast<int>(*n);
  } else if (name == "strict-unit") {
    plan.strict_unit = true;
  } else if (name == "input-mode" || name == "output-mode") {
    // The upper bound is 3 for input-mode and 1 for output-mode, so "--output-mode 2" fails while
    // "--input-mode 2" passes.
    std::optional<int64_t> n = Int(value, 0, name == "input-mode" ? 3 : 1);
    if (!n) return bad(name == "input-mode" ? "an input image mode (0 to 3)" : "an output image mode (0 or 1)");
    (name == "input-mode" ? plan.input_mode : plan.output_mode) = static_cast<int>(*n);
  } else if (name == "inputs") {
    if (value != "live" && value != "fixed") return bad("live or fixed");
    plan.live = value == "live";
  } else if (name == "input") {
    std::string key;
    std::vector<uint8_t> bytes;
    std::optional<int64_t> slot;
    // Int runs only after the split succeeded, and the slot must be 0..124; "3=0A0B" gives slot 3
    // with bytes 0A 0B.
    if (!SplitAssignment(value, key, bytes) || !(slot = Int(key, 0, 124))) return bad("SLOT=HEX");
    // Repeats are kept in order and applied in that order by ApplyPlan, so a later --input for the
    // same slot is applied last.
    plan.fixed_inputs.emplace_back(static_cast<int>(*slot), std::move(bytes));
  } else if (name == "step-ms") {
    std::optional<int64_t> n = Int(value, 1, 3600000);
    if (!n) return bad("a time in milliseconds");
    plan.step_ms = static_cast<unsigned>(*n);
  } else if (name == "status-word" || name == "bus-status") {
    std::optional<uint16_t> v = Hex16(value);
    if (!v) return bad("a 16-bit hex value");
    (name == "status-word" ? plan.status_word : plan.bus_status) = *v;
  } else if (name == "block") {
    std::string key;
    std::vector<uint8_t> bytes;
    // The block name is not checked here; SetBlock checks it when ApplyPlan runs.
    if (!SplitAssignment(value, key, bytes)) return bad("NAME=HEX");
    plan.blocks.emplace_back(key, std::move(bytes));
  } else if (IsFaultSetting(name) && name != "clear") {
    return ApplyFaultSetting(plan.faults, name, value);
  } else {
    return StrFormat("unknown option --%s (see --help)", name.c_str());
  }
  return std::nullopt;
}

}  // namespace

// Returns one raw string literal; nothing in this function formats it or inserts values.
std::string UsageText() {
  return R"(Usage: stationsim [--products DIR] [--log FILE|-] [--control]
                  --adapter MODEL [--io MODEL,...] [--listen HOST:PORT] [station options]
                  [--station --adapter MODEL ... ]...
       stationsim [--products DIR] [--log FILE|-] [--control] --project FILE.kpj
                  [station options]

Simulates stations (a network adapter and its I/O modules, built from catalog
definitions) that answer Modbus TCP with the adapter's register map.

General:
  --products DIR        catalog folder with listNA.xml and listIO.xml
                        (default: the Products folder of the program folder)
  --log FILE|-          write the request log, one line per request, to FILE or
                        to standard output (-)
  --control             read control commands from standard input (see below)
  --idle-timeout S      close TCP connections idle for S seconds (default 60;
                        0 keeps them)
  --discovery PORT      answer the search datagrams of network scans on UDP
                        PORT (every address; 0 = a free port), printed as
                        "discovery on port N"; each TCP station answers with
                        its address, mask 255.255.255.0, gateway .254, a MAC
                        made from its address and port, and its product code
  --rtu                 Modbus RTU instead of TCP: every station goes on one
                        pseudo-terminal line at its --unit (copies of --count
                        on the next node addresses); the slave path is printed
                        as "rtu line PATH"; --listen does not apply
  --project FILE.kpj    serve every network adapter of a project with its
                        modules: TCP adapters at their "IP Address" (a missing
                        port is the catalog's, 502, which needs root), serial
                        adapters at their node on a pseudo-terminal per COM
                        port (printed as "COMn is PATH" and as a
                        TIDEWIRE_COM_PORTS value). Station options below
                        apply to every station; --adapter, --io, --listen,
                        --count, --by-address, --unit, --station and --rtu
                        do not go with it. Once every station is ready
                        the last line printed reads: serving project NAME:
                        N station(s).
  --help                show this text

Station (these apply to the station being described; --station starts the next):
  --station             start the description of another station
  --adapter MODEL       adapter model (ID or model text of the catalog)
  --io MODEL,...        modules in slot order (repeatable; appends)
  --listen HOST:PORT    listen address (default 127.0.0.1:1502; port 0 = any free port)
  --count N             N copies of the station on consecutive ports
  --by-address          ... on consecutive addresses (127.0.0.1, 127.0.0.2, ...) instead
  --unit N              the station's unit identifier (default 1)
  --strict-unit         answer only the own unit identifier (default: any)
  --input-mode N        input image mode 0..3 (0/1 with status word; 1/3 compressed; default 2)
  --output-mode N       output image mode 0..1 (1 compressed; default 0)
  --inputs live|fixed   live inputs (plausible process values) or fixed values (default live)
  --input SLOT=HEX      fixed input bytes of a slot (0 = the adapter's own inputs)
  --step-ms MS          live inputs move every MS milliseconds (default 100)
  --status-word HEX     status word of input modes 0 and 1
  --bus-status HEX      value of the bus status register
  --block NAME=HEX      contents of a named register block (e.g. Firmware=0102)

Fault switches (per station):
  --delay MS            answer MS milliseconds late
  --silence             never answer
  --drop-after N        close a connection on its request N+1, unanswered
  --refuse              refuse connections
  --exception FC:FIRST[-LAST]:CODE
                        answer function FC (* = any) at addresses FIRST..LAST with
                        exception CODE (repeatable; addresses decimal or 0x hex)
  --truncate N          cut N bytes from the end of every reply (length field follows)
  --split N[,N...]      send every reply in pieces cut at these byte offsets
  --split-gap MS        pause between the pieces (default 20)
  --stale-tid           send a frame with the previous transaction id before each reply
  --wrong-unit          reply with another unit identifier
  --bad-crc             (--rtu) replies carry a corrupted CRC
  --wrong-function      reply with another function code
  --slot-count N        report N in the slot-count register
  --short-answer N      (--discovery) answer searches with only N payload bytes
  --wrong-prefix        (--discovery) answers start with a wrong header
  --duplicate-answers N (--discovery) answer every search N more times

Control commands (with --control; one per line; @N selects station N, else all):
  [@N] silence on|off, delay MS, exception FC:FIRST-LAST:CODE, exception clear, ...
                        any fault switch above without its dashes, "clear" for all off
  [@N] input SLOT HEX|live     [@N] inputs live|fixed     [@N] modes IN OUT
  [@N] status-word HEX         [@N] bus-status HEX        [@N] block NAME HEX
  [@N] drop             close the station's open connections
  quit                  stop and exit
Each command is answered with "ok" or "error: ..." on standard output.

Each station prints "station N MODEL listening on HOST:PORT" when it is ready.

Examples:
  stationsim --adapter ZX-3140 --io ZX-1204,ZX-3204,ZX-2216 --listen 127.0.0.1:1502
  stationsim --adapter ZX-3140 --io ZX-1204 --listen 127.0.0.1:1502 --count 10
  stationsim --adapter ZX-3140 --io ZX-3204 --listen 127.0.0.1:0 --log - --control
  stationsim --project "Samples/Demo Plant.kpj"
)";
}

// Returns nullopt and writes the reason into error, which may be null, on the first bad argument
// or failed check.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  CommandLine cl;
  // Starts with one empty plan, so station options given before any --station describe the first
  // station.
  cl.stations.emplace_back();
  // Says whether the current plan has received anything. A leading --station therefore adds no
  // empty plan: "--station --adapter A --station --adapter B" gives exactly two plans.
  bool touched = false;
  std::string layout_option;  // the first option that places or builds a station
  auto fail = [&](std::string text) -> std::optional<CommandLine> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // Help does not stop the loop, so a malformed argument after it still fails; it only skips the
    // checks after the loop.
    if (arg == "-h" || arg == "--help") {
      cl.help = true;
      continue;
    }
    // Apart from -h, every argument must start with "--"; a stray value such as a second model
    // name after --adapter MODEL fails here.
    if (arg.rfind("--", 0) != 0) return fail(StrFormat("unexpected argument '%s' (see --help)", arg.c_str()));
    std::string name = arg.substr(2);
    std::string value;
    bool has_value = false;
    // The "--name=value" form is checked first, so any option, switches included, can carry a
    // value, as in "--silence=off".
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    } else if (TakesValue(name)) {
      if (i + 1 >= args.size()) return fail(StrFormat("--%s needs a value", name.c_str()));
      value = args[++i];
      has_value = true;
    }
    // The first layout option is recorded before its value is checked, and --rtu counts as one.
    if (DescribesLayout(name) && layout_option.empty()) layout_option = name;
    if (name == "products") {
      cl.products = value;
    } else if (name == "project") {
      cl.project = value;
    } else if (name == "log") {
      cl.log_path = value;
    } else if (name == "idle-timeout") {
      std::optional<int64_t> seconds = Int(value, 0, 86400);
      if (!seconds) return fail(StrFormat("--idle-timeout: '%s' is not a time in seconds (0 to 86400)", value.c_str()));
      cl.idle_timeout_s = static_cast<int>(*seconds);
    } else if (name == "discovery") {
      std::optional<int64_t> port = Int(value, 0, 65535);
      if (!port) return fail(StrFormat("--discovery: '%s' is not a UDP port (0 to 65535)", value.c_str()));
      cl.discovery_port = static_cast<uint16_t>(*port);
    } else if (name == "control") {
      cl.control = true;
    } else if (name == "rtu") {
      cl.rtu = true;
    } else if (name == "station") {
      // A new plan opens only if the current one has received something, and later station options
      // then go to that new plan.
      if (touched) cl.stations.emplace_back();
      touched = true;
    } else {
      // A bare fault switch gets "on". A switch given with "=off" keeps its text, and
      // ApplyFaultSetting reads that as off.
      if (!has_value && IsFaultSwitch(name)) value = "on";
      if (std::optional<std::string> e = ApplyStationOption(cl.stations.back(), name, value)) return fail(*e);
      touched = true;
    }
  }
  // With help requested, the project and adapter checks are skipped and the partly filled result
  // is returned.
  if (cl.help) return cl;
  if (!cl.project.empty()) {
    if (!layout_option.empty()) {
      return fail(StrFormat("--%s does not go with --project: the project places and builds every station",
                            layout_option.c_str()));
    }
    // Options given alongside a project are kept as plant_options, to apply to every station of
    // the project, and no adapter is required.
    cl.plant_options = std::move(cl.stations.front());
    cl.stations.clear();
    return cl;
  }
  // Each plan needs an adapter, and Endpoints must expand it without error. The addresses are
  // computed only for this check and then discarded.
  for (size_t i = 0; i < cl.stations.size(); ++i) {
    if (cl.stations[i].adapter.empty()) return fail(StrFormat("station %zu: --adapter is missing", i + 1));
    std::string e;
    if (Endpoints(cl.stations[i], &e).empty()) return fail(StrFormat("station %zu: %s", i + 1, e.c_str()));
  }
  return cl;
}

std::vector<std::pair<std::string, uint16_t>> Endpoints(const StationPlan& plan, std::string* error) {
  std::vector<std::pair<std::string, uint16_t>> out;
  in_addr base{};
  std::string host = kestrion::EqualsNoCase(plan.host, "localhost") ? std::string("127.0.0.1") : plan.host;
  if (inet_pton(AF_INET, host.c_str(), &base) != 1) {
    if (error) *error = StrFormat("'%s' is not an IPv4 address", plan.host.c_str());
    return {};
  }
  // Converted to host order so that adding i steps the last octet.
  uint32_t first = ntohl(base.s_addr);
  for (int i = 0; i < plan.count; ++i) {
    if (plan.spread_addresses) {
      uint32_t a = first + static_cast<uint32_t>(i);
      if ((a & 0xFF) == 0xFF || (a >> 8) != (first >> 8)) {
        if (error) *error = StrFormat("%d copies do not fit after %s", plan.count, host.c_str());
        return {};
      }
      in_addr addr{htonl(a)};
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &addr, text, sizeof text);
      out.emplace_back(text, plan.port);
    } else {
      // Otherwise copies step the port: 1502 with count 3 gives 1502, 1503 and 1504. Port 0 stays
      // 0 for every copy, so each gets its own free port. The sum is 32 bits wide, so 65534 with
      // count 3 reaches 65536 and fails instead of wrapping.
      uint32_t port = plan.port == 0 ? 0 : plan.port + static_cast<uint32_t>(i);
      if (port > 65535) {
        if (error)
          *error = StrFormat("%d copies do not fit after port %u", plan.count, static_cast<unsigned>(plan.port));
        return {};
      }
      out.emplace_back(host, static_cast<uint16_t>(port));
    }
  }
  return out;
}

// The unit defaults to 1, and the copies take consecutive node addresses. Unit 5 with count 3
// gives nodes 5, 6 and 7.
std::vector<uint8_t> RtuNodes(const StationPlan& plan, std::string* error) {
  const int first = plan.unit.value_or(1);
  // Every node must lie in 1..247, the Modbus serial address range. Unit 240 with count 10 would
  // reach 249 and fails, and unit 0 fails here although --unit accepts it.
  if (first < 1 || first + plan.count - 1 > 247) {
    if (error) *error = StrFormat("--unit %d with --count %d leaves the node addresses 1 to 247", first, plan.count);
    return {};
  }
  std::vector<uint8_t> nodes;
  for (int k = 0; k < plan.count; ++k) nodes.push_back(static_cast<uint8_t>(first + k));
  return nodes;
}

// Only values the plan actually holds override the config, so the config's defaults survive
// otherwise. strict_unit can only switch strict filtering on.
void ApplyPlan(const StationPlan& plan, StationConfig& config) {
  if (plan.unit) config.unit = static_cast<uint8_t>(*plan.unit);
  if (plan.strict_unit) config.unit_filter = UnitFilter::Strict;
  if (plan.input_mode) config.input_mode = *plan.input_mode;
  if (plan.output_mode) config.output_mode = *plan.output_mode;
  if (plan.live) config.live_inputs = *plan.live;
  if (plan.step_ms) config.live_step_ms = *plan.step_ms;
}

// Stores the listen host's four octets in the "IPaddress" block unless the plan already sets that
// block under any letter case.
void ReportListenAddress(const StationPlan& plan, Station& station, const std::string& host) {
  constexpr std::string_view kBlock = "IPaddress";
  const bool given = std::any_of(plan.blocks.begin(), plan.blocks.end(),
                                 [&](const auto& b) { return kestrion::EqualsNoCase(b.first, kBlock); });
  std::vector<uint8_t> bytes;
  for (const std::string& octet : kestrion::SplitFields(host, '.')) {
    const std::optional<int64_t> n = Int(octet, 0, 255);
    // A host that is not dotted decimal, such as "localhost", sets nothing.
    if (!n) return;
    bytes.push_back(static_cast<uint8_t>(*n));
  }
  // Only the models that have the block take it.
  if (!given && bytes.size() == 4) station.SetBlock(kBlock, bytes);
}

// Applies fixed inputs, then blocks, then the status values, then faults. The first failing input
// or block returns its error with the option named, and later steps, faults included, are then not
// applied.
std::optional<std::string> ApplyPlan(const StationPlan& plan, Station& station) {
  for (const auto& [slot, bytes] : plan.fixed_inputs) {
    if (std::optional<std::string> e = station.SetFixedInputs(slot, bytes)) return "--input: " + *e;
  }
  for (const auto& [name, bytes] : plan.blocks) {
    if (std::optional<std::string> e = station.SetBlock(name, bytes)) return "--block: " + *e;
  }
  if (plan.status_word) station.SetStatusWord(*plan.status_word);
  if (plan.bus_status) station.SetBusStatus(*plan.bus_status);
  station.SetFaults(plan.faults);
  return std::nullopt;
}

// Returns nullopt for success and for a blank line, or the error text. Only "quit" touches quit,
// which may be null.
std::optional<std::string> ApplyControlLine(std::string_view line,
                                            const std::vector<std::shared_ptr<Station>>& stations, bool* quit) {
  std::vector<std::string> words = Words(line);
  if (words.empty()) return std::nullopt;
  std::vector<Station*> targets;
  // "@N" must name a station from 1 to stations.size() and selects that one station; without it
  // the command goes to every station. With no stations at all, "@1" fails.
  if (words[0][0] == '@') {
    std::optional<int64_t> n = Int(std::string_view(words[0]).substr(1), 1, static_cast<int64_t>(stations.size()));
    if (!n) return StrFormat("%s: no such station (1 to %zu)", words[0].c_str(), stations.size());
    targets.push_back(stations[*n - 1].get());
    words.erase(words.begin());
    // A lone "@2" has no command after it.
    if (words.empty()) return std::string("a command is missing");
  } else {
    for (const auto& s : stations) targets.push_back(s.get());
  }
  const std::string& cmd = words[0];
  // Missing arguments become empty strings, which the parsers below reject.
  const std::string arg1 = words.size() > 1 ? words[1] : std::string();
  const std::string arg2 = words.size() > 2 ? words[2] : std::string();
  auto usage = [&](const char* form) { return StrFormat("usage: %s", form); };

  // Quit only raises the flag and ignores any @N.
  if (cmd == "quit") {
    if (quit) *quit = true;
    return std::nullopt;
  }
  if (cmd == "drop") {
    for (Station* s : targets) s->DropConnections();
    return std::nullopt;
  }
  if (cmd == "input") {
    std::optional<int64_t> slot = Int(arg1, 0, 124);
    // Exactly three words: "input 3 live" or "input 3 0A0B".
    if (!slot || words.size() != 3) return usage("input SLOT HEX|live");
    // "live" hands the slot back to live values by clearing its fixed bytes.
    if (arg2 == "live") {
      for (Station* s : targets) s->ClearFixedInputs(static_cast<int>(*slot));
      return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = kestrion::ParseHexBytes(arg2);
    if (!bytes || bytes->empty()) return usage("input SLOT HEX|live");
    for (Station* s : targets) {
      // Stops at the first station that refuses. Stations earlier in the list keep the new bytes;
      // later ones are not changed.
      if (std::optional<std::string> e = s->SetFixedInputs(static_cast<int>(*slot), *bytes)) return e;
    }
    return std::nullopt;
  }
  if (cmd == "inputs") {
    if (arg1 != "live" && arg1 != "fixed") return usage("inputs live|fixed");
    for (Station* s : targets) s->SetLiveInputs(arg1 == "live");
    return std::nullopt;
  }
  if (cmd == "modes") {
    std::optional<int64_t> in = Int(arg1, 0, 3);
    std::optional<int64_t> out = Int(arg2, 0, 1);
    if (!in || !out) return usage("modes INPUT(0-3) OUTPUT(0-1)");
    for (Station* s : targets) {
      // Stops at the first adapter that does not take the modes; earlier targets keep the new
      // modes.
      if (!s->SetImageModes(static_cast<int>(*in), static_cast<int>(*out))) {
        return StrFormat("%s does not take these image modes", s->Config().adapter_model.c_str());
      }
    }
    return std::nullopt;
  }
  if (cmd == "status-word" || cmd == "bus-status") {
    std::optional<uint16_t> v = Hex16(arg1);
    if (!v) return usage(cmd == "status-word" ? "status-word HEX" : "bus-status HEX");
    // Both branches of the conditional are setter calls, and it is used only to pick which one
    // runs.
    for (Station* s : targets) (cmd == "status-word") ? s->SetStatusWord(*v) : s->SetBusStatus(*v);
    return std::nullopt;
  }
  if (cmd == "block") {
    // Needs exactly three words and non-empty bytes; the name is passed as typed, and the first
    // refusing station stops the loop.
    std::optional<std::vector<uint8_t>> bytes = kestrion::ParseHexBytes(arg2);
    if (words.size() != 3 || !bytes || bytes->empty()) return usage("block NAME HEX");
    for (Station* s : targets) {
      if (std::optional<std::string> e = s->SetBlock(arg1, *bytes)) return e;
    }
    return std::nullopt;
  }
  // The value is the rest of the line joined by single spaces, so "exception 3:0-9:2" passes
  // "3:0-9:2". A switch given alone, such as "silence", passes an empty value.
  if (IsFaultSetting(cmd)) {
    std::string value;
    for (size_t i = 1; i < words.size(); ++i) value += (i > 1 ? " " : "") + words[i];
    // Valued settings other than "clear" need at least one word after the command name.
    if (!IsFaultSwitch(cmd) && cmd != "clear" && value.empty()) return StrFormat("%s needs a value", cmd.c_str());
    for (Station* s : targets) {
      if (std::optional<std::string> e = s->ApplyFault(cmd, value)) return e;
    }
    return std::nullopt;
  }
  return StrFormat("unknown command '%s'", cmd.c_str());
}

}  // namespace stationsim
