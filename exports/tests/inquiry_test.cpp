// The order list: counting, order, the editable quantities and the CSV file.
#include <gtest/gtest.h>

#include "exports/address_map_export.h"
#include "exports/inquiry.h"
#include "docs_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// A project over hand-made definitions, for model names the catalog does not have.
struct MadeUpProject {
  // The name "P" is what ProposedInquiryName turns into "P_Prj_Inquiry" in the dialog test.
  MadeUpProject() : project("P", "P.KPJ", 1) {}
  // Each adapter gets a definition of its own, with the model as name and "N-" before it as order
  // number, so "NX" is listed with part number "N-NX".
  AdapterNode& AddAdapter(const std::string& model) {
    auto def = std::make_unique<NADef>();
    def->name = model;
    def->order_number = "N-" + model;
    auto node = std::make_unique<AdapterNode>();
    node->Bind(*def);
    // The definition is owned here, not by the node: moving the unique_ptr leaves the object at
    // the address Bind was given, for as long as the fixture lives.
    na_defs.push_back(std::move(def));
    return *project.AppendAdapter(std::move(node));
  }
  void AddModule(AdapterNode& adapter, const std::string& model, const std::string& order_number = "") {
    auto def = std::make_unique<IODef>();
    def->name = model;
    // An empty order number stands for "O-" plus the model, so AddModule(a, "C") gives "O-C"; a
    // module with an empty part number cannot be made this way.
    def->order_number = order_number.empty() ? "O-" + model : order_number;
    auto node = std::make_unique<ModuleNode>();
    node->Bind(*def, 0);
    io_defs.push_back(std::move(def));
    adapter.AppendModule(std::move(node));
  }
  // Members are destroyed in reverse order, so project and its nodes go before the definitions
  // they were bound to.
  std::vector<std::unique_ptr<NADef>> na_defs;
  std::vector<std::unique_ptr<IODef>> io_defs;
  ProjectNode project;
};

// Keeps the list's order, so one comparison checks the order and every count together.
std::vector<std::pair<std::string, int>> ModelsAndAmounts(const std::vector<InquiryItem>& items) {
  std::vector<std::pair<std::string, int>> out;
  for (const InquiryItem& item : items) out.emplace_back(item.model, item.amount);
  return out;
}

TEST(Inquiry, CountsEveryPieceOncePerModelOverTheWholeProject) {
  test::DocsProject doc;
  for (int station = 0; station < 2; ++station) {
    doc.AddStation("NA_ZX-3140", {"IO_ZX-1204", "IO_ZX-1204", "IO_ZX-1204"});
  }
  const std::vector<InquiryItem> items = GetInquiryList(*doc.project);
  // Two stations of one adapter and three modules each: 2 x 3 = 6 modules and 2 adapters, the
  // module listed first because its model sorts first.
  EXPECT_EQ(ModelsAndAmounts(items), (std::vector<std::pair<std::string, int>>{{"ZX-1204", 6}, {"ZX-3140", 2}}));
  // Part number and help link come from the definition the fixture loads, not from the model name.
  EXPECT_EQ(items[0].part_num, "VX.1204.01");
  EXPECT_EQ(items[0].help_link, "Varnex Information.htm");
  // One station only.
  EXPECT_EQ(ModelsAndAmounts(GetInquiryList(*doc.project->Adapters()[1])),
            (std::vector<std::pair<std::string, int>>{{"ZX-1204", 3}, {"ZX-3140", 1}}));
}

TEST(Inquiry, NamesDifferingOnlyInCaseStaySeparateAndAdjacentInFirstSeenOrder) {
  MadeUpProject p;
  AdapterNode& a = p.AddAdapter("NX");
  p.AddModule(a, "ab-1");
  p.AddModule(a, "C");
  p.AddModule(a, "AB-1");
  p.AddModule(a, "ab-1");
  p.AddModule(a, "Ab-0");
  // Sorted without regard to case: "ab-1" and "AB-1" tie, stay two entries and keep the order they
  // were first seen in, while the second "ab-1" matches the first exactly and raises its amount to
  // 2. The adapter NX is counted like a module.
  EXPECT_EQ(ModelsAndAmounts(GetInquiryList(p.project)),
            (std::vector<std::pair<std::string, int>>{{"Ab-0", 1}, {"ab-1", 2}, {"AB-1", 1}, {"C", 1}, {"NX", 1}}));
}

TEST(Inquiry, AnUnknownScopeIsLoggedAndTreatedAsTheAdapter) {
  test::RecordingLog log;
  MadeUpProject p;
  AdapterNode& a = p.AddAdapter("NX");
  p.AddAdapter("NY");
  // With a scope it does not know, the list covers only the adapter passed, so NY is left out.
  EXPECT_EQ(ModelsAndAmounts(GetInquiryList("STATION", &p.project, &a)),
            (std::vector<std::pair<std::string, int>>{{"NX", 1}}));
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Undefined scope type. May be bug. Type: STATION. Func: GetInquiryList")
                .size(),
            1u);
  EXPECT_EQ(GetInquiryList("project", &p.project, &a).size(), 2u);
}

TEST(InquiryCsv, WritesTheEditedQuantitiesAndKeepsFieldsInTheirColumns) {
  MadeUpProject p;
  AdapterNode& a = p.AddAdapter("NX");
  p.AddModule(a, "M1", "VR.1,2 \"x\"");
  InquiryTable table(GetInquiryList(p.project));
  // Row 0 is M1, which sorts before NX; the "5" is what the CSV shows as its quantity.
  EXPECT_TRUE(table.SetQuantity(0, "5"));
  // Negative, fractional, empty, non-numeric and beyond 32-bit int texts are all refused, and row
  // 1 keeps its quantity of 1.
  for (const char* refused : {"-1", "1.5", "", "abc", "99999999999"}) {
    EXPECT_FALSE(table.SetQuantity(1, refused)) << refused;
  }
  // Fields follow a header and an empty line, joined by ", "; the part number holding a comma and
  // quotes is enclosed in quotes with each inner quote doubled, so it stays in one column.
  EXPECT_EQ(InquiryCsv(table.Rows()),
            "No,Quantity,Model Name,Part No.\n"
            "\n"
            "1, 5, M1, \"VR.1,2 \"\"x\"\"\"\n"
            "2, 1, NX, N-NX\n");
}

TEST(InquiryCsv, AProjectWithoutStationsGivesTheHeaderAndTheEmptyLineOnly) {
  MadeUpProject p;
  // No adapters means no items, so only the header and the empty line are written.
  EXPECT_EQ(InquiryCsv(InquiryTable(GetInquiryList(p.project)).Rows()), "No,Quantity,Model Name,Part No.\n\n");
}

TEST(InquiryCsv, SavingReportsAFileThatCannotBeWritten) {
  test::TempFolder folder;
  test::RecordingLog log;
  ScriptedPrompter prompter;
  // A row holds quantity, model and part number; the No column is numbered from 1 by position when
  // written.
  const std::vector<InquiryRow> rows{{"2", "M", "O"}};
  ASSERT_TRUE(SaveInquiryCsv(folder.path() / "a.csv", rows, prompter));
  EXPECT_EQ(folder.Read("a.csv"), "No,Quantity,Model Name,Part No.\n\n1, 2, M, O\n");

  // The folder "missing" is never created, so writing b.csv fails with the system's reason.
  const std::filesystem::path bad = folder.path() / "missing" / "b.csv";
  EXPECT_FALSE(SaveInquiryCsv(bad, rows, prompter));
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1035] Cannot save the file. Check if the file exists or using. File: " +
                                                  bad.string() + ". Reason: No such file or directory.")
                .size(),
            1u);
  // The prompt carries the same message, reason and code as the log line, with the message on a
  // line of its own before the code.
  EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{
                                  "Cannot save the file. Check if the file exists or using.\nError Code: -1035. File: " +
                                  bad.string() + ". Reason: No such file or directory."}));
}

// The address map export reports the same way, with the system's reason: a
// folder standing where the file belongs makes the final rename fail.
TEST(AddressMapCsv, SavingReportsTheReasonAFileCannotBeWritten) {
  test::TempFolder folder;
  test::RecordingLog log;
  ScriptedPrompter prompter;
  const std::filesystem::path bad = folder.path() / "map.csv";
  std::filesystem::create_directories(bad / "inside");
  EXPECT_FALSE(SaveAddressMapCsv(bad, {}, prompter));
  EXPECT_EQ(log.Matching(LogCategory::Error, "Cannot save the file. Check if the file exists or using. File: " +
                                                  bad.string() + ". Reason: Is a directory.")
                .size(),
            1u);
  ASSERT_EQ(prompter.Texts().size(), 1u);
  // Only the file and the reason are checked in the prompt, not its whole text.
  EXPECT_NE(prompter.Texts()[0].find("File: " + bad.string() + ". Reason: Is a directory."), std::string::npos);
}

TEST(InquiryDialog, ProposedNamesAndTheHelpPageOfAnItem) {
  MadeUpProject p;
  AdapterNode& a = p.AddAdapter("NX");
  a.SetName("Line 1");
  EXPECT_EQ(ProposedInquiryName(p.project), "P_Prj_Inquiry");
  EXPECT_EQ(ProposedInquiryName(a), "Line 1_NA_Inquiry");

  test::RecordingLog log;
  ScriptedPrompter prompter;
  // The page is the help folder joined with the item's help link.
  EXPECT_EQ(InquiryHelpPage({"M", "O", 1, "M.htm"}, "/help", prompter), std::filesystem::path("/help/M.htm"));
  // An item without a help link gives an empty path, logs error -1036 once and shows the same
  // message to the user.
  EXPECT_TRUE(InquiryHelpPage({"M", "O", 1, ""}, "/help", prompter).empty());
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1036] Undefined help link path. Model:M.").size(), 1u);
  EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"Undefined help link path.\nError Code: -1036. Model:M."}));
}

}  // namespace
}  // namespace kestrion
