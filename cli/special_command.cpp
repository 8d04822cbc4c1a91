/*
 * Opens a project, picks one adapter by its 1-based number and sends it a restart or a counter
 * reset through the driver binding. ParseOptions takes the file, --adapter and one command word in
 * any order. RunSpecialCommand then opens the project and checks the adapter number against it. It
 * reports the outcome with the same message texts the dialog uses: failures on standard error,
 * success on standard output.
 */
#include "special_command.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "online/binding.h"
#include "online_cli.h"
#include "online/special_commands.h"
#include "project/project_file.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

constexpr const char* kUsageLine = "usage: special FILE.kpj --adapter N restart|reset-counters";

struct Options {
  std::string file;
  int adapter = 0;
  std::optional<SpecialCommand> command;
};

std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--adapter" && i + 1 < args.size()) {
      const std::optional<int64_t> n = ParseInt(args[++i]);
      // Adapter numbers start at 1; 0, negatives and numbers over 1000000 are refused here, and
      // AdapterNumberFits later checks the project's own count.
      if (!n || *n < 1 || *n > 1000000) return std::nullopt;
      o.adapter = static_cast<int>(*n);
    } else if ((a == "restart" || a == "reset-counters") && !o.command) {
      o.command = a == "restart" ? SpecialCommand::Restart : SpecialCommand::ResetErrorCounters;
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      o.file = a;
    } else {
      return std::nullopt;
    }
  }
  // adapter stays 0 when --adapter is missing, so 0 means not given.
  if (o.file.empty() || o.adapter == 0 || !o.command) return std::nullopt;
  return o;
}

}  // namespace

int RunSpecialCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  const std::optional<Options> options = ParseOptions(args);
  if (!options) {
    std::cerr << kUsageLine << '\n';
    return kExitUsage;
  }
  ProjectWorkspace workspace(catalog);
  StreamPrompter prompter;
  CliDriverBinding driver(workspace, prompter);
  OpenReport report;
  // Any outcome other than Opened ends with the failure code.
  if (OpenProject(workspace, options->file, prompter, &report) != OpenResult::Opened) return kExitFailure;
  ProjectNode& project = *report.project;
  if (!AdapterNumberFits(project, options->adapter)) return kExitUsage;
  DriverBinder& binder = driver.Binder();
  // The number was checked against the project, so index N-1 is in range; adapter 1 is the first
  // element.
  AdapterNode& adapter = *project.Adapters()[static_cast<size_t>(options->adapter - 1)];
  // The command line names the command, so the restart question is not asked.
  const int result = SendSpecialCommand(binder, &adapter, *options->command,
                                        adapter.TreeLabel(workspace.ViewMode()));
  const bool restart = *options->command == SpecialCommand::Restart;
  // Only 1 counts as success; the restart flag chooses between the restart and the reset message.
  if (result != 1) {
    std::cerr << (restart ? specmsg::kRestartFailedBox : specmsg::kResetFailedBox) << '\n';
    return kExitFailure;
  }
  std::printf("%s\n", restart ? specmsg::kRestartedBox : specmsg::kResetBox);
  return kExitOk;
}

}  // namespace kestrion
