/*
 * Tests the editing layer of the project tree. The module list dialog edits a working list and
 * touches the adapter only on Apply; main-window deletes, moves, renames and factory resets go
 * through ProjectEditor. Further tests cover the add-adapter input checks and proposals, property
 * rows and their rules, validation reports, judging catalog drops, analog display modes and serial
 * setting text. Most tests build an EditFixture, whose ScriptedPrompter records every message
 * shown and answers questions from a queue, and whose StationKit hands out adapter and module
 * definitions. Power, expansion and monitoring rules are checked through the exact texts the user
 * would see.
 */
#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "core/prompter.h"
#include "project/display_text.h"
#include "project/editing.h"
#include "project/properties.h"
#include "project/file_commands.h"
#include "project/messages.h"
#include "project_fixture.h"
#include "station_kit.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::OnlineOf;

using test::AdapterSpec;
using test::ModuleSpec;
using test::RecordingLog;
using test::StationKit;
using Texts = std::vector<std::string>;

// A workspace over an empty catalog; stations come from the kit.
struct EditFixture {
  // Declared first so it is destroyed last: the workspace's nodes are bound to definitions the kit
  // hands out, and the editor is given the kit's errors.
  StationKit kit;
  Catalog catalog;
  // Built after catalog, which it is given on construction.
  ProjectWorkspace workspace{catalog};
  ScriptedPrompter prompter;
  // No ProjectCommands is given here; the test that deletes a modified project builds its own
  // editor with one.
  ProjectEditor editor{workspace, prompter, nullptr, &kit.errors};

  ProjectNode& NewProject(int comm_type) {
    // Every fixture project is "Plant" in /tmp with bus type "none"; the communication type set
    // next decides which comm fields the adapter checks look at.
    ProjectNode* p = workspace.CreateProject("Plant", "/tmp", "none");
    p->SetCommType(comm_type);
    return *p;
  }
  // An adapter with one module per spec, named a, b, c, ...
  AdapterNode& Station(ProjectNode& project, const AdapterSpec& adapter, const std::vector<ModuleSpec>& modules,
                  const CommSettings& comm = {.ip_address = "10.0.0.1"}) {
    AdapterNode& na = kit.Place(project, kit.Adapter(adapter), "Coupler", comm);
    for (size_t i = 0; i < modules.size(); ++i) {
      // Module i gets the one-letter name 'a' + i, so the third module is "c".
      kit.Place(na, kit.Module(modules[i]), std::string(1, static_cast<char>('a' + i)));
    }
    // Numbered with mark_changed false, so a fresh station starts with module_list_edits at 0,
    // which the cancel test checks.
    workspace.RenumberAdapter(na, false);
    // The station's online record is read later for module_list_edits and the monitoring flag.
    OnlineOf(na);
    return na;
  }
};

Texts Labels(const AdapterNode& na) {
  Texts out;
  // User-view labels carry a two-digit slot before the name, as in "01: a".
  for (const auto& m : na.Modules()) out.push_back(m->TreeLabel(kViewUser));
  return out;
}

std::vector<int> Positions(const AdapterNode& na) {
  std::vector<int> out;
  for (const auto& m : na.Modules()) out.push_back(m->PositionNumber());
  return out;
}

// A module that draws no current; the tests show that only the current drawn ahead of it is
// checked against the adapter's maximum. With {400, kPower, 400, 300} and a 1000 mA limit,
// removing it puts all 1100 mA on the adapter, which is refused.
const ModuleSpec kPower{.power = 0, .expansion = 1000, .communicating = false};

// --- Add IO Modules dialog ---

TEST(AdapterCommDefaults, WhatTheAddAdapterDialogOffers) {
  NADef def;
  // The factory setting, offered when a serial line has no fixed setting yet.
  def.factory_communicate = "9600, 8, NOPARITY, 1";
  // The cases that enable the node field expect the range maximum 31 from this.
  def.settable_node_addr_range.value = "1,31";
  struct Case {
    const char* name;
    int kind;
    AdapterCommProposal proposal;
    bool ip, serial, node;
    const char* com_port;
    const char* serial_text;
    const char* node_addr;
  } cases[] = {
      {"network", kCommTcp, {}, true, false, false, "", "", ""},
      {"code 1 is network too", 1, {}, true, false, false, "", "", ""},
      {"first RS232C", kCommRs232, {}, false, true, true, "1", "9600, 8, NOPARITY, 1", "1"},
      {"next RS232C", kCommRs232, {"3", "19200, 8, EVENPARITY, 1", "", false}, false, true, true, "3",
       "19200, 8, EVENPARITY, 1", "1"},
      {"RS485 line in use", kCommRs485, {"2", "115200, 8, NOPARITY, 1", "5", true}, false, false, true, "2",
       "115200, 8, NOPARITY, 1", "5"},
      {"RS485 line not yet set", kCommRs485, {"2", "115200, 8, NOPARITY, 1", "5", false}, false, true, true, "1",
       "9600, 8, NOPARITY, 1", "5"},
      {"no online functions", kCommNone, {}, false, false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For RS485 the proposal's serial_fixed decides: with the line set, the serial fields stay
    // disabled and the proposed port and setting are shown; otherwise port 1 and the factory
    // setting are offered, while the proposed node 5 is kept. Code 1 is treated like TCP.
    const AdapterCommForm form = AdapterCommDefaults(def, c.kind, c.proposal);
    EXPECT_EQ(form.ip_enabled, c.ip);
    EXPECT_EQ(form.serial_enabled, c.serial);
    EXPECT_EQ(form.node_enabled, c.node);
    EXPECT_EQ(form.com_port, c.com_port);
    EXPECT_EQ(form.serial_comm_set, c.serial_text);
    EXPECT_EQ(form.node_addr, c.node_addr);
    if (c.node) {
      EXPECT_EQ(form.node_range.max, 31);
    }
  }
}

TEST(ModuleList, EditsThenApplyRenumbersAndRelabels) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {{.power = 10}, {.power = 10}, {.power = 10}});
  ModuleNode* old_b = na.Modules()[1].get();
  const IODef& extra = f.kit.Module({.power = 10});
  {
    ModuleListEditor dialog(f.workspace, na, f.prompter, &f.kit.errors);
    int selected = 0;
    // Added after selected row 0, so the new module lands at index 1 and selected moves there; the
    // title is trimmed to "Pump".
    ASSERT_TRUE(dialog.Add(&extra, "  Pump ", selected));
    EXPECT_EQ(selected, 1);
    int blank_title = -1;
    // selected -1 appends: the list is a, Pump, b, c, so the new module is at index 4.
    ASSERT_TRUE(dialog.Add(&extra, "", blank_title));
    EXPECT_EQ(blank_title, 4);
    // After the first insert, index 2 is b, not c.
    ASSERT_TRUE(dialog.Remove(2));   // the old "b"
    int moving = 2;                  // "c"
    // After the removal the list is a, Pump, c, new; c moves from 2 to 1 and the index follows it.
    ASSERT_TRUE(dialog.MoveUp(moving));
    EXPECT_EQ(moving, 1);
    ASSERT_TRUE(dialog.Rename(0, "Inlet"));
    // A blank title falls back to the definition's name_desc.
    EXPECT_EQ(dialog.Labels(), (Texts{"01: Inlet", "02: c", "03: Pump", "04: " + extra.name_desc}));
    // Nothing reaches the adapter before OK.
    EXPECT_EQ(Labels(na), (Texts{"01: a", "02: b", "03: c"}));
    EXPECT_FALSE(p.Modified());
    ASSERT_TRUE(dialog.Apply());
  }
  // Apply hands the edited list to the adapter, renumbered 1 to 4.
  EXPECT_EQ(Labels(na), (Texts{"01: Inlet", "02: c", "03: Pump", "04: " + extra.name_desc}));
  EXPECT_EQ(Positions(na), (std::vector<int>{1, 2, 3, 4}));
  // The removed module's object is not among the adapter's modules after Apply.
  for (const auto& m : na.Modules()) EXPECT_NE(m.get(), old_b);
  // Modules given to the adapter point back to it.
  EXPECT_EQ(na.Modules()[2]->Adapter(), &na);
  EXPECT_GT(OnlineOf(na).module_list_edits, 0);
  EXPECT_TRUE(p.Modified());
}

TEST(ModuleList, CancelLeavesTheAdapterExactlyAsItWas) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {{.power = 10}, {.power = 10}});
  const std::vector<ModuleNode*> before = {na.Modules()[0].get(), na.Modules()[1].get()};
  {
    // Leaving the scope without Apply is the Cancel path.
    ModuleListEditor dialog(f.workspace, na, f.prompter, &f.kit.errors);
    ASSERT_TRUE(dialog.Remove(0));
    ASSERT_TRUE(dialog.Rename(0, "renamed"));
    int selected = -1;
    ASSERT_TRUE(dialog.Add(&f.kit.Module({}), "new", selected));
  }   // Cancel
  ASSERT_EQ(na.Modules().size(), 2u);
  // The same objects, not copies: the adapter's module pointers are untouched.
  EXPECT_EQ(na.Modules()[0].get(), before[0]);
  EXPECT_EQ(na.Modules()[1].get(), before[1]);
  EXPECT_EQ(Labels(na), (Texts{"01: a", "02: b"}));
  EXPECT_FALSE(p.Modified());
  EXPECT_EQ(OnlineOf(na).module_list_edits, 0);

  // OK without a change ends as Cancel.
  ModuleListEditor unchanged(f.workspace, na, f.prompter, &f.kit.errors);
  // Apply returns false when nothing was edited, and the project stays unmodified.
  EXPECT_FALSE(unchanged.Apply());
  EXPECT_FALSE(p.Modified());
}

// New modules get their factory parameters in the adapter's memory order.
TEST(ModuleList, FactoryParametersFollowTheAdapterMemoryOrder) {
  struct Case {
    int order;
    std::vector<uint8_t> expected;
  };
  // para_length 4 with default text "12345678" gives the bytes 12 34 56 78: order 0 keeps them,
  // order 1 swaps each pair of bytes, order 2 reverses all four.
  for (const Case& c : {Case{0, {0x12, 0x34, 0x56, 0x78}}, Case{1, {0x34, 0x12, 0x78, 0x56}},
                        Case{2, {0x78, 0x56, 0x34, 0x12}}}) {
    SCOPED_TRACE(c.order);
    EditFixture f;
    ProjectNode& p = f.NewProject(kCommTcp);
    AdapterNode& na = f.Station(p, {.memory_order = c.order}, {});
    // The kit returns const definitions; this one is changed before Add, so the new module is
    // bound with a four-byte parameter default.
    auto& def = const_cast<IODef&>(f.kit.Module({}));
    def.para_length = 4;
    def.default_para_text = "12345678";
    ModuleListEditor dialog(f.workspace, na, f.prompter, &f.kit.errors);
    int selected = -1;
    ASSERT_TRUE(dialog.Add(&def, "p", selected));
    ASSERT_TRUE(dialog.Apply());
    ASSERT_EQ(na.Modules().size(), 1u);
    EXPECT_EQ(na.Modules()[0]->GetMemoryOrder(), c.order);
    EXPECT_EQ(na.Modules()[0]->FactoryParameters(), c.expected);
    // The parameter memory starts from the same ordered bytes.
    ASSERT_NE(na.Modules()[0]->Memory(kMemoryPara), nullptr);
    EXPECT_EQ(*na.Modules()[0]->Memory(kMemoryPara), c.expected);
  }
}

TEST(ModuleList, ExpansionLimits) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  // The two communicating modules use up max_expansion 2; the middle one does not communicate and
  // is not counted.
  AdapterNode& na = f.Station(p, {.max_expansion = 2}, {{}, {.communicating = false}, {}});
  ModuleListEditor dialog(f.workspace, na, f.prompter, &f.kit.errors);
  int selected = -1;
  // A third communicating module is refused, with the limit in the message.
  EXPECT_FALSE(dialog.Add(&f.kit.Module({}), "", selected));
  EXPECT_EQ(f.prompter.Texts(), Texts{"Exceeded in expansion. Allowed max. expansion: 2"});
  // A non-communicating module is still accepted.
  EXPECT_TRUE(dialog.Add(&f.kit.Module({.communicating = false}), "", selected));
  // Removing a communicating module makes room for one.
  EXPECT_TRUE(dialog.Remove(0));
  // Add wrote the new index into selected; -1 makes the next add append.
  selected = -1;
  EXPECT_TRUE(dialog.Add(&f.kit.Module({}), "", selected));
  // a, b, c and the passive module, minus a, plus the new one: 4.
  EXPECT_EQ(dialog.Total(), 4);
  int none = -1;
  // Adding with no definition chosen is refused with a prompt.
  EXPECT_FALSE(dialog.Add(nullptr, "", none));
  EXPECT_EQ(f.prompter.Texts().back(), "Select IO module to add up.");
}

// The 1001st module is refused; labels of slots from 100 on keep the whole name.
TEST(ModuleList, ThousandModulesAndLongSlotNumbers) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  // The 1000 passive modules are placed straight onto the adapter, which is the most it may hold.
  AdapterNode& na = f.Station(p, {.max_power = 0}, {});
  const IODef& passive = f.kit.Module({.communicating = false});
  for (int i = 0; i < 1000; ++i) f.kit.Place(na, passive, "m");
  ModuleListEditor dialog(f.workspace, na, f.prompter, &f.kit.errors);
  int selected = 999;
  // The 1001st is refused even though none of the modules communicates.
  EXPECT_FALSE(dialog.Add(&passive, "", selected));
  EXPECT_EQ(f.prompter.Texts(),
            Texts{"Exceeded in expansion. \n\nAllowed max. expansion including non-communicatable IO: 1000"});
  ASSERT_TRUE(dialog.Rename(99, "Pump"));
  ASSERT_TRUE(dialog.Rename(100, "Valve"));
  // Index 99 is slot 100; the label widens to three digits instead of cutting the name.
  EXPECT_EQ(dialog.Labels()[99], "100: Pump");
  ASSERT_TRUE(dialog.Apply());
  EXPECT_EQ(na.Modules()[99]->GetName(), "Pump");
  EXPECT_EQ(na.Modules()[100]->GetName(), "Valve");
  EXPECT_EQ(na.Modules()[100]->TreeLabel(kViewUser), "101: Valve");
}

TEST(ModuleList, PowerChecksRefuseAndKeepTheList) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  // Ahead of the power module 400 mA is drawn against a limit of 1000 mA.
  AdapterNode& na = f.Station(p, {.max_power = 1000}, {{.power = 400}, kPower, {.power = 700}});
  ModuleListEditor dialog(f.workspace, na, f.prompter, &f.kit.errors);
  int selected = 0;
  // Adding after row 0 puts 700 mA ahead of the power module: 400 + 700 = 1100 mA.
  EXPECT_FALSE(dialog.Add(&f.kit.Module({.power = 700}), "", selected));
  EXPECT_EQ(f.prompter.Texts(), Texts{"error -101 \n\nMax power: 1000mA. Power after add: 1100mA. "});
  int moving = 2;
  // Moving c above the power module gives the same 1100 mA; the refused move leaves the index at
  // 2.
  EXPECT_FALSE(dialog.MoveUp(moving));
  EXPECT_EQ(moving, 2);
  moving = 1;
  EXPECT_TRUE(dialog.MoveDown(moving));   // never refused in the dialog
  EXPECT_EQ(dialog.Labels(), (Texts{"01: a", "02: c", "03: b"}));
}

// --- Main window edits ---

TEST(Editing, MonitoringGateRefusesDeleteAndMove) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {{}, {}});
  OnlineOf(f.NewProject(kCommTcp)).monitoring = true;   // another project is monitored
  // The block covers the whole workspace: the monitored project is a different one.
  EXPECT_EQ(f.editor.Delete(*na.Modules()[0]), EditResult::Refused);
  EXPECT_EQ(f.editor.Delete(na), EditResult::Refused);
  EXPECT_EQ(f.editor.MoveModule(*na.Modules()[1], true), EditResult::Refused);
  EXPECT_EQ(f.prompter.Texts(), (Texts{"Cannot delete during monitoring!", "Cannot delete during monitoring!",
                                       "Cannot move during monitoring!"}));
  EXPECT_EQ(Labels(na), (Texts{"01: a", "02: b"}));
  EXPECT_EQ(p.Adapters().size(), 1u);
  EXPECT_FALSE(p.Modified());
}

TEST(Editing, DeleteModulesAndAdapters) {
  EditFixture f;
  RecordingLog log;
  ProjectNode& p = f.NewProject(kCommTcp);
  // Only kPower separates the first 400 mA from the 400 + 300 mA after it.
  AdapterNode& na = f.Station(p, {.max_power = 1000}, {{.power = 400}, kPower, {.power = 400}, {.power = 300}});
  AdapterNode& second = f.Station(p, {}, {}, {.ip_address = "10.0.0.2"});

  // The only power module cannot go.
  EXPECT_EQ(f.editor.Delete(*na.Modules()[1]), EditResult::Refused);
  EXPECT_EQ(f.prompter.Texts(), Texts{"error -101 \n\nMax power: 1000mA. Power after add: 1100mA. "});
  // No keeps it.
  f.prompter.answers.push_back(PromptAnswer::No);
  // The confirmation is answered No, so the module list and the modified flag stay as they were.
  EXPECT_EQ(f.editor.Delete(*na.Modules()[0]), EditResult::Declined);
  EXPECT_EQ(na.Modules().size(), 4u);
  EXPECT_FALSE(p.Modified());

  // With no answer queued, the confirmation goes through and the delete is done.
  EXPECT_EQ(f.editor.Delete(*na.Modules()[0]), EditResult::Done);
  EXPECT_EQ(f.prompter.Texts().back(), "Do you really want to delete 01: a?");
  EXPECT_EQ(Labels(na), (Texts{"01: b", "02: c", "03: d"}));
  EXPECT_GT(OnlineOf(na).module_list_edits, 0);
  EXPECT_TRUE(p.Modified());
  // The deletion is logged under General with the label the module had.
  EXPECT_EQ(log.Matching(LogCategory::General, "Deleted successfully. 01: a.").size(), 1u);

  // Deleting the first adapter moves the second one up to position 1.
  EXPECT_EQ(f.editor.Delete(na), EditResult::Done);
  ASSERT_EQ(p.Adapters().size(), 1u);
  EXPECT_EQ(p.Adapters()[0].get(), &second);
  EXPECT_EQ(second.PositionNumber(), 1);
}

TEST(Editing, MoveModulesRenumbers) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {.max_power = 1000}, {{.power = 400}, kPower, {.power = 700}});
  EXPECT_EQ(f.editor.MoveModule(*na.Modules()[0], true), EditResult::Refused);    // first cannot go up
  EXPECT_EQ(f.editor.MoveModule(*na.Modules()[2], false), EditResult::Refused);   // last cannot go down
  EXPECT_EQ(f.editor.MoveModule(*na.Modules()[2], true), EditResult::Refused);    // 1100 mA before the power module
  EXPECT_EQ(f.prompter.Texts(), Texts{"error -101 \n\nMax power: 1000mA. Power after add: 1100mA. "});
  EXPECT_FALSE(p.Modified());
  // The 400 mA module moves below the power module, so the power check passes.
  EXPECT_EQ(f.editor.MoveModule(*na.Modules()[0], false), EditResult::Done);
  EXPECT_EQ(Labels(na), (Texts{"01: b", "02: a", "03: c"}));
  EXPECT_EQ(Positions(na), (std::vector<int>{1, 2, 3}));
  EXPECT_GT(OnlineOf(na).module_list_edits, 0);
  EXPECT_TRUE(p.Modified());
}

TEST(Editing, RenameKeepsTheNameAsData) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {{}, {}, {}});
  // The name is trimmed before it is stored and shown in the label.
  EXPECT_EQ(f.editor.Rename(*na.Modules()[2], "  Pump "), EditResult::Done);
  EXPECT_EQ(na.Modules()[2]->GetName(), "Pump");
  EXPECT_EQ(na.Modules()[2]->TreeLabel(kViewUser), "03: Pump");
  EXPECT_TRUE(p.Modified());
  p.SetModified(false);
  // The same name again reports Unchanged.
  EXPECT_EQ(f.editor.Rename(*na.Modules()[2], "Pump"), EditResult::Unchanged);
  // A blank name is refused with a prompt.
  EXPECT_EQ(f.editor.Rename(na, " "), EditResult::Refused);
  EXPECT_EQ(f.prompter.Texts(), Texts{"Please, input a new name."});
  EXPECT_EQ(f.editor.Rename(na, "Main"), EditResult::Done);
  EXPECT_EQ(na.TreeLabel(kViewUser), "Main (10.0.0.1)");
  EXPECT_EQ(f.editor.Rename(p, "Other"), EditResult::Refused);   // projects are renamed by Save As
  // In the product view module names cannot be edited, and the name stays "a".
  f.workspace.SetViewMode(kViewProduct);
  EXPECT_EQ(f.editor.Rename(*na.Modules()[0], "X"), EditResult::Refused);
  EXPECT_EQ(na.Modules()[0]->GetName(), "a");
}

TEST(Editing, ResetToFactoryRestoresAndMarksModified) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {{}, {}});
  auto& def = const_cast<IODef&>(*na.Modules()[0]->Def());
  def.para_length = 2;
  def.default_para_text = "0102";
  // Bound again so that the module's parameter memory takes the new two-byte default {01, 02}.
  na.Modules()[0]->Bind(def, 0);
  (*na.Modules()[0]->Memory(kMemoryPara))[1] = 0xEE;

  // A module without parameters is refused with a prompt, and nothing is marked modified.
  EXPECT_EQ(f.editor.ResetToFactory(*na.Modules()[1], false), EditResult::Refused);
  EXPECT_EQ(f.prompter.Texts(), Texts{"Selected module has no parameters."});
  EXPECT_FALSE(p.Modified());
  // Resetting through the adapter restores the changed 0xEE to 0x02.
  EXPECT_EQ(f.editor.ResetToFactory(na, true), EditResult::Done);
  EXPECT_EQ(*na.Modules()[0]->Memory(kMemoryPara), (std::vector<uint8_t>{0x01, 0x02}));
  EXPECT_EQ(f.prompter.Texts().back(), "Completed! Restore parameter values to factory default.");
  EXPECT_TRUE(p.Modified());
}

// --- Add network adapter ---

struct AdapterInputCase {
  const char* name;
  int project_kind;
  NewAdapterInput input;
  std::string refusal;   // "" accepted
};

TEST(AddAdapter, DialogChecksInOrder) {
  // A valid serial setting, so that the cases differ only in the COM port and node.
  const auto serial = [](std::string port, std::string node) {
    return CommSettings{.com_port = port, .node_addr = node, .serial_comm_set = "9600, 8, NOPARITY, 1"};
  };
  const std::vector<AdapterInputCase> cases = {
      {"bad IP", kCommTcp, {.title = "T", .comm = {.ip_address = "300.1.1.1"}},
       "Input a IP Address or Check IP Address format."},
      {"IP in use, other spelling", kCommTcp, {.title = "T", .comm = {.ip_address = "010.000.000.001"}}, "error -107"},
      {"IP free", kCommTcp, {.title = "T", .comm = {.ip_address = "10.0.0.9"}}, ""},
      {"no title", kCommTcp, {.title = " ", .comm = {.ip_address = "10.0.0.9"}}, "Input a title."},
      {"COM blank", kCommRs232, {.title = "T", .comm = serial("", "1")}, "Fill in a COM port."},
      {"COM 0", kCommRs232, {.title = "T", .comm = serial("0", "1")}, "Input a valid COM port (1-65535 integer)."},
      {"COM -1", kCommRs232, {.title = "T", .comm = serial("-1", "1")}, "Input a valid COM port (1-65535 integer)."},
      {"COM 65536", kCommRs232, {.title = "T", .comm = serial("65536", "1")},
       "Input a valid COM port (1-65535 integer)."},
      {"COM 65535", kCommRs232, {.title = "T", .comm = serial("65535", "1")}, ""},
      {"no serial setting", kCommRs232, {.title = "T", .comm = {.com_port = "2", .node_addr = "1"}},
       "Make serial communication setting by 'detail' button."},
      {"no node", kCommRs485, {.title = "T", .comm = serial("1", "")}, "Select a node address."},
      {"broadcast node", kCommRs485, {.title = "T", .comm = serial("1", "0")},
       "Node address of selected network adapter can have 1 ~ 247."},
      {"node 248", kCommRs485, {.title = "T", .comm = serial("1", "248")},
       "Node address of selected network adapter can have 1 ~ 247."},
      {"node 247", kCommRs485, {.title = "T", .comm = serial("1", "247")}, ""},
      {"no definition", kCommTcp, {.def = nullptr, .title = "T"}, "[Bug] Cannot find NA definition information."},
  };
  for (const AdapterInputCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditFixture f;
    ProjectNode& p = f.NewProject(c.project_kind);
    f.Station(p, {}, {},
              {.ip_address = "10.0.0.1", .com_port = "1", .node_addr = "9", .serial_comm_set = "9600, 8, NOPARITY, 1"});
    NewAdapterInput input = c.input;
    // Each case except the last gets a definition from the kit.
    if (std::string(c.name) != "no definition") input.def = &f.kit.Adapter({});
    AdapterNode* added = f.editor.AddAdapter(p, input);
    if (c.refusal.empty()) {
      // On failure the first prompt shown is printed to explain the refusal.
      ASSERT_NE(added, nullptr) << (f.prompter.Texts().empty() ? "" : f.prompter.Texts()[0]);
      // The accepted adapter comes after the existing one.
      EXPECT_EQ(added->PositionNumber(), 2);
      EXPECT_EQ(added->GetName(), "T");
      EXPECT_TRUE(p.Modified());
    } else {
      EXPECT_EQ(added, nullptr);
      EXPECT_EQ(f.prompter.Texts(), Texts{c.refusal});
      EXPECT_EQ(p.Adapters().size(), 1u);
    }
  }
}

TEST(AddAdapter, Proposals) {
  EditFixture f;
  ProjectNode& rs232 = f.NewProject(kCommRs232);
  const NADef& def = f.kit.Adapter({});
  // Ports 1, 2 and 4 are taken, so the proposal is the gap 3, with the serial setting the adapters
  // already use.
  for (const char* port : {"1", "2", "4"}) {
    f.kit.Place(rs232, def, "x", {.com_port = port, .serial_comm_set = "19200, 8, NOPARITY, 1"});
  }
  AdapterCommProposal proposal = f.editor.ProposeAdapterComm(rs232);
  EXPECT_EQ(proposal.com_port, "3");
  EXPECT_EQ(proposal.serial_comm_set, "19200, 8, NOPARITY, 1");

  ProjectNode& rs485 = f.NewProject(kCommRs485);
  const NADef& ranged = f.kit.Adapter({.node_range = "0,10"});
  for (const char* node : {"1", "2", "4"}) {
    // All adapters of this RS485 line share COM 5; the proposed node fills the gap 3 in range 0 to
    // 10, and serial_fixed marks the line setting as given.
    f.kit.Place(rs485, ranged, "x", {.com_port = "5", .node_addr = node, .serial_comm_set = "9600, 8, NOPARITY, 1"});
  }
  proposal = f.editor.ProposeAdapterComm(rs485);
  EXPECT_EQ(proposal.node_addr, "3");   // never the broadcast address 0
  EXPECT_EQ(proposal.com_port, "5");
  EXPECT_TRUE(proposal.serial_fixed);
}

// --- Properties ---

TEST(Properties, RefusedEditsLeaveTheAdapterUnchanged) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  f.Station(p, {}, {}, {.ip_address = "10.0.0.1"});
  AdapterNode& b = f.Station(p, {}, {}, {.ip_address = "10.0.0.2"});
  EXPECT_EQ(f.editor.ApplyAdapterProperties(b, {.ip_address = "10.0.000.1"}), EditResult::Refused);
  EXPECT_EQ(f.prompter.Texts(), Texts{"error -107"});
  // A malformed address is refused as well, and b keeps its address.
  EXPECT_EQ(f.editor.ApplyAdapterProperties(b, {.ip_address = "10.0.0"}), EditResult::Refused);
  EXPECT_EQ(b.IpAddress(), "10.0.0.2");
  EXPECT_FALSE(p.Modified());
  EXPECT_EQ(f.editor.ApplyAdapterProperties(b, {.ip_address = "10.0.0.3"}), EditResult::Done);
  EXPECT_EQ(b.IpAddress(), "10.0.0.3");
  // The new address shows in the label straight away.
  EXPECT_EQ(b.TreeLabel(kViewUser), "Coupler (10.0.0.3)");
  EXPECT_TRUE(p.Modified());
}

TEST(Properties, SerialSettingForTheWholeLine) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommRs485);
  const CommSettings line{.com_port = "1", .node_addr = "1", .serial_comm_set = "9600, 8, NOPARITY, 1"};
  AdapterNode& a = f.Station(p, {}, {}, line);
  CommSettings second = line;
  second.node_addr = "2";
  AdapterNode& b = f.Station(p, {}, {}, second);
  CommSettings faster = second;
  faster.serial_comm_set = "115200, 8, NOPARITY, 1";

  // A new serial setting on one RS485 adapter asks whether to apply it to the whole line; No
  // leaves every adapter as it was.
  f.prompter.answers.push_back(PromptAnswer::No);
  EXPECT_EQ(f.editor.ApplyAdapterProperties(b, faster), EditResult::Declined);
  EXPECT_EQ(f.prompter.Texts(),
            Texts{"Do you want to apply new parameters of serial communication to all network adapter?"});
  EXPECT_EQ(b.SerialParameters(), "9600, 8, NOPARITY, 1");

  f.prompter.answers.push_back(PromptAnswer::Yes);
  // Yes changes the setting on every adapter of the line but keeps each node address.
  EXPECT_EQ(f.editor.ApplyAdapterProperties(b, faster), EditResult::Done);
  EXPECT_EQ(a.SerialParameters(), "115200, 8, NOPARITY, 1");
  EXPECT_EQ(b.SerialParameters(), "115200, 8, NOPARITY, 1");
  EXPECT_EQ(a.NodeAddress(), "1");
  EXPECT_GT(OnlineOf(a).module_list_edits, 0);
  EXPECT_TRUE(p.Modified());
  // The multi-drop channel text built from the first adapter carries the new setting.
  EXPECT_EQ(MultiDropChannelText(a), "RS485\t1,115200, 8, NOPARITY, 1,9,5");

  CommSettings broadcast = faster;
  broadcast.node_addr = "0";
  // Node 0 is refused and b keeps node 2.
  EXPECT_EQ(f.editor.ApplyAdapterProperties(b, broadcast), EditResult::Refused);
  EXPECT_EQ(b.NodeAddress(), "2");
}

TEST(Properties, ProjectTimingRules) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {});
  // Only the row that breaks its rule is named.
  EXPECT_EQ(f.editor.ApplyProjectProperties(p, 40, 500), EditResult::Refused);
  EXPECT_EQ(f.editor.ApplyProjectProperties(p, 500, 99), EditResult::Refused);
  EXPECT_EQ(f.prompter.Texts(), (Texts{"Communication Interval: Integer. Must be 50 ~ 10000.",
                                       "View Update Time: Integer. Must be 100 ~ 10000."}));
  EXPECT_FALSE(p.Modified());
  // The lowest allowed interval is accepted and passed on to the project's adapter.
  EXPECT_EQ(f.editor.ApplyProjectProperties(p, 50, 500), EditResult::Done);
  EXPECT_EQ(na.comm_interval, 50);
  EXPECT_EQ(na.node_address_changed, 1);
  EXPECT_TRUE(p.Modified());
  EXPECT_EQ(f.editor.ApplyProjectProperties(p, 10000, 10000), EditResult::Done);
  EXPECT_EQ(p.comm_interval, 10000);
  EXPECT_EQ(p.mon_update_time, 10000);
  // One above the interval's maximum is refused.
  EXPECT_EQ(f.editor.ApplyProjectProperties(p, 10001, 500), EditResult::Refused);
}

TEST(Properties, RowsShownEditableAndTheirRules) {
  EditFixture f;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& na = f.Station(p, {}, {});
  const auto find = [](const std::vector<PropertyRow>& rows, const char* item) -> const PropertyRow* {
    for (const PropertyRow& row : rows) {
      if (row.item == item) return &row;
    }
    return nullptr;
  };
  struct Case {
    const Node* node;
    int monitoring;
    const char* item;
    bool editable;
    const char* rule;
  } cases[] = {
      {&p, 0, proprow::kBusType, false, ""},
      {&p, 0, proprow::kCommInterval, true, "1,50,10000"},
      {&p, 1, proprow::kCommInterval, false, "1,50,10000"},
      {&p, 1, proprow::kUpdateTime, true, "1,100,10000"},
      {&na, 0, proprow::kIp, true, "3,,"},
      {&na, 1, proprow::kIp, false, "3,,"},
      {&na, 0, proprow::kModelName, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + (c.monitoring ? " monitoring" : ""));
    // The rows read the project's monitoring flag: the interval and IP rows lock while monitoring,
    // but the update time row does not.
    OnlineOf(p).monitoring = c.monitoring;
    const std::vector<PropertyRow> rows = PropertyRows(*c.node, f.workspace.GetCatalog().Texts());
    const PropertyRow* row = find(rows, c.item);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Editable(), c.editable);
    EXPECT_EQ(row->rule, c.rule);
  }
  OnlineOf(p).monitoring = false;
  EXPECT_EQ(find(PropertyRows(na, f.workspace.GetCatalog().Texts()), proprow::kComPort), nullptr);   // a TCP adapter has no COM port row

  const PropertyRow ip{proprow::kIp, "", PropertyEditor::Text, "3,,"};
  // Surrounding blanks are accepted.
  EXPECT_EQ(PropertyValueRefusal(ip, " 10.0.0.1 "), "");
  EXPECT_EQ(PropertyValueRefusal(ip, "10.0.0"), "IP Address: Must be IP Address format.");
  const PropertyRow port{proprow::kComPort, "", PropertyEditor::Text, "1,1,"};
  EXPECT_EQ(PropertyValueRefusal(port, "0"), "Com Port: Integer. Must be >= 1.");
  // The port row has no upper bound, so 70000 passes here, while the add-adapter dialog caps the
  // port at 65535.
  EXPECT_EQ(PropertyValueRefusal(port, "70000"), "");
}


// --- Command enabling and the Check Validation commands ---

TEST(CheckValidation, ReportsForProjectAndAdapter) {
  EditFixture f;
  RecordingLog log;
  ProjectNode& p = f.NewProject(kCommTcp);
  AdapterNode& good = f.Station(p, {}, {{.power = 10}});
  // 10 mA against max_power 5 makes this adapter invalid with code -101.
  AdapterNode& bad = f.Station(p, {.max_power = 5}, {{.power = 10}}, {.ip_address = "10.0.0.2"});

  const ValidationReport ok = ValidateAdapter(good, kViewUser, f.kit.errors);
  EXPECT_TRUE(ok.valid);
  EXPECT_EQ(ok.valid_message, "Coupler (10.0.0.1) network adapter configuration is VALID.  ");
  // A valid result is also written to the General log.
  EXPECT_EQ(log.Matching(LogCategory::General, ok.valid_message).size(), 1u);

  const ValidationReport adapter = ValidateAdapter(bad, kViewUser, f.kit.errors);
  EXPECT_FALSE(adapter.valid);
  EXPECT_EQ(adapter.target_kind, "Network Adapter");
  EXPECT_EQ(adapter.target_label, "Coupler (10.0.0.2)");
  EXPECT_EQ(adapter.result_text, " Some errors exist.");
  ASSERT_EQ(adapter.groups.size(), 1u);
  EXPECT_EQ(adapter.groups[0].rows[0].code, -101);

  const ValidationReport project = ValidateProject(p, kViewUser, f.kit.errors);
  EXPECT_FALSE(project.valid);
  EXPECT_EQ(project.target_kind, "Project");
  EXPECT_EQ(project.target_label, "Plant");
  // An invalid report carries no valid_message.
  EXPECT_TRUE(project.valid_message.empty());

  // Removing the overloading module makes the whole project valid.
  f.editor.Delete(*bad.Modules()[0]);
  const ValidationReport fixed = ValidateProject(p, kViewUser, f.kit.errors);
  EXPECT_TRUE(fixed.valid);
  EXPECT_EQ(fixed.valid_message, "Plant project configuration is VALID.  ");
}

TEST(Editing, DeletingAModifiedProjectAsksToSaveItFirst) {
  EditFixture f;
  RecentFiles recent;
  // This editor is given ProjectCommands, unlike the fixture's, so deleting a modified project can
  // ask to save.
  ProjectCommands commands(f.workspace, f.prompter, recent, "/tmp");
  ProjectEditor editor(f.workspace, f.prompter, &commands, &f.kit.errors);
  ProjectNode& p = f.NewProject(kCommTcp);
  f.Station(p, {}, {{}});
  p.SetModified(true);
  // Cancel at the save question keeps the project with its edits.
  f.prompter.answers = {PromptAnswer::Yes, PromptAnswer::Cancel};
  // Deleting asks first to confirm and then whether to save; Cancel at the second question
  // declines the delete.
  EXPECT_EQ(editor.Delete(p), EditResult::Declined);
  EXPECT_EQ(f.workspace.Projects().size(), 1u);
  EXPECT_EQ(f.prompter.Texts(), (Texts{"Do you really want to delete Plant?", "Plant project is modified. Do you want to save?"}));
  // No: deleted without saving.
  f.prompter.answers = {PromptAnswer::Yes, PromptAnswer::No};
  EXPECT_EQ(editor.Delete(p), EditResult::Done);
  EXPECT_TRUE(f.workspace.Projects().empty());
}


TEST(AddModules, CatalogModulesOfTheAdapterFamily) {
  const Catalog& catalog = test::TestCatalog();
  const NADef* standard = catalog.FindNADefById("ZN-9001");   // Category "NA"
  ASSERT_NE(standard, nullptr);
  std::vector<std::string> offered;
  // Offered modules come grouped by catalog category, listed here as category text id and module
  // id.
  for (const ModuleGroup& g : ModulesForAdapter(catalog, *standard)) {
    for (const IODef* m : g.modules) offered.push_back(g.category->text_id + ":" + m->id);
  }
  EXPECT_EQ(offered, (Texts{"T_GRP_AI:ZA-3104", "T_GRP_DO:ZD-2008", "T_GRP_DO:ZX-9999"}));
  NADef other = *standard;
  // An adapter of category RNA gets no module from this catalog.
  other.category = "RNA";
  EXPECT_TRUE(ModulesForAdapter(catalog, other).empty());
  // GX gives G and MX gives M, while nA and the empty string give Unknown.
  EXPECT_EQ(ModuleFamilyLetter("GX"), "G");
  EXPECT_EQ(ModuleFamilyLetter("MX"), "M");
  EXPECT_EQ(ModuleFamilyLetter("nA"), "Unknown");
  EXPECT_EQ(ModuleFamilyLetter(""), "Unknown");
}

TEST(CatalogDrop, TakesWhatTheAddCommandsWouldOffer) {
  // Uses the shared test catalog rather than EditFixture, so ids such as ZN-9001 are real catalog
  // entries.
  ProjectWorkspace workspace(test::TestCatalog());
  ProjectNode& hall = *workspace.CreateProject("Hall", "/tmp", "ModbusTCP");
  AdapterNode& coupler = *workspace.CreateAdapter(hall, "ZN-9001", "Coupler");
  workspace.CreateModule(&coupler, "a", "ZA-3104");
  workspace.CreateModule(&coupler, "b", "ZD-2008");
  // Placed directly: an adapter of another family, which takes no module of this catalog.
  AdapterNode& other = *workspace.CreateAdapter(hall, "ZN-9002", "Other");
  const Node* a = coupler.Modules()[0].get();
  const Node* b = coupler.Modules()[1].get();

  struct Case {
    const char* kind;
    const char* id;
    const Node* target;
    DropAction action;
    int after;
    const char* refusal;   // its beginning
  };
  // An adapter dropped on any node of hall goes to hall. A module dropped on a module goes after
  // it, and one dropped on the adapter itself has after -1. Unknown ids, the wrong kind, a null
  // target and other kinds are ignored silently; only a real mismatch is refused with a reason.
  const Case cases[] = {
      {"NA", "ZN-9001", b, DropAction::AddAdapter, -1, ""},
      {"NA", "ZN-9001", &hall, DropAction::AddAdapter, -1, ""},
      {"NA", "ZN-9002", &coupler, DropAction::Refuse, -1, "ZN-9002 cannot be added to Hall: the project's bus type is "},
      {"NA", "ZQ-0000", &coupler, DropAction::Ignore, -1, ""},
      {"NA", "ZN-9001", nullptr, DropAction::Ignore, -1, ""},
      {"IO", "ZA-3104", a, DropAction::AddModule, 0, ""},
      {"IO", "ZX-9999", b, DropAction::AddModule, 1, ""},
      {"IO", "ZA-3104", &coupler, DropAction::AddModule, -1, ""},
      {"IO", "ZA-3104", &hall, DropAction::Ignore, -1, ""},
      {"IO", "ZA-3104", &other, DropAction::Refuse, -1, "ZA-3104 cannot be added to Other: the network adapter does not take it."},
      {"IO", "ZQ-0000", &coupler, DropAction::Ignore, -1, ""},
      {"IO", "ZN-9001", &coupler, DropAction::Ignore, -1, ""},
      {"FOLDER", "ZA-3104", &coupler, DropAction::Ignore, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.id);
    const CatalogDrop drop = JudgeCatalogDrop(workspace, c.kind, c.id, c.target);
    EXPECT_EQ(drop.action, c.action);
    // rfind(prefix, 0) == 0 checks that the refusal begins with the expected text; an empty
    // expected text matches any refusal.
    EXPECT_EQ(drop.refusal.rfind(c.refusal, 0), 0u) << drop.refusal;
    // Only Refuse carries a refusal text.
    EXPECT_EQ(drop.refusal.empty(), c.action != DropAction::Refuse);
    if (c.action == DropAction::AddAdapter) {
      EXPECT_EQ(drop.project, &hall);
      EXPECT_EQ(drop.adapter_def, workspace.GetCatalog().FindNADefById(c.id));
    }
    if (c.action == DropAction::AddModule) {
      EXPECT_EQ(drop.adapter, &coupler);
      EXPECT_EQ(drop.module_def, workspace.GetCatalog().FindIODefById(c.id));
      EXPECT_EQ(drop.after, c.after);
    }
  }

  // While any project monitors nothing is taken.
  ProjectNode& plant = *workspace.CreateProject("Plant", "/tmp", "ModbusTCP");
  OnlineOf(plant).monitoring = true;
  EXPECT_EQ(JudgeCatalogDrop(workspace, "IO", "ZA-3104", &coupler).action, DropAction::Ignore);
  EXPECT_EQ(JudgeCatalogDrop(workspace, "NA", "ZN-9001", &hall).action, DropAction::Ignore);
}

TEST(AnalogDisplayMode, ChangesOnlyOnTheProcessImageTabAndOnlyConvertedChannels) {
  struct Change {
    int current, requested;
    bool process_image_shown;
    int mode;
    bool refused;
  };
  // The mode changes only while the process image tab is shown, and a real change elsewhere is
  // refused. A request equal to the current mode, -1 or the unknown mode 3 keeps the mode without
  // a refusal.
  const Change changes[] = {
      {kAnalogNormal, kAnalogRawHex, true, kAnalogRawHex, false},
      {kAnalogRawHex, kAnalogRawDec, true, kAnalogRawDec, false},
      {kAnalogNormal, kAnalogRawHex, false, kAnalogNormal, true},
      {kAnalogRawDec, kAnalogNormal, false, kAnalogRawDec, true},
      {kAnalogRawDec, kAnalogRawDec, false, kAnalogRawDec, false},   // no change, nothing said
      {kAnalogRawDec, -1, true, kAnalogRawDec, false},                 // an emptied selector
      {kAnalogNormal, 3, true, kAnalogNormal, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.requested));
    const AnalogModeChange change = ChangeAnalogMode(c.current, c.requested, c.process_image_shown);
    EXPECT_EQ(change.mode, c.mode);
    EXPECT_EQ(change.refused, c.refused);
  }

  struct Form {
    int mode;
    ConversionKind kind;
    ValueForm form;
  };
  // Converted channels, Linear and ByParaVal, follow the mode; None and Invalid always show
  // Normal.
  const Form forms[] = {
      {kAnalogNormal, ConversionKind::Linear, ValueForm::Normal},
      {kAnalogRawDec, ConversionKind::Linear, ValueForm::RawDec},
      {kAnalogRawHex, ConversionKind::ByParaVal, ValueForm::RawHex},
      {kAnalogRawDec, ConversionKind::ByParaVal, ValueForm::RawDec},
      {kAnalogRawHex, ConversionKind::None, ValueForm::Normal},
      {kAnalogRawDec, ConversionKind::Invalid, ValueForm::Normal},
  };
  for (const Form& f : forms) {
    EXPECT_EQ(AnalogValueForm(f.mode, f.kind), f.form) << f.mode << " " << static_cast<int>(f.kind);
  }
}

TEST(SerialSettingText, ParsesFourFieldsAndJoinsWithCommaBlank) {
  // Blanks around each of the four fields are dropped; three fields give no value.
  const std::optional<SerialSetting> s = ParseSerialSetting(" 9600,7 , EVENPARITY,1.5");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(SerialSettingText(*s), "9600, 7, EVENPARITY, 1.5");
  EXPECT_FALSE(ParseSerialSetting("9600, 8, NOPARITY").has_value());
  // A default SerialSetting prints as 115200, 8, NOPARITY, 1.
  EXPECT_EQ(SerialSettingText(SerialSetting{}), "115200, 8, NOPARITY, 1");
}

}  // namespace
}  // namespace kestrion
