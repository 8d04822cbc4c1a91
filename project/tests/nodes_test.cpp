/*
 * Tests project tree nodes and ProjectWorkspace against the shared TestCatalog: tree labels for
 * each view mode and communication kind, project numbering, the memories filled in when a node is
 * bound to its definition, refusal to create nodes for unknown definitions, module renumbering,
 * and accessors for list values, positions, image modes and address texts. Most nodes come from
 * the workspace's Create calls. AdapterNode and ModuleNode objects built directly, without a
 * project or definition, reach the error paths. Local RecordingLog objects capture the Error lines
 * those paths write.
 */
#include <gtest/gtest.h>

#include "core/hex.h"
#include "core/prompter.h"
#include "project/messages.h"
#include "project/nodes.h"
#include "project/workspace.h"
#include "project_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::RecordingLog;
using test::TestCatalog;

std::string Hex(const std::vector<uint8_t>* memory) {
  return memory ? BytesToHex(*memory, " ") : std::string("<none>");
}

TEST(CatalogFixture, LoadsTheDefinitionsTheTestsUse) {
  const Catalog& c = TestCatalog();
  // The other tests rely on these two adapter and three IO definitions; if one is missing, the
  // failure shows up here first.
  ASSERT_EQ(c.Adapters().size(), 2u);
  ASSERT_NE(c.FindIODefById("ZA-3104"), nullptr);
  ASSERT_NE(c.FindIODefById("ZD-2008"), nullptr);
  ASSERT_NE(c.FindIODefById("ZX-9999"), nullptr);
}

// Labels of every node kind in the three view modes, for the three kinds of
// communication a project can have.
TEST(TreeLabels, FollowViewModeAndCommunicationKind) {
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* tcp = ws.CreateProject("Plant", "/tmp", "ModbusTCP");
  // Lower case modbusrtu still maps to RS-485, while an unknown bus name gives no communication.
  ProjectNode* rtu = ws.CreateProject("Line", "/tmp", "modbusrtu");
  ProjectNode* offline = ws.CreateProject("Bench", "/tmp", "NoSuchBus");
  AdapterNode* na_tcp = ws.CreateAdapter(*tcp, "ZN-9001", "Coupler A");
  // The label shows the IP trimmed of its spaces.
  na_tcp->SetCommunication(" 192.168.0.5 ", "", "", "");
  ws.CreateModule(na_tcp, "inputs", "ZA-3104");
  ws.CreateModule(na_tcp, "outputs", "ZD-2008");
  AdapterNode* na_rtu = ws.CreateAdapter(*rtu, "ZN-9002", "Drop 7");
  // Port 3 and node 7 appear in the label; the line settings do not.
  na_rtu->SetCommunication("", "3", "9600, 8, NOPARITY, 1", "7");
  ws.CreateAdapter(*offline, "ZN-9001", "first");
  AdapterNode* na_off = ws.CreateAdapter(*offline, "ZN-9001", "second");
  EXPECT_EQ(tcp->CommType(), kCommTcp);
  EXPECT_EQ(rtu->CommType(), kCommRs485);
  EXPECT_EQ(offline->CommType(), kCommNone);

  struct Case {
    const Node* node;
    std::string user, product, desc;
  };
  // A project shows its name in every mode. An adapter shows its user name or its definition id,
  // with an address or, without communication, its position. A module shows a two-digit slot with
  // its user name, definition id or, in description mode, the catalog description.
  const Case cases[] = {
      {tcp, "Plant", "Plant", "Plant"},
      {na_tcp, "Coupler A (192.168.0.5)", "ZN-9001 (192.168.0.5)", "ZN-9001 (192.168.0.5)"},
      {na_tcp->Modules()[0].get(), "01: inputs", "01: ZA-3104", "01: 4 channel analog input"},
      {na_tcp->Modules()[1].get(), "02: outputs", "02: ZD-2008", "02: 8 channel digital output"},
      {na_rtu, "Drop 7 (Port:3. Node:7)", "ZN-9002 (Port:3. Node:7)", "ZN-9002 (Port:3. Node:7)"},
      {na_off, "second (Pos: 2)", "ZN-9001 (Pos: 2)", "ZN-9001 (Pos: 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.node->TreeLabel(kViewUser), c.user);
    EXPECT_EQ(c.node->TreeLabel(kViewProduct), c.product);
    EXPECT_EQ(c.node->TreeLabel(kViewProductDesc), c.desc);
  }
}

TEST(TreeLabels, AdapterWithoutProjectOrDefinitionIsReported) {
  RecordingLog log;
  AdapterNode unbound;
  // An adapter with no definition gets the label Unknown-Bug.
  EXPECT_EQ(unbound.TreeLabel(kViewUser), "Unknown-Bug");
  AdapterNode loose;
  loose.Bind(*TestCatalog().FindNADefById("ZN-9001"));
  // A bound adapter that belongs to no project gets an empty label, and each of the two failures
  // logs one Error line.
  EXPECT_EQ(loose.TreeLabel(kViewUser), "");
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] NaDef pointer is NULL").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, prjmsg::kInvalidNaProject).size(), 1u);
}

TEST(ProjectNumbers, RunFrom50AndWrapTo100SkippingNumbersInUse) {
  ProjectWorkspace ws(TestCatalog());
  std::vector<int> numbers;
  for (int i = 0; i < 500; ++i) numbers.push_back(ws.CreateProject("p" + std::to_string(i), "/tmp", "")->Number());
  // Five hundred projects get the numbers 50 through 549.
  EXPECT_EQ(numbers.front(), 50);
  EXPECT_EQ(numbers.back(), 549);
  // Everything closed except the projects numbered 100 and 101.
  std::vector<const ProjectNode*> close;
  for (const auto& p : ws.Projects()) {
    if (p->Number() != 100 && p->Number() != 101) close.push_back(p.get());
  }
  for (const ProjectNode* p : close) ws.TakeProject(p);
  // After 549 the numbers wrap to 100; with 100 and 101 still open, the next one is 102.
  EXPECT_EQ(ws.CreateProject("next", "/tmp", "")->Number(), 102);

  ProjectWorkspace fresh(TestCatalog());
  // Each project is removed as soon as it is made, yet the counter still advances, so the 501st
  // project wraps to 100.
  for (int i = 0; i < 500; ++i) fresh.TakeProject(fresh.CreateProject("p", "/tmp", ""));
  EXPECT_EQ(fresh.CreateProject("p501", "/tmp", "")->Number(), 100);
}

TEST(Binding, FillsMemoriesFromTheCatalogUnderTheMemoryOrder) {
  RecordingLog log;
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* p = ws.CreateProject("P", "/tmp", "ModbusTCP");
  AdapterNode* swap = ws.CreateAdapter(*p, "ZN-9001", "order 1");     // MemoryOrder 1
  AdapterNode* reversed = ws.CreateAdapter(*p, "ZN-9002", "order 2");  // MemoryOrder 2, no default image

  // Adapter: default image, zeroed outputs, MON_INIT from the initial image.
  EXPECT_EQ(swap->GetMemoryOrder(), 1);
  // PARA is a copy of the definition's default parameter image.
  EXPECT_EQ(Hex(swap->Memory("PARA")), BytesToHex(TestCatalog().FindNADefById("ZN-9001")->default_para_image, " "));
  EXPECT_EQ(Hex(swap->Memory("OUTPUT")), "00 00");
  // The lower case name mon_init still finds the memory, and its bytes come from the initial
  // image.
  EXPECT_EQ(Hex(swap->Memory("mon_init")), "01 02 03");
  // With no default image, PARA is filled with zero bytes.
  EXPECT_EQ(Hex(reversed->Memory("PARA")), "00 00 00 00");

  // Module: factory text "0A0B0C" pair i -> byte i, then the adapter's order.
  const ModuleNode* m1 = ws.CreateModule(swap, "a", "ZA-3104");
  const ModuleNode* m2 = ws.CreateModule(reversed, "b", "ZA-3104");
  const ModuleNode* bare = ws.CreateModule(swap, "c", "ZX-9999");
  // Factory text 0A0B0C gives bytes 0A 0B 0C; order 1 swaps the first two to give 0B 0A 0C, and
  // order 2 reverses all three to give 0C 0B 0A.
  EXPECT_EQ(Hex(m1->Memory("PARA")), "0B 0A 0C");
  EXPECT_EQ(Hex(m2->Memory("PARA")), "0C 0B 0A");
  // FactoryParameters returns the bytes after the memory order has been applied.
  EXPECT_EQ(BytesToHex(m2->FactoryParameters(), " "), "0C 0B 0A");
  EXPECT_EQ(m1->Memory("OUTPUT"), nullptr);   // OutputLength 0: no memory
  EXPECT_EQ(m1->Memory("MON_INIT"), nullptr);
  // A module definition with no factory text gets zeroed parameters.
  EXPECT_EQ(Hex(bare->Memory("PARA")), "00 00 00");

  // One line for each node bound without a default parameter image.
  EXPECT_EQ(log.Matching(LogCategory::Error, "Default parameter image is not defined").size(), 2u);
}

TEST(CreateNodes, UnknownDefinitionsAndMissingAdapterCreateNothing) {
  RecordingLog log;
  ScriptedPrompter prompter;
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* p = ws.CreateProject("P", "/tmp", "ModbusTCP");
  // An unknown adapter id returns null and adds nothing; with a prompter given, the user sees the
  // error code and the log also names the function.
  EXPECT_EQ(ws.CreateAdapter(*p, "ZN-0000", "x", &prompter), nullptr);
  EXPECT_TRUE(p->Adapters().empty());
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0], "Cannot find NA definition object. NA ID: ZN-0000. Error Code: -1010.");
  EXPECT_EQ(log.Matching(LogCategory::Error,
                         "[Error Code: -1010] Cannot find NA definition object. NA ID: ZN-0000. Func: MainFrame:CreateNA.")
                .size(),
            1u);

  AdapterNode* na = ws.CreateAdapter(*p, "ZN-9001", "na");
  EXPECT_EQ(ws.CreateModule(na, "m", "ZQ-1"), nullptr);
  // A null adapter logs a Bug line instead of creating a module.
  EXPECT_EQ(ws.CreateModule(nullptr, "m", "ZA-3104"), nullptr);
  EXPECT_TRUE(na->Modules().empty());
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1011] Cannot find IO definition object. IO ID: ZQ-1.").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Cannot find NA User object.").size(), 1u);
}

TEST(Renumbering, DeletingTheMiddleModuleRenumbersAndMarksOnlyWhenAsked) {
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* p = ws.CreateProject("P", "/tmp", "");
  AdapterNode* na = ws.CreateAdapter(*p, "ZN-9001", "na");
  for (const char* name : {"a", "b", "c"}) ws.CreateModule(na, name, "ZA-3104");
  const test::FakeOnline& online = test::OnlineOf(*na);
  // TakeModule removes b without renumbering, so c keeps its old slot until the view mode is set.
  na->TakeModule(na->Modules()[1].get());
  ws.SetViewMode(kViewUser);   // renumbers without marking
  EXPECT_EQ(na->Modules()[1]->TreeLabel(kViewUser), "02: c");
  // Slot lookup follows the new numbers: c is at slot 2, and slot 3 is now empty.
  EXPECT_EQ(na->ModuleAtSlot(2)->GetName(), "c");
  EXPECT_EQ(na->ModuleAtSlot(3), nullptr);
  EXPECT_EQ(online.module_list_edits, 0);
  // Only renumbering with marking turned on counts as a module list edit online.
  ws.RenumberProject(*p, true);
  EXPECT_EQ(online.module_list_edits, 1);
}

TEST(NodeAccessors, ListDataPositionAndImageModes) {
  RecordingLog log;
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* p = ws.CreateProject("P", "/tmp", "");
  AdapterNode* tcp = ws.CreateAdapter(*p, "ZN-9001", "na");
  AdapterNode* rtu = ws.CreateAdapter(*p, "ZN-9002", "na2");
  const ModuleNode* io = ws.CreateModule(tcp, "m", "ZA-3104");

  struct ListCase {
    const char* list;
    const char* index;
    const char* expected;
  };
  // Index 1 of VL_RANGE gives 7 and index 0 gives 0, with the list name matched in any letter
  // case. A negative, out of range or non-numeric index, a blank name, or an unknown list gives
  // INVALID.
  for (const ListCase& c : {ListCase{"VL_RANGE", "1", "7"}, ListCase{"vl_range", "0", "0"},
                            ListCase{"VL_RANGE", "-1", "INVALID"}, ListCase{"VL_RANGE", "2", "INVALID"},
                            ListCase{" ", "0", "INVALID"}, ListCase{"VL_NONE", "0", "INVALID"},
                            ListCase{"VL_RANGE", "x", "INVALID"}}) {
    EXPECT_EQ(io->StoredListValue(c.list, c.index), c.expected) << c.list << " " << c.index;
  }
  // The project node answers INVALID for the list a module knows.
  EXPECT_EQ(p->StoredListValue("VL_RANGE", "0"), "INVALID");

  ModuleNode loose;
  // A module with no adapter reports position -1 and logs a Bug line with its empty name.
  EXPECT_EQ(loose.CheckedPositionNumber(), -1);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Position no is below 0. Type:IO. Name:.").size(), 1u);

  EXPECT_EQ(tcp->InputImageMode(), 3);    // the MON_INIT item's default
  EXPECT_EQ(rtu->InputImageMode(), 2);    // no item
  EXPECT_EQ(tcp->OutputImageMode(), 1);
  // Writing 1 to MON_INIT changes the input image mode from the item's default of 3 to 1.
  ASSERT_EQ(tcp->WriteValue("1", "MON_INIT", {DataTypeCode::Unsigned8, 1, 2, 0}), ValueResult::Done);
  EXPECT_EQ(tcp->InputImageMode(), 1);
}

TEST(NodeAccessors, AddressTexts) {
  AdapterNode na;
  na.SetCommunication("10.0.0.2", "", "", "");
  // An IP address alone gives the IP form of the text.
  EXPECT_EQ(na.AddressTextLong(), "IP Address: 10.0.0.2");
  na.SetCommunication("", "4", "19200, 8, EVENPARITY, 1", "12");
  EXPECT_EQ(na.AddressTextLong(), "COM Port: 4. 19200, 8, EVENPARITY, 1. Node Address: 12");
  // The short form shortens the port and node labels and keeps the line settings.
  EXPECT_EQ(na.AddressTextShort(), "Port: 4. 19200, 8, EVENPARITY, 1. Node: 12");
  na.SetCommunication("", "", "", "");
  // With neither an IP address nor a port, the text is empty.
  EXPECT_EQ(na.AddressTextLong(), "");
}

}  // namespace
}  // namespace kestrion
