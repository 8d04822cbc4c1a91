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
  ProjectWindowTest()
      : folder_(std::filesystem::temp_directory_path() / ("kestrion-prjgui-" + std::to_string(std::random_device{}()))),
        hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    std::filesystem::create_directories(folder_);
    QSettings("Ostrand", "Kestrion Application").remove("Recent File List");
    catalog_.LoadAll(KESTRION_PROJECT_FIXTURES, "Eng");
    InstallLogWriter(&hub_);
  }
  ~ProjectWindowTest() override {
    InstallLogWriter(nullptr);
    QSettings("Ostrand", "Kestrion Application").remove("Recent File List");
    std::error_code ec;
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
  QAction* close = window.Command("&File/Project File/&Close");
  QAction* save = window.Command("&File/Project File/&Save");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(window.Command("&File/Project File/&New")->isEnabled());
  EXPECT_FALSE(save->isEnabled());

  // New, through the dialog's checks.
  std::string name = "Hall";
  projects.run_new_dialog = [&](ProjectCommands& commands) -> std::optional<NewProjectInput> {
    NewProjectInput input{name, "ModbusTCP", folder_.string()};
    if (!commands.CheckNewProject(input)) return std::nullopt;
    return input;
  };
  window.SetTitle("Kestrion [Version:1.0]");
  window.Command("&File/Project File/&New")->trigger();
  CProjectUsr* hall = projects.Workspace().FindByName("Hall");
  ASSERT_NE(hall, nullptr);
  // A new project has unsaved edits: the tree and the title show it.
  EXPECT_EQ(window.windowTitle(), "Hall* - Kestrion [Version:1.0]");
  CNAUsr* na = projects.Workspace().CreateNA(*hall, "ZN-9001", "Coupler");
  na->SetCommunication("10.0.0.9", "", "", "");
  projects.Workspace().CreateIO(na, "inputs", "ZA-3104");
  name = "Yard";
  window.Command("&File/Project File/&New")->trigger();
  ASSERT_EQ(projects.Workspace().Projects().size(), 2u);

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
  save->trigger();
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Hall.KPJ"));
  EXPECT_EQ(window.windowTitle(), "Hall - Kestrion [Version:1.0]");
  EXPECT_EQ(Labels(tree).first(), "Hall");
  prompter_.shown.clear();
  close->trigger();
  EXPECT_TRUE(prompter_.Texts().empty());   // saved: no question
  EXPECT_EQ(Labels(tree), QStringList{"Yard*"});

  // Reopen from the recent-file list.
  QAction* recent = window.Command("&File/Recent File");
  ASSERT_TRUE(recent->isEnabled());
  ASSERT_NE(recent->menu(), nullptr);
  emit recent->menu()->aboutToShow();
  ASSERT_EQ(recent->menu()->actions().size(), 1);
  recent->menu()->actions()[0]->trigger();
  EXPECT_EQ(Labels(tree), (QStringList{"Yard*", "Hall", "Coupler (10.0.0.9)", "01: inputs"}));

  // Exit: the modified project asks; No closes without saving.
  prompter_.shown.clear();
  prompter_.answers = {PromptAnswer::No};
  EXPECT_TRUE(window.CloseAllProjects());
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"Yard project is modified. Do you want to save?"}));
  EXPECT_TRUE(projects.Workspace().Projects().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Yard.KPJ"));
}

TEST_F(ProjectWindowTest, NewProjectDialogKeepsOpenOnRefusedInput) {
  ProjectWorkspace workspace(catalog_);
  RecentFiles recent;
  ProjectCommands commands(workspace, prompter_, recent, folder_);
  NewProjectDialog dialog(commands, {{"IDB_ModbusTCP", "Modbus TCP"}, {"IDB_Modbus485", "Modbus RTU (RS485)"}}, prompter_);
  ASSERT_EQ(dialog.BusTypeBox()->count(), 2);
  EXPECT_EQ(dialog.BusTypeBox()->itemText(0), "Modbus TCP");   // the name is shown, the ID kept
  dialog.NameEdit()->setText("a|b");
  dialog.BusTypeBox()->setCurrentIndex(0);
  dialog.show();
  dialog.accept();
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{prjmsg::kNewBadName}));
  EXPECT_TRUE(dialog.isVisible());
  dialog.NameEdit()->setText("ok");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Input().bus_type, "IDB_ModbusTCP");
}

}  // namespace
}  // namespace kestrion
