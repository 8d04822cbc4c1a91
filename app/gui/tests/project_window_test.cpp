/*
 * Drives project commands through a real MainWindow with a scripted prompter: creating, saving,
 * closing and reopening projects, the recent-file list kept in QSettings, and the new-project
 * dialog's input check. The fixture creates a temp folder with a random suffix and clears the
 * stored recent list both before and after each test, so tests never see each other's entries. It
 * also loads the fixture catalog and routes log writes into the hub. Each test builds its own
 * MainWindow from the fixture's session, log objects and prompter.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTreeWidget>
#include <filesystem>
#include <random>

#include "catalog/catalog.h"
#include "core/clock.h"
#include "core/log.h"
#include "main_window.h"
#include "project/messages.h"
#include "project_commands.h"
#include "project_window.h"

namespace kestrion {
namespace {

class ProjectWindowTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order: hub_ and log_file_ take clock_, router_ takes
  // panel_ and log_file_, and session_ takes prompter_, hub_ and log_file_. Declaring any of these
  // after its user would pass it unconstructed.
  ProjectWindowTest()
      : folder_(std::filesystem::temp_directory_path() / ("kestrion-prjgui-" + std::to_string(std::random_device{}()))),
        hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    std::filesystem::create_directories(folder_);
    QSettings("Ostrand", "Kestrion Application").remove("Recent File List");
    catalog_.LoadAll(KESTRION_PROJECT_FIXTURES, "Eng");
    InstallLogWriter(&hub_);
  }
  ~ProjectWindowTest() override {
    // The log writer is uninstalled before hub_ is destroyed.
    InstallLogWriter(nullptr);
    QSettings("Ostrand", "Kestrion Application").remove("Recent File List");
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
  }

  static QStringList Labels(const ProjectWindow& tree) { return tree.Labels(); }

  std::filesystem::path folder_;
  SystemClock clock_;
  ScriptedPrompter prompter_;
  LogHub hub_;
  LogFile log_file_;
  LogPanel panel_;
  LogRouter router_;
  ShellSession session_;
  Catalog catalog_;
};

TEST_F(ProjectWindowTest, CreateSaveCloseReopenTwoProjectsWithLabelsInEveryViewMode) {
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.AttachCatalog(catalog_);
  GuiProjectCommands& projects = *window.Projects();
  ProjectWindow& tree = *window.ProjectTree();
  QAction* close = window.Action(CommandId::FileClose);
  QAction* save = window.Action(CommandId::FileSave);
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(window.Action(CommandId::FileNew)->isEnabled());
  EXPECT_FALSE(save->isEnabled());

  // New, through the dialog's checks.
  std::string name = "Hall";
  // The dialog is replaced by a function that passes the current name through CheckNewProject and
  // returns nothing on refusal, as a cancelled dialog would. name is captured by reference, so
  // setting it to "Yard" makes the second New create Yard.
  projects.run_new_dialog = [&](ProjectCommands& commands) -> std::optional<NewProjectInput> {
    NewProjectInput input{name, "ModbusTCP", folder_.string()};
    if (!commands.CheckNewProject(input)) return std::nullopt;
    return input;
  };
  window.SetTitle("Kestrion [Version:1.0]");
  window.Action(CommandId::FileNew)->trigger();
  ProjectNode* hall = projects.Workspace().FindByName("Hall");
  ASSERT_NE(hall, nullptr);
  // A new project has unsaved edits: the tree and the title show it.
  EXPECT_EQ(window.windowTitle(), "Hall* - Kestrion [Version:1.0]");
  AdapterNode* na = projects.Workspace().CreateAdapter(*hall, "ZN-9001", "Coupler");
  na->SetCommunication("10.0.0.9", "", "", "");
  projects.Workspace().CreateModule(na, "inputs", "ZA-3104");
  name = "Yard";
  window.Action(CommandId::FileNew)->trigger();
  ASSERT_EQ(projects.Workspace().Projects().size(), 2u);

  // Indexed by view-mode box index: 0 shows catalog descriptions, 1 shows tree names, and 2 shows
  // model numbers. A new project's label carries the star.
  const QStringList expected[3] = {
      {"Hall*", "Coupler (10.0.0.9)", "01: inputs", "Yard*"},
      {"Hall*", "ZN-9001 (10.0.0.9)", "01: ZA-3104", "Yard*"},
      {"Hall*", "ZN-9001 (10.0.0.9)", "01: 4 channel analog input", "Yard*"},
  };
  for (int mode : {1, 2, 0}) {
    window.ViewModeBox()->setCurrentIndex(mode);
    EXPECT_EQ(Labels(tree), expected[mode]) << "view mode " << mode;
  }

  // Save and close Hall; the modified Yard asks on close.
  tree.Select(hall);
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(close->isEnabled());
  // Saving writes Hall.KPJ into the folder and removes the star from both the tree label and the
  // window title.
  save->trigger();
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Hall.KPJ"));
  EXPECT_EQ(window.windowTitle(), "Hall - Kestrion [Version:1.0]");
  EXPECT_EQ(Labels(tree).first(), "Hall");
  // Clearing the shown prompts lets the check after close see only what close asked.
  prompter_.shown.clear();
  close->trigger();
  EXPECT_TRUE(prompter_.Texts().empty());   // saved: no question
  EXPECT_EQ(Labels(tree), QStringList{"Yard*"});

  // Reopen from the recent-file list.
  QAction* recent = window.Action(CommandId::RecentFile1);
  ASSERT_TRUE(recent->isEnabled());
  EXPECT_FALSE(window.Action(CommandId::RecentFile2)->isVisible());
  recent->trigger();
  // The reopened project is added after Yard.
  EXPECT_EQ(Labels(tree), (QStringList{"Yard*", "Hall", "Coupler (10.0.0.9)", "01: inputs"}));

  // Exit: the modified project asks; No closes without saving.
  prompter_.shown.clear();
  // Answering No lets CloseAllProjects succeed and close Yard without writing its file.
  prompter_.answers = {PromptAnswer::No};
  EXPECT_TRUE(window.CloseAllProjects());
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"Yard project is modified. Do you want to save?"}));
  EXPECT_TRUE(projects.Workspace().Projects().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Yard.KPJ"));
}

TEST_F(ProjectWindowTest, RecentFilesShowFourEntriesOpenThemAndDropAMissingOne) {
  const std::filesystem::path plant = folder_ / "plant.kpj";
  std::filesystem::copy_file(std::filesystem::path(KESTRION_PROJECT_FIXTURES) / "roundtrip.kpj", plant);
  const std::string gone = (folder_ / "gone.kpj").string();
  {
    QSettings settings("Ostrand", "Kestrion Application");
    settings.beginGroup("Recent File List");
    const std::string files[] = {plant.string(), gone, (folder_ / "c.kpj").string(), (folder_ / "d.kpj").string()};
    // Entries are stored as File1 to File4 under the "Recent File List" group, and each menu text
    // becomes "&<n> <path>".
    for (int i = 0; i < 4; ++i) settings.setValue(QString("File%1").arg(i + 1), QString::fromStdString(files[i]));
  }
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.AttachCatalog(catalog_);
  const CommandId recent[] = {CommandId::RecentFile1, CommandId::RecentFile2, CommandId::RecentFile3,
                              CommandId::RecentFile4};
  for (CommandId id : recent) EXPECT_TRUE(window.Action(id)->isEnabled() && window.Action(id)->isVisible());
  EXPECT_EQ(window.Action(CommandId::RecentFile2)->text(), QString::fromStdString("&2 " + gone));

  // A file that is not there any more: the open failure is shown and the entry leaves the list.
  window.Action(CommandId::RecentFile2)->trigger();
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  // rfind at position 0 is a prefix test.
  EXPECT_EQ(prompter_.Texts()[0].rfind("Cannot open the file.", 0), 0u) << prompter_.Texts()[0];
  EXPECT_TRUE(window.Projects()->Workspace().Projects().empty());
  EXPECT_TRUE(window.Action(CommandId::RecentFile3)->isEnabled());
  EXPECT_FALSE(window.Action(CommandId::RecentFile4)->isEnabled());
  EXPECT_FALSE(window.Action(CommandId::RecentFile4)->isVisible());

  window.Action(CommandId::RecentFile1)->trigger();
  ASSERT_EQ(window.Projects()->Workspace().Projects().size(), 1u);
  // After the drop, RecentFile1 still opens plant, which stays first in the list.
  EXPECT_EQ(window.Projects()->Recent().Entries().front(), plant.string());
}

TEST_F(ProjectWindowTest, NewProjectDialogKeepsOpenOnRefusedInput) {
  ProjectWorkspace workspace(catalog_);
  RecentFiles recent;
  ProjectCommands commands(workspace, prompter_, recent, folder_);
  // Bus types are given as ID and display-name pairs; the box lists the names.
  NewProjectDialog dialog(commands, {{"IDB_ModbusTCP", "Modbus TCP"}, {"IDB_Modbus485", "Modbus RTU (RS485)"}}, prompter_);
  ASSERT_EQ(dialog.BusTypeBox()->count(), 2);
  EXPECT_EQ(dialog.BusTypeBox()->itemText(0), "Modbus TCP");   // the name is shown, the ID kept
  // A name with '|' is refused with kNewBadName, and accept leaves the dialog open.
  dialog.NameEdit()->setText("a|b");
  dialog.BusTypeBox()->setCurrentIndex(0);
  dialog.show();
  dialog.accept();
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{prjmsg::kNewBadName}));
  EXPECT_TRUE(dialog.isVisible());
  dialog.NameEdit()->setText("ok");
  dialog.accept();
  // Once the name is valid, accept closes the dialog, and the input carries the bus ID, not its
  // display name.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Input().bus_type, "IDB_ModbusTCP");
}

}  // namespace
}  // namespace kestrion
