/*
 * Checks project and adapter configurations against catalog limits and reports what breaks them.
 * CheckStation walks an adapter's modules once and keeps running totals of power, I/O size and
 * communicating modules. CheckAdapterConfig and CheckProjectConfig turn its findings, and the
 * project's address clashes, into labelled groups. ValidateProject and ValidateAdapter wrap those
 * groups into a report. CheckAdapterAddressFree applies the same address rules to one edit.
 * CheckPowerOrder tests a proposed module order for the dialog and tree editors and stops at the
 * first rule it breaks.
 */
#include "project/validation.h"

#include <algorithm>
#include <utility>

#include "core/log.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/property_text.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "project/messages.h"

namespace kestrion {
namespace {

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

// Any kind numerically from kCommTcp through kCommRs485 counts as addressable, so the order of
// those constants matters.
bool HasKey(int kind) { return kind >= kCommTcp && kind <= kCommRs485; }
// Multi-drop kinds must also share the COM port and serial setting of the other adapters on the
// line.
bool IsMultiDrop(int kind) { return kind == kCommRs422 || kind == kCommRs485; }

// Category, description and action come from the error table by code; the label names the module
// or adapter at fault.
ValidationError MakeRow(std::string label, int code, const ErrorTable& errors) {
  ValidationError row;
  row.label = std::move(label);
  row.code = code;
  errors.GetErrInfo(kGeneratorKestrion, code, &row.category, &row.description, &row.action);
  row.kind = prjmsg::kValidationErrorKind;
  return row;
}

std::string ErrorDescription(int code, const ErrorTable& errors) {
  std::string description;
  errors.GetErrInfo(kGeneratorKestrion, code, nullptr, &description, nullptr);
  return description;
}

// Entries follow module order and are null where a module has no definition; the checks skip nulls
// but keep counting indexes.
std::vector<const IODef*> ModuleDefs(const AdapterNode& adapter) {
  std::vector<const IODef*> defs;
  defs.reserve(adapter.Modules().size());
  for (const auto& m : adapter.Modules()) defs.push_back(m->Def());
  return defs;
}

bool Refuse(const PowerCheckResult& result, const ErrorTable& errors, Prompter* show) {
  // Code 1 counts as passed, the same value PowerRefusalText treats as no refusal.
  if (result.code == 1) return true;
  if (show) show->ShowMessage(PowerRefusalText(result, errors), PromptIcon::Error);
  return false;
}

}  // namespace

// Maps the first letter of an adapter category to the prefix its modules' categories must start
// with; for example, an adapter category starting with 'N' accepts modules whose category starts
// with "S".
std::string ModuleFamilyLetter(std::string_view adapter_category) {
  if (adapter_category.empty()) return "Unknown";
  switch (adapter_category.front()) {
    case 'N': return "S";
    case 'R': return "R";
    case 'G': return "G";
    case 'M': return "M";
    default: return "Unknown";
  }
}

bool ModuleFitsAdapter(const NADef& adapter, const IODef& module) {
  const std::string family = ModuleFamilyLetter(adapter.category);
  // rfind at position 0 is a starts-with test: family "R" matches category "R8" but not "XR".
  return family != "Unknown" && module.category.rfind(family, 0) == 0;
}

// Uses the leading integer of the trimmed value text; the power, expansion and size limits are all
// compared this way.
int SpecValue(const SpecInfo& spec) { return static_cast<int>(LeadingInt(Trim(spec.value))); }

int FieldPowerGroup(const IODef& def) {
  // -1 marks a module with no field power group; callers act only on groups above 0.
  if (Trim(def.field_power.value).empty()) return -1;
  return SpecValue(def.field_power);
}

// Unlike CheckPowerOrder, this keeps going after a finding, so one call reports every rule the
// module list breaks.
std::vector<StationFinding> CheckStation(const NADef& adapter, std::span<const IODef* const> modules) {
  std::vector<StationFinding> findings;
  // The budget starts at the adapter's power for I/Os and grows by each module's expansion, while
  // consumption adds each module's dissipation. With budget 1000 and modules using 600 and then
  // 500, the running total reaches 1100 at index 1, which is flagged.
  int budget = SpecValue(adapter.max_power_for_ios);
  const int max_expansion = SpecValue(adapter.max_expansion);
  const int input_max = SpecValue(adapter.input_max_size);
  const int output_max = SpecValue(adapter.output_max_size);
  int consumption = 0, communicating = 0, segment = -1;
  // Sizes start from the adapter's own input and output lengths, so the limits cover the adapter
  // plus its modules.
  int input = adapter.input_length, output = adapter.output_length;
  // Each done flag limits its rule to one finding, at the first module where the running total
  // goes over.
  bool power_done = false, expansion_done = false, input_done = false, output_done = false;
  for (size_t i = 0; i < modules.size(); ++i) {
    const IODef* m = modules[i];
    // A null definition adds nothing, but i still advances, so findings point at the right tree
    // row.
    if (m == nullptr) continue;
    const int index = static_cast<int>(i);
    consumption += SpecValue(m->power_dissipation);
    input += m->input_length;
    output += m->output_length;
    budget += m->system_pwr_expansion;
    const int group = FieldPowerGroup(*m);
    // When the adapter demands it, the first module must itself cut off field power before it.
    if (adapter.field_pwr_cutoff_before && i == 0 && !m->field_pwr_cutoff_before) {
      findings.push_back({index, valcode::kFirstNotCutoff});
    }
    if (budget < consumption && !power_done) {
      power_done = true;
      findings.push_back({index, valcode::kPowerBudget});
    }
    if (m->can_communication) {
      ++communicating;
      // Only communicating modules count toward the expansion limit; with a maximum of 2, the
      // third such module is flagged.
      if (max_expansion < communicating && !expansion_done) {
        expansion_done = true;
        findings.push_back({index, valcode::kMaxExpansion});
      }
    }
    if (input_max < input && !input_done) {
      input_done = true;
      findings.push_back({index, valcode::kInputSize});
    }
    if (output_max < output && !output_done) {
      output_done = true;
      findings.push_back({index, valcode::kOutputSize});
    }
    // A module in a different group from the open segment is flagged unless it cuts off field
    // power before itself. Segment -1 means no group is open, so the first grouped module always
    // passes.
    if (group > 0) {
      if (group != segment && segment != -1 && !m->field_pwr_cutoff_before) {
        findings.push_back({index, valcode::kFieldPowerGroup});
      }
      segment = group;
    }
    // A module that frees the next one closes the segment, so the following module may start any
    // group.
    if (m->field_pwr_free_next) segment = -1;
    // The dialogs never offer such a module; a hand-edited file can hold one.
    if (!ModuleFitsAdapter(adapter, *m)) findings.push_back({index, valcode::kOtherProductLine});
  }
  return findings;
}

bool CheckAdapterConfig(const AdapterNode& adapter, int view_mode, const ErrorTable& errors,
                        std::vector<ValidationGroup>& groups) {
  // Without a definition nothing can be checked: the adapter counts as invalid but adds only a log
  // line, no group.
  if (adapter.Def() == nullptr) {
    LogError(prjmsg::kNaDefNull);
    return false;
  }
  const std::vector<const IODef*> defs = ModuleDefs(adapter);
  const std::vector<StationFinding> findings = CheckStation(*adapter.Def(), defs);
  // A valid adapter adds no group.
  if (findings.empty()) return true;
  ValidationGroup group;
  group.head = adapter.TreeLabel(view_mode);
  for (const StationFinding& f : findings) {
    // module_index is a position in the same Modules() list that ModuleDefs walked, so it picks
    // the matching tree row.
    const ModuleNode& module = *adapter.Modules()[static_cast<size_t>(f.module_index)];
    group.rows.push_back(MakeRow(module.TreeLabel(view_mode), f.code, errors));
  }
  groups.push_back(std::move(group));
  return false;
}

bool CheckProjectConfig(const ProjectNode& project, int view_mode, const ErrorTable& errors,
                        std::vector<ValidationGroup>& groups, std::string* result_text) {
  bool valid = true;
  // Adapter groups are collected separately so the project-level group can be placed ahead of
  // them.
  std::vector<ValidationGroup> adapter_groups;
  for (const auto& adapter : project.Adapters()) {
    if (!CheckAdapterConfig(*adapter, view_mode, errors, adapter_groups)) valid = false;
  }

  ValidationGroup project_group;
  project_group.head = StrFormat(prjmsg::kValidationProjectHead, project.TreeLabel(view_mode).c_str());
  // Address rules apply only when the project has a communication driver.
  if (project.CommType() != kCommNone && project.CommType() != kCommNoDriver) {
    std::vector<std::string> keys;
    bool have_first = false;
    std::string first_port, first_serial;
    for (const auto& adapter : project.Adapters()) {
      const int kind = AdapterCommKind(*adapter);
      if (!HasKey(kind)) continue;   // an offline adapter has no address to clash
      const CommSettings settings = CommSettingsOf(*adapter);
      const std::string label = adapter->TreeLabel(view_mode);
      // When no key can be formed, the adapter is treated as having an empty key and is reported
      // as kEmptyKey.
      const std::string key = NormalisedCommKey(kind, settings).value_or(std::string());
      if (key.empty()) {
        project_group.rows.push_back(MakeRow(label, valcode::kEmptyKey, errors));
      } else if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
        project_group.rows.push_back(MakeRow(label, valcode::kDuplicateKey, errors));
      } else {
        keys.push_back(key);
      }
      // The first multi-drop adapter sets the reference port and serial setting; each later one is
      // compared with that first adapter, not with its neighbour.
      if (IsMultiDrop(kind)) {
        const std::string port = NormaliseComPort(settings.com_port);
        const std::string serial = NormaliseSerialSetting(settings.serial_comm_set);
        if (!have_first) {
          have_first = true;
          first_port = port;
          first_serial = serial;
        } else {
          if (port != first_port) project_group.rows.push_back(MakeRow(label, valcode::kComPortDiffers, errors));
          if (serial != first_serial) project_group.rows.push_back(MakeRow(label, valcode::kSerialDiffers, errors));
        }
      }
    }
  }
  // Project-level rows make the project invalid even when every adapter passed.
  if (!project_group.rows.empty()) {
    valid = false;
    groups.push_back(std::move(project_group));
  }
  for (ValidationGroup& g : adapter_groups) groups.push_back(std::move(g));
  // result_text may be null; ValidateProject passes none and FinishReport sets the report's text
  // instead.
  if (result_text) *result_text = valid ? prjmsg::kValidationNoError : prjmsg::kValidationSomeErrors;
  return valid;
}

namespace {

// The not-read parts as one group headed like the project-level findings.
ValidationGroup NotReadGroup(const ProjectNode* project, int view_mode, std::span<const SkippedPart> not_read) {
  ValidationGroup group;
  // A null project, as for an adapter without an owner, gives an empty label in the head.
  group.head = StrFormat(prjmsg::kValidationProjectHead,
                         project ? project->TreeLabel(view_mode).c_str() : "");
  for (const SkippedPart& part : not_read) {
    ValidationError row;
    row.label = part.location;
    row.code = part.code;
    row.category = prjmsg::kNotReadClass;
    row.description = part.text;
    row.action = prjmsg::kNotReadAction;
    row.kind = prjmsg::kValidationErrorKind;
    group.rows.push_back(std::move(row));
  }
  return group;
}

// Puts the not-read findings first; the VALID message is logged only for a
// target that is valid with them counted.
void FinishReport(ValidationReport& report, const ProjectNode* project, int view_mode,
                  std::span<const SkippedPart> not_read, const char* valid_format) {
  if (!not_read.empty()) {
    report.groups.insert(report.groups.begin(), NotReadGroup(project, view_mode, not_read));
    report.valid = false;
  }
  report.result_text = report.valid ? prjmsg::kValidationNoError : prjmsg::kValidationSomeErrors;
  if (report.valid) {
    report.valid_message = StrFormat(valid_format, report.target_label.c_str());
    LogKestrion(LogCategory::General, report.valid_message);
  }
}

}  // namespace

ValidationReport ValidateProject(const ProjectNode& project, int view_mode, const ErrorTable& errors,
                                 std::span<const SkippedPart> not_read) {
  ValidationReport report;
  report.target_kind = prjmsg::kTargetProject;
  report.target_label = project.TreeLabel(view_mode);
  report.valid = CheckProjectConfig(project, view_mode, errors, report.groups);
  FinishReport(report, &project, view_mode, not_read, prjmsg::kProjectValid);
  return report;
}

ValidationReport ValidateAdapter(const AdapterNode& adapter, int view_mode, const ErrorTable& errors,
                                 std::span<const SkippedPart> not_read) {
  ValidationReport report;
  report.target_kind = prjmsg::kTargetAdapter;
  report.target_label = adapter.TreeLabel(view_mode);
  report.valid = CheckAdapterConfig(adapter, view_mode, errors, report.groups);
  // The not-read head uses the adapter's owning project, which may be null.
  FinishReport(report, adapter.Project(), view_mode, not_read, prjmsg::kAdapterValid);
  return report;
}

CommSettings CommSettingsOf(const AdapterNode& adapter) {
  return {adapter.IpAddress(), adapter.ComPort(), adapter.NodeAddress(), adapter.SerialParameters()};
}

int AdapterCommKind(const AdapterNode& adapter) {
  // Without a project or definition, the adapter counts as having no driver, so the address checks
  // skip it.
  if (adapter.Project() == nullptr || adapter.Def() == nullptr) return kCommNoDriver;
  return CommTypeCodeFor(*adapter.Def(), CommTypeText(adapter.Project()->CommType()));
}

std::string NormaliseComPort(std::string_view text) {
  const std::string_view t = Trim(text);
  // Numeric text is rewritten by FormatInt, and any other text is lower-cased, so " 3 " and "3"
  // match, and "COM3" matches "com3".
  if (const std::optional<int64_t> n = ParseInt(t)) return FormatInt(*n);
  return ToLowerAscii(t);
}

std::string NormaliseSerialSetting(std::string_view text) {
  std::string out;
  // Each field is trimmed and lower-cased, so "9600, N,8" and "9600,n,8" compare equal.
  const std::vector<std::string> fields = SplitFields(Trim(text), ',');
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += ToLowerAscii(Trim(fields[i]));
  }
  return out;
}

std::optional<std::string> NormalisedCommKey(int comm_kind, const CommSettings& settings) {
  switch (comm_kind) {
    case kCommTcp:
    case 1: {
      // Address and port together: two stations behind one gateway address
      // differ by their ports.
      const std::optional<HostPort> endpoint = SplitHostPort(settings.ip_address);
      // Text that is not a valid IPv4 host, with or without a port, falls back to its trimmed
      // lower-case form, so host names compare case-insensitively.
      if (!endpoint || !IsValidIpv4Text(endpoint->host)) return ToLowerAscii(Trim(settings.ip_address));
      uint32_t number = 0;
      for (const std::string& part : SplitFields(endpoint->host, '.')) {
        number = number * 256u + static_cast<uint32_t>(LeadingInt(part));
      }
      std::string key = "ip:" + FormatInt(number);
      if (endpoint->port) key += ":" + FormatInt(*endpoint->port);
      return key;
    }
    case kCommRs232:
      return NormaliseComPort(settings.com_port);
    case kCommRs422:
    case kCommRs485:
      // Multi-drop adapters are told apart by node address on the shared line, using the same
      // numeric or lower-case form as COM ports.
      return NormaliseComPort(settings.node_addr);
    default:
      // Kinds without a key make CheckAdapterAddressFree report the address as free.
      return std::nullopt;
  }
}

AddressCheck CheckAdapterAddressFree(const ProjectNode* project, const AdapterNode* adapter, int comm_kind,
                                     const CommSettings& settings, const ErrorTable& errors, Prompter* show) {
  // With a project given, the caller's settings are checked, as for an edit not yet applied. With
  // only an adapter, its stored settings are used instead.
  CommSettings values = settings;
  if (project == nullptr) {
    if (adapter == nullptr) {
      LogError(prjmsg::kNoPrjNoNa);
      if (show) show->ShowMessage(prjmsg::kNoPrjNoNa, PromptIcon::Error);
      return {AddressVerdict::NoProject};
    }
    project = adapter->Project();
    if (project == nullptr) {
      LogError(prjmsg::kInvalidNaProject);
      if (show) show->ShowMessage(prjmsg::kInvalidNaProject, PromptIcon::Error);
      return {AddressVerdict::NoProject};
    }
    values = CommSettingsOf(*adapter);
  }
  const std::optional<std::string> key = NormalisedCommKey(comm_kind, values);
  if (!key) return {AddressVerdict::Free};

  auto fail = [&](int code) {
    if (show) show->ShowMessage(ErrorDescription(code, errors), PromptIcon::Error);
    return AddressCheck{AddressVerdict::RuleBroken, code};
  };
  // An empty key, such as a blank address, breaks a rule rather than counting as free.
  if (key->empty()) return fail(valcode::kEmptyKey);
  const std::string port = NormaliseComPort(values.com_port);
  const std::string serial = NormaliseSerialSetting(values.serial_comm_set);
  bool port_differs = false, serial_differs = false;
  for (const auto& other : project->Adapters()) {
    // The edited adapter is skipped so it cannot clash with itself; with a null adapter, every
    // adapter in the project is compared.
    if (other.get() == adapter) continue;
    if (!HasKey(AdapterCommKind(*other))) continue;
    const CommSettings theirs = CommSettingsOf(*other);
    // Other adapters' settings are keyed by the edited adapter's kind, not by their own.
    if (NormalisedCommKey(comm_kind, theirs) == key) return fail(valcode::kDuplicateKey);
    // Port and serial differences are gathered from every keyed adapter. They matter only when the
    // edited kind is multi-drop, and a duplicate key is reported first.
    if (NormaliseComPort(theirs.com_port) != port) port_differs = true;
    if (NormaliseSerialSetting(theirs.serial_comm_set) != serial) serial_differs = true;
  }
  if (IsMultiDrop(comm_kind)) {
    if (port_differs) return fail(valcode::kComPortDiffers);
    if (serial_differs) return fail(valcode::kSerialDiffers);
  }
  return {AddressVerdict::Free};
}

// Returns at the first broken rule with the running totals and the failing module's index; if no
// rule breaks, the code keeps its initial value.
PowerCheckResult CheckPowerOrder(const NADef& adapter, std::span<const IODef* const> modules) {
  PowerCheckResult r;
  r.budget = SpecValue(adapter.max_power_for_ios);
  int segment = -1;
  for (size_t i = 0; i < modules.size(); ++i) {
    const IODef* m = modules[i];
    if (m == nullptr) continue;
    auto fail = [&](int code) {
      r.code = code;
      r.module_index = static_cast<int>(i);
      return r;
    };
    r.consumption += SpecValue(m->power_dissipation);
    if (adapter.field_pwr_cutoff_before && i == 0 && !m->field_pwr_cutoff_before) {
      return fail(valcode::kFirstNotCutoff);
    }
    // The budget is raised by this module's expansion before the comparison, so a module can cover
    // its own consumption.
    r.budget += m->system_pwr_expansion;
    if (r.budget < r.consumption) return fail(valcode::kPowerBudget);
    const int group = FieldPowerGroup(*m);
    if (group > 0) {
      // This is the same group rule as in CheckStation, but it is reported as kEditFieldPower, the
      // code used to refuse an edit.
      if (group != segment && segment != -1 && !m->field_pwr_cutoff_before) return fail(valcode::kEditFieldPower);
      segment = group;
    }
    if (m->field_pwr_free_next) segment = -1;
  }
  return r;
}

std::string PowerRefusalText(const PowerCheckResult& result, const ErrorTable& errors) {
  // Code 1 means no refusal and gives empty text.
  if (result.code == 1) return {};
  const std::string description = ErrorDescription(result.code, errors);
  if (result.code == valcode::kPowerBudget) {
    // Budget failures also show the budget and the consumption, such as 1000 and 1100; all other
    // codes show only the description.
    return StrFormat(prjmsg::kPowerRefusal, description.c_str(), result.budget, result.consumption);
  }
  return StrFormat(prjmsg::kFieldPowerRefusal, description.c_str());
}

bool CheckFieldPowerInDialog(const NADef& adapter, std::span<const IODef* const> modules, int selected,
                             std::string_view operation, const IODef* add_def, const ErrorTable& errors,
                             Prompter* show) {
  const int count = static_cast<int>(modules.size());
  // A selection past the end is clamped to the last row; a negative value stands for the adapter
  // row.
  if (selected >= count) selected = count - 1;
  std::vector<const IODef*> order;
  if (operation == "ADD") {
    if (add_def == nullptr) {
      LogError(StrFormat(prjmsg::kNoSrcIoDef, valcode::kEditException, prjmsg::kDialogCheckFunc));
      return false;
    }
    // With the adapter row selected the module goes to the end of the list,
    // so the whole list stands in front of it.
    const int last = selected < 0 ? count - 1 : selected;
    // Only the modules up to the new one's position are checked, since every rule here depends on
    // what stands before a module. With row 1 selected, modules 0 and 1 and the new module are
    // checked.
    order.assign(modules.begin(), modules.begin() + (last + 1));
    order.push_back(add_def);
  } else if (operation == "REMOVE") {
    if (selected < 0) return true;
    // Removing a module checks only the modules that stood before it.
    order.assign(modules.begin(), modules.begin() + selected);
  } else if (operation == "UP") {
    if (selected < 1) return true;
    order.assign(modules.begin(), modules.begin() + (selected + 1));
    // Moving row 2 up checks rows 0, 2 and 1, in that order.
    std::swap(order[static_cast<size_t>(selected)], order[static_cast<size_t>(selected - 1)]);
  } else if (operation == "DOWN") {
    // The successor lies outside the part of the list that is checked.
    return true;
  } else {
    LogError(StrFormat(prjmsg::kInvalidOperation, valcode::kEditException, prjmsg::kDialogCheckFunc));
    return false;
  }
  return Refuse(CheckPowerOrder(adapter, order), errors, show);
}

bool CheckFieldPowerOfModule(const ModuleNode& module, std::string_view operation, const ErrorTable& errors,
                             Prompter* show) {
  const AdapterNode* adapter = module.Adapter();
  if (adapter == nullptr || adapter->Def() == nullptr) {
    LogError(StrFormat(prjmsg::kNoNaUsr, prjmsg::kMainCheckFunc));
    return false;
  }
  std::vector<const IODef*> order = ModuleDefs(*adapter);
  size_t index = 0;
  while (index < adapter->Modules().size() && adapter->Modules()[index].get() != &module) ++index;
  if (index == order.size()) {
    LogError(StrFormat(prjmsg::kNoNaUsr, prjmsg::kMainCheckFunc));
    return false;
  }
  if (operation == "REMOVE") {
    // Unlike the dialog check, the whole remaining list is checked, including the modules after
    // the removed one.
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(index));
  } else if (operation == "UP") {
    if (index == 0) return true;
    std::swap(order[index], order[index - 1]);
  } else if (operation == "DOWN") {
    // Moving the last module down changes nothing and passes.
    if (index + 1 >= order.size()) return true;
    std::swap(order[index], order[index + 1]);
  } else {
    LogError(StrFormat(prjmsg::kInvalidOperation, valcode::kEditException, prjmsg::kMainCheckFunc));
    return false;
  }
  return Refuse(CheckPowerOrder(*adapter->Def(), order), errors, show);
}

}  // namespace kestrion
