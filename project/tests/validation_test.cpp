/*
 * Covers the configuration and edit checks on definitions built in code by StationKit.
 * CheckStation's per-module rules come first. Then the row labels and error-table texts of the
 * adapter and project checks, and duplicate and empty addresses compared after normalising. Parts
 * not read must count as findings. The dialogs' address check and the field-power edit checks for
 * the dialog and the main window are tested last. Most cases are tables run with a fresh kit each,
 * and findings are reduced to (index, code) pairs so a table lists only what the rule decides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/prompter.h"
#include "project/messages.h"
#include "project/validation.h"
#include "station_kit.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::AdapterSpec;
using test::ModuleSpec;
using test::RecordingLog;
using test::StationKit;
using Findings = std::vector<std::pair<int, int>>;   // (module index, code)

// Only the module index and the code of each finding are kept, in the order CheckStation returns
// them.
Findings Pairs(const std::vector<StationFinding>& findings) {
  Findings out;
  for (const StationFinding& f : findings) out.emplace_back(f.module_index, f.code);
  return out;
}

struct StationCase {
  const char* name;
  AdapterSpec adapter;
  std::vector<ModuleSpec> modules;
  Findings expected;
};

AdapterSpec PowerCutoffAdapter() {
  AdapterSpec a;
  a.cutoff = true;
  return a;
}

// The adapter itself takes 2 input and 1 output bytes of the 10 and 5 allowed. In "input and
// output over max once each", inputs reach 2+4+4+4=14>10 at index 2 (-103), and outputs reach
// 1+3+3=7>5 at index 1 (-104).
AdapterSpec SmallData() {
  AdapterSpec a;
  a.input = 2;
  a.output = 1;
  a.input_max = 10;
  a.output_max = 5;
  return a;
}

AdapterSpec Expansion(int n) {
  AdapterSpec a;
  a.max_expansion = n;
  return a;
}

// Draws no power, adds 1000 mA of supply, and is not counted against the expansion limit.
const ModuleSpec kPowerModule{.power = 0, .expansion = 1000, .communicating = false};

TEST(StationCheck, EveryRuleOfTheAdapterCheck) {
  // Budget example: 400+400+300=1100>1000 flags index 2 once, although index 3 goes on over. A
  // power module at index 2 raises the budget before 300 is added. "adapter data count" shows the
  // limits are inclusive: 2+8=10 and 1+4=5 pass.
  const std::vector<StationCase> cases = {
      {"empty station", {}, {}, {}},
      {"within budget", {}, {{.power = 400}, {.power = 600}}, {}},
      {"budget exceeded once", {}, {{.power = 400}, {.power = 400}, {.power = 300}, {.power = 300}}, {{2, -101}}},
      {"power module before the third", {}, {{.power = 400}, {.power = 400}, kPowerModule, {.power = 300}}, {}},
      {"power module too late", {}, {{.power = 400}, {.power = 700}, kPowerModule}, {{1, -101}}},
      {"communicating modules over max", Expansion(2), {{}, {}, {}, {}}, {{2, -102}}},
      {"passive modules not counted", Expansion(2),
       {{}, {.communicating = false}, {}, {.communicating = false}}, {}},
      {"input and output over max once each", SmallData(),
       {{.input = 4, .output = 3}, {.input = 4, .output = 3}, {.input = 4, .output = 3}}, {{1, -104}, {2, -103}}},
      {"adapter data count", SmallData(), {{.input = 8, .output = 4}}, {}},
      {"field group change", {}, {{.field = "24"}, {.field = "5"}}, {{1, -105}}},
      {"field group change at every module", {},
       {{.field = "24"}, {.field = "5"}, {.field = "24"}}, {{1, -105}, {2, -105}}},
      {"free next closes the segment", {}, {{.field = "24", .free_next = true}, {.field = "5"}}, {}},
      {"cutoff starts a new segment", {}, {{.field = "24"}, {.field = "5", .cutoff = true}}, {}},
      {"groups of zero and none impose nothing", {},
       {{.field = "24"}, {.field = "0"}, {.field = ""}, {.field = "24"}}, {}},
      {"same group continues", {}, {{.field = "24"}, {.field = "24"}}, {}},
      {"adapter needs a feed first", PowerCutoffAdapter(), {{}, {.cutoff = true}}, {{0, -106}}},
      {"feed module first", PowerCutoffAdapter(), {{.cutoff = true}, {}}, {}},
      {"cutoff adapter without modules", PowerCutoffAdapter(), {}, {}},
      {"module of the other product line", {}, {{}, {.category = "RDI"}, {}}, {{1, -112}}},
      {"the R line takes R modules only", {.category = "RNA"}, {{.category = "RAI"}, {}}, {{1, -112}}},
      {"adapter of no known line", {.category = "XNA"}, {{}}, {{0, -112}}},
  };
  for (const StationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh kit per case restarts the definition IDs and keeps earlier definitions out of the
    // check.
    StationKit kit;
    const NADef& na = kit.Adapter(c.adapter);
    const std::vector<const IODef*> modules = kit.Modules(c.modules);
    EXPECT_EQ(Pairs(CheckStation(na, modules)), c.expected);
  }
}

// The adapter check's rows carry the module labels and the error table's texts.
TEST(AdapterCheck, RowsCarryLabelsAndErrorTableTexts) {
  StationKit kit;
  auto project = kit.Project(kCommTcp);
  AdapterNode& na = kit.Place(*project, kit.Adapter({.max_power = 500}), "Coupler", {.ip_address = "10.0.0.1"});
  kit.Place(na, kit.Module({.power = 300, .field = "24"}), "In");
  // 300+300=600 exceeds the 500 mA budget at the second module (-101), and the field group changes
  // from 24 to 230 there (-105).
  kit.Place(na, kit.Module({.power = 300, .field = "230"}), "Out");

  std::vector<ValidationGroup> groups;
  EXPECT_FALSE(CheckAdapterConfig(na, kViewUser, kit.errors, groups));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].head, "Coupler (10.0.0.1)");
  ASSERT_EQ(groups[0].rows.size(), 2u);
  const ValidationError& power = groups[0].rows[0];
  // The label joins the two-digit position and the module name. The row texts come from the kit's
  // error table.
  EXPECT_EQ(power.label, "02: Out");
  EXPECT_EQ(power.code, -101);
  EXPECT_EQ(power.category, "Configuration");
  EXPECT_EQ(power.description, "error -101");
  EXPECT_EQ(power.action, "measure -101");
  EXPECT_EQ(power.kind, "Error");
  EXPECT_EQ(groups[0].rows[1].code, -105);

  // A valid adapter adds nothing.
  AdapterNode& good = kit.Place(*project, kit.Adapter({}), "Other", {.ip_address = "10.0.0.2"});
  kit.Place(good, kit.Module({.power = 10}), "x");
  // A valid adapter returns true and appends no group. groups is only appended to, so the earlier
  // group is still its only entry.
  EXPECT_TRUE(CheckAdapterConfig(good, kViewUser, kit.errors, groups));
  EXPECT_EQ(groups.size(), 1u);
}

struct CommCase {
  const char* name;
  int project_kind;
  std::vector<CommSettings> adapters;
  Findings expected;   // (adapter index, code)
};

TEST(ProjectCheck, CommunicationRulesOnNormalisedValues) {
  const std::vector<CommCase> cases = {
      {"distinct IP", kCommTcp, {{.ip_address = "192.168.0.1"}, {.ip_address = "192.168.0.2"}}, {}},
      {"same IP", kCommTcp, {{.ip_address = "192.168.0.1"}, {.ip_address = "192.168.0.1"}}, {{1, -107}}},
      {"same IP with leading zeros", kCommTcp,
       {{.ip_address = "192.168.0.1"}, {.ip_address = "192.168.000.001"}}, {{1, -107}}},
      {"empty IP", kCommTcp, {{.ip_address = "192.168.0.1"}, {}}, {{1, -108}}},
      {"two empty IPs are not duplicates", kCommTcp, {{}, {}}, {{0, -108}, {1, -108}}},
      {"RS232C same COM port", kCommRs232, {{.com_port = "3"}, {.com_port = "03"}}, {{1, -107}}},
      {"RS485 same node address", kCommRs485,
       {{.com_port = "1", .node_addr = "5", .serial_comm_set = "9600, 8, NOPARITY, 1"},
        {.com_port = "1", .node_addr = "05", .serial_comm_set = "9600, 8, NOPARITY, 1"}},
       {{1, -107}}},
      {"RS485 serial setting differs", kCommRs485,
       {{.com_port = "1", .node_addr = "1", .serial_comm_set = "9600, 8, NOPARITY, 1"},
        {.com_port = "1", .node_addr = "2", .serial_comm_set = "19200, 8, NOPARITY, 1"}},
       {{1, -110}}},
      {"RS485 serial setting blanks and case", kCommRs485,
       {{.com_port = "1", .node_addr = "1", .serial_comm_set = "9600, 8, NOPARITY, 1"},
        {.com_port = "1", .node_addr = "2", .serial_comm_set = "9600,8,noparity,1"}},
       {}},
      {"RS422 COM port and serial differ", kCommRs422,
       {{.com_port = "1", .node_addr = "1", .serial_comm_set = "9600, 8, NOPARITY, 1"},
        {.com_port = "2", .node_addr = "2", .serial_comm_set = "4800, 8, NOPARITY, 1"}},
       {{1, -109}, {1, -110}}},
      {"offline project checks no addresses", kCommNone, {{}, {}}, {}},
  };
  for (const CommCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationKit kit;
    auto project = kit.Project(c.project_kind);
    const NADef& def = kit.Adapter({});
    std::vector<std::string> labels;
    for (size_t i = 0; i < c.adapters.size(); ++i) {
      // Row labels are mapped back to adapter indices through the labels the adapters show in the
      // tree.
      labels.push_back(kit.Place(*project, def, "A" + std::to_string(i), c.adapters[i]).TreeLabel(kViewUser));
    }
    std::vector<ValidationGroup> groups;
    std::string result;
    const bool valid = CheckProjectConfig(*project, kViewUser, kit.errors, groups, &result);
    Findings found;
    for (const ValidationGroup& g : groups) {
      EXPECT_EQ(g.head, "Project: Plant");
      for (const ValidationError& e : g.rows) {
        const auto at = std::find(labels.begin(), labels.end(), e.label);
        // A label not in the list gives index labels.size(), so an unexpected row fails the
        // comparison.
        found.emplace_back(static_cast<int>(at - labels.begin()), e.code);
      }
    }
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(valid, c.expected.empty());
    // The result text starts with a blank in both forms.
    EXPECT_EQ(result, c.expected.empty() ? " No Error!" : " Some errors exist.");
  }
}

// An adapter without a driver for the project's channel has no address: it is
// neither reported as empty nor compared.
TEST(ProjectCheck, OfflineAdapterHasNoCommunicationKey) {
  StationKit kit;
  auto project = kit.Project(kCommTcp);
  kit.Place(*project, kit.Adapter({.comm_types = {"Offline"}}), "Bench");
  kit.Place(*project, kit.Adapter({}), "Online", {.ip_address = "10.0.0.1"});
  std::vector<ValidationGroup> groups;
  // The offline adapter is neither reported as empty nor compared with the TCP adapter, so the
  // project is valid with no groups.
  EXPECT_TRUE(CheckProjectConfig(*project, kViewUser, kit.errors, groups));
  EXPECT_TRUE(groups.empty());
}

// Project-level findings come first, then one group per failing adapter in order.
TEST(ProjectCheck, GroupsProjectFindingsFirst) {
  StationKit kit;
  auto project = kit.Project(kCommTcp);
  const NADef& small = kit.Adapter({.max_power = 100});
  AdapterNode& first = kit.Place(*project, small, "First", {.ip_address = "10.0.0.1"});
  // 200 mA exceeds the 100 mA budget, so the first adapter gets a group of its own. The second
  // adapter repeats its IP address, which goes into the project group.
  kit.Place(first, kit.Module({.power = 200}), "Hot");
  kit.Place(*project, small, "Second", {.ip_address = "10.0.0.1"});
  std::vector<ValidationGroup> groups;
  std::string result;
  EXPECT_FALSE(CheckProjectConfig(*project, kViewUser, kit.errors, groups, &result));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].head, "Project: Plant");
  ASSERT_EQ(groups[0].rows.size(), 1u);
  // The duplicate is labelled with the later adapter's tree label.
  EXPECT_EQ(groups[0].rows[0].label, "Second (10.0.0.1)");
  EXPECT_EQ(groups[0].rows[0].code, -107);
  EXPECT_EQ(groups[1].head, "First (10.0.0.1)");
  EXPECT_EQ(groups[1].rows[0].label, "01: Hot");
  EXPECT_EQ(result, " Some errors exist.");
}

// A project Open read only in part is never called valid: each part not read
// is a finding of its own, first, for the project and for one adapter alike.
TEST(ProjectCheck, PartsNotReadAreFindings) {
  RecordingLog log;
  StationKit kit;
  auto project = kit.Project(kCommTcp);
  AdapterNode& adapter = kit.Place(*project, kit.Adapter({}), "Only", {.ip_address = "10.0.0.1"});
  const std::vector<SkippedPart> not_read = {
      {-1011, "/ProjectDef/Project/Node/Node", "not read: IO module \"x\" (ID ZA-0000 is not in the catalog)"}};
  // Both the project check and the single-adapter check receive the same not-read list. The
  // adapter is otherwise valid, so the part is the only row.
  const ValidationReport reports[] = {ValidateProject(*project, kViewUser, kit.errors, not_read),
                                      ValidateAdapter(adapter, kViewUser, kit.errors, not_read)};
  for (const ValidationReport& report : reports) {
    SCOPED_TRACE(report.target_kind);
    EXPECT_FALSE(report.valid);
    EXPECT_EQ(report.result_text, " Some errors exist.");
    EXPECT_TRUE(report.valid_message.empty());
    ASSERT_EQ(report.groups.size(), 1u);
    // The part is filed under the project's group even when only one adapter is checked.
    EXPECT_EQ(report.groups[0].head, "Project: Plant");
    ASSERT_EQ(report.groups[0].rows.size(), 1u);
    const ValidationError& row = report.groups[0].rows[0];
    EXPECT_EQ(row.code, -1011);
    EXPECT_EQ(row.label, "/ProjectDef/Project/Node/Node");
    EXPECT_EQ(row.description.rfind("not read: ", 0), 0u);
    EXPECT_EQ(row.category, prjmsg::kNotReadClass);
  }
  // No General "VALID" entry is logged for these reports.
  EXPECT_TRUE(log.Matching(LogCategory::General, "VALID").empty());
  // The same project fully read is valid.
  EXPECT_TRUE(ValidateProject(*project, kViewUser, kit.errors).valid);
}

struct PropCase {
  const char* name;
  int kind;
  CommSettings values;
  int broken_rule;   // the error code of the first rule broken, 0 for none
};

// The communication check of the Add Network Adapter and Properties dialogs
// against a project holding two RS485 adapters (node 1 and 2 on COM 1).
TEST(CommunicationCheck, FirstBrokenRuleAgainstTheOtherAdapters) {
  // The first broken rule is returned, in the order duplicate (-107), empty (-108), COM port
  // (-109), serial setting (-110). "node in use, other port" shows this: node "001" matches node 1
  // and gives -107 before the port or the empty setting is looked at. A blank node address counts
  // as empty. A channel kind without an address key always passes.
  const std::vector<PropCase> cases = {
      {"new node address", kCommRs485, {.com_port = "1", .node_addr = "3", .serial_comm_set = "9600, 8, NOPARITY, 1"}, 0},
      {"node in use", kCommRs485, {.com_port = "1", .node_addr = "2", .serial_comm_set = "9600, 8, NOPARITY, 1"}, -107},
      {"node in use, other port", kCommRs485, {.com_port = "4", .node_addr = "001", .serial_comm_set = ""}, -107},
      {"empty node", kCommRs485, {.com_port = "1", .node_addr = " ", .serial_comm_set = "9600, 8, NOPARITY, 1"}, -108},
      {"other port", kCommRs485, {.com_port = "4", .node_addr = "3", .serial_comm_set = "9600, 8, NOPARITY, 1"}, -109},
      {"other serial", kCommRs485, {.com_port = "1", .node_addr = "3", .serial_comm_set = "4800, 8, NOPARITY, 1"}, -110},
      {"kind without key", kCommNoDriver, {}, 0},
  };
  StationKit kit;
  auto project = kit.Project(kCommRs485);
  const NADef& def = kit.Adapter({});
  kit.Place(*project, def, "A", {.com_port = "1", .node_addr = "1", .serial_comm_set = "9600, 8, NOPARITY, 1"});
  AdapterNode& b = kit.Place(*project, def, "B", {.com_port = "1", .node_addr = "2", .serial_comm_set = "9600, 8, NOPARITY, 1"});
  for (const PropCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter prompter;
    // No adapter is being edited, so the values are compared against both A and B.
    const AddressCheck check = CheckAdapterAddressFree(project.get(), nullptr, c.kind, c.values, kit.errors, &prompter);
    EXPECT_EQ(check.verdict, c.broken_rule ? AddressVerdict::RuleBroken : AddressVerdict::Free);
    EXPECT_EQ(check.error_code, c.broken_rule);
    if (c.broken_rule < 0) {
      // The single message is the error table's description for the broken rule.
      EXPECT_EQ(prompter.Texts(), std::vector<std::string>{StrFormat("error %d", c.broken_rule)});
    } else {
      EXPECT_TRUE(prompter.shown.empty());
    }
  }
  // The adapter being edited is not compared with itself.
  EXPECT_EQ(CheckAdapterAddressFree(project.get(), &b, kCommRs485, CommSettingsOf(b), kit.errors, nullptr).verdict,
            AddressVerdict::Free);
  // Without a project the adapter's own settings and project are used.
  EXPECT_EQ(CheckAdapterAddressFree(nullptr, &b, kCommRs485, {}, kit.errors, nullptr).verdict, AddressVerdict::Free);
  ScriptedPrompter prompter;
  // With neither a project nor an adapter, the check cannot run and reports NoProject with a
  // message.
  EXPECT_EQ(CheckAdapterAddressFree(nullptr, nullptr, kCommRs485, {}, kit.errors, &prompter).verdict,
            AddressVerdict::NoProject);
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"[Bug] dwPrjPointer and dwNAPointer is NULL."});
}

// code is read only when allowed is false; the allowed cases carry 1 as filler.
struct DialogCase {
  const char* name;
  std::vector<ModuleSpec> list;
  int selected;
  const char* operation;
  bool with_add;   // the added module is a 600 mA module in group 24
  bool allowed;
  int code;        // the refusal's code when not allowed
};

// Stations on an adapter with a 1000 mA budget.
TEST(EditCheck, DialogVariantChecksTheListUpToTheSelection) {
  const ModuleSpec m400{.power = 400};
  const ModuleSpec m24{.power = 0, .field = "24"};
  const ModuleSpec m5{.power = 0, .field = "5"};
  // Examples on the 1000 mA budget: ADD after one 400 gives 400+600=1000, allowed. Selection -1
  // (the adapter row) appends at the end, giving 400+400+600=1400. ADD at selection 0 ignores the
  // following 400. REMOVE at index 1 checks only the first 400. REMOVE at index 2 still sees
  // 400+700=1100. UP of the 700 before the power module gives 400+700=1100. DOWN is allowed even
  // over budget.
  const std::vector<DialogCase> cases = {
      {"ADD within budget", {m400}, 0, "ADD", true, true, 1},
      {"ADD over budget", {m400, m400}, 1, "ADD", true, false, -101},
      {"ADD counts only up to the selection", {m400, m400}, 0, "ADD", true, true, 1},
      {"ADD to an empty list", {}, -1, "ADD", true, true, 1},
      {"ADD with adapter row selected goes to the end", {m400, m400}, -1, "ADD", true, false, -101},
      {"ADD into another field group", {m5}, 0, "ADD", true, false, -111},
      {"REMOVE checks only the modules before the selection", {m400, kPowerModule, m400, m400}, 1, "REMOVE", true,
       true, 1},
      {"REMOVE keeps a prefix that already fails", {m400, {.power = 700}, m400}, 2, "REMOVE", true, false, -101},
      {"UP of the first module", {m400}, 0, "UP", true, true, 1},
      {"UP puts a consumer before the power module", {m400, kPowerModule, {.power = 700}}, 2, "UP", true, false,
       -101},
      {"UP moves a group change", {m24, m24, m5}, 2, "UP", true, false, -111},
      {"DOWN is never refused", {m400, kPowerModule, {.power = 1500}}, 1, "DOWN", true, true, 1},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationKit kit;
    const NADef& na = kit.Adapter({.max_power = 1000});
    const IODef& add = kit.Module({.power = 600, .field = "24"});
    const std::vector<const IODef*> list = kit.Modules(c.list);
    ScriptedPrompter prompter;
    EXPECT_EQ(CheckFieldPowerInDialog(na, list, c.selected, c.operation, c.with_add ? &add : nullptr, kit.errors,
                                         &prompter),
              c.allowed);
    if (c.allowed) {
      EXPECT_TRUE(prompter.shown.empty());
    } else {
      ASSERT_EQ(prompter.shown.size(), 1u);
      // The message begins with the error table's description and a blank; details may follow.
      EXPECT_EQ(prompter.shown[0].text.rfind(StrFormat("error %d ", c.code), 0), 0u) << prompter.shown[0].text;
    }
  }
}

TEST(EditCheck, FeedModuleRequiredFirst) {
  StationKit kit;
  const NADef& na = kit.Adapter({.cutoff = true});
  const std::vector<const IODef*> list = kit.Modules({{.field = "24", .cutoff = true}, {.field = "24"}});
  ScriptedPrompter prompter;
  // Moving the plain module in front of the feed module, in the dialog and in the main window.
  EXPECT_FALSE(CheckFieldPowerInDialog(na, list, 1, "UP", nullptr, kit.errors, &prompter));
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"error -106 "});
  auto project = kit.Project(kCommTcp);
  AdapterNode& placed = kit.Place(*project, na, "S");
  kit.Place(placed, *list[0], "Feed");
  kit.Place(placed, *list[1], "In");
  // Removing the feed module leaves the plain module first, which is refused; removing the plain
  // module is allowed.
  EXPECT_FALSE(CheckFieldPowerOfModule(*placed.Modules()[0], "REMOVE", kit.errors, nullptr));
  EXPECT_TRUE(CheckFieldPowerOfModule(*placed.Modules()[1], "REMOVE", kit.errors, nullptr));
}

// Deleting the only power module of a station whose other modules need more
// than the adapter supplies is refused with the power message.
TEST(EditCheck, MainVariantRefusesRemovingThePowerModule) {
  StationKit kit;
  auto project = kit.Project(kCommTcp);
  AdapterNode& na = kit.Place(*project, kit.Adapter({.max_power = 1000}), "S", {.ip_address = "10.0.0.1"});
  kit.Place(na, kit.Module({.power = 400}), "a");
  ModuleNode& power = kit.Place(na, kit.Module(kPowerModule), "power");
  ModuleNode& big = kit.Place(na, kit.Module({.power = 700}), "b");
  ModuleNode& last = kit.Place(na, kit.Module({.power = 300}), "c");

  ScriptedPrompter prompter;
  // Removing the power module leaves 400+700=1100. The message reports that total, not
  // 400+700+300, so the sum stops at the first module over the budget.
  EXPECT_FALSE(CheckFieldPowerOfModule(power, "REMOVE", kit.errors, &prompter));
  EXPECT_EQ(prompter.Texts(),
            std::vector<std::string>{"error -101 \n\nMax power: 1000mA. Power after add: 1100mA. "});
  EXPECT_TRUE(CheckFieldPowerOfModule(last, "REMOVE", kit.errors, nullptr));
  // Both ways of putting the 700 mA module in front of the power module.
  EXPECT_FALSE(CheckFieldPowerOfModule(power, "DOWN", kit.errors, nullptr));
  EXPECT_FALSE(CheckFieldPowerOfModule(big, "UP", kit.errors, nullptr));
  // Moving the last module up leaves 400, power, 300, 700, which stays within budget.
  EXPECT_TRUE(CheckFieldPowerOfModule(last, "UP", kit.errors, nullptr));
  EXPECT_TRUE(CheckFieldPowerOfModule(*na.Modules()[0], "UP", kit.errors, nullptr));
  EXPECT_TRUE(CheckFieldPowerOfModule(last, "DOWN", kit.errors, nullptr));
  EXPECT_EQ(na.Modules().size(), 4u);   // the checks never change the station
}

TEST(EditCheck, BadOperationsAreLoggedAndRefused) {
  StationKit kit;
  RecordingLog log;
  const NADef& na = kit.Adapter({});
  const std::vector<const IODef*> list = kit.Modules({{}});
  // The dialog's ADD needs the module being added; without one it is refused and logged.
  EXPECT_FALSE(CheckFieldPowerInDialog(na, list, 0, "ADD", nullptr, kit.errors, nullptr));
  EXPECT_FALSE(CheckFieldPowerInDialog(na, list, 0, "SWAP", nullptr, kit.errors, nullptr));
  auto project = kit.Project(kCommTcp);
  AdapterNode& placed = kit.Place(*project, na, "S");
  // The main-window check does not take ADD, so it is logged as an invalid operation name, like
  // SWAP in the dialog; hence the two entries counted below.
  EXPECT_FALSE(CheckFieldPowerOfModule(kit.Place(placed, *list[0], "m"), "ADD", kit.errors, nullptr));
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1050] Exception. SrcIoDef is null in ADD operation. "
                                             "Func: AddIoDlg::CheckFieldPowerValid.").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1050] Exception. Invalid operaion name. Func: ").size(), 2u);
}

}  // namespace
}  // namespace kestrion
