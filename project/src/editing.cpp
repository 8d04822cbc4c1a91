/*
 * Adds, checks, deletes, moves, renames and resets the adapters and I/O modules of open projects,
 * and applies edits from the property rows. Free helpers parse and bound the serial settings, COM
 * ports and node addresses; ProjectEditor uses them to refuse bad input through the Prompter
 * before it changes the tree. ModuleListEditor works on a copy of one adapter's module list. Its
 * Add, Remove, MoveUp, MoveDown and Rename change only that copy, and Apply writes the copy back
 * to the adapter once. Every successful change marks the owning project modified, so the Close and
 * Save commands in file_commands.cpp see it.
 */
#include "project/editing.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/log.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/property_text.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "project/file_commands.h"
#include "project/messages.h"
#include "project/properties.h"

namespace kestrion {
namespace {

// Upper bound of the node address search when the last adapter's definition gives no range of its
// own.
constexpr int kProposalNodeMax = 127;

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }
void LogGeneral(const std::string& line) { LogKestrion(LogCategory::General, line); }

// The trimmed text must pass IsDecimalInteger before it is parsed, so text with stray characters
// gives no value rather than a partly read number.
std::optional<int64_t> StrictInt(std::string_view text) {
  if (!IsDecimalInteger(Trim(text))) return std::nullopt;
  return ParseInt(text);
}

bool ValidComPort(std::string_view text) {
  const std::optional<int64_t> n = StrictInt(text);
  return n && kComPortRange.Contains(*n);
}

// Both ends of the range are inclusive.
bool ValidNodeAddr(std::string_view text, const NodeAddrRange& range) {
  const std::optional<int64_t> n = StrictInt(text);
  return n && *n >= range.min && *n <= range.max;
}

// The smallest number from first upward that is not in used.
int SmallestFree(int first, int last, const std::set<int64_t>& used) {
  for (int n = first; n <= last; ++n) {
    if (!used.count(n)) return n;
  }
  // 0 means every number in the range is used; ProposeAdapterComm then leaves the node address
  // empty.
  return 0;
}

// Returns the image when its length matches the memory block; otherwise it returns zeros of the
// block's length. For example, a 64-byte block with a 60-byte default image becomes 64 zero bytes,
// so the block never changes size.
std::vector<uint8_t> Sized(const std::vector<uint8_t>& image, size_t length) {
  if (image.size() == length) return image;
  return std::vector<uint8_t>(length, 0);
}

}  // namespace

// Reads "min,max" from the definition's settable range. For example, "0,300" gives min 1, max 247
// and from_catalog true. Fewer than two fields, a field that does not parse, max below 1 or min
// above max all return the default range, with from_catalog left unset.
NodeAddrRange NodeAddrRangeOf(const NADef& def) {
  NodeAddrRange range;
  const std::vector<std::string> parts = SplitFields(Trim(def.settable_node_addr_range.value), ',');
  if (parts.size() < 2) return range;
  const std::optional<int64_t> min = ParseInt(parts[0]);
  const std::optional<int64_t> max = ParseInt(parts[1]);
  if (!min || !max || *max < 1 || *min > *max) return range;
  // Address 0 is the serial broadcast address: never a station's own.
  range.min = static_cast<int>(std::max<int64_t>(*min, 1));
  // Caps the top of the range at 247, whatever the catalog says.
  range.max = static_cast<int>(std::min<int64_t>(*max, 247));
  range.from_catalog = true;
  return range;
}

// Keeps the catalog's category order and module order. Null definitions and modules that
// ModuleFitsAdapter rejects are skipped, and categories left with no module are dropped.
std::vector<ModuleGroup> ModulesForAdapter(const Catalog& catalog, const NADef& adapter) {
  std::vector<ModuleGroup> groups;
  for (const IOCategory& category : catalog.Categories()) {
    ModuleGroup group{&category, {}};
    for (const IODef* def : category.modules) {
      if (def && ModuleFitsAdapter(adapter, *def)) group.modules.push_back(def);
    }
    if (!group.modules.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

// Takes the first four comma fields and trims each; extra fields are ignored and fewer than four
// give no value.
std::optional<SerialSetting> ParseSerialSetting(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(text, ',');
  if (fields.size() < 4) return std::nullopt;
  return SerialSetting{std::string(Trim(fields[0])), std::string(Trim(fields[1])), std::string(Trim(fields[2])),
                       std::string(Trim(fields[3]))};
}

// Joins the four fields with ", ", so its output parses back through ParseSerialSetting.
std::string SerialSettingText(const SerialSetting& s) {
  return s.baud_rate + ", " + s.data_bits + ", " + s.parity + ", " + s.stop_bits;
}

// Returns an empty string when the adapter has no definition, no project, or no driver for the
// project's communication type. Otherwise the parameter part is "port,serial setting,driver
// parameters".
std::string MultiDropChannelText(const AdapterNode& adapter) {
  if (adapter.Def() == nullptr || adapter.Project() == nullptr) return {};
  const CommDriverInfo* driver = adapter.Def()->CommDriverByType(CommTypeText(adapter.Project()->CommType()));
  if (driver == nullptr) return {};
  // The driver reads the bus type word first, so the line starts with the
  // communication type (never the driver's file name).
  return FormatChannelProperty(driver->comm_type,
                               adapter.ComPort() + "," + adapter.SerialParameters() + "," + driver->comm_paras);
}

// A definition with product id 0 is never offered, whatever bus types it supports.
bool AdapterOfferedFor(const NADef& def, const ProjectNode& project) {
  return def.product_id != 0 && def.SupportsBusType(project.BusType());
}

// A module resolves through its adapter. The const_cast lets callers that hold a const tree
// pointer get the mutable owner.
ProjectNode* ProjectOfNode(const Node* node) {
  if (const auto* project = dynamic_cast<const ProjectNode*>(node)) return const_cast<ProjectNode*>(project);
  const AdapterNode* adapter = AdapterOfNode(node);
  return adapter ? adapter->Project() : nullptr;
}

AdapterNode* AdapterOfNode(const Node* node) {
  if (const auto* adapter = dynamic_cast<const AdapterNode*>(node)) return const_cast<AdapterNode*>(adapter);
  if (const auto* module = dynamic_cast<const ModuleNode*>(node)) return module->Adapter();
  return nullptr;
}

// Decides what a catalog item dropped on a tree node would do. Wrong kinds, unknown ids, targets
// with no project or adapter, and any monitoring project all return the default drop. A mismatch
// the user should hear about returns Refuse with a message.
CatalogDrop JudgeCatalogDrop(const ProjectWorkspace& workspace, std::string_view kind, std::string_view id,
                             const Node* target) {
  CatalogDrop drop;
  const Catalog& catalog = workspace.GetCatalog();
  // As for the Add commands: nothing is added while any project monitors.
  const bool editable = !workspace.AnyMonitoring();
  if (kind == kTagNA) {
    ProjectNode* project = ProjectOfNode(target);
    const NADef* def = catalog.FindNADefById(id);
    if (project == nullptr || def == nullptr || !editable) return drop;
    if (!AdapterOfferedFor(*def, *project)) {
      drop.action = DropAction::Refuse;
      drop.refusal = StrFormat(prjmsg::kDropOtherBusType, def->name.c_str(), project->GetName().c_str(),
                               catalog.Texts().NameOf(project->BusType()).c_str());
      return drop;
    }
    drop.action = DropAction::AddAdapter;
    drop.project = project;
    drop.adapter_def = def;
    return drop;
  }
  // Only adapter and I/O module tags are handled; any other kind falls through with the default
  // drop.
  if (kind != kTagIO) return drop;
  AdapterNode* adapter = AdapterOfNode(target);
  const IODef* def = catalog.FindIODefById(id);
  if (adapter == nullptr || adapter->Def() == nullptr || def == nullptr || !editable) return drop;
  // Only the modules the Add IO Modules dialog offers for this adapter.
  bool offered = false;
  for (const ModuleGroup& group : ModulesForAdapter(catalog, *adapter->Def())) {
    offered = offered || std::find(group.modules.begin(), group.modules.end(), def) != group.modules.end();
  }
  if (!offered) {
    drop.action = DropAction::Refuse;
    drop.refusal = StrFormat(prjmsg::kDropModuleNotFitting, def->name.c_str(), adapter->GetName().c_str());
    return drop;
  }
  drop.action = DropAction::AddModule;
  drop.adapter = adapter;
  drop.module_def = def;
  // When the drop lands on a module, after is that module's index, so the new module goes behind
  // it. A drop on the adapter itself leaves after at its default.
  const auto& modules = adapter->Modules();
  for (size_t i = 0; i < modules.size(); ++i) {
    if (modules[i].get() == target) drop.after = static_cast<int>(i);
  }
  return drop;
}

// --- ProjectEditor ---

ProjectEditor::ProjectEditor(ProjectWorkspace& workspace, Prompter& prompter, ProjectCommands* commands,
                             const ErrorTable* errors)
    : workspace_(workspace),
      prompter_(prompter),
      commands_(commands),
      errors_(errors ? *errors : workspace.GetCatalog().Errors()) {}

// Code 1 counts as Ethernet together with kCommTcp.
bool IsSerialKind(int kind) { return kind == kCommRs232 || kind == kCommRs422 || kind == kCommRs485; }
bool IsEthernetKind(int kind) { return kind == kCommTcp || kind == 1; }

// Builds the starting values and enabled rows of the new-adapter form. RS-232 and an RS-485 line
// already in use take the port and setting from the proposal, with "1" and the factory setting as
// fallbacks. RS-422 and an unused RS-485 line always start at port "1" with the factory setting.
// The node address row is enabled for every serial kind, but the serial rows are locked on a fixed
// RS-485 line.
AdapterCommForm AdapterCommDefaults(const NADef& def, int kind, const AdapterCommProposal& proposal) {
  AdapterCommForm form;
  form.ip_enabled = IsEthernetKind(kind);
  const bool serial = IsSerialKind(kind);
  // On a multi-drop line in use the port and its setting are those of the line.
  const bool fixed = kind == kCommRs485 && proposal.serial_fixed;
  form.serial_enabled = serial && !fixed;
  form.node_enabled = serial;
  // Non-serial kinds get only the enable flags; the serial fields stay empty.
  if (!serial) return form;
  if (kind == kCommRs232 || fixed) {
    form.com_port = proposal.com_port.empty() ? std::string("1") : proposal.com_port;
    form.serial_comm_set = proposal.serial_comm_set.empty() ? def.factory_communicate : proposal.serial_comm_set;
  } else {
    form.com_port = "1";
    form.serial_comm_set = def.factory_communicate;
  }
  form.node_range = NodeAddrRangeOf(def);
  form.node_addr = proposal.node_addr.empty() ? std::string("1") : proposal.node_addr;
  return form;
}

// Proposes the values for the next adapter from the ones already in the project. With no adapters,
// and for communication types other than RS-232 and RS-485, the proposal stays empty.
AdapterCommProposal ProjectEditor::ProposeAdapterComm(const ProjectNode& project) const {
  AdapterCommProposal proposal;
  const auto& adapters = project.Adapters();
  if (adapters.empty()) return proposal;
  const AdapterNode& last = *adapters.back();
  if (project.CommType() == kCommRs232) {
    std::set<int64_t> used;
    // RS-232 gives each adapter its own port. For example, if ports 1, 2 and 4 are taken and the
    // range starts at 1, the proposal is "3".
    for (const auto& a : adapters) used.insert(LeadingInt(a->ComPort()));
    proposal.com_port = FormatInt(SmallestFree(kComPortRange.min, kComPortRange.max, used));
    proposal.serial_comm_set = last.SerialParameters();
  } else if (project.CommType() == kCommRs485) {
    proposal.com_port = last.ComPort();
    proposal.serial_comm_set = last.SerialParameters();
    // The line is fixed once any adapter already has a port, and the new adapter must then share
    // its port and setting.
    proposal.serial_fixed = std::any_of(adapters.begin(), adapters.end(),
                                        [](const auto& a) { return !a->ComPort().empty(); });
    // The node address search uses the last adapter's catalog range when it has one; otherwise it
    // uses the default minimum up to kProposalNodeMax.
    NodeAddrRange range;
    range.max = kProposalNodeMax;
    if (last.Def()) {
      const NodeAddrRange own = NodeAddrRangeOf(*last.Def());
      if (own.from_catalog) range = own;
    }
    std::set<int64_t> used;
    for (const auto& a : adapters) {
      // Addresses that are not strict integers are not counted as used.
      if (const std::optional<int64_t> n = StrictInt(a->NodeAddress())) used.insert(*n);
    }
    if (const int free = SmallestFree(range.min, range.max, used)) proposal.node_addr = FormatInt(free);
  }
  return proposal;
}

// Runs the checks in order and shows only the first one that fails. For Ethernet kinds only the IP
// endpoint is checked. For serial kinds the port, the setting and the node address are checked
// against the definition's range. Other kinds skip the address rows. The title comes next.
bool ProjectEditor::CheckNewAdapter(const ProjectNode& project, const NewAdapterInput& input) {
  auto refuse = [&](const std::string& text) {
    prompter_.ShowMessage(text, PromptIcon::Warning);
    return false;
  };
  if (input.def == nullptr) return refuse(prjmsg::kNaNoDefinition);
  const int kind = CommTypeCodeFor(*input.def, CommTypeText(project.CommType()));
  if (IsEthernetKind(kind)) {
    if (!IsValidIpEndpointText(input.comm.ip_address)) return refuse(prjmsg::kNaBadIp);
  } else if (IsSerialKind(kind)) {
    if (Trim(input.comm.com_port).empty()) return refuse(prjmsg::kNaFillComPort);
    if (!ValidComPort(input.comm.com_port)) return refuse(prjmsg::kNaBadComPort);
    if (Trim(input.comm.serial_comm_set).empty()) return refuse(prjmsg::kNaNoSerial);
    if (Trim(input.comm.node_addr).empty()) return refuse(prjmsg::kNaNoNodeAddr);
    const NodeAddrRange range = NodeAddrRangeOf(*input.def);
    if (!ValidNodeAddr(input.comm.node_addr, range)) {
      return refuse(StrFormat(prjmsg::kNaNodeAddrRange, range.min, range.max));
    }
  }
  if (Trim(input.title).empty()) return refuse(prjmsg::kNaNoTitle);
  // CheckEnteredText shows its own warning, so nothing more is shown here.
  if (!CheckEnteredText(input.title, prompter_)) return false;
  // The prompter is passed on, so a clash with another adapter's address is reported by
  // CheckAdapterAddressFree itself. Only a Free verdict lets the adapter be added.
  return CheckAdapterAddressFree(&project, nullptr, kind, input.comm, errors_, &prompter_).verdict ==
         AddressVerdict::Free;
}

// Validates again before changing anything, so a caller cannot add an adapter that CheckNewAdapter
// would refuse. Returns nullptr on refusal.
AdapterNode* ProjectEditor::AddAdapter(ProjectNode& project, const NewAdapterInput& input) {
  if (!CheckNewAdapter(project, input)) return nullptr;
  auto node = std::make_unique<AdapterNode>();
  node->Bind(*input.def);
  node->SetName(Trim(input.title));
  AdapterNode* adapter = project.AppendAdapter(std::move(node));
  // The kind has to be worked out after AppendAdapter, since the same project type decides which
  // settings are stored.
  const int kind = CommTypeCodeFor(*input.def, CommTypeText(project.CommType()));
  // Only the settings the adapter's channel uses are kept.
  if (IsEthernetKind(kind)) {
    adapter->SetCommunication(input.comm.ip_address, "", "", "");
  } else if (IsSerialKind(kind)) {
    adapter->SetCommunication("", input.comm.com_port, input.comm.serial_comm_set, input.comm.node_addr);
  }
  // A new adapter takes the project's interval, as ApplyProjectProperties gives it to every
  // adapter.
  adapter->comm_interval = project.comm_interval;
  // Positions are renumbered before the workspace is told, so listeners see the final numbering.
  ProjectWorkspace::RenumberAdapterPositions(project);
  project.SetModified(true);
  workspace_.AdapterAdded(*adapter);
  return adapter;
}

// Deletes a project, adapter or module. Declined means the user said No or cancelled; Refused
// means a check or the removal failed and a message has been shown.
EditResult ProjectEditor::Delete(Node& node, bool ask) {
  constexpr const char* kFunc = "OnEditDelete";
  if (Monitoring()) {
    prompter_.ShowMessage(prjmsg::kDeleteMonitoring, PromptIcon::Warning);
    return EditResult::Refused;
  }
  auto* project = dynamic_cast<ProjectNode*>(&node);
  auto* adapter = dynamic_cast<AdapterNode*>(&node);
  auto* module = dynamic_cast<ModuleNode*>(&node);
  if (!project && !adapter && !module) {
    LogError(StrFormat(prjmsg::kUndefinedWapperLog, node.TypeTag().c_str(), kFunc));
    prompter_.ShowMessage(StrFormat(prjmsg::kUndefinedWapperBox, node.TypeTag().c_str()), PromptIcon::Error);
    return EditResult::Refused;
  }
  // The label is taken before removal because the node may no longer exist when the log line is
  // written.
  const std::string label = node.TreeLabel(workspace_.ViewMode());
  // Module removal must pass the field power rule before the user is asked.
  if (module && !CheckFieldPowerOfModule(*module, "REMOVE", errors_, &prompter_)) return EditResult::Refused;
  if (ask && prompter_.Ask(StrFormat(prjmsg::kDeleteQuestion, label.c_str()), PromptButtons::YesNo,
                           PromptIcon::Question) != PromptAnswer::Yes) {
    return EditResult::Declined;
  }

  // The result stays kCannotDelete unless a branch succeeds; it is reported in the error message.
  int result = prjcode::kCannotDelete;
  if (project) {
    // Unsaved edits are not thrown away unasked: the Close question comes first.
    const EditResult closed = commands_ ? commands_->CloseProject(*project, true, ask) : EditResult::Refused;
    if (closed == EditResult::Declined) return EditResult::Declined;
    if (closed == EditResult::Done) result = 1;
  } else if (adapter) {
    ProjectNode* owner = adapter->Project();
    if (owner && owner->TakeAdapter(adapter)) {
      ProjectWorkspace::RenumberAdapterPositions(*owner);
      owner->SetModified(true);
      result = 1;
    }
  } else {
    AdapterNode* owner = module->Adapter();
    // The module taken here is a temporary that is released when the condition ends, so module
    // must not be used after this line.
    if (owner && owner->TakeModule(module)) {
      workspace_.RenumberAdapter(*owner, true);
      if (owner->Project()) owner->Project()->SetModified(true);
      result = 1;
    }
  }
  if (result == 1) {
    LogGeneral(StrFormat(prjmsg::kDeleted, label.c_str()));
    return EditResult::Done;
  }
  LogError(StrFormat(prjmsg::kCannotDeleteLog, prjcode::kCannotDelete, label.c_str(), result, kFunc));
  prompter_.ShowMessage(StrFormat(prjmsg::kCannotDeleteBox, label.c_str(), result), PromptIcon::Error);
  return EditResult::Refused;
}

// Moves a module one place within its adapter. For example, in A,B,C, moving B up takes it out,
// leaving A,C, and inserts it at index 0, giving B,A,C. Moving B down inserts it at index 2 after
// removal, giving A,C,B.
EditResult ProjectEditor::MoveModule(ModuleNode& module, bool up) {
  if (Monitoring()) {
    prompter_.ShowMessage(prjmsg::kMoveMonitoring, PromptIcon::Warning);
    return EditResult::Refused;
  }
  AdapterNode* adapter = module.Adapter();
  if (adapter == nullptr) return EditResult::Refused;
  const auto& modules = adapter->Modules();
  size_t index = 0;
  while (index < modules.size() && modules[index].get() != &module) ++index;
  if (index == modules.size()) return EditResult::Refused;
  // The first module cannot go up and the last cannot go down.
  if (up ? index == 0 : index + 1 >= modules.size()) return EditResult::Refused;
  if (!CheckFieldPowerOfModule(module, up ? "UP" : "DOWN", errors_, &prompter_)) return EditResult::Refused;
  std::unique_ptr<ModuleNode> taken = adapter->TakeModule(&module);
  adapter->InsertModule(up ? index - 1 : index + 1, std::move(taken));
  workspace_.RenumberAdapter(*adapter, true);
  if (adapter->Project()) adapter->Project()->SetModified(true);
  return EditResult::Done;
}

// Renaming is allowed only in the user view and only for adapters and modules. A module without an
// adapter is renamed, but no project is marked modified.
EditResult ProjectEditor::Rename(Node& node, std::string_view new_name) {
  if (workspace_.ViewMode() != kViewUser) return EditResult::Refused;
  ProjectNode* project = nullptr;
  if (auto* adapter = dynamic_cast<AdapterNode*>(&node)) project = adapter->Project();
  else if (auto* module = dynamic_cast<ModuleNode*>(&node)) project = module->Adapter() ? module->Adapter()->Project() : nullptr;
  else return EditResult::Refused;
  const std::string_view name = Trim(new_name);
  if (name.empty()) {
    prompter_.ShowMessage(prjmsg::kRenameBlank, PromptIcon::Warning);
    return EditResult::Refused;
  }
  if (!CheckEnteredText(name, prompter_)) return EditResult::Refused;
  // Unchanged is returned only after the checks, so invalid text still gets its warning.
  if (name == node.GetName()) return EditResult::Unchanged;
  node.SetName(name);
  if (project) project->SetModified(true);
  return EditResult::Done;
}

// Resets parameter memory to factory values. For an adapter, the parameter and monitor-init blocks
// take the definition's images through Sized, so their lengths stay the same; with_modules also
// resets every module's parameters. A module without a parameter block is refused with a notice.
EditResult ProjectEditor::ResetToFactory(Node& node, bool with_modules) {
  ProjectNode* project = nullptr;
  if (auto* adapter = dynamic_cast<AdapterNode*>(&node)) {
    if (adapter->Def() == nullptr) return EditResult::Refused;
    if (std::vector<uint8_t>* para = adapter->Memory(kMemoryPara)) {
      *para = Sized(adapter->Def()->default_para_image, para->size());
    }
    if (std::vector<uint8_t>* init = adapter->Memory(kMemoryMonInit)) {
      *init = Sized(adapter->Def()->comm_init_image, init->size());
    }
    if (with_modules) {
      for (const auto& m : adapter->Modules()) {
        if (std::vector<uint8_t>* para = m->Memory(kMemoryPara)) *para = m->FactoryParameters();
      }
    }
    project = adapter->Project();
  } else if (auto* module = dynamic_cast<ModuleNode*>(&node)) {
    std::vector<uint8_t>* para = module->Memory(kMemoryPara);
    if (para == nullptr) {
      prompter_.ShowMessage(prjmsg::kResetNoParameters, PromptIcon::Information);
      return EditResult::Refused;
    }
    *para = module->FactoryParameters();
    project = module->Adapter() ? module->Adapter()->Project() : nullptr;
  } else {
    LogError(StrFormat(prjmsg::kResetInvalidType, node.TypeTag().c_str(), "OnEditSetFactoryVal"));
    return EditResult::Refused;
  }
  // The parameters differ from the saved file now.
  if (project) project->SetModified(true);
  prompter_.ShowMessage(prjmsg::kResetDone, PromptIcon::Information);
  return EditResult::Done;
}

// Applies edited IP, port, serial setting and node address. Input is trimmed before it is compared
// with the stored values. Nothing is checked when nothing changed, so an unchanged row passes even
// while the project is monitoring.
EditResult ProjectEditor::ApplyAdapterProperties(AdapterNode& adapter, const CommSettings& values) {
  if (adapter.Def() == nullptr) {
    prompter_.ShowMessage(prjmsg::kPropertiesNoNaDef, PromptIcon::Error);
    return EditResult::Refused;
  }
  ProjectNode* project = adapter.Project();
  if (project == nullptr) {
    prompter_.ShowMessage(prjmsg::kInvalidNaProject, PromptIcon::Error);
    return EditResult::Refused;
  }
  const CommSettings old = CommSettingsOf(adapter);
  const bool comm_changed = Trim(values.ip_address) != old.ip_address || Trim(values.com_port) != old.com_port ||
                            Trim(values.serial_comm_set) != old.serial_comm_set;
  const bool node_changed = Trim(values.node_addr) != old.node_addr;
  if (!comm_changed && !node_changed) return EditResult::Unchanged;
  // The communication rows of a monitored adapter are read-only.
  if (project->Monitoring()) return EditResult::Refused;
  // Each field is validated only when the adapter already uses it (its stored value is not empty).
  if (!old.ip_address.empty() && !IsValidIpEndpointText(values.ip_address)) {
    prompter_.ShowMessage(prjmsg::kNaBadIp, PromptIcon::Warning);
    return EditResult::Refused;
  }
  if (!old.com_port.empty() && !ValidComPort(values.com_port)) {
    prompter_.ShowMessage(prjmsg::kNaBadComPort, PromptIcon::Warning);
    return EditResult::Refused;
  }
  const NodeAddrRange range = NodeAddrRangeOf(*adapter.Def());
  if (!old.node_addr.empty() && !ValidNodeAddr(values.node_addr, range)) {
    prompter_.ShowMessage(StrFormat(prjmsg::kNaNodeAddrRange, range.min, range.max), PromptIcon::Warning);
    return EditResult::Refused;
  }
  const int kind = AdapterCommKind(adapter);
  // No prompter is passed, so any message about the address clash is shown below rather than by
  // the check.
  const AddressCheck check = CheckAdapterAddressFree(project, &adapter, kind, values, errors_, nullptr);
  bool apply_to_all = false;
  if (check.verdict != AddressVerdict::Free) {
    const bool multi_drop = kind == kCommRs422 || kind == kCommRs485;
    const bool line_differs =
        check.error_code == valcode::kComPortDiffers || check.error_code == valcode::kSerialDiffers;
    // On an RS-422 or RS-485 line, a port or setting that differs from the other adapters can be
    // accepted by copying it to all of them. Any other rule break is refused with the error
    // table's description.
    if (multi_drop && check.verdict == AddressVerdict::RuleBroken && line_differs) {
      if (prompter_.Ask(prjmsg::kApplySerialToAll, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) {
        return EditResult::Declined;
      }
      apply_to_all = true;
    } else {
      std::string description;
      errors_.GetErrInfo(kGeneratorKestrion, check.error_code, nullptr, &description, nullptr);
      prompter_.ShowMessage(description, PromptIcon::Error);
      return EditResult::Refused;
    }
  }
  adapter.SetCommunication(values.ip_address, values.com_port, values.serial_comm_set, values.node_addr);
  // comm_changed is only ever raised here, never cleared.
  adapter.comm_changed = comm_changed ? 1 : adapter.comm_changed;
  if (node_changed) adapter.node_address_changed = 1;
  // This runs after this adapter is updated, because the others copy its new port and setting.
  if (apply_to_all && !ApplySerialSettingsToAllAdapters(adapter)) return EditResult::Refused;
  project->SetModified(true);
  return EditResult::Done;
}

// Copies this adapter's port and serial setting to every other adapter in the project. Each keeps
// its own IP address and node address. The project is then renumbered.
bool ProjectEditor::ApplySerialSettingsToAllAdapters(AdapterNode& adapter) {
  ProjectNode* project = adapter.Project();
  if (project == nullptr) {
    prompter_.ShowMessage(prjmsg::kInvalidNaProject, PromptIcon::Error);
    return false;
  }
  for (const auto& other : project->Adapters()) {
    if (other.get() == &adapter) continue;
    other->SetCommunication(other->IpAddress(), adapter.ComPort(), adapter.SerialParameters(), other->NodeAddress());
  }
  workspace_.RenumberProject(*project, true);
  project->SetModified(true);
  return true;
}

EditResult ProjectEditor::ApplyProjectProperties(ProjectNode& project, int comm_interval, int update_time) {
  // Only the row that breaks its rule is named.
  const auto refuse = [this](const char* item, const IntRange& range) {
    prompter_.ShowMessage(RangeRefusal(item, range), PromptIcon::Warning);
    return EditResult::Refused;
  };
  // The interval is checked first, so when both values are out of range only the interval row is
  // named.
  if (!kCommIntervalRange.Contains(comm_interval)) return refuse(proprow::kCommInterval, kCommIntervalRange);
  if (!kUpdateTimeRange.Contains(update_time)) return refuse(proprow::kUpdateTime, kUpdateTimeRange);
  const bool interval_changed = comm_interval != project.comm_interval;
  // The communication interval of a monitored project is read-only.
  if (interval_changed && project.Monitoring()) return EditResult::Refused;
  if (interval_changed) {
    project.comm_interval = static_cast<uint16_t>(comm_interval);
    for (const auto& adapter : project.Adapters()) {
      adapter->comm_interval = project.comm_interval;
      // Each adapter is flagged so that the new interval reaches it.
      adapter->node_address_changed = 1;
    }
    project.SetModified(true);
    // Monitoring() covers the whole workspace, so the restart notice can appear even when this
    // project is not monitoring.
    if (Monitoring()) prompter_.ShowMessage(prjmsg::kCommIntervalRestart, PromptIcon::Information);
  }
  // The update time can change while monitoring.
  if (update_time != project.mon_update_time) {
    project.mon_update_time = update_time;
    project.SetModified(true);
  }
  return EditResult::Done;
}

// --- ModuleListEditor ---

ModuleListEditor::ModuleListEditor(ProjectWorkspace& workspace, AdapterNode& adapter, Prompter& prompter,
                                   const ErrorTable* errors)
    : workspace_(workspace),
      adapter_(adapter),
      prompter_(prompter),
      errors_(errors ? *errors : workspace.GetCatalog().Errors()) {
  // Takes a snapshot of the adapter's modules with is_new false. The real list changes only in
  // Apply.
  for (const auto& m : adapter.Modules()) entries_.push_back({m.get(), false, m->GetName()});
  // Without a definition, max_expansion_ keeps its default.
  if (adapter.Def()) max_expansion_ = SpecValue(adapter.Def()->max_expansion);
}

ModuleListEditor::~ModuleListEditor() = default;

// Returns the definitions in the current working order; the field power checks test this list.
std::vector<const IODef*> ModuleListEditor::Defs() const {
  std::vector<const IODef*> defs;
  defs.reserve(entries_.size());
  for (const Entry& e : entries_) defs.push_back(e.node->Def());
  return defs;
}

std::vector<std::string> ModuleListEditor::Labels() const {
  std::vector<std::string> labels;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Labels are numbered from 1 in the working order.
    labels.push_back(StrFormat(prjmsg::kModuleLabelPrefix, static_cast<int>(i + 1)) + entries_[i].name);
  }
  return labels;
}

// Inserts a new module after the selected entry, or at the end when nothing is selected. On
// success selected moves to the new entry. For example, with 3 entries and selected 1 the module
// goes to index 2. A selection past the end, such as 5, is first clamped to 2, so the module goes
// to index 3.
bool ModuleListEditor::Add(const IODef* def, std::string_view title, int& selected) {
  if (def == nullptr) {
    prompter_.ShowMessage(prjmsg::kSelectIoToAdd, PromptIcon::Warning);
    return false;
  }
  if (adapter_.Def() == nullptr) return false;
  if (!CheckEnteredText(title, prompter_)) return false;
  // With no entries this makes selected -1, so the module goes to index 0.
  if (selected >= Total()) selected = Total() - 1;
  const int communicating = static_cast<int>(std::count_if(
      entries_.begin(), entries_.end(), [](const Entry& e) { return e.node->Def()->can_communication; }));
  // Only modules with can_communication count against the adapter's expansion limit.
  if (def->can_communication && max_expansion_ < communicating + 1) {
    prompter_.ShowMessage(StrFormat(prjmsg::kExceededExpansion, max_expansion_), PromptIcon::Warning);
    return false;
  }
  if (Total() + 1 > kMaxModulesPerAdapter) {
    prompter_.ShowMessage(StrFormat(prjmsg::kExceededTotal, Total()), PromptIcon::Warning);
    return false;
  }
  if (!CheckFieldPowerInDialog(*adapter_.Def(), Defs(), selected, "ADD", def, errors_, &prompter_)) return false;

  // The factory parameters are laid out in the adapter's memory order.
  auto node = std::make_unique<ModuleNode>();
  node->Bind(*def, adapter_.GetMemoryOrder());
  const std::string_view name = Trim(title);
  // A blank title falls back to the definition's name_desc.
  const std::string entry_name = name.empty() ? def->name_desc : std::string(name);
  node->SetName(entry_name);
  const int index = selected < 0 ? Total() : selected + 1;
  entries_.insert(entries_.begin() + index, {node.get(), true, entry_name});
  // created_ owns the new node until Apply moves it to the adapter. If Apply never runs, it is
  // freed with the editor.
  created_.push_back(std::move(node));
  selected = index;
  changed_ = true;
  return true;
}

// An existing module stays in the adapter until Apply; only a new one is freed here.
bool ModuleListEditor::Remove(int selected) {
  if (selected < 0 || selected >= Total() || adapter_.Def() == nullptr) return false;
  if (!CheckFieldPowerInDialog(*adapter_.Def(), Defs(), selected, "REMOVE", nullptr, errors_, &prompter_)) {
    return false;
  }
  // The entry is copied because erase invalidates it and its node pointer is still needed.
  const Entry entry = entries_[static_cast<size_t>(selected)];
  entries_.erase(entries_.begin() + selected);
  if (entry.is_new) {
    std::erase_if(created_, [&](const auto& n) { return n.get() == entry.node; });
  }
  changed_ = true;
  return true;
}

// The first entry cannot move up.
bool ModuleListEditor::MoveUp(int& selected) {
  if (selected < 1 || selected >= Total() || adapter_.Def() == nullptr) return false;
  if (!CheckFieldPowerInDialog(*adapter_.Def(), Defs(), selected, "UP", nullptr, errors_, &prompter_)) return false;
  std::swap(entries_[static_cast<size_t>(selected)], entries_[static_cast<size_t>(selected - 1)]);
  --selected;
  changed_ = true;
  return true;
}

// The last entry cannot move down.
bool ModuleListEditor::MoveDown(int& selected) {
  if (selected < 0 || selected + 1 >= Total() || adapter_.Def() == nullptr) return false;
  if (!CheckFieldPowerInDialog(*adapter_.Def(), Defs(), selected, "DOWN", nullptr, errors_, &prompter_)) {
    return false;
  }
  std::swap(entries_[static_cast<size_t>(selected)], entries_[static_cast<size_t>(selected + 1)]);
  ++selected;
  changed_ = true;
  return true;
}

bool ModuleListEditor::Rename(int selected, std::string_view new_name) {
  if (selected < 0 || selected >= Total()) return false;
  const std::string_view name = Trim(new_name);
  if (name.empty()) {
    prompter_.ShowMessage(prjmsg::kRenameBlank, PromptIcon::Warning);
    return false;
  }
  if (!CheckEnteredText(name, prompter_)) return false;
  // Only the working name changes; Apply sets it on the node.
  entries_[static_cast<size_t>(selected)].name = std::string(name);
  changed_ = true;
  return true;
}

// Runs at most once, and only after a change. Every module is taken out of the adapter and put
// back in entry order, old ones from old and new ones from created_. Old modules with no entry
// left are destroyed.
bool ModuleListEditor::Apply() {
  if (!changed_ || applied_) return false;
  std::vector<std::unique_ptr<ModuleNode>> old;
  while (!adapter_.Modules().empty()) old.push_back(adapter_.TakeModule(adapter_.Modules().front().get()));
  for (const Entry& entry : entries_) {
    auto& pool = entry.is_new ? created_ : old;
    auto it = std::find_if(pool.begin(), pool.end(), [&](const auto& n) { return n.get() == entry.node; });
    // An entry whose node is not in its pool is skipped rather than placed twice.
    if (it == pool.end()) continue;
    ModuleNode* placed = adapter_.AppendModule(std::move(*it));
    pool.erase(it);
    placed->SetName(entry.name);
  }
  // What is left of the old modules was removed in the dialog.
  old.clear();
  created_.clear();
  workspace_.RenumberAdapter(adapter_, true);
  if (adapter_.Project()) adapter_.Project()->SetModified(true);
  // Both pools are empty now, so a second Apply would lose the modules; applied_ blocks it.
  applied_ = true;
  return true;
}

}  // namespace kestrion
