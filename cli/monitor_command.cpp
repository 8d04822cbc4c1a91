/*
 * Monitors a project's adapters online until a time limit or an interrupt. RunMonitorCommand opens
 * the project, starts a ProjectMonitor through a CLI driver binding, then loops once per update
 * period. Each pass refreshes the communication status, copies each started adapter's input and
 * output areas, lets the adapter and each placed module read their channels with ReadChannels, and
 * prints the pass with Print as a table, CSV or JSON lines. SIGINT and SIGTERM only set
 * g_interrupted, which the loop polls, so the monitor is always stopped before the command
 * returns.
 */
#include "monitor_command.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/csv.h"
#include "core/hex.h"
#include "core/text.h"
#include "online/binding.h"
#include "online_cli.h"
#include "online/monitoring.h"
#include "online/process_image_model.h"
#include "project/display_text.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "json_text.h"

namespace kestrion {
namespace {

constexpr const char* kUsageLine = "usage: monitor FILE.kpj [--adapter N] [--seconds S] [--format table|csv|jsonl] [--analog normal|dec|hex]";

// Set from the signal handler and read by the loop; an atomic flag is used so the write from the
// handler is seen by the loop.
std::atomic<bool> g_interrupted{false};
extern "C" void OnInterrupt(int) { g_interrupted = true; }

enum class Format { Table, Csv, Jsonl };

struct Options {
  std::string file;
  // Field comment already says 1-based; ParseOptions rejects values below 1, so 0 can only come
  // from the default.
  int adapter = 0;          // 1-based; 0 all
  double seconds = 0;       // 0: until interrupted
  Format format = Format::Table;
  int analog_mode = kAnalogNormal;
};

// Unlike the docs commands, args here starts after the command name, so parsing begins at index 0.
// A flag without a following value falls through to the final branch and fails.
std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--adapter" && has_value) {
      const std::optional<int64_t> n = ParseInt(args[++i]);
      if (!n || *n < 1) return std::nullopt;
      o.adapter = static_cast<int>(*n);
    } else if (a == "--seconds" && has_value) {
      // --seconds must be greater than zero; the unlimited case is reached only by leaving the
      // option out.
      const std::optional<double> s = ParseDouble(args[++i]);
      if (!s || *s <= 0) return std::nullopt;
      o.seconds = *s;
    } else if (a == "--format" && has_value) {
      const std::string_view f = args[++i];
      if (f == "table") o.format = Format::Table;
      else if (f == "csv") o.format = Format::Csv;
      else if (f == "jsonl") o.format = Format::Jsonl;
      else return std::nullopt;
    } else if (a == "--analog" && has_value) {
      const std::string_view m = args[++i];
      if (m == "normal") o.analog_mode = kAnalogNormal;
      else if (m == "dec") o.analog_mode = kAnalogRawDec;
      else if (m == "hex") o.analog_mode = kAnalogRawHex;
      else return std::nullopt;
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      o.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (o.file.empty()) return std::nullopt;
  return o;
}

// Checks in a fixed order. device 2 means failed and any other value except 1 means waiting,
// whatever bus and field power say; for bus and field power, 2 marks a fault.
const char* StateText(const CommStatus& s) {
  if (s.device == 2) return "FAILED";
  if (s.device != 1) return "WAITING";
  if (s.bus == 2 && s.field_power == 2) return "BUS FAULT, FIELD POWER OFF";
  if (s.bus == 2) return "BUS FAULT";
  if (s.field_power == 2) return "FIELD POWER OFF";
  return "OK";
}

// The state of an adapter as one fixed word, for scripts.
const char* StateWord(const CommStatus& s) {
  if (s.device == 2) return "failed";
  if (s.device != 1) return "waiting";
  if (s.bus == 2 && s.field_power == 2) return "bus_fault_field_power_off";
  if (s.bus == 2) return "bus_fault";
  if (s.field_power == 2) return "field_power_off";
  return "ok";
}

// The adapter's bus address alone: the IP address, or COMn (with "/node" on a
// multi-drop line), as `new --na MODEL@ADDRESS` takes it.
std::string AddressAlone(const AdapterNode& adapter) {
  // Example: COM port "3" with node address "5" gives "COM3/5". An adapter with neither an IP
  // address nor a COM port gives an empty string.
  if (!adapter.IpAddress().empty()) return adapter.IpAddress();
  if (adapter.ComPort().empty()) return {};
  std::string address = "COM" + adapter.ComPort();
  if (!adapter.NodeAddress().empty()) address += "/" + adapter.NodeAddress();
  return address;
}

// Now as ISO 8601 in UTC with milliseconds.
std::string IsoTimestamp(std::chrono::system_clock::time_point now) {
  // Whole milliseconds are split into seconds for gmtime_r and a remainder for the fraction: 1234
  // ms after the epoch gives seconds 1 and ".234".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return StrFormat("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                   utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
}

// A value text as a JSON number: hex ("0x00FF", the raw hex mode) as its
// integer, decimal text as it stands; text that is no number stays a string.
std::string JsonValue(const std::string& text) {
  static const std::regex json_number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
  // Text that is already a valid JSON number is returned unchanged.
  if (std::regex_match(text, json_number)) return text;
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
    // "0x00FF" becomes "255".
    if (const std::optional<uint32_t> raw = ParseHexNumber(text)) return std::to_string(*raw);
  }
  // Other text that ParseDouble accepts, but that JSON's number grammar rejects, is rewritten in
  // shortest form by to_chars.
  if (const std::optional<double> number = ParseDouble(text)) {
    char shortest[32];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, *number).ptr;
    return std::string(shortest, end);
  }
  return JsonText(text);
}

// One channel value as printed.
struct ChannelValue {
  int slot = 0;
  const char* direction = "in";
  std::string name;
  std::string value;
  // The existing comments distinguish the two units. Table and CSV print unit, while JSON lines
  // print value_unit.
  std::string unit;         // as the Process Image shows it: "(V)"
  std::string value_unit;   // the unit the value is in: "V"
};

// The node's channels of one direction, from its part of the area as last read.
void ReadChannels(std::span<const uint8_t> area_bytes, Node& node, int slot, int area, int analog_mode,
                  std::vector<ChannelValue>& out) {
  // A node without a definition contributes no channels.
  const DeviceDef* def = node.Definition();
  if (def == nullptr) return;
  const std::vector<ChannelDef>& channels = area == kAreaInput ? def->inputs : def->outputs;
  const size_t offset = static_cast<size_t>(PlacementOf(node).offset[area]);
  const size_t size = static_cast<size_t>(DriverBinder::NodeAreaSize(node, area));
  // The node's slice is placement offset plus area size. When the slice would run past the bytes
  // read, the node is skipped instead of reading out of range.
  if (channels.empty() || offset + size > area_bytes.size()) return;
  const std::span<const uint8_t> bytes = area_bytes.subspan(offset, size);
  const std::vector<uint8_t>* para = node.Memory(kMemoryPara);
  // The parameter image, when present, lets ChannelMapFor pick the conversion that a parameter
  // selects.
  const std::span<const uint8_t> para_bytes = para ? std::span<const uint8_t>(*para) : std::span<const uint8_t>();
  for (const ChannelDef& channel : channels) {
    const LinearMap map = ChannelMapFor(*def, channel, para_bytes, node.GetMemoryOrder());
    ChannelValue v;
    v.slot = slot;
    v.direction = area == kAreaInput ? "in" : "out";
    v.name = channel.name;
    ReadValueFromBytes(v.value, bytes, "monitor", AnalogValueForm(analog_mode, channel.conversion.kind), AddressOf(channel), node.GetMemoryOrder(),
                       &map, channel.name);
    v.unit = ChannelUnit(node, channel);
    v.value_unit = ChannelValueUnit(node, channel);
    out.push_back(std::move(v));
  }
}

// t is the seconds since the start and number is the adapter's 1-based index. The CSV status row
// uses slot 0, direction "status", and device/bus/field power joined by '/'.
void Print(Format format, double t, int number, AdapterNode& adapter, const CommStatus& status,
           const std::vector<ChannelValue>& values) {
  const std::string model = adapter.GetModelName();
  const std::string address = adapter.AddressTextShort();
  switch (format) {
    case Format::Table:
      std::printf("[%7.2f s] NA %d %s (%s): %s (device %d, bus %d, field power %d)\n", t, number, model.c_str(),
                  address.c_str(), StateText(status), status.device, status.bus, status.field_power);
      for (const ChannelValue& v : values) {
        std::printf("    %02d %-3s %-24s %12s %s\n", v.slot, v.direction, v.name.c_str(), v.value.c_str(), v.unit.c_str());
      }
      break;
    case Format::Csv:
      std::printf("%.2f,%d,0,status,%s,%d/%d/%d,\n", t, number, CsvField(StateText(status)).c_str(), status.device,
                  status.bus, status.field_power);
      for (const ChannelValue& v : values) {
        std::printf("%.2f,%d,%d,%s,%s,%s,%s\n", t, number, v.slot, v.direction, CsvField(v.name).c_str(),
                    CsvField(v.value).c_str(), CsvField(v.unit).c_str());
      }
      break;
    case Format::Jsonl: {
      // Values read while the station does not answer are the last ones it gave.
      const bool stale = status.device != 1;
      // Every text field passes through JsonText, while value goes through JsonValue so that
      // numbers stay numbers.
      std::string line = StrFormat(
          "{\"ts\":%s,\"t\":%s,\"adapter\":%d,\"name\":%s,\"model\":%s,\"address\":%s,\"state\":\"%s\","
          "\"device\":%d,\"bus\":%d,\"field_power\":%d,\"channels\":[",
          JsonText(IsoTimestamp(std::chrono::system_clock::now())).c_str(), FormatFixed(t, 2).c_str(), number,
          JsonText(adapter.GetName()).c_str(), JsonText(model).c_str(), JsonText(AddressAlone(adapter)).c_str(),
          StateWord(status), status.device, status.bus, status.field_power);
      for (size_t i = 0; i < values.size(); ++i) {
        const ChannelValue& v = values[i];
        line += StrFormat("%s{\"slot\":%d,\"dir\":\"%s\",\"name\":%s,\"value\":%s,\"unit\":%s,\"stale\":%s}",
                          i ? "," : "", v.slot, v.direction, JsonText(v.name).c_str(), JsonValue(v.value).c_str(),
                          JsonText(v.value_unit).c_str(), stale ? "true" : "false");
      }
      std::printf("%s]}\n", line.c_str());
      break;
    }
  }
}

}  // namespace

int RunMonitorCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  const std::optional<Options> options = ParseOptions(args);
  if (!options) {
    std::cerr << kUsageLine << '\n';
    return kExitUsage;
  }
  ProjectWorkspace workspace(catalog);
  StreamPrompter prompter;
  CliDriverBinding driver(workspace, prompter);
  DriverBinder& binder = driver.Binder();
  OpenReport report;
  if (OpenProject(workspace, options->file, prompter, &report) != OpenResult::Opened) return kExitFailure;
  ProjectNode& project = *report.project;
  // An --adapter number larger than the project's adapter count is a usage error.
  if (!AdapterNumberFits(project, options->adapter)) return kExitUsage;

  MonitorHost host;
  ProjectMonitor monitor(binder, host);
  // Start must return 1; otherwise no adapter is online and the command ends with
  // kExitNoCommunication before any output.
  if (monitor.Start(project) != 1) return kExitNoCommunication;

  // Handlers are installed only after the monitor has started, and are reset to the defaults once
  // it stops.
  std::signal(SIGINT, &OnInterrupt);
  std::signal(SIGTERM, &OnInterrupt);
  if (options->format == Format::Csv) std::printf("time_s,adapter,slot,direction,channel,value,unit\n");
  const auto start = std::chrono::steady_clock::now();
  // The project's update time is raised to at least 100 ms: a mon_update_time of 50 gives a 100 ms
  // period.
  const auto period = std::chrono::milliseconds(std::max(project.mon_update_time, 100));
  // Records per adapter whether it ever reported device state 1; this list decides the exit code.
  std::vector<bool> communicated(project.Adapters().size(), false);
  for (auto next = start; !g_interrupted;) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is checked before a pass, so the last pass runs at most one period after the limit.
    if (options->seconds > 0 && t > options->seconds) break;
    monitor.UpdateCommStatusOfAllProjects();
    for (size_t i = 0; i < project.Adapters().size(); ++i) {
      if (options->adapter && static_cast<int>(i) + 1 != options->adapter) continue;
      AdapterNode& adapter = *project.Adapters()[i];
      const AdapterLink* link = DriverBinder::Link(adapter);
      // An adapter with no link, or whose link has not started, is printed with kNoCommStatus and
      // without channels.
      const CommStatus status = link && link->started ? link->last_status : kNoCommStatus;
      if (status.device == 1) communicated[i] = true;
      std::vector<ChannelValue> values;
      if (link && link->started) {
        for (const int area : {kAreaInput, kAreaOutput}) {
          // One copy of the whole area from the driver, then every node reads its part.
          if (binder.GetOnlineData(adapter, true, area, 0, "monitor", false, false) == nullptr) continue;
          const std::span<const uint8_t> bytes = binder.Area(adapter, area);
          // The adapter reads its own channels as slot 0. Modules follow with their position
          // numbers, but only those with a sequence number above zero.
          ReadChannels(bytes, adapter, 0, area, options->analog_mode, values);
          for (const auto& module : adapter.Modules()) {
            if (PlacementOf(*module).seq_no > 0) ReadChannels(bytes, *module, module->PositionNumber(), area, options->analog_mode, values);
          }
        }
      }
      Print(options->format, t, static_cast<int>(i) + 1, adapter, status, values);
    }
    // The flush lets a pipe reading this output see each pass as soon as it is printed.
    std::fflush(stdout);
    // The next deadline advances from the previous one instead of from now, so slow passes do not
    // stretch the schedule.
    next += period;
    while (!g_interrupted && std::chrono::steady_clock::now() < next) {
      // Sleeps in slices of at most 50 ms, so an interrupt ends the wait within about 50 ms.
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          std::chrono::milliseconds(50), next - std::chrono::steady_clock::now()));
    }
  }
  monitor.Stop(project, false);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  // Exits with kExitOk when any monitored adapter communicated at least once, and
  // kExitNoCommunication otherwise.
  const bool any = std::find(communicated.begin(), communicated.end(), true) != communicated.end();
  return any ? kExitOk : kExitNoCommunication;
}

}  // namespace kestrion
