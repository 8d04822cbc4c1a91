/*
 * Drives the Edit menu, the context menu and the editing dialogs of a main window through its
 * actions and its test hooks, and checks the tree labels, modified flags and prompter texts that
 * result. EditCommandsTest builds the window over a fresh temporary folder and the fixture
 * catalog, and Station creates one unmodified ModbusTCP project, so that each edit shows as
 * "Hall*". Dialogs are swapped out through run_* and show_* hooks or driven directly, and
 * ScriptedPrompter supplies the answers and records what was shown. The monitoring flag is set and
 * cleared inside each test that uses it, so it does not last past that test.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <filesystem>
#include <random>

#include "add_adapter_dialog.h"
#include "add_modules_dialog.h"
#include "catalog/catalog.h"
#include "online/binding.h"
#include "catalog_dock.h"
#include "core/clock.h"
#include "core/log.h"
#include "edit_commands.h"
#include "gui_texts.h"
#include "main_window.h"
#include "project/messages.h"
#include "project_commands.h"
#include "project_window.h"
#include "properties_dialog.h"
#include "testing/test_support.h"
#include "validation_window.h"

namespace kestrion {
namespace {

using Texts = std::vector<std::string>;

// A main window over the fixture catalog with one project "Hall" (ModbusTCP):
// adapter "Coupler" at 10.0.0.9 with the modules given by name.
class EditCommandsTest : public ::testing::Test {
 protected:
  // The members are built in their declared order: clock_ before hub_ and log_file_, and
  // prompter_, hub_ and log_file_ before session_, which these initializers rely on. The folder
  // name gets a random number so that parallel runs do not share it.
  EditCommandsTest()
      : folder_(std::filesystem::temp_directory_path() / ("kestrion-edit-" + std::to_string(std::random_device{}()))),
        hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    std::filesystem::create_directories(folder_);
    catalog_.LoadAll(KESTRION_PROJECT_FIXTURES, "Eng");
    InstallLogWriter(&hub_);
    window_ = std::make_unique<MainWindow>(session_, hub_, panel_, router_, log_file_, prompter_);
    window_->AttachCatalog(catalog_);
  }
  // The window goes first, while the log writer it may still use is installed; errors while
  // removing the folder are ignored.
  ~EditCommandsTest() override {
    window_.reset();
    InstallLogWriter(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  ProjectWorkspace& Workspace() { return window_->Projects()->Workspace(); }
  ProjectWindow& Tree() { return *window_->ProjectTree(); }
  QAction* Action(CommandId id) { return window_->Action(id); }

  // Every module gets the ZA-3104 definition under the given name. Clearing the modified flag
  // after the setup lets each test see its first edit as a "*" after the project name.
  AdapterNode& Station(const std::vector<std::string>& names, std::string project_name = "Hall") {
    ProjectNode* project = Workspace().CreateProject(project_name, folder_, "ModbusTCP");
    AdapterNode* na = Workspace().CreateAdapter(*project, "ZN-9001", "Coupler");
    na->SetCommunication("10.0.0.9", "", "", "");
    for (const std::string& name : names) Workspace().CreateModule(na, name, "ZA-3104");
    Workspace().RenumberProject(*project, false);
    project->SetModified(false);
    Tree().Refresh(Workspace());
    return *na;
  }

  QStringList Labels() { return Tree().Labels(); }
  QString Current() { return Tree().CurrentLabel(); }

  std::filesystem::path folder_;
  SystemClock clock_;
  ScriptedPrompter prompter_;
  LogHub hub_;
  LogFile log_file_;
  LogPanel panel_;
  LogRouter router_;
  ShellSession session_;
  Catalog catalog_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(EditCommandsTest, EditMenuFollowsTheSelection) {
  AdapterNode& na = Station({"a", "b"});
  struct Case {
    const Node* selection;
    int view_mode;
    bool monitoring;
    // add adapter, add module, up, down, delete, rename, properties, check project, check adapter, reset
    std::array<bool, 10> enabled;
  };
  const CommandId ids[10] = {CommandId::AddAdapter, CommandId::AddModule,    CommandId::MoveUp,
                             CommandId::MoveDown,   CommandId::Delete,       CommandId::Rename,
                             CommandId::Properties, CommandId::CheckProject, CommandId::CheckAdapter,
                             CommandId::ResetToFactory};
  // Reset to Factory Default is only enabled on the parameter tab, so that tab is made current
  // before the cases run.
  window_->MainView()->setCurrentIndex(main_tab::kParameter);   // the tab that takes Reset to Factory Default
  const ModuleNode* module = na.Modules()[0].get();
  // Columns follow ids above. With no selection nothing is on; a project allows adding an adapter,
  // deleting, properties and the project check; view mode 1 turns off only Rename; monitoring
  // turns off adding, moving and deleting.
  const Case cases[] = {
      {nullptr, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {na.Project(), 0, false, {1, 0, 0, 0, 1, 0, 1, 1, 0, 0}},
      {&na, 0, false, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1}},
      {module, 0, false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {module, 1, false, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
      {module, 0, true, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    window_->ViewModeBox()->setCurrentIndex(c.view_mode);
    // Monitoring is set for every case, so a case that wants it off turns off what an earlier case
    // turned on.
    SetMonitoring(*na.Project(), c.monitoring);
    if (c.selection) Tree().Select(c.selection);
    else Tree().Select(nullptr);
    // Changing the monitoring flag alone does not update the actions, so they are updated by hand.
    window_->UpdateCommands();   // what starting or stopping monitoring does
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(Action(ids[i])->isEnabled(), c.enabled[static_cast<size_t>(i)])
          << FindCommand(ids[i]).text << " selection " << Current().toStdString() << " mode " << c.view_mode << " monitoring "
          << c.monitoring;
    }
  }
  // Turned off again so the fixture's teardown does not meet a monitored project.
  SetMonitoring(*na.Project(), false);
}

TEST_F(EditCommandsTest, MoveDeleteRenameThroughTheCommands) {
  AdapterNode& na = Station({"a", "b", "c"});
  ProjectNode& project = *na.Project();
  Tree().Select(na.Modules()[1].get());   // b

  // b moves from slot 02 to 01 and stays selected; each later move keeps the selection on b, so
  // two moves down take it to 03.
  Action(CommandId::MoveUp)->trigger();
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.9)", "01: b", "02: a", "03: c"}));
  EXPECT_EQ(Current(), "01: b");
  EXPECT_TRUE(project.Modified());
  Action(CommandId::MoveDown)->trigger();
  Action(CommandId::MoveDown)->trigger();
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.9)", "01: a", "02: c", "03: b"}));
  EXPECT_EQ(Current(), "03: b");

  // Delete asks; No keeps the module, Yes deletes it and selects the neighbour.
  Tree().Select(na.Modules()[1].get());   // c
  prompter_.answers = {PromptAnswer::No};
  Action(CommandId::Delete)->trigger();
  EXPECT_EQ(prompter_.Texts(), Texts{"Do you really want to delete 02: c?"});
  EXPECT_EQ(na.Modules().size(), 3u);
  prompter_.answers = {PromptAnswer::Yes};
  Action(CommandId::Delete)->trigger();
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.9)", "01: a", "02: b"}));
  // After the delete, b moves into slot 02 and is selected in c's place.
  EXPECT_EQ(Current(), "02: b");

  // Rename: a blank name is refused and asked again; the slot prefix stays.
  prompter_.shown.clear();
  Texts asked;
  std::deque<std::string> names = {"   ", " Pump "};
  // The hook records the name offered each time and returns the queued answers; nullopt when the
  // queue is empty stands for Cancel.
  window_->Edits()->run_rename_dialog = [&](const std::string& old_name) -> std::optional<std::string> {
    asked.push_back(old_name);
    if (names.empty()) return std::nullopt;
    std::string next = names.front();
    names.pop_front();
    return next;
  };
  Action(CommandId::Rename)->trigger();
  // The blank answer is refused and the dialog is asked again with the same old name; " Pump " is
  // trimmed before it is stored.
  EXPECT_EQ(asked, (Texts{"b", "b"}));
  EXPECT_EQ(prompter_.Texts(), Texts{prjmsg::kRenameBlank});
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.9)", "01: a", "02: Pump"}));

  // Deleting the adapter selects the project; the project's last delete empties the tree.
  Tree().Select(&na);
  // No answer is queued here; the Delete still removes the adapter and leaves the project
  // selected.
  Action(CommandId::Delete)->trigger();
  EXPECT_EQ(Labels(), QStringList{"Hall*"});
  EXPECT_EQ(Current(), "Hall*");
}

TEST_F(EditCommandsTest, RefusalsStayInTheHandlersWhileMonitoring) {
  AdapterNode& na = Station({"a", "b"});
  // The handlers are called directly, so their own monitoring refusal is tested even though the
  // disabled actions would never call them.
  Tree().Select(na.Modules()[1].get());
  SetMonitoring(*na.Project(), true);
  window_->Edits()->Delete();
  window_->Edits()->MoveUp();
  SetMonitoring(*na.Project(), false);
  EXPECT_EQ(prompter_.Texts(), (Texts{prjmsg::kDeleteMonitoring, prjmsg::kMoveMonitoring}));
  // Neither refused edit changed the tree, and the project name has no "*" because nothing was
  // modified.
  EXPECT_EQ(Labels(), (QStringList{"Hall", "Coupler (10.0.0.9)", "01: a", "02: b"}));
}

TEST_F(EditCommandsTest, CheckValidationShowsTheFindingsOrTheValidMessage) {
  // 25 modules of 60 mA fit the adapter's 1500 mA; the 26th does not.
  std::vector<std::string> names;
  // 25 × 60 mA = 1500 mA, exactly the adapter's budget, so the check finds nothing.
  for (int i = 1; i <= 25; ++i) names.push_back("m" + std::to_string(i));
  AdapterNode& na = Station(names);
  std::optional<ValidationReport> shown;
  std::filesystem::path help;
  window_->Edits()->show_validation = [&](const ValidationReport& report, const std::filesystem::path& page) {
    shown = report;
    help = page;
  };
  Tree().Select(&na);
  {
    test::RecordingLog log;
    Action(CommandId::CheckAdapter)->trigger();
    // One log line per check.
    EXPECT_EQ(log.Matching(LogCategory::General, "configuration is VALID.").size(), 1u);
  }
  // A valid result is told through the prompter and never reaches show_validation.
  EXPECT_FALSE(shown.has_value());
  EXPECT_EQ(prompter_.Texts(), Texts{"Coupler (10.0.0.9) network adapter configuration is VALID.  "});

  // The 26th module brings the total to 1560 mA, and the project check reports it.
  Workspace().CreateModule(&na, "m26", "ZA-3104");
  Workspace().RenumberAdapter(na, true);
  Tree().Refresh(Workspace());
  Tree().Select(&na);
  Action(CommandId::CheckProject)->trigger();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(help.filename(), "ValidationErrCode.htm");

  // A real window is built from the captured report to check its texts and layout.
  ValidationWindow result(*shown, help);
  EXPECT_EQ(result.windowTitle(), "Validation Result");
  EXPECT_EQ(result.TargetLabel()->text(), "Project  Hall");
  EXPECT_EQ(result.ResultLabel()->text(), " Some errors exist.");
  QTreeWidget* list = result.List();
  EXPECT_EQ(list->objectName(), "CheckValidation");
  EXPECT_EQ(list->headerItem()->text(0), "Module/Error Category");
  EXPECT_EQ(list->headerItem()->text(1), "Error#");
  EXPECT_EQ(list->headerItem()->text(2), "Error & Measure");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  QTreeWidgetItem* head = list->topLevelItem(0);
  EXPECT_EQ(head->text(0), "Coupler (10.0.0.9)");
  ASSERT_EQ(head->childCount(), 1);
  EXPECT_EQ(head->child(0)->text(0), "26: m26");
  EXPECT_EQ(head->child(0)->text(1), "-101");
  // The error table's description and action, both.
  EXPECT_EQ(head->child(0)->text(2), "Too many modules.  Remove modules.");
  list->setCurrentItem(head->child(0));
  // The selected row's text joins the name, the error number and the description in that order.
  EXPECT_EQ(result.SelectedText()->toPlainText(), "26: m26  -101  Too many modules.  Remove modules.");
  EXPECT_EQ(result.HelpButton()->text(), "Error Message Help");
}

TEST_F(EditCommandsTest, CheckingAgainRefreshesTheOneValidationResultWindow) {
  std::vector<std::string> names;
  for (int i = 1; i <= 26; ++i) names.push_back("m" + std::to_string(i));
  AdapterNode& na = Station(names);
  Tree().Select(&na);
  // No hook is set, so the real validation window opens as a child of the main window.
  Action(CommandId::CheckProject)->trigger();
  const QList<ValidationWindow*> first = window_->findChildren<ValidationWindow*>();
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(first[0]->List()->topLevelItem(0)->childCount(), 1);

  // Two more modules over the budget: the same window shows the new findings.
  for (const char* name : {"m27", "m28"}) Workspace().CreateModule(&na, name, "ZA-3104");
  Workspace().RenumberAdapter(na, true);
  Tree().Refresh(Workspace());
  Action(CommandId::CheckAdapter)->trigger();
  const QList<ValidationWindow*> again = window_->findChildren<ValidationWindow*>();
  ASSERT_EQ(again.size(), 1);
  // A second check, now of the adapter, reuses the same window and updates its target and
  // findings.
  EXPECT_EQ(again[0], first[0]);
  EXPECT_EQ(again[0]->TargetLabel()->text(), "Network Adapter  Coupler (10.0.0.9)");
  EXPECT_EQ(again[0]->List()->topLevelItem(0)->child(0)->text(0), "26: m26");

  // Closed, it goes; the next check opens a new one.
  again[0]->close();
  // The closed window is deleted later; posting the deferred deletes now removes it before
  // findChildren looks.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window_->findChildren<ValidationWindow*>().isEmpty());
  Action(CommandId::CheckProject)->trigger();
  EXPECT_EQ(window_->findChildren<ValidationWindow*>().size(), 1);
}

TEST_F(EditCommandsTest, ContextMenuOffersTheEditCommandsOfTheNode) {
  AdapterNode& na = Station({"a", "b"});
  window_->MainView()->setCurrentIndex(main_tab::kParameter);   // the tab that takes Reset to Factory Default
  window_->show();
  Tree().setFocus();
  // Selects a node, builds the context menu for it and returns the texts of its actions, leaving
  // out separators; the menu is deleted when the lambda returns.
  const auto entries = [&](const Node* node) {
    Tree().Select(node);
    std::unique_ptr<QMenu> menu(window_->ProjectContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    return texts;
  };
  const QStringList on_module = entries(na.Modules()[1].get());
  // "Network Adapter" appears twice, once for adding and once for the adapter check.
  EXPECT_EQ(on_module, (QStringList{"Network Adapter", "Module", "Move Up", "Move Down", "&Delete", "Rename", "Project",
                                    "Network Adapter", "Reset to Factory Default", "Properties"}));
  const QStringList on_project = entries(na.Project());
  EXPECT_FALSE(on_project.contains("Module"));
  EXPECT_FALSE(on_project.contains("Rename"));
  EXPECT_TRUE(on_project.contains("&Delete"));
}

TEST_F(EditCommandsTest, CommandsThatCannotRunSaySo) {
  // Tools and help pages that are not shipped (no program folder here).
  window_->Action(CommandId::BootpServer)->trigger();
  window_->Action(CommandId::HelpManual)->trigger();
  ASSERT_EQ(prompter_.Texts().size(), 2u);
  EXPECT_EQ(prompter_.Texts()[0], "The tool BootpSvr is not installed with this program.");
  EXPECT_EQ(prompter_.Texts()[1].rfind("The page is not installed with this program. File: ", 0), 0u);

  // No browser for an address.
  prompter_.shown.clear();
  // The opener reports failure, so OpenExternally returns false and names the address in its
  // message.
  window_->open_url = [](const QUrl&) { return false; };
  EXPECT_FALSE(window_->OpenExternally(QUrl("https://www.ostrand.example/")));
  EXPECT_EQ(prompter_.Texts(), Texts{"No program is set up to open https://www.ostrand.example/. Configure a web "
                                     "browser for the desktop."});
}

TEST(InternalNames, UsersSeeNamesNotIdentifiers) {
  // The stored text keeps its internal identifiers while the combo boxes show readable names; the
  // third combo is parity.
  SerialSettingDialog serial("9600, 8, NOPARITY, 1");
  QComboBox* parity = serial.findChildren<QComboBox*>()[2];
  EXPECT_EQ(parity->currentText(), "None");
  EXPECT_EQ(serial.Text(), "9600, 8, NOPARITY, 1");   // stored as before
  // Index 2 of the parity box is written back as EVENPARITY.
  parity->setCurrentIndex(2);
  EXPECT_EQ(serial.Text(), "9600, 8, EVENPARITY, 1");
}

TEST(ValidationWindowKinds, TargetKindsAsShown) {
  // "NA" maps to the same text as "Network Adapter"; an empty or unknown kind shows as Undefined.
  const std::pair<std::string, QString> cases[] = {{"Project", "Project"},
                                                   {"Network Adapter", "Network Adapter"},
                                                   {"NA", "Network Adapter"},
                                                   {"", "Undefined"},
                                                   {"IO", "Undefined"}};
  for (const auto& [kind, shown] : cases) EXPECT_EQ(ValidationWindow::TargetKindText(kind), shown) << kind;
}

TEST_F(EditCommandsTest, AddModulesDialogAppliesOnOkAndLeavesTheAdapterOnCancel) {
  AdapterNode& na = Station({"a", "b"});
  const ModuleNode* a = na.Modules()[0].get();
  const ModuleNode* b = na.Modules()[1].get();
  {
    // Cancel: an existing module removed and a new one added leave no trace.
    AddModulesDialog dialog(Workspace(), na, prompter_);
    // Removing a and adding Pump change only the dialog's own model; the adapter is untouched
    // until OK.
    dialog.SelectTarget(0);
    dialog.Button(guitext::kRemoveButton)->click();
    ASSERT_TRUE(dialog.SelectCatalogModule("ZA-3104"));
    dialog.TitleEdit()->setText("Pump");
    dialog.Button(guitext::kAddButton)->click();
    EXPECT_EQ(dialog.Model().Labels(), (Texts{"01: b", "02: Pump"}));
    dialog.reject();
  }
  // After Cancel the same module objects are still in place and the project stays unmodified.
  ASSERT_EQ(na.Modules().size(), 2u);
  EXPECT_EQ(na.Modules()[0].get(), a);
  EXPECT_EQ(na.Modules()[1].get(), b);
  EXPECT_FALSE(na.Project()->Modified());

  // OK through the command: added after the selected row, moved, renamed.
  window_->Edits()->run_add_modules_dialog = [&](AdapterNode& adapter) {
    AddModulesDialog dialog(Workspace(), adapter, prompter_);
    dialog.Button(guitext::kAddButton)->click();   // nothing chosen in the catalog
    EXPECT_EQ(prompter_.Texts(), Texts{prjmsg::kSelectIoToAdd});
    dialog.SelectCatalogModule("ZD-2008");
    dialog.SelectTarget(0);
    dialog.TitleEdit()->setText("Valve");
    // Valve is inserted after the selected row 0 and becomes the selected row 1; Up then moves it
    // to row 0, so row 2 is b, which is renamed to Pump.
    dialog.Button(guitext::kAddButton)->click();
    EXPECT_EQ(dialog.SelectedTarget(), 1);
    dialog.Button(guitext::kUpButton)->click();
    dialog.SelectTarget(2);
    dialog.run_rename_dialog = [](const std::string&) { return std::optional<std::string>("Pump"); };
    dialog.Button(guitext::kRenameButton)->click();
    EXPECT_EQ(dialog.TargetList()->topLevelItem(0)->text(0), "Coupler (10.0.0.9)");
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
  };
  Tree().Select(&na);
  Action(CommandId::AddModule)->trigger();
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.9)", "01: Valve", "02: a", "03: Pump"}));
  EXPECT_TRUE(na.Project()->Modified());
  EXPECT_EQ(na.Modules()[0]->Def()->id, "ZD-2008");
}

TEST_F(EditCommandsTest, AddModulesDialogRefusesTheModuleBeyondThePowerBudget) {
  std::vector<std::string> names;
  for (int i = 1; i <= 25; ++i) names.push_back("m" + std::to_string(i));
  AdapterNode& na = Station(names);
  // 25 modules already use the full 1500 mA, so one more ZA-3104 would bring it to 1560 mA.
  AddModulesDialog dialog(Workspace(), na, prompter_);
  dialog.SelectCatalogModule("ZA-3104");
  dialog.Button(guitext::kAddButton)->click();
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  EXPECT_EQ(prompter_.Texts()[0], "Too many modules. \n\nMax power: 1500mA. Power after add: 1560mA. ");
  // The refused module is neither counted in the model nor shown in the list.
  EXPECT_EQ(dialog.Model().Total(), 25);
  EXPECT_EQ(dialog.TargetList()->topLevelItem(0)->childCount(), 25);
}

TEST_F(EditCommandsTest, AddAdapterDialogKeepsOpenOnRefusedInput) {
  AdapterNode& na = Station({});
  ProjectNode& project = *na.Project();
  AddAdapterDialog dialog(window_->Edits()->Editor(), project);
  // Only adapters of the project's bus type are listed; on ModbusTCP the IP field is on and the
  // serial fields are off.
  ASSERT_EQ(dialog.AdapterList()->count(), 1);   // only the ModbusTCP adapter
  EXPECT_EQ(dialog.AdapterList()->item(0)->text(), "ZN-9001");
  EXPECT_TRUE(dialog.IpEdit()->isEnabled());
  EXPECT_FALSE(dialog.ComPortEdit()->isEnabled());
  EXPECT_FALSE(dialog.NodeAddrBox()->isEnabled());
  dialog.show();
  // A short address is refused first; a good address with no title is refused next, so the title
  // is checked after the address.
  const std::pair<const char*, const char*> refused[] = {
      {"10.0.0", prjmsg::kNaBadIp},
      {"10.0.0.10", prjmsg::kNaNoTitle},
  };
  for (const auto& [ip, text] : refused) {
    prompter_.shown.clear();
    dialog.IpEdit()->setText(ip);
    dialog.accept();
    EXPECT_EQ(prompter_.Texts(), Texts{text}) << ip;
    EXPECT_TRUE(dialog.isVisible());
  }
  // The address in use, written differently, is a duplicate.
  prompter_.shown.clear();
  dialog.TitleEdit()->setText("Second");
  dialog.IpEdit()->setText("010.000.000.009");
  dialog.accept();
  EXPECT_EQ(prompter_.Texts().size(), 1u);
  EXPECT_TRUE(dialog.isVisible());
  dialog.IpEdit()->setText("10.0.0.10");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The dialog only gathers the input; the editor adds the adapter with it.
  AdapterNode* added = window_->Edits()->Editor().AddAdapter(project, dialog.Input());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->IpAddress(), "10.0.0.10");
  EXPECT_EQ(added->GetName(), "Second");
}

TEST_F(EditCommandsTest, AddAdapterDialogOnASerialLine) {
  ProjectNode* project = Workspace().CreateProject("Line", folder_, "ModbusRTU");
  AddAdapterDialog dialog(window_->Edits()->Editor(), *project);
  ASSERT_EQ(dialog.AdapterList()->count(), 1);
  EXPECT_FALSE(dialog.IpEdit()->isEnabled());
  EXPECT_TRUE(dialog.ComPortEdit()->isEnabled());
  EXPECT_EQ(dialog.ComPortEdit()->text(), "1");
  // The node addresses start at 1, and it is the one chosen by default.
  EXPECT_EQ(dialog.NodeAddrBox()->findText("0"), -1);   // the broadcast address is never offered
  EXPECT_EQ(dialog.NodeAddrBox()->currentText(), "1");
  dialog.TitleEdit()->setText("Drop");
  // Zero, a negative number and 65536 are each refused with the same message.
  for (const char* port : {"0", "-1", "65536"}) {
    prompter_.shown.clear();
    dialog.ComPortEdit()->setText(port);
    dialog.accept();
    EXPECT_EQ(prompter_.Texts(), Texts{prjmsg::kNaBadComPort}) << port;
  }
  SerialSettingDialog serial("9600, 7, EVENPARITY, 2");
  EXPECT_EQ(serial.Text(), "9600, 7, EVENPARITY, 2");
  // A text with too few parts is not merged: all four settings fall back to the defaults.
  SerialSettingDialog fresh("9600, 7");
  EXPECT_EQ(fresh.Text(), "115200, 8, NOPARITY, 1");
}

TEST_F(EditCommandsTest, ProjectPropertiesCancelLeavesTheProjectAndOkChecksTheRule) {
  AdapterNode& na = Station({"a"});
  ProjectNode& project = *na.Project();
  const uint16_t interval = project.comm_interval;
  {
    // The dialog edits a copy: the value is taken, but Cancel leaves the project's interval as it
    // was and the project unmodified.
    PropertiesDialog dialog(window_->Edits()->Editor(), project);
    EXPECT_EQ(dialog.Value("Bus Type"), "ModbusTCP");
    EXPECT_EQ(dialog.Value("# of Network Adapter"), "1");
    // A read-only row refuses every value.
    EXPECT_FALSE(dialog.SetValue("Bus Type", "x"));
    ASSERT_TRUE(dialog.SetValue("Communication Interval", "77"));
    dialog.reject();
  }
  EXPECT_EQ(project.comm_interval, interval);
  EXPECT_FALSE(project.Modified());

  // Each entry is checked in the grid: a refused one names only its own row
  // and leaves the cell at its last good value.
  PropertiesDialog dialog(window_->Edits()->Editor(), project);
  dialog.show();
  struct Case {
    const char* row;
    const char* value;
    const char* refusal;   // null: taken
    const char* shown;     // the cell afterwards
  } cases[] = {
      {"Communication Interval", "40", "Communication Interval: Integer. Must be 50 ~ 10000.", "500"},
      {"Communication Interval", "abc", "Communication Interval: Integer. Must be 50 ~ 10000.", "500"},
      {"Communication Interval", "50", nullptr, "50"},
      {"Communication Interval", "10001", "Communication Interval: Integer. Must be 50 ~ 10000.", "50"},
      {"View Update Time", "99", "View Update Time: Integer. Must be 100 ~ 10000.", "500"},
      {"View Update Time", "10000", nullptr, "10000"},
  };
  ASSERT_EQ(interval, 500);
  ASSERT_EQ(project.mon_update_time, 500);
  for (const Case& c : cases) {
    prompter_.shown.clear();
    ASSERT_TRUE(dialog.SetValue(c.row, c.value));
    EXPECT_EQ(prompter_.Texts(), c.refusal ? Texts{c.refusal} : Texts{}) << c.row << "=" << c.value;
    EXPECT_EQ(dialog.Value(c.row), c.shown) << c.row << "=" << c.value;
  }
  // OK writes both values to the project, and the adapter's interval follows the project's.
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(project.comm_interval, 50);
  EXPECT_EQ(project.mon_update_time, 10000);
  EXPECT_EQ(na.comm_interval, 50);
  EXPECT_TRUE(project.Modified());
}

TEST_F(EditCommandsTest, CatalogEntriesDraggedOntoTheProjectWindow) {
  AdapterNode& na = Station({"a", "b"});
  CatalogDock dock;
  dock.Populate(catalog_);
  QTreeWidgetItem* entry = nullptr;
  for (QTreeWidgetItemIterator it(&dock); *it; ++it) {
    // The loop keeps the last entry with this ID; its parent is the folder it is listed under.
    if ((*it)->data(0, CatalogDock::kDefinitionIdRole).toString() == "ZA-3104") entry = *it;
  }
  ASSERT_NE(entry, nullptr);
  // A folder has no definition to carry, so no mime data is made for it.
  EXPECT_EQ(dock.mimeData({entry->parent()}), nullptr);   // a folder is not dragged
  std::unique_ptr<QMimeData> data(dock.mimeData({entry}));
  ASSERT_NE(data, nullptr);
  QString kind, id;
  ASSERT_TRUE(ProjectWindow::DecodeCatalogEntry(data.get(), kind, id));
  EXPECT_EQ(kind, "IO");
  EXPECT_EQ(id, "ZA-3104");

  // Dropped on module a through the tree's drop event: inserted after it.
  window_->show();
  Tree().Select(na.Modules()[0].get());
  // The drop point is the centre of the selected row, so the tree sees module a under the cursor.
  const QPoint at = Tree().visualRect(Tree().currentIndex()).center();
  // The enter, move and drop events are sent in the order a real drag sends them; the drop is
  // refused if the enter was not accepted.
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Tree().viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Tree().viewport(), &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Tree().viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The new module takes the catalog's title as its name and is inserted after the module it was
  // dropped on.
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.9)", "01: a", "02: 4 channel analog input", "03: b"}));
  EXPECT_EQ(Current(), "02: 4 channel analog input");
  EXPECT_TRUE(na.Project()->Modified());

  // On the adapter: appended; beyond the power budget: refused, nothing added.
  for (int i = 0; i < 22; ++i) window_->Edits()->DropCatalogEntry("IO", "ZA-3104", &na);
  EXPECT_EQ(na.Modules().size(), 25u);
  EXPECT_TRUE(prompter_.Texts().empty());
  // The 26th is refused with a single message and is not added.
  window_->Edits()->DropCatalogEntry("IO", "ZA-3104", &na);
  EXPECT_EQ(na.Modules().size(), 25u);
  EXPECT_EQ(prompter_.Texts().size(), 1u);
  // An ID the catalog does not know is not taken.
  window_->Edits()->DropCatalogEntry("IO", "ZQ-0000", &na);
  EXPECT_EQ(na.Modules().size(), 25u);

  // An adapter opens the Add Network Adapter dialog with it chosen; one of
  // another bus type is not taken.
  std::vector<std::string> chosen;
  // The hook records the adapter definition the dialog would open with and returns no adapter.
  window_->Edits()->run_add_adapter_dialog = [&](ProjectNode& project, const NADef* def) -> AdapterNode* {
    EXPECT_EQ(&project, na.Project());
    chosen.push_back(def ? def->id : "");
    return nullptr;
  };
  // An adapter dropped on a module opens the dialog for the module's project with that adapter
  // chosen.
  window_->Edits()->DropCatalogEntry("NA", "ZN-9001", na.Modules()[3].get());
  prompter_.shown.clear();
  // ZN-9002 is of another bus type, so the dialog is not opened and a message explains why.
  window_->Edits()->DropCatalogEntry("NA", "ZN-9002", &na);
  EXPECT_EQ(chosen, Texts{"ZN-9001"});
  // Not taken, and said so.
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  EXPECT_EQ(prompter_.Texts()[0].rfind("ZN-9002 cannot be added to Hall: the project's bus type is ", 0), 0u);
}

TEST_F(EditCommandsTest, ResetToFactoryAndAdapterPropertiesThroughTheCommands) {
  AdapterNode& na = Station({"a"});
  ModuleNode& module = *na.Modules()[0];
  std::vector<uint8_t>* para = module.Memory(kMemoryPara);
  ASSERT_NE(para, nullptr);
  const std::vector<uint8_t> factory = *para;
  (*para)[0] ^= 0xFF;
  std::vector<std::pair<std::string, bool>> offered;
  // An empty answer acts as Cancel, false resets only the target, and true is not used here.
  std::optional<bool> answer;   // Cancel first
  window_->Edits()->run_reset_dialog = [&](const std::string& target, bool offer_modules) {
    offered.emplace_back(target, offer_modules);
    return answer;
  };
  window_->MainView()->setCurrentIndex(main_tab::kParameter);
  Tree().Select(&module);
  Action(CommandId::ResetToFactory)->trigger();
  // After Cancel the changed byte is still there.
  EXPECT_NE(*para, factory);
  answer = false;
  Action(CommandId::ResetToFactory)->trigger();
  EXPECT_EQ(*para, factory);
  EXPECT_EQ(prompter_.Texts(), Texts{prjmsg::kResetDone});
  Tree().Select(&na);
  Action(CommandId::ResetToFactory)->trigger();
  // A module is never offered the choice of also resetting modules; the adapter is.
  EXPECT_EQ(offered, (std::vector<std::pair<std::string, bool>>{
                         {"01: a", false}, {"01: a", false}, {"Coupler (10.0.0.9)", true}}));

  // Properties: a new IP address relabels the adapter.
  window_->Edits()->run_properties_dialog = [&](Node& node) {
    PropertiesDialog dialog(window_->Edits()->Editor(), node);
    EXPECT_TRUE(dialog.SetValue("IP Address", "10.0.0.77"));
    EXPECT_FALSE(dialog.SetValue("Model Name", "x"));
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
  };
  Action(CommandId::Properties)->trigger();
  // The new address shows in the adapter's label, and the project is marked modified.
  EXPECT_EQ(Labels(), (QStringList{"Hall*", "Coupler (10.0.0.77)", "01: a"}));
  EXPECT_TRUE(na.Project()->Modified());
}

}  // namespace
}  // namespace kestrion
