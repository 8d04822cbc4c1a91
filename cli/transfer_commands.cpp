/*
 * Runs compare, download and upload between an opened project and its stations through the
 * program's online transfers. A host object answers the window's questions for a command line.
 * RunTransferCommand parses the options, opens the project and picks one adapter or every adapter.
 * It then compares them all, or runs one transfer per adapter on the selected node. Upload prints
 * the values it read, and --save copies them into the project and writes the file only when every
 * transfer succeeded. Exit codes combine across adapters so that a failure outranks a difference,
 * which outranks success.
 */
#include "transfer_commands.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/binding.h"
#include "online_cli.h"
#include "online/transfers.h"
#include "project/display_text.h"
#include "project/project_file.h"
#include "project/workspace.h"

namespace kestrion {
namespace {


constexpr const char* kUsage =
    "usage: compare FILE.kpj [--adapter N] [--parameters]\n"
    "       download FILE.kpj [--adapter N] [--module SLOT] --parameters|--outputs [--factory]\n"
    "       upload FILE.kpj [--adapter N] [--module SLOT] --parameters|--outputs [--save]\n";

struct Options {
  std::string command;
  std::string file;
  int adapter = 0;  // 1-based; 0 every adapter
  int module = 0;   // slot; 0 the adapter (with its modules)
  bool parameters = false;
  bool outputs = false;
  bool factory = false;
  bool save = false;
};

std::optional<int> PositiveNumber(std::string_view text) {
  const std::optional<int64_t> n = ParseInt(text);
  if (!n || *n < 1 || *n > 0xFFFF) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  // args[0] is the command word, so args must not be empty; the options start at index 1.
  o.command = args[0];
  const bool compare = o.command == "compare";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    // For compare, --module is not matched here; it starts with '-' and falls through to the usage
    // error.
    if ((a == "--adapter" || (a == "--module" && !compare)) && has_value) {
      const std::optional<int> n = PositiveNumber(args[++i]);
      if (!n) return std::nullopt;
      (a == "--adapter" ? o.adapter : o.module) = *n;
    } else if (a == "--parameters") {
      o.parameters = true;
    } else if (a == "--outputs" && !compare) {
      o.outputs = true;
    } else if (a == "--factory" && o.command == "download") {
      o.factory = true;
    } else if (a == "--save" && o.command == "upload") {
      o.save = true;
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      o.file = a;
    } else {
      return std::nullopt;
    }
  }
  if (o.file.empty()) return std::nullopt;
  // Download and upload need exactly one of --parameters and --outputs; for compare, --parameters
  // is optional.
  if (!compare && o.parameters == o.outputs) return std::nullopt;  // exactly one of them
  if (o.factory && !o.parameters) return std::nullopt;             // factory values are parameters
  return o;
}

// One difference per line: kind, item, offline, online, result.
const char* KindText(const CompareEntry& entry) {
  // Parameter entries with head set print as node lines; any kind other than configuration or
  // parameter prints as adapter.
  switch (entry.kind) {
    case kCompareConfiguration:
      return "configuration";
    case kCompareParameter:
      return entry.head ? "node" : "parameter";
    default:
      return "adapter";
  }
}

void PrintEntries(const std::vector<CompareEntry>& entries) {
  for (const CompareEntry& e : entries) {
    std::printf("%s\t%s\t%s\t%s\t%s\n", KindText(e), e.item.c_str(), e.offline.c_str(), e.online.c_str(),
                e.result.c_str());
  }
  // Flushed after each list, so its lines are written before any later message on standard error.
  std::fflush(stdout);
}

// The window's part, answered for a command line: the adapter's modules go
// with it, the difference list and the validation findings are printed.
class CliTransferHost : public TransferHost {
 public:
  // Always answers that the modules go with the adapter, so no question is put to the user.
  TargetChoice ChooseTarget(const TargetChoiceRequest&) override { return TargetChoice::WithModules; }
  void ShowCompareResult(const std::vector<CompareEntry>& entries) override { PrintEntries(entries); }
  // Each validation finding goes to standard error as one line with its label and description.
  void ShowValidationResult(const ValidationReport& report) override {
    for (const ValidationGroup& group : report.groups) {
      for (const auto& row : group.rows) std::cerr << "kestrion-cli: " << row.label << ": " << row.description << '\n';
    }
  }
};

// The station's values of one node as read into the online areas: "slot, item, value" lines.
void PrintNodeValues(const DriverBinder& binder, const AdapterNode& adapter, const Node& node, int slot, bool outputs) {
  const DeviceDef* def = node.Definition();
  if (def == nullptr) return;
  auto print_item = [&](const ParaDef& item, int area) {
    const std::span<const uint8_t> bytes = binder.Area(adapter, area);
    // A negative offset is taken as 0; an offset past the area's end skips the item, and an offset
    // equal to the size passes an empty span.
    const size_t offset = static_cast<size_t>(std::max(PlacementOf(node).offset[area], 0));
    if (offset > bytes.size()) return;
    std::string value;
    ReadValueFromBytes(value, bytes.subspan(offset), "upload", ValueForm::Normal, AddressOf(item),
                       node.GetMemoryOrder(), nullptr, node.GetModelName() + ":" + item.text_id);
    std::printf("%02d\t%s\t%s\n", slot, item.name.c_str(), ParameterDisplayText(node, value, kGivenValueTag, item).c_str());
  };
  // Outputs are read as raw decimal from the output area; a channel is still printed, with an
  // empty value, when its offset lies past the area.
  if (outputs) {
    const std::span<const uint8_t> bytes = binder.Area(adapter, kAreaOutput);
    const size_t offset = static_cast<size_t>(std::max(PlacementOf(node).offset[kAreaOutput], 0));
    for (const ChannelDef& channel : def->outputs) {
      std::string value;
      if (offset <= bytes.size()) {
        ReadValueFromBytes(value, bytes.subspan(offset), "upload", ValueForm::RawDec, AddressOf(channel),
                           node.GetMemoryOrder(), nullptr, channel.name);
      }
      std::printf("%02d\t%s\t%s\n", slot, channel.name.c_str(), value.c_str());
    }
    return;
  }
  // For an NADef, the first block's items are read from kAreaMonInit before the definition's
  // parameters are read from the parameter area.
  if (const auto* na = dynamic_cast<const NADef*>(def)) {
    for (const ParaDef& item : na->blocks[0].items) print_item(item, kAreaMonInit);
  }
  for (const ParaDef& item : def->parameters) print_item(item, kAreaPara);
}

void PrintUploaded(const DriverBinder& binder, const AdapterNode& adapter, const Node& selected, bool outputs) {
  // The slot printed is 0 when the adapter itself is selected or the node has no position number.
  PrintNodeValues(binder, adapter, selected, selected.PositionNumber() > 0 && &selected != &adapter ? selected.PositionNumber() : 0,
                  outputs);
  // Modules follow only when the adapter itself was selected; modules whose seq_no is not above 0
  // are skipped.
  if (&selected != &adapter) return;
  for (const auto& module : adapter.Modules()) {
    if (PlacementOf(*module).seq_no > 0) PrintNodeValues(binder, adapter, *module, module->PositionNumber(), outputs);
  }
  std::fflush(stdout);
}

// kTransferDone maps to success, kStationDiffers to the difference code, and any other result to
// failure.
int ExitCode(int result) {
  if (result == kTransferDone) return kExitOk;
  return result == kStationDiffers ? kExitDifferent : kExitFailure;
}

int Compare(OnlineTransfers& transfers, const std::vector<AdapterNode*>& adapters, bool parameters, int view_mode) {
  int exit_code = kExitOk;
  for (AdapterNode* adapter : adapters) {
    std::vector<CompareEntry> list;
    const CompareRun run = DoCompare(transfers.Comparer(), *adapter, parameters, list);
    // An equal adapter prints nothing and leaves the exit code as it is.
    if (run.result == kCompareEqual) continue;
    // A head line naming the adapter is added when several adapters are compared, or when the
    // result is neither equal nor different; in that case its result reads Communication fail.
    if (adapters.size() > 1 || run.result != kCompareDifferent) {
      CompareEntry head{kCompareAdapterEntry, 0, adapter->TreeLabel(view_mode), "", "", ""};
      if (run.result != kCompareDifferent) head.result = "Communication fail";
      list.insert(list.begin(), head);
    }
    PrintEntries(list);
    // Once an adapter fails, a later difference cannot lower the code back to the difference code.
    exit_code = run.result == kCompareDifferent && exit_code != kExitFailure ? kExitDifferent : kExitFailure;
  }
  return exit_code;
}

}  // namespace

bool IsTransferCommand(std::string_view command) {
  return command == "compare" || command == "download" || command == "upload";
}

int RunTransferCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  const std::optional<Options> options = ParseOptions(args);
  if (!options) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  ProjectWorkspace workspace(catalog);
  // The command line is the user's confirmation (a reset asks before it writes).
  StreamPrompter prompter(PromptAnswer::Yes);
  CliDriverBinding driver(workspace, prompter);
  OpenReport report;
  if (OpenProject(workspace, options->file, prompter, &report) != OpenResult::Opened) return kExitFailure;
  ProjectNode& project = *report.project;
  const auto& all = project.Adapters();
  if (!AdapterNumberFits(project, options->adapter)) return kExitUsage;
  // In a project with one adapter, --module works without --adapter because that adapter is the
  // only target.
  if (options->module > 0 && options->adapter == 0 && all.size() != 1) {
    std::cerr << "kestrion-cli: --module needs --adapter in a project of " << all.size() << " network adapters\n";
    return kExitUsage;
  }
  // Checked before any transfer, so nothing is sent when the save would be refused anyway.
  if (options->save && !report.not_read.empty()) {
    // Saving would drop what Open could not read.
    std::cerr << "kestrion-cli: --save refused: " << report.not_read.size() << " parts of the file were not read\n";
    return kExitFailure;
  }
  std::vector<AdapterNode*> adapters;
  for (size_t i = 0; i < all.size(); ++i) {
    // Adapter 0 selects every adapter; any other number selects only the one at index N-1.
    if (options->adapter == 0 || static_cast<int>(i) + 1 == options->adapter) adapters.push_back(all[i].get());
  }

  DriverBinder& binder = driver.Binder();
  CliTransferHost host;
  OnlineTransfers transfers(binder, host);
  // Compare returns here; the transfers below run once per adapter.
  if (options->command == "compare") return Compare(transfers, adapters, options->parameters, workspace.ViewMode());

  // --outputs selects the process image tab, otherwise the parameters tab, for every transfer.
  const int tab = options->outputs ? kTabProcessImage : kTabParameters;
  int exit_code = kExitOk;
  for (AdapterNode* adapter : adapters) {
    Node* selected = adapter;
    if (options->module > 0) {
      // The slot is looked up in each adapter; a missing module ends the whole run with the usage
      // code, after earlier adapters were already transferred.
      selected = adapter->ModuleAtSlot(options->module);
      if (selected == nullptr) {
        std::cerr << "kestrion-cli: the network adapter has no module in slot " << options->module << '\n';
        return kExitUsage;
      }
    }
    int result = 0;
    if (options->command == "download") {
      // --factory resets the parameters instead of downloading the project's values.
      result = options->factory ? transfers.OnOnlineResetParameters(selected, tab) : transfers.OnOnlineDownload(selected, tab);
    } else if (options->save) {
      result = transfers.OnOnlineCopyToOffline(selected, tab);
    } else {
      result = transfers.OnOnlineUpload(selected, tab);
      // Values are printed only after a completed upload; with --save the copy into the project
      // prints nothing.
      if (result == kTransferDone) PrintUploaded(binder, *adapter, *selected, options->outputs);
    }
    const int code = ExitCode(result);
    // A failure sticks; a difference is kept unless a later failure replaces it.
    if (code != kExitOk && exit_code != kExitFailure) exit_code = code;
  }
  // The file is written once, after all adapters, and only when every transfer succeeded; a failed
  // write gives the failure code.
  if (options->save && exit_code == kExitOk &&
      !WriteProjectFile(project, options->file, ProjectAppVersion(), prompter)) {
    return kExitFailure;
  }
  return exit_code;
}

}  // namespace kestrion
