/*
 * Carries out the online commands between project and station: download, upload, parameter reset
 * (a factory download) and copying station values into the project. Each command builds a Plan
 * from the selection and the active tab, may ask whether the adapter's modules should join, checks
 * the project is valid, then runs its worker as host busy work and reports through ReportOutcome.
 * When not monitoring, workers first compare the station with the project; a difference yields
 * kStationDiffers and shows the compare list. Station reads happen inside the busy work, while
 * project memories change afterwards on the caller's thread.
 */
#include "online/transfers.h"

#include <algorithm>
#include <cstring>

#include "catalog/value_codec.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/messages.h"
#include "project/validation.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

// Passed as the time to every RunBusy call made here.
constexpr int kBusyMs = 30000;

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }
void LogGeneral(const std::string& line) { LogKestrion(LogCategory::General, line); }

// True when any module of the adapter passes the test, and false when there are no modules.
bool AnyModule(const AdapterNode& adapter, bool (*has)(const ModuleNode&)) {
  return std::any_of(adapter.Modules().begin(), adapter.Modules().end(), [&](const auto& m) { return has(*m); });
}
bool HasParameters(const ModuleNode& m) { return m.ParameterSize() > 0; }
bool HasOutputs(const ModuleNode& m) { return m.OutputSize() > 0; }
bool HasInputs(const ModuleNode& m) { return m.GetInputLength() > 0; }

// A module with an ordinal in the driver's member list.
bool Communicates(const ModuleNode& m) { return PlacementOf(m).seq_no > 0; }

// Copies length bytes of an area, from the node's offset, into the node's
// memory (at most its size). The bytes copied; 0 when the slice is not there.
int CopySlice(Node& node, const char* tag, std::span<const uint8_t> area, int offset, int length) {
  std::vector<uint8_t>* memory = node.Memory(tag);
  if (memory == nullptr || offset < 0 || length <= 0) return 0;
  // For example, length 8 into a 6-byte memory copies 6 bytes, and with offset 10 the area must
  // hold at least 16 bytes or nothing is copied.
  const size_t count = std::min(static_cast<size_t>(length), memory->size());
  if (static_cast<size_t>(offset) + count > area.size()) return 0;
  std::memcpy(memory->data(), area.data() + offset, count);
  return static_cast<int>(count);
}

// Only the items the user may change: the rest of the monitoring-initial
// image belongs to the station.
int CopyChangeableMonInit(AdapterNode& adapter, std::span<const uint8_t> area) {
  std::vector<uint8_t>* memory = adapter.Memory(kMemoryMonInit);
  if (memory == nullptr || adapter.Def() == nullptr) return 0;
  int copied = 0;
  for (const ParaDef& item : adapter.Def()->blocks[0].items) {
    if (!item.changeable) continue;
    // Each item sits at the same byte offset in the area as in memory. Items past either end, or
    // of zero size, are skipped, and the total number of bytes copied is returned.
    const size_t at = item.byte_offset;
    const size_t size = static_cast<size_t>(DataTypeByteSize(item.data_type, item.length));
    if (size == 0 || at + size > memory->size() || at + size > area.size()) continue;
    std::memcpy(memory->data() + at, area.data() + at, size);
    copied += static_cast<int>(size);
  }
  return copied;
}

// For example, {"A","B"} gives "A, B".
std::string JoinLabels(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels) text += (text.empty() ? "" : ", ") + label;
  return text;
}

// What each command says, by its verb (Download, Upload, Reset, Copy): its
// name in the log, its refusals, the target choice's texts and its outcome.
struct VerbTexts {
  const char* func;
  const char* view_word;      // "[Bug] Selected view cannot handle %s ..."
  const char* para_zero;      // no parameters to act on
  const char* io_zero;        // a module without outputs (null: not asked)
  const char* output_zero;    // neither the adapter nor a module has outputs
  const char* action;         // the target choice's buttons
  const char* object_para;    // its caption for parameters
  const char* object_output;  // and for outputs
  const char* completed;
  const char* failed;
};
// Entries are indexed by the Verb's numeric value, so their order must follow the Verb enum.
constexpr VerbTexts kVerbTexts[] = {
    {"OnOnlineDn", "download", onlmsg::kCannotDownloadPara, onlmsg::kCannotDownloadIO, onlmsg::kCannotDownloadOutput,
     "Download to", "download parameters", "download output", onlmsg::kDownloadCompleted, onlmsg::kDownloadFailed},
    {"OnOnlineUp", "upload", onlmsg::kCannotUploadPara, nullptr, nullptr, "", "", "", onlmsg::kUploadCompleted,
     onlmsg::kUploadFailed},
    {"OnOnlineResetPara", "download", onlmsg::kCannotResetPara, nullptr, nullptr, "Reset", "reset parameters",
     "reset parameters", onlmsg::kResetCompleted, onlmsg::kResetFailed},
    {"OnOnlineCopyToOffline", "copy", onlmsg::kCannotCopyPara, onlmsg::kCannotCopyIO, onlmsg::kCannotCopyOutput,
     "Copy to", "Copy (Online => Project) parameters", "Copy (Online => Project) output", onlmsg::kCopyCompleted,
     onlmsg::kCopyFailed},
};

// Returns zero for a module without a definition, which makes CopySlice copy nothing for it.
int ModuleParaLength(const ModuleNode& m) { return m.Def() ? m.Def()->para_length : 0; }
int ModuleOutputLength(const ModuleNode& m) { return m.Def() ? m.Def()->output_length : 0; }

}  // namespace

// What one command acts on.
struct OnlineTransfers::Plan {
  AdapterNode* adapter = nullptr;
  Node* selected = nullptr;
  bool outputs = false;
  // These default to parameters; PreparePlan switches the area, source and view for the process
  // image tab.
  int area = kAreaPara;
  const char* source = "Parameter";
  const char* view = "ParametersView";
  std::string target;  // T: the selected item's label, "... and IO modules" with them
  bool with_modules = false;
};

// Which areas a copy read, so that only those are copied.
struct OnlineTransfers::CopyReads {
  bool mon_init = false;
  bool para = false;
  bool output = false;
};

OnlineTransfers::OnlineTransfers(DriverBinder& binder, TransferHost& host)
    : binder_(binder), host_(host), comparer_(binder) {}

std::string OnlineTransfers::Label(const Node& node) const {
  return node.TreeLabel(binder_.Workspace().ViewMode());
}

// Returns 0 when the driver's member list cannot be set, kStationDiffers when the station differs
// from the project, and otherwise the comparer's result, which callers test against kTransferDone.
int OnlineTransfers::CheckStation(AdapterNode& adapter, std::vector<CompareEntry>& list) {
  if (binder_.SetModuleList(adapter) <= 0) return 0;
  const int result = comparer_.CompareOffline(list, kTagNA, &adapter, false);
  if (result == kCompareDifferent) return kStationDiffers;
  return result;
}

// --- Workers ---

int OnlineTransfers::OnlineDownload(int area, AdapterNode& adapter, Node& selected, bool factory, bool with_modules,
                                    std::vector<CompareEntry>& list) {
  // Writes the chosen area for the selection and, when the adapter is selected with modules, each
  // communicating module holding that data, in that order. failure_ is reset here and records
  // which labels were written and which one failed, for ReportOutcome. Returns kTransferDone, 0 on
  // a write failure, or CheckStation's result.
  failure_ = {};
  const bool monitoring = adapter.Monitoring();
  if (!monitoring) {
    const int checked = CheckStation(adapter, list);
    if (checked != kTransferDone) return checked;
  }
  const bool adapter_selected = &selected == &adapter;
  std::vector<std::pair<Node*, int>> writes;
  if (area == kAreaPara) {
    // The driver refuses monitoring-initial writes while it polls.
    if (adapter_selected && adapter.MonInitSize() >= 1 && !monitoring) writes.emplace_back(&adapter, kAreaMonInit);
    if (selected.ParameterSize() > 0) writes.emplace_back(&selected, kAreaPara);
    if (adapter_selected && with_modules) {
      for (const auto& m : adapter.Modules()) {
        if (HasParameters(*m) && Communicates(*m)) writes.emplace_back(m.get(), kAreaPara);
      }
    }
  } else if (area == kAreaOutput) {
    if (selected.OutputSize() >= 1) writes.emplace_back(&selected, kAreaOutput);
    if (adapter_selected && with_modules) {
      for (const auto& m : adapter.Modules()) {
        if (HasOutputs(*m) && Communicates(*m)) writes.emplace_back(m.get(), kAreaOutput);
      }
    }
  }
  for (const auto& [node, target] : writes) {
    // The first failure ends the download; what went before stays written.
    if (binder_.WriteOnlineData(*node, target, factory, "OnlineDownload", false) != 1) {
      failure_.target = Label(*node);
      return 0;
    }
    failure_.written.push_back(Label(*node));
  }
  return kTransferDone;
}

// Reads the station into the driver's areas, not into the project. kUploadParameters reads the
// monitoring-initial image (adapter only) and the parameters. The output and input bits add those
// areas, and inputs also read the parameters when the definition converts. Returns 0 at the first
// failed read; a named view is refreshed on success.
int OnlineTransfers::OnlineUpload(int mask, AdapterNode& adapter, Node& selected, bool compare,
                                  std::vector<CompareEntry>& list, std::string_view view_name) {
  constexpr const char* kFunc = "OnlineUpload";
  if (!adapter.Monitoring()) {
    if (binder_.SetModuleList(adapter) <= 0) return 0;
    if (compare) {
      const int checked = CheckStation(adapter, list);
      if (checked != kTransferDone) return checked;
    }
  }
  const bool whole = &selected == &adapter;
  struct Read {
    Node* node;
    bool whole;
    int area;
  };
  std::vector<Read> reads;
  if (mask == kUploadParameters) {
    // whole is false here, so only the adapter's own monitoring-initial image is read; the other
    // reads take in modules when the adapter is selected.
    if (whole && adapter.MonInitSize() > 0) reads.push_back({&adapter, false, kAreaMonInit});
    if (selected.ParameterSize() > 0) reads.push_back({&selected, whole, kAreaPara});
  }
  if (mask & kUploadOutputs) reads.push_back({&selected, whole, kAreaOutput});
  if ((mask & kUploadInputs) == kUploadInputs) {
    reads.push_back({&selected, whole, kAreaInput});
    // The inputs convert with the station's own settings.
    const DeviceDef* def = selected.Definition();
    if (def && def->has_conversion && selected.ParameterSize() > 0) reads.push_back({&selected, whole, kAreaPara});
  }
  for (const Read& read : reads) {
    if (binder_.GetOnlineData(*read.node, read.whole, read.area, kReadFromDriver, kFunc, false, true) == nullptr) {
      return 0;
    }
  }
  if (!view_name.empty()) host_.OnlineRefresh(view_name, 1);
  return kTransferDone;
}

// Reads the areas a copy needs and notes which ones in reads, so that ApplyCopy touches only
// those. For parameters, it reads the adapter's monitoring-initial image and the parameter area.
// For outputs, it reads the output area and, for a selected adapter that is not monitoring, also
// its inputs and conversion parameters.
int OnlineTransfers::ReadForCopy(int area, AdapterNode& adapter, Node& selected, bool monitoring, bool with_modules,
                                 CopyReads& reads) {
  constexpr const char* kFunc = "OnlineCopyToPrj";
  // While monitoring the driver's cache; otherwise the station now.
  const int mode = monitoring ? 1 : kReadFromDriver;
  auto read = [&](Node& node, bool whole, int which) {
    return binder_.GetOnlineData(node, whole, which, mode, kFunc, false, true) != nullptr;
  };
  const bool adapter_selected = &selected == &adapter;
  if (area == kAreaPara) {
    if (adapter_selected && adapter.MonInitSize() > 0) {
      if (!read(adapter, false, kAreaMonInit)) return 0;
      reads.mon_init = true;
    }
    // With modules, the parameter area is read even when the selection has no parameters of its
    // own.
    if (selected.ParameterSize() > 0 || with_modules) {
      if (!read(selected, with_modules, kAreaPara)) return 0;
      reads.para = true;
    }
    return kTransferDone;
  }
  if (!read(selected, with_modules, kAreaOutput)) return 0;
  reads.output = true;
  if (adapter_selected && !monitoring) {
    // For the process image view only; nothing of these is copied.
    const bool modules_in = with_modules && AnyModule(adapter, HasInputs);
    if ((adapter.GetInputLength() > 0 || modules_in) && !read(adapter, modules_in, kAreaInput)) return 0;
    if (adapter.Def() && adapter.Def()->has_conversion && adapter.ParameterSize() > 0 &&
        !read(adapter, with_modules, kAreaPara)) {
      return 0;
    }
  }
  return kTransferDone;
}

// Copies each read slice from the adapter's driver areas into project memories at their placement
// offsets. If no byte was copied, it logs and fails. Otherwise it marks the project modified and
// refreshes the named view: first its rows, then its online values.
int OnlineTransfers::ApplyCopy(AdapterNode& adapter, Node& selected, bool with_modules, const CopyReads& reads,
                               std::string_view view_name) {
  int copied = 0;
  const std::span<const uint8_t> para = binder_.Area(adapter, kAreaPara);
  const std::span<const uint8_t> output = binder_.Area(adapter, kAreaOutput);
  if (reads.mon_init) copied += CopyChangeableMonInit(adapter, binder_.Area(adapter, kAreaMonInit));
  if (reads.para)
    copied += CopySlice(selected, kMemoryPara, para, PlacementOf(selected).offset[kAreaPara], selected.ParameterSize());
  if (reads.output) {
    copied += CopySlice(selected, kMemoryOutput, output, PlacementOf(selected).offset[kAreaOutput], selected.OutputSize());
  }
  if (with_modules && &selected == &adapter) {
    for (const auto& m : adapter.Modules()) {
      if (reads.para) copied += CopySlice(*m, kMemoryPara, para, PlacementOf(*m).offset[kAreaPara], ModuleParaLength(*m));
      if (reads.output) {
        copied += CopySlice(*m, kMemoryOutput, output, PlacementOf(*m).offset[kAreaOutput], ModuleOutputLength(*m));
      }
    }
  }
  if (copied <= 0) {
    LogError(StrFormat(onlmsg::kCopyLengthZero, "OnlineCopyToPrj"));
    return 0;
  }
  if (ProjectNode* project = adapter.Project()) project->SetModified(true);
  if (!view_name.empty()) {
    host_.RefreshView(1, view_name);
    host_.OnlineRefresh(view_name, 1);
  }
  return kTransferDone;
}

// Compares the station with the project only when not monitoring, then reads and applies, all on
// the calling thread.
int OnlineTransfers::CopyOnlineToProject(int area, AdapterNode& adapter, Node& selected, bool monitoring, bool with_modules,
                                         std::vector<CompareEntry>& list, std::string_view view_name) {
  if (!monitoring) {
    const int checked = CheckStation(adapter, list);
    if (checked != kTransferDone) return checked;
  }
  CopyReads reads;
  const int result = ReadForCopy(area, adapter, selected, monitoring, with_modules, reads);
  if (result != kTransferDone) return result;
  return ApplyCopy(adapter, selected, with_modules, reads, view_name);
}

// For a batch of adapters, reads the requested areas of each inside busy work, then copies into
// the project only for adapters whose reads all succeeded. Returns how many adapters were read,
// which can exceed how many changed when an adapter has nothing to copy. Returns 0 when there are
// no adapters or nothing was asked.
int OnlineTransfers::CopyOnlineValuesToProject(const std::vector<AdapterNode*>& adapters, bool parameters, bool outputs) {
  constexpr const char* kFunc = "CopyOnlineValToPrj";
  if (adapters.empty() || (!parameters && !outputs)) return 0;
  const char* what = parameters && outputs ? "parameters and output value" : parameters ? "parameters" : "output value";
  std::vector<AdapterNode*> read_ok;
  host_.RunBusy(StrFormat(onlmsg::kCopyingAfterScan, what), kBusyMs, [&] {
    for (AdapterNode* adapter : adapters) {
      if (adapter == nullptr) continue;
      const std::string label = Label(*adapter);
      LogGeneral(StrFormat(onlmsg::kCopyStarting, label.c_str(), kFunc));
      OnlineStateOf(*adapter).ModuleListEdited();
      if (binder_.SetModuleList(*adapter) <= 0) continue;
      // Every read from the station now; one failure keeps the whole adapter
      // as it is rather than copying a fresh (zeroed) buffer.
      auto read = [&](bool whole, int area, const char* failure) {
        if (binder_.GetOnlineData(*adapter, whole, area, kReadFromDriver, kFunc, false, true) != nullptr) return true;
        LogError(StrFormat(failure, label.c_str(), kFunc));
        return false;
      };
      if (parameters && adapter->MonInitSize() > 0 && !read(false, kAreaMonInit, onlmsg::kNoCommInitOnline)) continue;
      // Parameters and outputs are read only when the driver already holds a non-empty area for
      // them.
      if (parameters && !binder_.Area(*adapter, kAreaPara).empty() &&
          !read(true, kAreaPara, onlmsg::kNoParametersOnline)) {
        continue;
      }
      if (outputs && !binder_.Area(*adapter, kAreaOutput).empty() &&
          !read(true, kAreaOutput, onlmsg::kNoOutputOnline)) {
        continue;
      }
      read_ok.push_back(adapter);
    }
    // The busy work always returns 1; the outcome for each adapter lies in read_ok and in the log.
    return 1;
  });
  // The project changes here, on the caller's thread, after the busy work.
  for (AdapterNode* adapter : read_ok) {
    CopyReads reads;
    reads.mon_init = parameters && adapter->MonInitSize() > 0;
    reads.para = parameters && !binder_.Area(*adapter, kAreaPara).empty();
    reads.output = outputs && !binder_.Area(*adapter, kAreaOutput).empty();
    if (!reads.mon_init && !reads.para && !reads.output) continue;
    if (reads.mon_init) CopyChangeableMonInit(*adapter, binder_.Area(*adapter, kAreaMonInit));
    const std::span<const uint8_t> para = binder_.Area(*adapter, kAreaPara);
    const std::span<const uint8_t> output = binder_.Area(*adapter, kAreaOutput);
    // The adapter's own slice starts at offset 0, while its modules use their placements within
    // the same area.
    if (reads.para) CopySlice(*adapter, kMemoryPara, para, 0, adapter->ParameterSize());
    if (reads.output) CopySlice(*adapter, kMemoryOutput, output, 0, adapter->OutputSize());
    for (const auto& m : adapter->Modules()) {
      if (reads.para) CopySlice(*m, kMemoryPara, para, PlacementOf(*m).offset[kAreaPara], ModuleParaLength(*m));
      if (reads.output) CopySlice(*m, kMemoryOutput, output, PlacementOf(*m).offset[kAreaOutput], ModuleOutputLength(*m));
    }
    if (ProjectNode* project = adapter->Project()) project->SetModified(true);
  }
  return static_cast<int>(read_ok.size());
}

// --- Commands ---

bool OnlineTransfers::PreparePlan(Verb verb, Node* selected, int tab, Plan& plan) {
  // Resolves the adapter from a module or adapter selection, then checks the tab suits the verb:
  // the parameters tab always does, and the process image tab does for every verb but Reset. The
  // process image tab switches the plan to outputs. Refuses with a warning when there are no
  // parameters (for an adapter, no parameters and no monitoring-initial image), or when a selected
  // module has no outputs for verbs that have an io_zero text.
  if (selected == nullptr) return false;
  auto* module = dynamic_cast<ModuleNode*>(selected);
  plan.adapter = module ? module->Adapter() : dynamic_cast<AdapterNode*>(selected);
  if (plan.adapter == nullptr) return false;
  plan.selected = selected;
  plan.target = Label(*selected);
  Prompter& prompter = binder_.GetPrompter();

  const VerbTexts& texts = kVerbTexts[static_cast<int>(verb)];
  const bool tab_ok = tab == kTabParameters || (tab == kTabProcessImage && verb != Verb::Reset);
  if (!tab_ok) {
    const std::string text = StrFormat(onlmsg::kViewCannotHandle, texts.view_word, tab, texts.func);
    LogError(text);
    prompter.ShowMessage(text, PromptIcon::Error);
    return false;
  }
  plan.outputs = tab == kTabProcessImage;
  if (plan.outputs) {
    plan.area = kAreaOutput;
    plan.source = "Output";
    plan.view = "ProcessImgView";
  }

  const char* refusal = nullptr;
  if (!plan.outputs) {
    const bool has =
        module ? module->ParameterSize() >= 1 : plan.adapter->ParameterSize() >= 1 || plan.adapter->MonInitSize() >= 1;
    if (!has) refusal = texts.para_zero;
  } else if (module && texts.io_zero && module->OutputSize() <= 0) {
    refusal = texts.io_zero;
  }
  if (refusal) {
    prompter.ShowMessage(refusal, PromptIcon::Warning);
    return false;
  }
  return true;
}

// Matters only when the adapter itself is selected. If no module holds the data, with_modules
// stays false, but an outputs command is refused when the adapter has no outputs either. When only
// the modules have outputs, they are taken without asking; otherwise the host asks, and Cancel
// stops the command.
bool OnlineTransfers::ChooseModules(Verb verb, Plan& plan) {
  const VerbTexts& texts = kVerbTexts[static_cast<int>(verb)];
  AdapterNode& adapter = *plan.adapter;
  if (plan.selected != &adapter) return true;
  const bool modules_have_data = AnyModule(adapter, plan.outputs ? HasOutputs : HasParameters);
  if (plan.outputs && !modules_have_data && adapter.OutputSize() < 1) {
    binder_.GetPrompter().ShowMessage(texts.output_zero, PromptIcon::Warning);
    return false;
  }
  if (!modules_have_data) return true;
  if (plan.outputs && adapter.OutputSize() < 1) {
    // Nothing of the adapter's own to write: the modules are the target.
    plan.with_modules = true;
  } else {
    const char* object = plan.outputs ? texts.object_output : texts.object_para;
    const TargetChoiceRequest request{StrFormat(onlmsg::kChoiceCaption, object),
                                      StrFormat(onlmsg::kChoiceWithModules, texts.action),
                                      StrFormat(onlmsg::kChoiceSelected, texts.action), plan.target, adapter.TypeTag()};
    const TargetChoice choice = host_.ChooseTarget(request);
    if (choice == TargetChoice::Cancel) return false;
    plan.with_modules = choice == TargetChoice::WithModules;
  }
  if (plan.with_modules) plan.target = StrFormat(onlmsg::kTargetAndModules, plan.target.c_str());
  return true;
}

// When the project's adapter fails validation, shows the report and refuses.
bool OnlineTransfers::ValidOffline(AdapterNode& adapter) {
  const ProjectWorkspace& workspace = binder_.Workspace();
  const ValidationReport report =
      ValidateAdapter(adapter, workspace.ViewMode(), workspace.GetCatalog().Errors());
  if (report.valid) return true;
  binder_.GetPrompter().ShowMessage(onlmsg::kOfflineInvalid, PromptIcon::Error);
  host_.ShowValidationResult(report);
  return false;
}

// Success is only logged. kStationDiffers shows the compare list. Any other result logs and shows
// the verb's failure text; for downloads and resets, that text is extended with which node failed
// and which were already written. Newlines are flattened for the log only.
void OnlineTransfers::ReportOutcome(Verb verb, const Plan& plan, int result, const std::vector<CompareEntry>& list) {
  const char* source = verb == Verb::Reset ? "Parameters" : plan.source;
  const char* target = plan.target.c_str();
  if (result == kTransferDone) {
    const char* done = kVerbTexts[static_cast<int>(verb)].completed;
    LogGeneral(StrFormat(done, source, target));
    return;
  }
  Prompter& prompter = binder_.GetPrompter();
  if (result == kStationDiffers) {
    prompter.ShowMessage(onlmsg::kOnlineDifferent, PromptIcon::Error);
    host_.ShowCompareResult(list);
    return;
  }
  const char* failed = kVerbTexts[static_cast<int>(verb)].failed;
  std::string text = StrFormat(failed, source, target);
  if ((verb == Verb::Download || verb == Verb::Reset) && !failure_.target.empty()) {
    text += failure_.written.empty() ? StrFormat(onlmsg::kFailedTargetNothingWritten, failure_.target.c_str())
                                     : StrFormat(onlmsg::kFailedTargetWrittenBefore, failure_.target.c_str(),
                                                 JoinLabels(failure_.written).c_str());
  }
  LogError(ReplaceAll(text, "\n", " "));
  prompter.ShowMessage(text, PromptIcon::Error);
}

// Returns kCommandNotRun when the command is refused. While monitoring, the writes are queued and
// only the request is logged. Otherwise the writes run as busy work and are then read back so the
// views show the station's values; a failed read-back is logged but leaves the result as it is.
int OnlineTransfers::OnOnlineDownload(Node* selected, int tab) {
  Plan plan;
  if (!PreparePlan(Verb::Download, selected, tab, plan)) return kCommandNotRun;
  AdapterNode& adapter = *plan.adapter;
  if (plan.outputs && adapter.Def() && IsNonCommunicatingAdapter(*adapter.Def())) {
    binder_.GetPrompter().ShowMessage(StrFormat(onlmsg::kCannotCommunicate, plan.target.c_str()), PromptIcon::Error);
    return kCommandNotRun;
  }
  const bool monitoring = adapter.Monitoring();
  if (!monitoring && !ValidOffline(adapter)) return kCommandNotRun;
  if (!ChooseModules(Verb::Download, plan)) return kCommandNotRun;

  const bool adapter_selected = plan.selected == &adapter;
  // An adapter without outputs, whose modules were not taken, has nothing to write.
  if (adapter_selected && plan.outputs && adapter.OutputSize() < 1 && !plan.with_modules) {
    LogGeneral(StrFormat(onlmsg::kIgnoreDownloadOutput, plan.target.c_str()));
    return kCommandNotRun;
  }
  // While monitoring, the adapter's monitoring-initial image is not written. An adapter with no
  // parameters of its own therefore needs modules with parameters, and with_modules set.
  if (monitoring && adapter_selected && !plan.outputs && adapter.ParameterSize() < 1) {
    if (!AnyModule(adapter, HasParameters)) {
      LogGeneral(StrFormat(onlmsg::kIgnoreDownloadPara, plan.target.c_str()));
      return kCommandNotRun;
    }
    if (!plan.with_modules) {
      LogGeneral(StrFormat(onlmsg::kIgnoreDownloadParaMonitoring, plan.target.c_str()));
      return kCommandNotRun;
    }
  }

  std::vector<CompareEntry> list;
  if (monitoring) {
    // Queued by the driver, which logs how the writes went.
    const int result = OnlineDownload(plan.area, adapter, *plan.selected, false, plan.with_modules, list);
    if (result == kTransferDone) {
      LogGeneral(StrFormat(onlmsg::kDownloadRequested, plan.source, plan.target.c_str()));
    } else {
      ReportOutcome(Verb::Download, plan, result, list);
    }
    return result;
  }
  int mask = plan.area;
  // Writing an adapter's outputs also reads inputs back when the adapter or any of its modules has
  // them.
  if (adapter_selected && plan.outputs && (adapter.GetInputLength() > 0 || AnyModule(adapter, HasInputs))) {
    mask = kUploadOutputs | kUploadInputs;
  }
  const int result = host_.RunBusy(StrFormat(onlmsg::kDownloading, plan.source, plan.target.c_str()), kBusyMs, [&] {
    const int written = OnlineDownload(plan.area, adapter, *plan.selected, false, plan.with_modules, list);
    if (written == kTransferDone && OnlineUpload(mask, adapter, *plan.selected, false, list, "") != kTransferDone) {
      LogError(StrFormat(onlmsg::kDownloadNoReadBack, plan.source, plan.target.c_str()));
    }
    return written;
  });
  if (result == kTransferDone) host_.OnlineRefresh(plan.view, 1);
  ReportOutcome(Verb::Download, plan, result, list);
  return result;
}

// On the process image tab, the mask and the source word follow which of outputs and inputs exist.
// For example, an adapter with inputs only gives kUploadInputs and "Input". Validation runs even
// while monitoring, and the upload compares with the project first.
int OnlineTransfers::OnOnlineUpload(Node* selected, int tab) {
  Plan plan;
  if (!PreparePlan(Verb::Upload, selected, tab, plan)) return kCommandNotRun;
  AdapterNode& adapter = *plan.adapter;
  int mask = kUploadParameters;
  if (plan.outputs) {
    const bool adapter_selected = plan.selected == &adapter;
    const bool outputs = adapter_selected ? adapter.OutputSize() > 0 || AnyModule(adapter, HasOutputs)
                                          : plan.selected->OutputSize() >= 1;
    const bool inputs = adapter_selected ? adapter.GetInputLength() > 0 || AnyModule(adapter, HasInputs)
                                         : plan.selected->GetInputLength() > 0;
    mask = (outputs ? kUploadOutputs : 0) | (inputs ? kUploadInputs : 0);
    plan.source = outputs && inputs ? "Input/Output" : inputs ? "Input" : "Output";
    if (mask == 0) {
      binder_.GetPrompter().ShowMessage(onlmsg::kCannotUploadIO, PromptIcon::Warning);
      return kCommandNotRun;
    }
  }
  if (!ValidOffline(adapter)) return kCommandNotRun;
  std::vector<CompareEntry> list;
  const int result = host_.RunBusy(StrFormat(onlmsg::kUploading, plan.source, plan.target.c_str()), kBusyMs,
                                   [&] { return OnlineUpload(mask, adapter, *plan.selected, true, list, ""); });
  if (result == kTransferDone) host_.OnlineRefresh(plan.view, 1);
  ReportOutcome(Verb::Upload, plan, result, list);
  return result;
}

// Writes factory values, with factory set to true, then reads the parameters back. An adapter
// whose modules have parameters gets the module choice instead of the yes/no question.
int OnlineTransfers::OnOnlineResetParameters(Node* selected, int tab) {
  Plan plan;
  if (!PreparePlan(Verb::Reset, selected, tab, plan)) return kCommandNotRun;
  AdapterNode& adapter = *plan.adapter;
  if (!ValidOffline(adapter)) return kCommandNotRun;
  if (plan.selected == &adapter && AnyModule(adapter, HasParameters)) {
    if (!ChooseModules(Verb::Reset, plan)) return kCommandNotRun;
  } else if (binder_.GetPrompter().Ask(StrFormat(onlmsg::kAskReset, plan.target.c_str()), PromptButtons::YesNo,
                                       PromptIcon::Question) != PromptAnswer::Yes) {
    return kCommandNotRun;
  }
  std::vector<CompareEntry> list;
  const int result = host_.RunBusy(StrFormat(onlmsg::kResetting, plan.target.c_str()), kBusyMs, [&] {
    const int written = OnlineDownload(kAreaPara, adapter, *plan.selected, true, plan.with_modules, list);
    if (written == kTransferDone) OnlineUpload(kUploadParameters, adapter, *plan.selected, false, list, "");
    return written;
  });
  // The parameters view is refreshed by name, whatever tab the command came from.
  if (result == kTransferDone) host_.OnlineRefresh("ParametersView", 1);
  ReportOutcome(Verb::Reset, plan, result, list);
  return result;
}

// While monitoring, the copy runs at once from the driver's cache. Otherwise the compare and reads
// run as busy work, and ApplyCopy follows on this thread.
int OnlineTransfers::OnOnlineCopyToOffline(Node* selected, int tab) {
  Plan plan;
  if (!PreparePlan(Verb::Copy, selected, tab, plan)) return kCommandNotRun;
  AdapterNode& adapter = *plan.adapter;
  const bool monitoring = adapter.Monitoring();
  if (!monitoring && !ValidOffline(adapter)) return kCommandNotRun;
  if (!ChooseModules(Verb::Copy, plan)) return kCommandNotRun;
  std::vector<CompareEntry> list;
  if (monitoring) {
    if (plan.outputs && plan.selected == &adapter && adapter.OutputSize() < 1 && !plan.with_modules) {
      LogGeneral(StrFormat(onlmsg::kIgnoreCopyOutput, plan.target.c_str()));
      return kCommandNotRun;
    }
    const int result = CopyOnlineToProject(plan.area, adapter, *plan.selected, true, plan.with_modules, list, plan.view);
    ReportOutcome(Verb::Copy, plan, result, list);
    return result;
  }
  CopyReads reads;
  int result = host_.RunBusy(StrFormat(onlmsg::kCopying, plan.source, plan.target.c_str()), kBusyMs, [&] {
    const int checked = CheckStation(adapter, list);
    if (checked != kTransferDone) return checked;
    return ReadForCopy(plan.area, adapter, *plan.selected, false, plan.with_modules, reads);
  });
  // The project's memories change on this thread, after the reads.
  if (result == kTransferDone) result = ApplyCopy(adapter, *plan.selected, plan.with_modules, reads, plan.view);
  ReportOutcome(Verb::Copy, plan, result, list);
  return result;
}

// Returns the adapter to compare, or nullptr when there is none, when it has no online binding, or
// when it fails validation.
AdapterNode* OnlineTransfers::PrepareCompare(Node* selected) {
  auto* module = dynamic_cast<ModuleNode*>(selected);
  AdapterNode* adapter = module ? module->Adapter() : dynamic_cast<AdapterNode*>(selected);
  if (adapter == nullptr) return nullptr;
  if (!binder_.IsBound(*adapter)) {
    binder_.GetPrompter().ShowMessage(onlmsg::kNoOnlineSupport, PromptIcon::Error);
    return nullptr;
  }
  return ValidOffline(*adapter) ? adapter : nullptr;
}

}  // namespace kestrion
