/*
 * Runs the documentation commands of kestrion-cli. RunDocsCommand looks the command up in the
 * Commands table and parses its arguments against that command's spec. It then reads the
 * configuration and working folders, opens the project file and hands the project to Inquiry,
 * Picture, Xdd, AddressMap or Documentation. Each of these returns an exit code; a failed parse,
 * or kExitUsage from any of them, prints the command's usage line on standard error. AddressMap
 * and Documentation build their own driver binder on the workspace that holds the opened project.
 */
#include "docs_commands.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "core/launcher.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "cli_folders.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "exports/address_map_export.h"
#include "exports/documentation.h"
#include "exports/inquiry.h"
#include "exports/messages.h"
#include "exports/pictures.h"
#include "exports/xdd.h"
#include "online/binding.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "shell/app_config.h"
#include "shell/config_file.h"

namespace kestrion {
namespace {


// One command's usage line and option rules. A name in required must also be in options, because
// Parse only records options it knows.
struct CommandSpec {
  const char* usage;
  std::vector<std::string> options;   // options that take a value
  // Options that must appear; Parse fails when any of them is missing.
  std::vector<std::string> required;
};

// The table of documentation commands, built once on the first call. std::less<> lets find and
// count take the command as a string_view without building a std::string.
const std::map<std::string, CommandSpec, std::less<>>& Commands() {
  static const std::map<std::string, CommandSpec, std::less<>> commands = {
      {"inquiry", {"usage: inquiry FILE.kpj [--adapter N] [--csv OUT]", {"--adapter", "--csv"}, {}}},
      {"addrmap", {"usage: addrmap FILE.kpj [--adapter N] [--csv OUT]", {"--adapter", "--csv"}, {}}},
      {"picture",
       {"usage: picture FILE.kpj --adapter N --out DIR [--width 580]", {"--adapter", "--out", "--width"},
        {"--adapter", "--out"}}},
      {"doc",
       {"usage: doc FILE.kpj [--adapter N] --out DIR [--pdf OUT.pdf | --xlsx OUT.xlsx]",
        {"--adapter", "--out", "--pdf", "--xlsx"}, {"--out"}}},
      {"xdd", {"usage: xdd FILE.kpj --out FILE.xdd", {"--out"}, {"--out"}}},
  };
  return commands;
}

// The project file and the options of a command line.
struct Arguments {
  // The first argument that does not start with '-'.
  std::string file;
  // Option name to value; a repeated option keeps its last value.
  std::map<std::string, std::string, std::less<>> options;
  std::optional<std::string> Get(std::string_view name) const {
    auto it = options.find(name);
    return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Reads the arguments after the command name, since args[0] is skipped. A known option takes the
// next argument as its value. An unknown option, a second file name, or a known option given as
// the last argument makes the parse fail. Example: "doc a.kpj --out d" gives file "a.kpj" and
// --out "d". "doc a.kpj --out" fails, because "--out" then starts with '-'.
std::optional<Arguments> Parse(const std::vector<std::string_view>& args, const CommandSpec& spec) {
  Arguments parsed;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool known = std::find(spec.options.begin(), spec.options.end(), a) != spec.options.end();
    if (known && i + 1 < args.size()) {
      parsed.options[std::string(a)] = args[++i];
    } else if (!a.empty() && a[0] != '-' && parsed.file.empty()) {
      parsed.file = a;
    } else {
      return std::nullopt;
    }
  }
  // The project file is mandatory for every command.
  if (parsed.file.empty()) return std::nullopt;
  for (const std::string& name : spec.required) {
    if (!parsed.Get(name)) return std::nullopt;
  }
  return parsed;
}

// A positive whole number option, or nullopt when it is not one.
std::optional<int> PositiveOption(const Arguments& args, std::string_view name, int fallback) {
  const std::optional<std::string> text = args.Get(name);
  if (!text) return fallback;
  const std::optional<int64_t> n = ParseInt(*text);
  // Text that is not a number, a negative value, or a value above INT32_MAX gives nullopt, which
  // the callers turn into kExitUsage.
  if (!n || *n < 0 || *n > INT32_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

// The N-th adapter (1-based) of the project, or null after saying why.
AdapterNode* AdapterNo(const ProjectNode& project, int n) {
  // n is 1-based: with three adapters, 1 to 3 are accepted and select index 0 to 2. A value of 0
  // also lands here, so picture with --adapter 0 ends with the adapter count message.
  if (n < 1 || n > static_cast<int>(project.Adapters().size())) {
    std::cerr << "kestrion-cli: the project has " << project.Adapters().size() << " network adapter(s)\n";
    return nullptr;
  }
  return project.Adapters()[static_cast<size_t>(n - 1)].get();
}

// Fills config and the working folders for a command. The command goes on whether or not
// ReadCliConfig could read the configuration file.
WorkingFolders Folders(AppConfig& config) {
  WorkingFolders folders;
  StreamPrompter prompter;
  ReadCliConfig(folders, config, prompter);
  return folders;
}

// Builds the order list of the whole project, or of one adapter with --adapter N, as CSV. The CSV
// goes to a file with --csv, or else to standard output.
int Inquiry(const Arguments& args, const ProjectNode& project) {
  const std::optional<int> n = PositiveOption(args, "--adapter", 0);
  if (!n) return kExitUsage;
  std::vector<InquiryItem> items;
  if (*n > 0) {
    const AdapterNode* adapter = AdapterNo(project, *n);
    if (adapter == nullptr) return kExitFailure;
    items = GetInquiryList(*adapter);
  } else {
    items = GetInquiryList(project);
  }
  const InquiryTable table(std::move(items));
  if (const std::optional<std::string> out = args.Get("--csv")) {
    StreamPrompter prompter;
    return SaveInquiryCsv(*out, table.Rows(), prompter) ? kExitOk : kExitFailure;
  }
  std::fputs(InquiryCsv(table.Rows()).c_str(), stdout);
  return kExitOk;
}

int Picture(const Arguments& args, const ProjectNode& project, const WorkingFolders& folders) {
  const std::optional<int> n = PositiveOption(args, "--adapter", 0);
  // The picture width defaults to kDocPictureWidthLimit.
  const std::optional<int> width = PositiveOption(args, "--width", kDocPictureWidthLimit);
  if (!n || !width) return kExitUsage;
  const AdapterNode* adapter = AdapterNo(project, *n);
  if (adapter == nullptr) return kExitFailure;
  // Parse has made --out required for picture, so the value is present.
  const std::filesystem::path out = *args.Get("--out");
  // The first file name carries the adapter number: --adapter 2 gives "node2_00.bmp". The names
  // returned are printed before the failure check, so files written before a failure are still
  // listed.
  const PictureFiles files = SaveStationPictures(out, "node" + std::to_string(*n) + "_00.bmp", *width, *adapter, folders.image);
  for (const std::string& name : files.names) std::printf("%s\n", (out / name).string().c_str());
  if (!files.ok) {
    std::cerr << "kestrion-cli: cannot write " << files.failed_path.string() << ": " << files.failure.error_text << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

// The address map of the project (or of its N-th adapter) as CSV, from the
// driver binding as the Address Map tab takes it. Standard output gets the
// text without the file's byte order mark.
int AddressMap(const Arguments& args, ProjectNode& project, ProjectWorkspace& workspace, const WorkingFolders& folders,
               const AppConfig& config) {
  const std::optional<int> n = PositiveOption(args, "--adapter", 0);
  if (!n) return kExitUsage;
  std::vector<AdapterNode*> adapters;
  if (*n > 0) {
    AdapterNode* adapter = AdapterNo(project, *n);
    if (adapter == nullptr) return kExitFailure;
    adapters.push_back(adapter);
  } else {
    // Without --adapter, every adapter of the project goes into the map, in project order.
    for (const auto& adapter : project.Adapters()) adapters.push_back(adapter.get());
  }
  StreamPrompter prompter;
  DlopenDriverLoader loader;
  DriverBinder binder(workspace, loader, prompter, OnlineSettings{folders.drivers, {}, config.language});
  BinderAddressMapSource maps(binder);
  const std::optional<std::vector<AddressMapExportRow>> rows = CollectAddressMap(adapters, maps);
  // When the collection gives no rows, the command ends with kExitFailure.
  if (!rows) return kExitFailure;
  if (const std::optional<std::string> out = args.Get("--csv")) {
    return SaveAddressMapCsv(*out, *rows, prompter) ? kExitOk : kExitFailure;
  }
  const std::string text = AddressMapCsv(*rows);
  // Skipping kUtf8BomLength characters relies on AddressMapCsv starting its text with the byte
  // order mark.
  std::fputs(text.c_str() + kUtf8BomLength, stdout);
  return kExitOk;
}

// With --pdf or --xlsx the report generator turns the set into that file
// without a window, and its exit status is the command's.
int RenderReport(const Arguments& args, const char* kind, const std::filesystem::path& main_file,
                 const WorkingFolders& folders) {
  const std::optional<std::string> pdf = args.Get("--pdf");
  const std::optional<std::string> xlsx = args.Get("--xlsx");
  // Exactly one of --pdf and --xlsx may be given. With neither, the file set stays as written and
  // the result is kExitOk; with both, the result is a usage error.
  if (!pdf && !xlsx) return kExitOk;
  if (pdf && xlsx) return kExitUsage;
  std::error_code ec;
  // The output path is made absolute because the generator runs in the main file's folder, where a
  // relative path would resolve differently.
  const std::string out = std::filesystem::absolute(pdf ? *pdf : *xlsx, ec).string();
  const std::filesystem::path program = folders.binaries / docmsg::kReportGenerator;
  const RunResult run =
      RunAndWait(program, {pdf ? "--pdf" : "--xlsx", out, std::string(kind) + "*" + main_file.string()},
                 main_file.parent_path());
  // A program that cannot be started is logged together with its API code. A generator that runs
  // but exits non-zero also fails the command.
  if (!run.started) {
    LogKestrion(LogCategory::Error,
                StrFormat(docmsg::kCannotRunLog, doccode::kCannotRun, docmsg::kReportGenerator, run.api_code));
    return kExitFailure;
  }
  return run.exit_status == 0 ? kExitOk : kExitFailure;
}

// The documentation file set into the folder; prints the main file's path.
int Documentation(const Arguments& args, ProjectNode& project, const Catalog& catalog, ProjectWorkspace& workspace,
                  const WorkingFolders& folders, const AppConfig& config) {
  const std::optional<int> n = PositiveOption(args, "--adapter", 0);
  if (!n) return kExitUsage;
  // With --adapter N, only that adapter is documented; 0 documents the whole project.
  AdapterNode* adapter = *n > 0 ? AdapterNo(project, *n) : nullptr;
  if (*n > 0 && adapter == nullptr) return kExitFailure;
  const std::filesystem::path out = *args.Get("--out");
  std::error_code ec;
  // The output folder is created first and then made absolute for DocSettings. Both calls report
  // into ec instead of throwing.
  std::filesystem::create_directories(out, ec);
  DocSettings settings{folders.binaries, std::filesystem::absolute(out, ec), folders.image, config.language};
  StreamPrompter prompter;
  DlopenDriverLoader loader;
  DriverBinder binder(workspace, loader, prompter, OnlineSettings{folders.drivers, {}, config.language});
  BinderAddressMapSource maps(binder);
  SystemClock clock;
  DocumentationWriter writer(catalog.Texts(), maps, prompter, settings, clock);
  std::string main_name;
  const int result = adapter ? writer.WriteAdapterDocumentation(*adapter, main_name)
                             : writer.WriteProjectDocumentation(project, main_name);
  // The writers return 1 on success. Any other value fails the command before anything is printed
  // or rendered.
  if (result != 1) return kExitFailure;
  // The writer fills main_name; the printed path joins it to the settings folder.
  const std::filesystem::path main_file = settings.folder / main_name;
  std::printf("%s\n", main_file.string().c_str());
  // The kind passed to the report generator follows the same adapter or project choice as the
  // writer call.
  return RenderReport(args, adapter ? docmsg::kAdapterKind : docmsg::kProjectKind, main_file, folders);
}

// The POWERLINK description of a project whose only adapter is the POWERLINK adapter.
int Xdd(const Arguments& args, const ProjectNode& project) {
  // XddCommandEnabled decides whether the project has the single POWERLINK adapter this command
  // needs.
  if (!XddCommandEnabled(&project)) {
    std::cerr << "kestrion-cli: the project's only network adapter must be a " << kPowerlinkAdapterModel
              << " named " << kPowerlinkAdapterModel << '\n';
    return kExitFailure;
  }
  StreamPrompter prompter;
  // --out is required for xdd, so the dereference finds a value. WriteXddFile returns 1 on
  // success.
  return WriteXddFile(project, *args.Get("--out"), prompter) == 1 ? kExitOk : kExitFailure;
}

}  // namespace

bool IsDocsCommand(std::string_view command) { return Commands().count(command) != 0; }

int RunDocsCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  // args[0] must be a command for which IsDocsCommand is true; the lookup result is used without a
  // check.
  const CommandSpec& spec = Commands().find(args[0])->second;
  const std::optional<Arguments> parsed = Parse(args, spec);
  if (!parsed) {
    std::cerr << "kestrion-cli: " << spec.usage << '\n';
    return kExitUsage;
  }
  // Configuration and folders are read only after the arguments parse, so a usage error reads no
  // files.
  AppConfig config;
  const WorkingFolders folders = Folders(config);
  ProjectWorkspace workspace(catalog);
  StreamPrompter prompter;
  OpenReport opened;
  if (OpenProject(workspace, parsed->file, prompter, &opened) != OpenResult::Opened) return kExitFailure;
  ProjectNode& project = *opened.project;
  // Starts as kExitUsage. Exactly one branch below matches, because Commands holds just these five
  // names.
  int code = kExitUsage;
  if (args[0] == "inquiry") code = Inquiry(*parsed, project);
  if (args[0] == "picture") code = Picture(*parsed, project, folders);
  if (args[0] == "xdd") code = Xdd(*parsed, project);
  if (args[0] == "addrmap") code = AddressMap(*parsed, project, workspace, folders, config);
  if (args[0] == "doc") code = Documentation(*parsed, project, catalog, workspace, folders, config);
  // A usage error returned by a helper, such as a bad --adapter or --width or both --pdf and
  // --xlsx, repeats the usage line.
  if (code == kExitUsage) std::cerr << "kestrion-cli: " << spec.usage << '\n';
  return code;
}

}  // namespace kestrion
