// Stations built in code: adapter and module definitions with just the
// catalog values the configuration check and the edit checks read, an error
// table with the check's entries, and helpers that place nodes in a project.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/definitions.h"
#include "catalog/text_tables.h"
#include "core/text.h"
#include "project/nodes.h"
#include "project/validation.h"

namespace kestrion::test {

// Module() copies these fields into an IODef. The defaults give a communicating module with no
// power draw, no field group and no data, in the S product line.
struct ModuleSpec {
  int power = 0;              // PowerDissipation, mA
  int expansion = 0;          // SystemPwrExpansion, mA
  bool communicating = true;  // CanCommunication
  std::string field;          // FieldPower ("" = none)
  bool cutoff = false;        // FieldPwrCutoffBefore
  bool free_next = false;     // FieldPwrFreeNext
  int input = 0;
  int output = 0;
  std::string category = "SDI";   // the product line is its first letter
};

// Adapter() copies these into an NADef. By default the adapter supplies 1000 mA, allows 63
// communicating modules and 256 bytes each way, and has drivers for all four channels.
struct AdapterSpec {
  int max_power = 1000;
  int max_expansion = 63;
  int input_max = 256;
  int output_max = 256;
  bool cutoff = false;
  int input = 0;
  int output = 0;
  int memory_order = 0;
  // Communication types the adapter has a driver for.
  std::vector<std::string> comm_types = {"TCP", "RS232C", "RS422", "RS485"};
  std::string node_range;     // SettableNodeAddrRange
  std::string category = "NA";   // family "S"
};

// Owns every definition it builds. Each one sits behind a unique_ptr, so references returned
// earlier stay valid as the vectors grow.
class StationKit {
 public:
  // The error table gets codes -112 to -101, each with the description "error N" and the action
  // "measure N". The tests compare rows and messages against these texts.
  StationKit() {
    for (int code = -112; code <= -101; ++code) {
      errors.Put(StrFormat("%s_%d", kGeneratorKestrion, code),
                 {code, "Configuration", StrFormat("error %d", code), StrFormat("measure %d", code)});
    }
  }

  const NADef& Adapter(const AdapterSpec& s) {
    auto def = std::make_unique<NADef>();
    // IDs and names count up per kit, so the first adapter is NA-1 and the first module IO-1; a
    // fresh kit starts again at 1.
    def->id = def->name = "NA-" + std::to_string(na_defs.size() + 1);
    def->name_desc = def->name + " adapter";
    def->category = s.category;
    // Catalog limits are held as text values, so the numbers are written as strings.
    def->max_power_for_ios.value = std::to_string(s.max_power);
    def->max_expansion.value = std::to_string(s.max_expansion);
    def->input_max_size.value = std::to_string(s.input_max);
    def->output_max_size.value = std::to_string(s.output_max);
    def->field_pwr_cutoff_before = s.cutoff;
    def->input_length = s.input;
    def->output_length = s.output;
    def->memory_order = s.memory_order;
    def->settable_node_addr_range.value = s.node_range;
    // Each listed channel type gets a driver entry. An adapter whose list lacks the project's
    // channel has no communication key.
    for (const std::string& type : s.comm_types) def->drivers_by_type[type] = {type, "drv", "so", "9,5"};
    na_defs.push_back(std::move(def));
    return *na_defs.back();
  }

  const IODef& Module(const ModuleSpec& s) {
    auto def = std::make_unique<IODef>();
    def->id = def->name = "IO-" + std::to_string(io_defs.size() + 1);
    def->name_desc = def->name + " module";
    def->category = s.category;
    def->power_dissipation.value = std::to_string(s.power);
    def->system_pwr_expansion = s.expansion;
    def->can_communication = s.communicating;
    def->field_power.value = s.field;
    def->field_pwr_cutoff_before = s.cutoff;
    def->field_pwr_free_next = s.free_next;
    def->input_length = s.input;
    def->output_length = s.output;
    io_defs.push_back(std::move(def));
    return *io_defs.back();
  }

  std::vector<const IODef*> Modules(const std::vector<ModuleSpec>& specs) {
    std::vector<const IODef*> out;
    for (const ModuleSpec& s : specs) out.push_back(&Module(s));
    return out;
  }

  std::unique_ptr<ProjectNode> Project(int comm_type, std::string name = "Plant") {
    auto p = std::make_unique<ProjectNode>(name, "/tmp/" + name + ".KPJ", 50);
    p->SetCommType(comm_type);
    return p;
  }

  // The adapter is bound, named and given its settings before it is appended. Its position is the
  // adapter count after appending, so positions run from 1 in placement order.
  AdapterNode& Place(ProjectNode& project, const NADef& def, const std::string& name, const CommSettings& comm = {}) {
    auto na = std::make_unique<AdapterNode>();
    na->Bind(def);
    na->SetName(name);
    na->SetCommunication(comm.ip_address, comm.com_port, comm.serial_comm_set, comm.node_addr);
    AdapterNode* added = project.AppendAdapter(std::move(na));
    added->SetPositionNumber(static_cast<int>(project.Adapters().size()));
    return *added;
  }

  ModuleNode& Place(AdapterNode& adapter, const IODef& def, const std::string& name) {
    auto io = std::make_unique<ModuleNode>();
    // The module is bound with its adapter's memory order. Its position, set below, gives labels
    // such as "01: Hot".
    io->Bind(def, adapter.GetMemoryOrder());
    io->SetName(name);
    ModuleNode* added = adapter.AppendModule(std::move(io));
    added->SetPositionNumber(static_cast<int>(adapter.Modules().size()));
    return *added;
  }

  ErrorTable errors;
  std::vector<std::unique_ptr<NADef>> na_defs;
  std::vector<std::unique_ptr<IODef>> io_defs;
};

}  // namespace kestrion::test
