/*
 * Runs the scan command. It parses options into Options, resolves the bus type, builds a project
 * to hold the results, and refuses a bus without online communication. It merges the command-line
 * ranges over the project's scan settings into a ScanPlan, then runs a ScanSession through a
 * DriverBinder that loads drivers from the command-line driver folder. Found adapters and their
 * modules are printed as rows; with --save, the settings and results are applied to the project
 * and the project is written to the file. Exit codes tell apart usage errors, failures, a scan
 * that found nothing, and success.
 */
#include "scan_command.h"

#include <arpa/inet.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "core/log.h"
#include "core/numbers.h"
#include "cli_folders.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/auto_scan.h"
#include "online/binding.h"
#include "online/messages.h"
#include "project/file_commands.h"
#include "project/workspace.h"
#include "project_commands.h"

namespace kestrion {
namespace {


constexpr const char* kUsageLine =
    "usage: scan --bus BUS [--interface ADDR] [--listen MS] [--port MODBUS_PORT] [--ports A-B --nodes A-B --serial "
    "\"9600, 8, NOPARITY, 1\"] [--save FILE.kpj [--overwrite]]";

// Parsed scan options. The optional members stay empty when an option is not given, and the
// project's stored scan settings are then kept for them.
struct Options {
  std::string bus;
  std::string local_address;
  // By default the listen time is kNetworkListenMs, which is also the most --listen accepts.
  int listen_ms = kNetworkListenMs;
  std::optional<int> modbus_port;
  std::optional<std::pair<int64_t, int64_t>> ports;
  std::optional<std::pair<int64_t, int64_t>> nodes;
  std::optional<std::string> serial;
  std::string save;
  bool overwrite = false;
};

int Usage(const std::string& why) {
  std::cerr << "kestrion-cli: " << why << '\n' << kUsageLine << '\n';
  return kExitUsage;
}

// "A-B" or "A".
std::optional<std::pair<int64_t, int64_t>> ParseRange(std::string_view text) {
  // Fields are trimmed, so "3 - 7" gives (3, 7), and a single number gives the same value twice,
  // e.g. "5" gives (5, 5). More than two fields, as in "1-2-3", are refused.
  const std::vector<std::string> parts = SplitFields(text, '-');
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  const std::optional<int64_t> first = ParseInt(Trim(parts[0]));
  const std::optional<int64_t> last = parts.size() == 2 ? ParseInt(Trim(parts[1])) : first;
  if (!first || !last) return std::nullopt;
  return std::pair{*first, *last};
}

bool IsIpv4(const std::string& text) {
  in_addr addr{};
  return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

// The options, or the reason they are refused.
std::optional<Options> ParseOptions(const std::vector<std::string_view>& args, std::string& why) {
  Options o;
  // Every option except --overwrite takes the next argument as its value, even when that argument
  // starts with "--".
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--overwrite") {
      o.overwrite = true;
      continue;
    }
    // A final argument with no value after it is named in the reason: "--bus needs a value" for an
    // option, or "x: unexpected argument" for anything else.
    if (i + 1 >= args.size()) {
      why = std::string(a) + (a.rfind("--", 0) == 0 ? " needs a value" : ": unexpected argument");
      return std::nullopt;
    }
    const std::string value(args[++i]);
    if (a == "--bus") {
      o.bus = value;
    } else if (a == "--interface") {
      if (!IsIpv4(value)) {
        why = "--interface: '" + value + "' is not an IPv4 address";
        return std::nullopt;
      }
      o.local_address = value;
    } else if (a == "--listen") {
      const std::optional<int64_t> ms = ParseInt(value);
      // --listen can only shorten the listening time, to anywhere from 1 ms up to
      // kNetworkListenMs.
      if (!ms || *ms < 1 || *ms > kNetworkListenMs) {
        why = StrFormat("--listen: '%s' is not a time from 1 to %d ms", value.c_str(), kNetworkListenMs);
        return std::nullopt;
      }
      o.listen_ms = static_cast<int>(*ms);
    } else if (a == "--port") {
      const std::optional<int64_t> port = ParseInt(value);
      if (!port || *port < 1 || *port > 65535) {
        why = "--port: '" + value + "' is not a TCP port from 1 to 65535";
        return std::nullopt;
      }
      o.modbus_port = static_cast<int>(*port);
    } else if (a == "--ports" || a == "--nodes") {
      auto range = ParseRange(value);
      if (!range) {
        why = std::string(a) + ": '" + value + "' is not a range A-B";
        return std::nullopt;
      }
      (a == "--ports" ? o.ports : o.nodes) = range;
    } else if (a == "--serial") {
      o.serial = value;
    } else if (a == "--save") {
      o.save = value;
    } else {
      why = "unknown option " + std::string(a);
      return std::nullopt;
    }
  }
  // Only --bus is required here; the ranges are checked later by PlanScan.
  if (o.bus.empty()) {
    why = "--bus is missing";
    return std::nullopt;
  }
  return o;
}

// Adapters are numbered from 1 in the order they were found. Each cell is captioned by the column
// with the same index for this communication kind, stopping at whichever runs out first, columns
// or cells. Each module's text then follows on its own indented line.
void PrintRows(const ScanRows& rows, int kind) {
  const std::vector<ScanColumn> columns = ScanColumns(kind);
  for (size_t i = 0; i < rows.adapters.size(); ++i) {
    const ScanAdapterRow& row = rows.adapters[i];
    std::string line = StrFormat("NA %zu", i + 1);
    for (size_t c = 0; c < columns.size() && c < row.cells.size(); ++c) {
      line += StrFormat("  %s: %s", columns[c].caption, row.cells[c].c_str());
    }
    std::printf("%s\n", line.c_str());
    for (const ScanModuleRow& module : row.modules) std::printf("    %s\n", module.text.c_str());
  }
}

// The project the scan fills: the file to write (after the overwrite question)
// or a scratch project of the bus.
ProjectNode* ProjectFor(const Options& o, const std::string& bus_type, ProjectCommands& commands,
                        ProjectWorkspace& workspace) {
  // Without --save, the results go into an unsaved project named "scan" in the current folder.
  if (o.save.empty()) return workspace.CreateProject("scan", std::filesystem::current_path(), bus_type);
  const std::filesystem::path path = std::filesystem::absolute(o.save);
  std::string name = path.filename().string();
  // Same naming rule as "new": a .kpj ending in any case is dropped, but only from names longer
  // than four characters.
  if (name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".kpj")) name.resize(name.size() - 4);
  const NewProjectInput input{name, bus_type, path.parent_path().string(), path.filename().string()};
  // A refused new-project check gives null, which the caller turns into the failure code.
  if (!commands.CheckNewProject(input)) return nullptr;
  return commands.CreateNewProject(input);
}

}  // namespace

int RunScanCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  std::string why;
  const std::optional<Options> o = ParseOptions(args, why);
  if (!o) return Usage(why);
  const std::string bus_type = ResolveBusType(catalog, o->bus);
  if (bus_type.empty()) {
    std::cerr << "kestrion-cli: unknown bus type: " << o->bus << "\n  accepted:" << AcceptedBusNames(catalog) << '\n';
    return kExitFailure;
  }

  StreamPrompter prompter(o->overwrite ? PromptAnswer::Yes : PromptAnswer::No);
  ProjectWorkspace workspace(catalog);
  RecentFiles recent;
  // The commands work in the save file's folder, or in the current folder when nothing is saved.
  ProjectCommands commands(workspace, prompter, recent,
                           o->save.empty() ? std::filesystem::current_path()
                                           : std::filesystem::absolute(o->save).parent_path());
  ProjectNode* project = ProjectFor(*o, bus_type, commands, workspace);
  if (project == nullptr) return kExitFailure;
  const int kind = project->CommType();
  // A bus with no online communication kind or no driver is refused. The log line and the message
  // shown both name it by its display text.
  if (kind == kCommNone || kind == kCommNoDriver) {
    const std::string shown = catalog.Texts().GetTextIdValue(bus_type);
    LogKestrion(LogCategory::Error,
                StrFormat(onlmsg::kScanBusNoOnlineLog, onlcode::kBusNoOnline, shown.c_str(), "OnOnlineAutoScan"));
    std::cerr << "kestrion-cli: " << StrFormat(onlmsg::kScanBusNoOnlineBox, shown.c_str()) << '\n';
    return kExitFailure;
  }

  ScanSettings settings = ScanSettingsOf(*project);
  // Each range given on the command line replaces the project's stored value; anything not given
  // stays as stored.
  if (o->ports) std::tie(settings.first_port, settings.last_port) = *o->ports;
  if (o->nodes) std::tie(settings.first_node, settings.last_node) = *o->nodes;
  if (o->serial) settings.serial_setting = *o->serial;
  if (o->modbus_port) settings.modbus_port = *o->modbus_port;
  // PlanScan checks the merged settings together with the listen time, and its refusal text is
  // reported as a usage error.
  const ScanPlan plan = PlanScan(settings, o->listen_ms);
  if (!plan.refusal.empty()) return Usage(plan.refusal);

  DlopenDriverLoader loader;
  // loader is declared before binder, so it is built first and destroyed last.
  DriverBinder binder(workspace, loader, prompter, OnlineSettings{CliFolders().drivers, {}, "Eng"});
  ScanSession session(binder);
  const ScanOutcome outcome = session.Scan(*project, plan, o->local_address);
  // Rows are printed even when the scan failed, followed by the outcome message with the number of
  // adapters found.
  PrintRows(session.Rows(), kind);
  const size_t found = session.Rows().adapters.size();
  std::printf("%s\n", ScanOutcomeMessage(outcome, found).c_str());
  if (outcome == ScanOutcome::Failed) return kExitFailure;
  // Found-nothing has its own exit code. It is tested after the failure check, so a failed scan
  // never reports it.
  if (found == 0) return kExitNothingFound;

  if (!o->save.empty()) {
    // Settings are stored only when saving, so the written file records the ranges this scan used.
    StoreScanSettings(*project, settings);
    const std::vector<AdapterNode*> adapters = ApplyScanResult(workspace, *project, session.Results(), true, nullptr);
    // Release comes only after ApplyScanResult has read session.Results().
    session.Release();
    size_t modules = 0;
    // The module total sums the modules of the adapters the scan result added, for the summary
    // line.
    for (const AdapterNode* na : adapters) modules += na->Modules().size();
    // A failed save ends with the failure code, and no summary is printed.
    if (commands.SaveProject(*project, "", std::filesystem::absolute(o->save)) != EditResult::Done) return kExitFailure;
    std::printf("Saved %s: %zu adapter(s), %zu module(s)\n", std::filesystem::absolute(o->save).c_str(),
                adapters.size(), modules);
  }
  return kExitOk;
}

}  // namespace kestrion
