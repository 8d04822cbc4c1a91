#include "project_commands.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "catalog/catalog.h"
#include "check_command.h"
#include "core/prompter.h"
#include "core/text.h"
#include "project/editing.h"
#include "project/file_commands.h"
#include "project/project_file.h"
#include "project/value_listing.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage(const char* text) {
  std::cerr << "kestrion-cli: " << text << '\n';
  return kExitUsage;
}

void PrintValues(const Wrapper& node, int indent) {
  for (const NodeValue& v : ReadNodeValues(node, "kestrion-cli show")) {
    std::string text = v.result == 1 ? v.text : "<unreadable>";
    if (!v.choice.empty()) text += " (" + v.choice + ")";
    std::printf("%*s%-8s %-28s %s  [%s]\n", indent, "", v.memory.c_str(), v.name.c_str(), text.c_str(), v.hex.c_str());
  }
  for (const char* tag : {kMemoryMonInit, kMemoryPara, kMemoryOutput}) {
    if (node.Memory(tag)) std::printf("%*s%-8s image %s\n", indent, "", tag, node.HexImageText(tag).c_str());
  }
}

}  // namespace

int RunShowCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  std::string file;
  bool values = false;
  for (std::string_view a : args) {
    if (a == "--values") values = true;
    else if (!a.empty() && a[0] != '-' && file.empty()) file = a;
    else return Usage("usage: show FILE.kpj [--values]");
  }
  if (file.empty()) return Usage("usage: show FILE.kpj [--values]");

  ProjectWorkspace workspace(catalog);
  StreamPrompter prompter;
  OpenReport report;
  if (OpenProject(workspace, file, prompter, &report) != 1) return kExitFailure;
  const CProjectUsr& p = *report.project;
  std::printf("Project %s\n", p.GetName().c_str());
  std::printf("  File: %s\n", p.FilePath().c_str());
  std::printf("  BusType: %s (communication %s)\n", p.BusType().c_str(), CommTypeText(p.CommType()));
  std::printf("  CommInterval: %d ms, MonUpdateTime: %d ms\n", static_cast<int>(p.comm_interval), p.mon_update_time);
  std::printf("  ScanInfo: ComPortRange %s, NodeAddrRange %s, SerialCommSet %s\n", p.com_port_range.c_str(),
              p.node_addr_range.c_str(), p.scan_serial_comm_set.c_str());
  if (!p.Comment().empty()) std::printf("  Comment: %s\n", ReplaceAll(p.Comment(), "\n", " / ").c_str());
  for (const SkippedPart& part : report.not_read) {
    std::printf("  %s [%d at %s]\n", part.text.c_str(), part.code, part.location.c_str());
  }
  for (const auto& na : p.Adapters()) {
    std::printf("  NA %d: %s \"%s\" (%s)\n", na->PosNo(), na->GetModelName().c_str(), na->GetName().c_str(),
                na->Def()->id.c_str());
    std::printf("    IpAddress=%s ComPort=%s SerialCommSet=%s NodeAddr=%s\n", na->IpAddress().c_str(),
                na->ComPort().c_str(), na->SerialCommSet().c_str(), na->NodeAddr().c_str());
    if (!na->Comment().empty()) std::printf("    Comment: %s\n", na->Comment().c_str());
    if (values) PrintValues(*na, 4);
    for (const auto& io : na->Modules()) {
      std::printf("    IO %02d: %s \"%s\" (%s, %s)\n", io->PosNo(), io->GetModelName().c_str(), io->GetName().c_str(),
                  io->Def()->id.c_str(), io->Category().c_str());
      if (!io->Comment().empty()) std::printf("      Comment: %s\n", io->Comment().c_str());
      if (values) PrintValues(*io, 6);
    }
  }
  // A script must not take a partly read project for the whole file.
  return report.not_read.empty() ? kExitOk : kExitFindings;
}

namespace {

struct AdapterSpec {
  std::string model;
  std::string name;
  std::vector<std::string> modules;
};

}  // namespace

int RunNewCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  constexpr const char* kUsageText =
      "usage: new FILE.kpj --bus BUS --na MODEL[:name] [--io MODEL,MODEL,...] [--na ...] [--overwrite]";
  std::string file, bus;
  bool overwrite = false;
  std::vector<AdapterSpec> adapters;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--bus" && has_value) {
      bus = args[++i];
    } else if (a == "--na" && has_value) {
      const std::string spec(args[++i]);
      const size_t colon = spec.find(':');
      adapters.push_back({spec.substr(0, colon), colon == std::string::npos ? "" : spec.substr(colon + 1), {}});
    } else if (a == "--io" && has_value) {
      if (adapters.empty()) return Usage("--io needs a --na before it");
      for (const std::string& m : SplitFields(args[++i], ',')) {
        if (!m.empty()) adapters.back().modules.push_back(m);
      }
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      file = a;
    } else {
      return Usage(kUsageText);
    }
  }
  if (file.empty() || bus.empty() || adapters.empty()) return Usage(kUsageText);

  // The bus type as the catalog names it, or its display text.
  std::string bus_type;
  for (const std::string& b : catalog.BusTypes()) {
    if (EqualsNoCase(b, bus)) bus_type = b;
  }
  for (const std::string& b : catalog.BusTypes()) {
    if (bus_type.empty() && EqualsNoCase(catalog.Texts().GetTextIdValue(b), bus)) bus_type = b;
  }
  if (bus_type.empty()) {
    std::cerr << "kestrion-cli: unknown bus type: " << bus << "\n  bus types:";
    for (const std::string& b : catalog.BusTypes()) std::cerr << ' ' << b;
    std::cerr << '\n';
    return kExitFailure;
  }

  const std::filesystem::path path = std::filesystem::absolute(file);
  StreamPrompter prompter(overwrite ? PromptAnswer::Yes : PromptAnswer::No);
  ProjectWorkspace workspace(catalog);
  RecentFiles recent;
  ProjectCommands commands(workspace, prompter, recent, path.parent_path());
  std::string name = path.filename().string();
  if (name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".kpj")) {
    name.resize(name.size() - 4);
  }
  const NewProjectInput input{name, bus_type, path.parent_path().string()};
  if (!commands.CheckNewProject(input)) return kExitFailure;
  CProjectUsr* project = commands.CreateNewProject(input);
  project->SetFilePath(path);

  size_t module_count = 0;
  for (const AdapterSpec& spec : adapters) {
    const DeviceDef* def = catalog.FindByModel(spec.model);
    const auto* na_def = dynamic_cast<const NADef*>(def);
    if (na_def == nullptr) {
      std::cerr << "kestrion-cli: not an adapter of the catalog: " << spec.model << '\n';
      return kExitFailure;
    }
    if (!na_def->SupportsBusType(bus_type)) {
      std::cerr << "kestrion-cli: " << spec.model << " is not an adapter for " << bus_type << '\n';
      return kExitFailure;
    }
    if (!CheckEnteredText(spec.name, prompter)) return kExitFailure;
    CNAUsr* na = workspace.CreateNA(*project, na_def->id, spec.name.empty() ? na_def->name : spec.name, &prompter);
    if (na == nullptr) return kExitFailure;
    // Modules go in through the Add IO Modules rules, so a layout the program
    // refuses is refused here with the same texts.
    ModuleListEditor list(workspace, *na, prompter);
    for (const std::string& model : spec.modules) {
      const auto* io_def = dynamic_cast<const IODef*>(catalog.FindByModel(model));
      if (io_def == nullptr) {
        std::cerr << "kestrion-cli: not a module of the catalog: " << model << '\n';
        return kExitFailure;
      }
      // The Add IO Modules dialog offers only modules of the adapter's product line.
      if (!ModuleFitsAdapter(*na_def, *io_def)) {
        std::cerr << "kestrion-cli: " << io_def->name << " is not a module of the product line of " << na_def->name
                  << '\n';
        return kExitFailure;
      }
      int selected = list.Total() - 1;
      if (!list.Add(io_def, io_def->name, selected)) return kExitFailure;
      ++module_count;
    }
    list.Apply();
  }
  workspace.RenumberProject(*project, false);
  if (commands.SaveProject(*project, "", path) != 1) return kExitFailure;
  std::printf("Created %s: %zu adapter(s), %zu module(s)\n", path.c_str(), project->Adapters().size(), module_count);
  return kExitOk;
}

}  // namespace kestrion
