/*
 * Runs the show and new commands on project files. show opens a project with OpenProject and
 * prints its settings, the parts the reader skipped, and each adapter with its modules. It prints
 * them as indented text or as one JSON document built with JsonWriter, with typed values from
 * ReadNodeValues when asked. new parses --bus, --na and --io into AdapterSpec records, resolves
 * the bus type and creates the project through ProjectCommands. It adds each adapter either
 * straight through the workspace or, when an address is given, through ProjectEditor, and adds its
 * modules through ModuleListEditor; then it renumbers and saves. Both commands return process exit
 * codes, and their refusals list the names the catalog accepts.
 */
#include "project_commands.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "check_command.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/text.h"
#include "project/editing.h"
#include "project/file_commands.h"
#include "project/project_file.h"
#include "project/value_listing.h"
#include "json_text.h"
#include "project/workspace.h"

namespace kestrion {
namespace {


// Prints the message on standard error and returns the usage exit code, so a caller can return the
// call directly.
int Usage(const char* text) {
  std::cerr << "kestrion-cli: " << text << '\n';
  return kExitUsage;
}

// Prints one line per typed value: memory tag, name, text, an optional choice in parentheses, and
// the raw hex. A value whose read result is not Done shows as <unreadable>. After the values comes
// a hex image line for each of the three memory tags the node has.
void PrintValues(const Node& node, int indent) {
  for (const NodeValue& v : ReadNodeValues(node, "kestrion-cli show")) {
    std::string text = v.result == ValueResult::Done ? v.text : "<unreadable>";
    if (!v.choice.empty()) text += " (" + v.choice + ")";
    // %*s with an empty string pads by indent spaces, so indent 4 puts four blanks before the
    // memory tag.
    std::printf("%*s%-8s %-28s %s  [%s]\n", indent, "", v.memory.c_str(), v.name.c_str(), text.c_str(), v.hex.c_str());
  }
  // Tags whose memory the node lacks are skipped, so a node without output memory prints no output
  // image line.
  for (const char* tag : {kMemoryMonInit, kMemoryPara, kMemoryOutput}) {
    if (node.Memory(tag)) std::printf("%*s%-8s image %s\n", indent, "", tag, node.HexImageText(tag).c_str());
  }
}

// Appends a "values" array to the open JSON object. The value text is written even when readable
// is false, so a reader of the JSON has to check readable before using value.
void JsonValues(JsonWriter& json, const Node& node) {
  json.BeginArray("values");
  for (const NodeValue& v : ReadNodeValues(node, "kestrion-cli show")) {
    json.BeginObject()
        .String("memory", v.memory)
        .String("name", v.name)
        .Bool("readable", v.result == ValueResult::Done)
        .String("value", v.text)
        .String("raw", v.hex)
        .String("choice", v.choice)
        .EndObject();
  }
  json.EndArray();
}

// The whole project as one document: settings, parts not read, adapters with
// their modules, and every value.
void PrintProjectJson(const ProjectNode& p, const OpenReport& report) {
  // The nesting follows the tree: a project object, then a not_read array, then an adapters array
  // in which each adapter holds its values and a modules array.
  JsonWriter json;
  json.BeginObject()
      .String("project", p.GetName())
      .String("file", p.FilePath().string())
      .String("bus_type", p.BusType())
      .String("communication", CommTypeText(p.CommType()))
      .Number("comm_interval_ms", static_cast<long long>(p.comm_interval))
      .Number("mon_update_time_ms", p.mon_update_time)
      .String("comment", p.Comment());
  json.BeginArray("not_read");
  // Each part the reader skipped becomes an object with its code, location and text, so a script
  // can tell which sections are missing.
  for (const SkippedPart& part : report.not_read) {
    json.BeginObject().Number("code", part.code).String("location", part.location).String("text", part.text).EndObject();
  }
  json.EndArray().BeginArray("adapters");
  for (const auto& na : p.Adapters()) {
    json.BeginObject()
        .Number("position", na->PositionNumber())
        .String("model", na->GetModelName())
        .String("id", na->Def()->id)
        .String("name", na->GetName())
        .String("ip_address", na->IpAddress())
        .String("com_port", na->ComPort())
        .String("serial_comm_set", na->SerialParameters())
        .String("node_addr", na->NodeAddress())
        .String("comment", na->Comment());
    // An adapter's values sit inside the adapter object, ahead of its modules array.
    JsonValues(json, *na);
    json.BeginArray("modules");
    for (const auto& io : na->Modules()) {
      json.BeginObject()
          .Number("slot", io->PositionNumber())
          .String("model", io->GetModelName())
          .String("id", io->Def()->id)
          .String("name", io->GetName())
          .String("category", io->Category())
          .String("comment", io->Comment());
      JsonValues(json, *io);
      json.EndObject();
    }
    // Closes the modules array first, then the adapter object, matching the order in which they
    // were opened.
    json.EndArray().EndObject();
  }
  json.EndArray().EndObject();
  std::printf("%s\n", json.Text().c_str());
}

}  // namespace

// Flags may come in any order, and exactly one argument not starting with '-' is the file. A
// second file name, an unknown flag or an empty argument all end with the usage code.
int RunShowCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  constexpr const char* kShowUsage = "usage: show FILE.kpj [--values] [--json]";
  std::string file;
  bool values = false;
  bool json = false;
  for (std::string_view a : args) {
    if (a == "--values") values = true;
    else if (a == "--json") json = true;
    else if (!a.empty() && a[0] != '-' && file.empty()) file = a;
    else return Usage(kShowUsage);
  }
  // Flags alone, as in "show --json", are refused as well.
  if (file.empty()) return Usage(kShowUsage);

  ProjectWorkspace workspace(catalog);
  StreamPrompter prompter;
  OpenReport report;
  // Any result other than Opened ends with the failure code before anything is printed.
  if (OpenProject(workspace, file, prompter, &report) != OpenResult::Opened) return kExitFailure;
  const ProjectNode& p = *report.project;
  // A script must not take a partly read project for the whole file.
  const int result = report.not_read.empty() ? kExitOk : kExitFindings;
  // JSON output skips the text listing entirely but returns the same exit code.
  if (json) {
    PrintProjectJson(p, report);
    return result;
  }
  std::printf("Project %s\n", p.GetName().c_str());
  std::printf("  File: %s\n", p.FilePath().c_str());
  std::printf("  BusType: %s (communication %s)\n", p.BusType().c_str(), CommTypeText(p.CommType()));
  // comm_interval is cast to int so that it matches %d.
  std::printf("  CommInterval: %d ms, MonUpdateTime: %d ms\n", static_cast<int>(p.comm_interval), p.mon_update_time);
  std::printf("  ScanInfo: ComPortRange %s, NodeAddrRange %s, SerialCommSet %s\n", p.com_port_range.c_str(),
              p.node_addr_range.c_str(), p.scan_serial_parameters.c_str());
  // Newlines in the comment become " / " so the comment stays on one line, e.g. "a\nb" prints as
  // "a / b".
  if (!p.Comment().empty()) std::printf("  Comment: %s\n", ReplaceAll(p.Comment(), "\n", " / ").c_str());
  for (const SkippedPart& part : report.not_read) {
    std::printf("  %s [%d at %s]\n", part.text.c_str(), part.code, part.location.c_str());
  }
  for (const auto& na : p.Adapters()) {
    std::printf("  NA %d: %s \"%s\" (%s)\n", na->PositionNumber(), na->GetModelName().c_str(), na->GetName().c_str(),
                na->Def()->id.c_str());
    std::printf("    IpAddress=%s ComPort=%s SerialCommSet=%s NodeAddr=%s\n", na->IpAddress().c_str(),
                na->ComPort().c_str(), na->SerialParameters().c_str(), na->NodeAddress().c_str());
    if (!na->Comment().empty()) std::printf("    Comment: %s\n", na->Comment().c_str());
    // Values are indented two columns deeper than the line they belong to: 4 under an adapter, 6
    // under a module.
    if (values) PrintValues(*na, 4);
    for (const auto& io : na->Modules()) {
      // %02d pads the slot number, so slot 3 prints as "IO 03".
      std::printf("    IO %02d: %s \"%s\" (%s, %s)\n", io->PositionNumber(), io->GetModelName().c_str(), io->GetName().c_str(),
                  io->Def()->id.c_str(), io->Category().c_str());
      if (!io->Comment().empty()) std::printf("      Comment: %s\n", io->Comment().c_str());
      if (values) PrintValues(*io, 6);
    }
  }
  return result;
}

namespace {

// One --na argument after parsing, together with the models of the --io options that follow it
// before the next --na.
struct AdapterSpec {
  std::string model;
  std::string name;
  std::string address;   // after '@': an IP address, or COMn or COMn/node
  std::vector<std::string> modules;
};

// MODEL[:name][@ADDRESS]
AdapterSpec ParseAdapterSpec(std::string_view text) {
  AdapterSpec spec;
  std::string rest(text);
  if (const size_t at = rest.rfind('@'); at != std::string::npos) {
    spec.address = rest.substr(at + 1);
    rest.resize(at);
  }
  // The first ':' separates model from name, so a name may contain ':'. Without a ':', all of the
  // rest is the model and the name stays empty.
  const size_t colon = rest.find(':');
  spec.model = rest.substr(0, colon);
  if (colon != std::string::npos) spec.name = rest.substr(colon + 1);
  return spec;
}

}  // namespace

// Short names of the shipped bus types, for typing.
constexpr std::pair<const char*, const char*> kBusShortNames[] = {
    {"tcp", "IDB_ModbusTCP"}, {"rs232", "IDB_Modbus232"}, {"rs485", "IDB_Modbus485"}, {"powerlink", "IDB_Powerlink"}};

// The catalog's bus type named by its short name, its ID or its display text
// (any case); empty when none.
std::string ResolveBusType(const Catalog& catalog, std::string_view name) {
  // Bus types are tried in catalog order, and the first match wins. For each one, the ID and its
  // display text are compared first, then the short-name table; a short name matches only when the
  // catalog holds that exact ID. So "RS485" resolves only if the catalog lists IDB_Modbus485.
  for (const std::string& b : catalog.BusTypes()) {
    if (EqualsNoCase(b, name) || EqualsNoCase(catalog.Texts().GetTextIdValue(b), name)) return b;
    for (const auto& [short_name, id] : kBusShortNames) {
      if (EqualsNoCase(short_name, name) && b == id) return b;
    }
  }
  return {};
}

// Each catalog bus type goes on its own line with a leading newline, and with its short name in
// front when the table has one, e.g. "\n  tcp (IDB_ModbusTCP)". The leading newline places the
// list under the "accepted:" prefix that callers print.
std::string AcceptedBusNames(const Catalog& catalog) {
  std::string text;
  for (const std::string& b : catalog.BusTypes()) {
    std::string names = b;
    for (const auto& [short_name, id] : kBusShortNames) {
      if (b == id) names = std::string(short_name) + " (" + b + ")";
    }
    text += "\n  " + names;
  }
  return text;
}

namespace {

template <typename Def, typename Filter>
std::string AcceptedModels(const std::vector<const Def*>& defs, Filter accepted) {
  std::string text;
  for (const Def* def : defs) {
    if (accepted(*def)) text += " " + def->name;
  }
  return text;
}

// Prints the refusal and the accepted names on standard error and returns the failure code rather
// than the usage code.
int NotAccepted(const std::string& what, const std::string& accepted) {
  std::cerr << "kestrion-cli: " << what << "\n  accepted:" << accepted << '\n';
  return kExitFailure;
}

// The communication settings of "@ADDRESS" for an adapter of this kind, with
// the Add Network Adapter dialog's proposals for what the address leaves out.
std::optional<CommSettings> AddressSettings(const std::string& address, int kind, const NADef& def,
                                            const AdapterCommProposal& proposal) {
  CommSettings comm;
  // For Ethernet kinds the whole address is taken as the IP address without checking it here; the
  // Add Network Adapter checks run later, in AddAdapter.
  if (IsEthernetKind(kind)) {
    comm.ip_address = address;
    return comm;
  }
  // Kinds that are neither Ethernet nor serial take no address, and the caller reports the address
  // as unusable.
  if (!IsSerialKind(kind)) return std::nullopt;
  std::string_view port = address;
  std::string_view node;
  // "COM3/5" splits into port "COM3" and node "5"; without a slash the node stays empty.
  if (const size_t slash = port.find('/'); slash != std::string_view::npos) {
    node = port.substr(slash + 1);
    port = port.substr(0, slash);
  }
  // The port needs at least one character after a COM prefix in any case: "com7" passes, while
  // "COM" and "LPT1" do not.
  if (port.size() < 4 || !EqualsNoCase(port.substr(0, 3), "COM")) return std::nullopt;
  const AdapterCommForm form = AdapterCommDefaults(def, kind, proposal);
  // Only the part after COM is stored, so COM7 becomes "7".
  comm.com_port = std::string(port.substr(3));
  // The serial parameters always come from the dialog's defaults. The node comes from the defaults
  // only when the address gives none: COM3 takes the proposed node, while COM3/5 takes 5.
  comm.serial_comm_set = form.serial_comm_set;
  comm.node_addr = node.empty() ? form.node_addr : std::string(node);
  return comm;
}

}  // namespace

// An option that takes a value matches only when a value follows it, so a trailing "--bus" with
// nothing after it falls through to the usage text. Each --io attaches to the latest --na, so the
// order on the command line decides which adapter gets which modules.
int RunNewCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  constexpr const char* kUsageText =
      "usage: new FILE.kpj --bus BUS --na MODEL[:name][@ADDRESS] [--io MODEL,MODEL,...] [--na ...] [--scan-port PORT]\n"
      "           [--overwrite]";
  std::string file, bus;
  bool overwrite = false;
  // 502, the standard Modbus TCP port, is the scan port unless --scan-port gives another; it is
  // stored on the new project.
  int scan_port = 502;
  std::vector<AdapterSpec> adapters;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--bus" && has_value) {
      bus = args[++i];
    } else if (a == "--na" && has_value) {
      adapters.push_back(ParseAdapterSpec(args[++i]));
    } else if (a == "--io" && has_value) {
      if (adapters.empty()) return Usage("--io needs a --na before it");
      // Empty fields are dropped, so "A,,B," adds only A and B.
      for (const std::string& m : SplitFields(args[++i], ',')) {
        if (!m.empty()) adapters.back().modules.push_back(m);
      }
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (a == "--scan-port" && has_value) {
      const std::optional<int64_t> port = ParseInt(args[++i]);
      if (!port || *port < 1 || *port > 65535) return Usage("--scan-port: a TCP port from 1 to 65535");
      scan_port = static_cast<int>(*port);
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      file = a;
    } else {
      return Usage(kUsageText);
    }
  }
  if (file.empty() || bus.empty() || adapters.empty()) return Usage(kUsageText);

  const std::string bus_type = ResolveBusType(catalog, bus);
  if (bus_type.empty()) return NotAccepted("unknown bus type: " + bus, AcceptedBusNames(catalog));

  const std::filesystem::path path = std::filesystem::absolute(file);
  // The prompter's answer follows --overwrite, so a question on the way, such as whether to
  // replace an existing file, gets Yes only when --overwrite is given.
  StreamPrompter prompter(overwrite ? PromptAnswer::Yes : PromptAnswer::No);
  ProjectWorkspace workspace(catalog);
  RecentFiles recent;
  ProjectCommands commands(workspace, prompter, recent, path.parent_path());
  ProjectEditor editor(workspace, prompter, &commands);
  std::string name = path.filename().string();
  // The project name is the file name without a .kpj ending in any case: "Line1.KPJ" gives
  // "Line1", while a file named just ".kpj" keeps its name because the name must be longer than
  // four characters.
  if (name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".kpj")) {
    name.resize(name.size() - 4);
  }
  const NewProjectInput input{name, bus_type, path.parent_path().string(), path.filename().string()};
  // The new-project check runs before anything is created; a refusal ends with the failure code.
  if (!commands.CheckNewProject(input)) return kExitFailure;
  ProjectNode* project = commands.CreateNewProject(input);
  project->scan_modbus_port = scan_port;

  // Flat lists of every adapter and module definition in the catalog, used only to build the
  // accepted names in refusals.
  std::vector<const NADef*> adapter_defs;
  for (const auto& na : catalog.Adapters()) adapter_defs.push_back(na.get());
  std::vector<const IODef*> module_defs;
  for (const IOCategory& category : catalog.Categories()) {
    module_defs.insert(module_defs.end(), category.modules.begin(), category.modules.end());
  }

  size_t module_count = 0;
  for (const AdapterSpec& spec : adapters) {
    // FindByModel may return a definition of another kind. The cast then gives null, so a module
    // model given to --na is refused like an unknown model.
    const auto* na_def = dynamic_cast<const NADef*>(catalog.FindByModel(spec.model));
    if (na_def == nullptr || !na_def->SupportsBusType(bus_type)) {
      return NotAccepted(spec.model + " is not an adapter of the catalog for " + bus_type,
                         AcceptedModels(adapter_defs, [&](const NADef& d) { return d.SupportsBusType(bus_type); }));
    }
    if (!CheckEnteredText(spec.name, prompter)) return kExitFailure;
    // The adapter title is the typed name or, when none was typed, the definition's name.
    const std::string title = spec.name.empty() ? na_def->name : spec.name;
    AdapterNode* na = nullptr;
    if (spec.address.empty()) {
      na = workspace.CreateAdapter(*project, na_def->id, title, &prompter);
    } else {
      // With an address the adapter goes in through the Add Network Adapter
      // dialog's checks (format, node range, an address already in use).
      const int kind = CommTypeCodeFor(*na_def, CommTypeText(project->CommType()));
      const std::optional<CommSettings> comm =
          AddressSettings(spec.address, kind, *na_def, editor.ProposeAdapterComm(*project));
      if (!comm) {
        std::cerr << "kestrion-cli: " << spec.address << " is not an address for " << bus_type
                  << " (an IP address, or COMn or COMn/node for serial lines)\n";
        return kExitFailure;
      }
      na = editor.AddAdapter(*project, NewAdapterInput{na_def, title, *comm});
    }
    // Either path may refuse the adapter and return null; the command then ends without saving.
    if (na == nullptr) return kExitFailure;
    // Modules go in through the Add IO Modules rules, so a layout the program
    // refuses is refused here with the same texts.
    ModuleListEditor list(workspace, *na, prompter);
    for (const std::string& model : spec.modules) {
      const auto* io_def = dynamic_cast<const IODef*>(catalog.FindByModel(model));
      // The Add IO Modules dialog offers only modules of the adapter's product line.
      if (io_def == nullptr || !ModuleFitsAdapter(*na_def, *io_def)) {
        return NotAccepted(model + " is not a module of the catalog for " + na_def->name,
                           AcceptedModels(module_defs, [&](const IODef& d) { return ModuleFitsAdapter(*na_def, d); }));
      }
      // selected starts at the last current row, which is -1 for an empty list, and serves as the
      // anchor for Add.
      int selected = list.Total() - 1;
      if (!list.Add(io_def, io_def->name, selected)) return kExitFailure;
      // Counts only modules that were added, for the summary line.
      ++module_count;
    }
    // The list is applied once per adapter, after all of that adapter's models have passed.
    list.Apply();
  }
  // Renumbering runs once, after every adapter and module is in and before the save.
  workspace.RenumberProject(*project, false);
  if (commands.SaveProject(*project, "", path) != EditResult::Done) return kExitFailure;
  // The summary counts adapters from the project and modules from module_count.
  std::printf("Created %s: %zu adapter(s), %zu module(s)\n", path.c_str(), project->Adapters().size(), module_count);
  return kExitOk;
}

}  // namespace kestrion
