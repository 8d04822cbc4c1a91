// kestrion-cli: the headless front-end of Kestrion.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "core/hex.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/prompter.h"
#include "check_command.h"
#include "kestrion_cli_help.h"
#include "cli_folders.h"
#include "docs_commands.h"
#include "monitor_command.h"
#include "send_command.h"
#include "special_command.h"
#include "scan_command.h"
#include "transfer_commands.h"
#include "project_commands.h"
#include "stderr_log.h"
#include "shell/app_config.h"
#include "shell/config_file.h"
#include "core/version_info.h"

namespace {

using namespace kestrion;


// The full help text, printed on standard output for --help and on standard error after a usage
// error.
constexpr const char* kUsage = kKestrionCliHelp;

// Renders a log switch as the "1" or "0" that config show prints.
const char* Flag(bool on) { return on ? "1" : "0"; }

// Prints one Key=Value line per setting: folders first, then configuration values, then the window
// and file log switches and the log limits. ViewModeIndex falls back to 0 for a view mode it does
// not know.
void PrintConfig(const AppConfig& c, const WorkingFolders& f) {
  const LogSwitches& s = c.log;
  std::printf("Layout=%s\n", f.layout == FolderLayout::Installed ? "installed" : "portable");
  std::printf("ProgramFolder=%s\n", f.program.c_str());
  std::printf("ConfigFile=%s\n", f.ConfigFile().c_str());
  std::printf("LogFolder=%s\n", f.log.c_str());
  std::printf("TempFolder=%s\n", f.tmp.c_str());
  std::printf("StartPageFolder=%s\n", f.startup_offline.c_str());
  std::printf("DriverFolder=%s\n", f.drivers.c_str());
  std::printf("ProjectFolder=%s\n", f.projects.c_str());
  std::printf("Copyright=%s\n", c.copyright.c_str());
  std::printf("Language=%s\n", c.language.c_str());
  std::printf("StartUpTitle=%s\n", c.startup_title.c_str());
  std::printf("StartUpPath=%s\n", c.startup_path.c_str());
  std::printf("ViewMode=%s\n", c.view_mode.c_str());
  std::printf("ViewModeIndex=%d\n", ViewModeIndex(c.view_mode, 0));
  std::printf("PrjUsrFolder=%s\n", c.prj_usr_folder.c_str());
  std::printf("WndGeneral=%s\nWndError=%s\nWndCommunication=%s\nWndDeveloper=%s\n",
              Flag(s.wnd_general), Flag(s.wnd_error), Flag(s.wnd_communication), Flag(s.wnd_developer));
  std::printf("FileGeneral=%s\nFileError=%s\nFileCommunication=%s\nFileDeveloper=%s\n",
              Flag(s.file_general), Flag(s.file_error), Flag(s.file_communication),
              Flag(s.file_developer));
  std::printf("MaxWndDisplay=%d\n", s.max_wnd_display);
  std::printf("MaxLogFileSize=%d\n", c.max_log_file_size);
  std::printf("EraseOldLogFileDays=%d\n", c.erase_old_log_file_days);
}

// Exits with kExitFailure when the configuration file cannot be read; ReadCliConfig has already
// said why through the prompter.
int ConfigShow() {
  WorkingFolders folders;
  AppConfig config;
  StreamPrompter prompter;
  if (!ReadCliConfig(folders, config, prompter)) return kExitFailure;
  PrintConfig(config, folders);
  return kExitOk;
}

// Loads the catalog in the configured language; false after a failed reader.
bool LoadCatalog(Catalog& catalog) {
  // The folders locate the program folder that holds the catalog files, and the configuration
  // supplies the language.
  WorkingFolders folders;
  AppConfig config;
  StreamPrompter prompter;
  if (!ReadCliConfig(folders, config, prompter)) return false;
  // LoadAll returns 1 on success; any other value counts as failure.
  return catalog.LoadAll(folders.program, config.language) == 1;
}

// A 16-bit product id as "0x" followed by four hex digits; product id 258 gives "0x" plus the four
// digits of 0x102.
std::string Hex16(uint16_t value) { return "0x" + IntToHex(value, 4); }

// Lists the extra bus types only when bus_num is 2 or more. Example: bus_type "A", more_bus_types
// {"B"} and bus_num 2 give "A,B"; with bus_num 1 the result is just "A".
std::string BusTypes(const NADef& na) {
  std::string text = na.bus_type;
  if (na.bus_num >= 2) {
    for (const std::string& more : na.more_bus_types) text += "," + more;
  }
  return text;
}

// Prints a fixed-width table of adapters, then one of modules. Modules are listed in catalog
// category order, while the count in the heading comes from ModulesById.
int CatalogList() {
  StreamPrompter prompter;
  Catalog catalog(&prompter);
  if (!LoadCatalog(catalog)) return kExitFailure;
  std::printf("Adapters (%zu)\n", catalog.Adapters().size());
  std::printf("  %-12s %-9s %-28s %6s %6s %6s %6s %6s\n", "Model", "ProductId", "BusTypes", "MaxExp",
              "InMax", "OutMax", "IOMax", "PwrIOs");
  for (const auto& na : catalog.Adapters()) {
    std::printf("  %-12s %-9s %-28s %6s %6s %6s %6s %6s\n", na->name.c_str(), Hex16(na->product_id).c_str(),
                BusTypes(*na).c_str(), na->max_expansion.value.c_str(), na->input_max_size.value.c_str(),
                na->output_max_size.value.c_str(), na->io_max_data_size.value.c_str(),
                na->max_power_for_ios.value.c_str());
  }
  std::printf("Modules (%zu)\n", catalog.ModulesById().size());
  std::printf("  %-12s %-8s %-9s %5s %5s %5s %6s\n", "Model", "Category", "ProductId", "In", "Out", "Para",
              "5V mA");
  for (const IOCategory& category : catalog.Categories()) {
    for (const IODef* io : category.modules) {
      std::printf("  %-12s %-8s %-9s %5d %5d %5d %6s\n", io->name.c_str(), io->category.c_str(),
                  Hex16(io->product_id).c_str(), io->input_length, io->output_length, io->para_length,
                  io->power_dissipation.value.c_str());
    }
  }
  return kExitOk;
}

// A spec with no text id is treated as absent and prints nothing.
void PrintSpec(const char* label, const SpecInfo& spec) {
  if (spec.text_id.empty()) return;
  std::printf("  %-22s %s %s\n", label, spec.value.c_str(), spec.unit.c_str());
}

// Describes a channel's conversion in words. For ByParaVal it names the selecting parameters,
// writing "?" when the conversion selector cannot be found. It then adds one indented line per
// rule, keyed by parameter content, and one per unit entry.
std::string ConversionText(const DeviceDef& def, const ChannelDef& channel) {
  const ChannelConversion& c = channel.conversion;
  switch (c.kind) {
    case ConversionKind::None:
      return "none (12.4 fixed point for Float16)";
    case ConversionKind::Invalid:
      return "invalid: " + channel.conversion_text;
    case ConversionKind::Linear:
      return StrFormat("linear raw %s..%s -> %s..%s", FormatFixed(c.base.x1, 3).c_str(),
                       FormatFixed(c.base.x2, 3).c_str(), FormatFixed(c.base.y1, 3).c_str(),
                       FormatFixed(c.base.y2, 3).c_str());
    case ConversionKind::ByParaVal: {
      const ParaDef* a = def.ConversionSelector(channel);
      const ParaDef* b = def.UnitSelector(channel);
      std::string text = StrFormat("by parameter #%d (%s)", c.conversion_selector, a ? a->text_id.c_str() : "?");
      if (b) text += StrFormat(", unit by parameter #%d (%s)", c.unit_selector, b->text_id.c_str());
      for (const auto& [content, rule] : c.rules) {
        text += StrFormat("\n        %u: resolution %s, raw %s..%s -> %s..%s %s", content,
                          FormatFixed(rule.resolution, 4).c_str(), FormatFixed(rule.x1, 3).c_str(),
                          FormatFixed(rule.x2, 3).c_str(), FormatFixed(rule.y1, 3).c_str(),
                          FormatFixed(rule.y2, 3).c_str(), rule.unit.c_str());
      }
      for (const auto& [content, unit] : c.units) {
        text += StrFormat("\n        unit %s: %s", content.c_str(), unit.c_str());
      }
      return text;
    }
  }
  // Reached only for a kind value outside the cases above; it yields an empty description.
  return {};
}

// Numbers the items from 1, the same #N that ConversionText uses for selectors. The optional
// suffixes are temporary strings, and they stay alive until printf returns.
void PrintItems(const char* title, const std::vector<ParaDef>& items) {
  std::printf("%s (%zu)\n", title, items.size());
  int index = 0;
  for (const ParaDef& p : items) {
    std::printf("  #%-3d %-20s %-24s %-10s byte %3d bit %d len %3d default \"%s\"%s%s%s%s%s\n", ++index,
                p.text_id.c_str(), p.name.c_str(), p.data_type_name.c_str(), p.byte_offset, p.bit_offset,
                p.length, p.default_value.c_str(), p.type.empty() ? "" : (" key " + p.type).c_str(),
                p.value_item_target.empty() ? "" : (" list " + p.value_item_target).c_str(),
                p.allowed_values.empty() ? "" : (" rule " + p.allowed_values).c_str(),
                p.changeable ? "" : " read-only", p.conversion_selector ? " selector" : "");
  }
}

void PrintChannels(const char* title, const DeviceDef& def, const std::vector<ChannelDef>& channels, int one_ch) {
  // The one-channel size is shown only when it is non-zero; adapters pass 0.
  std::printf("%s (%zu)%s\n", title, channels.size(), one_ch ? StrFormat(", OneChSize %d", one_ch).c_str() : "");
  for (const ChannelDef& ch : channels) {
    std::printf("  %-12s %-24s %-10s offset %3d len %3d unit \"%s\" type %s\n      conversion: %s\n",
                ch.text_id.c_str(), ch.name.c_str(), ch.data_type_name.c_str(), ch.byte_offset, ch.length,
                ch.unit.c_str(), ch.channel_type.c_str(), ConversionText(def, ch).c_str());
  }
}

// Looks the model up among both adapters and modules. When the definition casts to NADef it is
// shown as an adapter; otherwise the module-only fields are read through io.
int CatalogShow(std::string_view model) {
  StreamPrompter prompter;
  Catalog catalog(&prompter);
  if (!LoadCatalog(catalog)) return kExitFailure;
  const DeviceDef* def = catalog.FindByModel(model);
  if (def == nullptr) {
    std::cerr << "kestrion-cli: no adapter or module \"" << model << "\" in the catalog\n";
    return kExitFailure;
  }
  const auto* na = dynamic_cast<const NADef*>(def);
  const auto* io = dynamic_cast<const IODef*>(def);
  std::printf("%s %s\n", na ? "Adapter" : "Module", def->name.c_str());
  std::printf("  ID %s, DeviceID %s (ProductId %s), Category %s, icon %d\n", def->id.c_str(),
              def->device_id.c_str(), Hex16(def->product_id).c_str(), def->category.c_str(), def->icon_index);
  std::printf("  Description: %s\n  Info: %s\n  OrderNumber %s, GraphicFile %s, HelpLink %s\n",
              def->name_desc.c_str(), def->info_text.c_str(), def->order_number.c_str(),
              def->graphic_file.c_str(), def->help_link.c_str());
  if (na) {
    std::printf("  BusType %s, BusNum %d, MemoryOrder %d, factory setting \"%s\"\n", BusTypes(*na).c_str(),
                na->bus_num, na->memory_order, na->factory_communicate.c_str());
    for (size_t i = 0; i < na->drivers.size(); ++i) {
      const CommDriverInfo& d = na->drivers[i];
      std::printf("  CommDriver%zu %s: %s.%s \"%s\"\n", i + 1, d.comm_type.c_str(), d.file_name.c_str(),
                  d.file_type.c_str(), d.comm_paras.c_str());
    }
  } else {
    std::printf("  CanCommunication %d, FieldPwrCutoffBefore %d, FieldPwrFreeNext %d, SystemPwrExpansion %d, "
                "AddrMapPriority %s, KeySpec \"%s\"\n",
                io->can_communication, io->field_pwr_cutoff_before, io->field_pwr_free_next,
                io->system_pwr_expansion, io->addr_map_priority.c_str(), io->key_spec.c_str());
  }
  std::printf("Technical data\n");
  PrintSpec("HardwareVer", def->hardware_ver);
  PrintSpec("PowerDissipation", def->power_dissipation);
  PrintSpec("Dimension", def->dimension);
  std::printf("  %-22s %s x %s\n", "Height x Width", def->height.c_str(), def->width.c_str());
  if (na) {
    PrintSpec("MaxNodes", na->max_nodes);
    PrintSpec("InputMaxSize", na->input_max_size);
    PrintSpec("OutputMaxSize", na->output_max_size);
    PrintSpec("IOMaxDataSize", na->io_max_data_size);
    PrintSpec("MaxPowerForIOs", na->max_power_for_ios);
    PrintSpec("MaxExpansion", na->max_expansion);
    PrintSpec("SettableNodeAddrRange", na->settable_node_addr_range);
  } else {
    PrintSpec("AllowedInSlots", io->allowed_in_slots);
    PrintSpec("FieldPower", io->field_power);
  }
  for (const SpecInfo& spec : def->spec_items) PrintSpec(spec.name.c_str(), spec);

  std::printf("Parameter image: Index %d, Length %d, default ", def->para_index, def->para_length);
  // An adapter keeps its default parameter image as bytes, while a module keeps it as text that
  // DefaultParaBytes converts. Either one prints "none" when empty.
  if (na) std::printf("%s\n", na->default_para_image.empty() ? "none" : BytesToHex(na->default_para_image, " ").c_str());
  else std::printf("%s\n", io->default_para_text.empty() ? "none" : BytesToHex(io->DefaultParaBytes(), " ").c_str());
  PrintItems("Parameters", def->parameters);
  std::printf("Value lists (%zu)\n", def->value_lists.size());
  for (const auto& [id, list] : def->value_lists) {
    std::printf("  %s\n", id.c_str());
    for (const ValueEntry& e : list) {
      std::printf("    %-6s %-24s %s %s\n", e.content.c_str(), e.name.c_str(), e.conversion.c_str(), e.unit.c_str());
    }
  }
  std::printf("Process data: InputLength %d, OutputLength %d\n", def->input_length, def->output_length);
  PrintChannels("Input channels", *def, def->inputs, io ? io->input_one_ch_size : 0);
  PrintChannels("Output channels", *def, def->outputs, io ? io->output_one_ch_size : 0);
  if (na) {
    // blocks[0] and blocks[1] are the MON_INIT and MON_FREQ blocks, in that order. Tabs in a
    // layout are shown as " | ".
    const char* names[2] = {"MON_INIT", "MON_FREQ"};
    for (int b = 0; b < 2; ++b) {
      const MonitoringBlock& block = na->blocks[b];
      std::printf("%s block: Freq %d, size %d bytes\n  layout: %s\n", names[b], block.freq, block.size,
                  ReplaceAll(block.layout, "\t", " | ").c_str());
      PrintItems(names[b], block.items);
    }
    std::printf("MON_INIT default image: %s\n",
                na->comm_init_image.empty() ? "none" : BytesToHex(na->comm_init_image, " ").c_str());
  }
  return kExitOk;
}

// Dispatches on the first argument. No arguments is a usage error. Most commands get a catalog
// loaded first; send gets none. Monitor, send, special, scan, show, new and check receive the
// arguments without the command name, while the transfer and docs commands get the full list with
// the command in args[0].
int Run(const std::vector<std::string_view>& args) {
  if (args.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (args[0] == "--version") {
    VersionInfo v = VersionInfo::FromBuild();
    std::cout << "kestrion-cli " << v.file_version
              << (v.special_build.empty() ? "" : " (" + v.special_build + ")") << '\n';
    return kExitOk;
  }
  // "config show" must have exactly two words; any other form falls through to the unknown-command
  // message.
  if (args[0] == "config" && args.size() == 2 && args[1] == "show") return ConfigShow();
  // Bare "catalog" lists everything. "catalog show MODEL", with exactly three words, is handled
  // further down.
  if (args[0] == "catalog" && args.size() == 1) return CatalogList();
  if (args[0] == "monitor") {
    Catalog catalog;
    if (!LoadCatalog(catalog)) return kExitFailure;
    return RunMonitorCommand(std::vector<std::string_view>(args.begin() + 1, args.end()), catalog);
  }
  if (args[0] == "send") return RunSendCommand(std::vector<std::string_view>(args.begin() + 1, args.end()));
  if (args[0] == "special") {
    Catalog catalog;
    if (!LoadCatalog(catalog)) return kExitFailure;
    return RunSpecialCommand(std::vector<std::string_view>(args.begin() + 1, args.end()), catalog);
  }
  if (args[0] == "scan") {
    Catalog catalog;
    return LoadCatalog(catalog) ? RunScanCommand(std::vector<std::string_view>(args.begin() + 1, args.end()), catalog)
                                : kExitFailure;
  }
  if (args[0] == "show" || args[0] == "new" || args[0] == "check") {
    Catalog catalog;
    if (!LoadCatalog(catalog)) return kExitFailure;
    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    if (args[0] == "check") return RunCheckCommand(rest, catalog);
    return args[0] == "show" ? RunShowCommand(rest, catalog) : RunNewCommand(rest, catalog);
  }
  if (args[0] == "catalog" && args.size() == 3 && args[1] == "show") return CatalogShow(args[2]);
  if (IsTransferCommand(args[0])) {
    Catalog catalog;
    return LoadCatalog(catalog) ? RunTransferCommand(args, catalog) : kExitFailure;
  }
  if (IsDocsCommand(args[0])) {
    Catalog catalog;
    return LoadCatalog(catalog) ? RunDocsCommand(args, catalog) : kExitFailure;
  }
  // The message echoes every argument so the user sees what was not recognised, followed by the
  // help text.
  std::cerr << "kestrion-cli: unknown command";
  for (std::string_view a : args) std::cerr << ' ' << a;
  std::cerr << "\n\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Skips argv[0], the program name, so args[0] is the command.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // TakeVerbosity gets the argument list before Run sees it, and its result sets how much the
  // standard-error log shows.
  kestrion::StderrLog log(kestrion::TakeVerbosity(args));
  kestrion::InstallLogWriter(&log);
  int code = Run(args);
  // The log writer is removed before log goes out of scope at the end of main, so no logging can
  // reach a destroyed writer.
  kestrion::InstallLogWriter(nullptr);
  return code;
}
