// The main window's command table at work: enabling from the live window
// state, and the Comment tab.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

#include "comment_view.h"
#include "main_window.h"
#include "main_window_harness.h"
#include "online_commands.h"
#include "project_commands.h"
#include "project_window.h"

namespace kestrion {
namespace {

// The harness builds the window over the shipped catalog in its constructor, so each test starts
// with a ready window reached through window_.
class MainWindowCommandsTest : public ::testing::Test, protected MainWindowHarness {
 protected:
  // Makes a project holding one adapter with one module and binds it for online work only on
  // request. The modified flag is cleared afterwards so a test can tell whether its own steps
  // edited the project, and the tree is refreshed so Select finds the new nodes.
  AdapterNode& Station(bool bind) {
    ProjectWorkspace& workspace = window_->Projects()->Workspace();
    ProjectNode* project = workspace.CreateProject("Hall", folder_.path(), "IDB_ModbusTCP");
    AdapterNode* na = workspace.CreateAdapter(*project, "NA_ZX-3140", "Coupler");
    na->SetCommunication("10.0.0.9", "", "", "");
    workspace.CreateModule(na, "inputs", "IO_ZX-1204");
    workspace.RenumberProject(*project, false);
    if (bind) window_->Online()->Binder().ProjectOpened(*project);
    project->SetModified(false);
    window_->ProjectTree()->Refresh(workspace);
    return *na;
  }
  void Tab(int tab) { window_->MainView()->setCurrentIndex(tab); }
};

// Every case sets view mode, tab and selection itself, so no result depends on the case before it.
// Among these cases, reset to factory and reset parameter are on only for a module on the
// parameter tab, and start monitoring is on for any selection.
TEST_F(MainWindowCommandsTest, EnablingFollowsSelectionViewModeTabAndBinding) {
  AdapterNode& na = Station(true);
  const ModuleNode* module = na.Modules()[0].get();
  struct Case {
    const char* what;
    const Node* selection;
    int view_mode;
    int tab;
    bool rename, reset_factory, download, reset_parameter, start;
  } cases[] = {
      {"module, user view, parameters", module, 0, main_tab::kParameter, true, true, true, true, true},
      {"module, product view", module, 1, main_tab::kParameter, false, true, true, true, true},
      {"back to user view, process image", module, 0, main_tab::kProcessImage, true, false, true, false, true},
      {"adapter on the comment tab", &na, 0, main_tab::kComment, true, false, false, false, true},
      {"project on the parameter tab", na.Project(), 0, main_tab::kParameter, false, false, false, false, true},
      {"nothing selected", nullptr, 0, main_tab::kParameter, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_->ViewModeBox()->setCurrentIndex(c.view_mode);
    Tab(c.tab);
    Select(c.selection);
    EXPECT_EQ(Enabled(CommandId::Rename), c.rename);
    EXPECT_EQ(Enabled(CommandId::ResetToFactory), c.reset_factory);
    EXPECT_EQ(Enabled(CommandId::Download), c.download);
    EXPECT_EQ(Enabled(CommandId::ResetParameter), c.reset_parameter);
    EXPECT_EQ(Enabled(CommandId::StartMonitoring), c.start);
  }
  // Ctrl+F has a shortcut and nothing behind it.
  EXPECT_FALSE(Enabled(CommandId::AddFolder));
  EXPECT_EQ(window_->Action(CommandId::AddFolder)->shortcut().toString(), "Ctrl+F");
}

// While the adapter is unbound, all four online commands stay off. After binding, UpdateCommands
// recomputes the enabling, and the command's text names any that fails.
TEST_F(MainWindowCommandsTest, OnlineCommandsNeedABoundAdapter) {
  AdapterNode& na = Station(false);
  Tab(main_tab::kParameter);
  Select(&na);
  for (CommandId id : {CommandId::Compare, CommandId::Download, CommandId::Upload, CommandId::SpecialCommands}) {
    EXPECT_FALSE(Enabled(id)) << FindCommand(id).text;
  }
  window_->Online()->Binder().ProjectOpened(*na.Project());
  window_->UpdateCommands();
  for (CommandId id : {CommandId::Compare, CommandId::Download, CommandId::Upload, CommandId::SpecialCommands}) {
    EXPECT_TRUE(Enabled(id)) << FindCommand(id).text;
  }
}

// A stored blank line is dropped when shown, and showing the comment changes neither the stored
// text nor the modified flag. Typing into the adapter's empty field stores CRLF line ends, marks
// the project and puts an asterisk on its tree label; with nothing selected the field is empty and
// read-only.
TEST_F(MainWindowCommandsTest, CommentTabShowsAndStoresTheSelectedNodesComment) {
  AdapterNode& na = Station(false);
  ModuleNode& module = *na.Modules()[0];
  ProjectNode& project = *na.Project();
  module.SetComment("wired\n\nto cabinet 3");   // read from another installation's file
  CommentView& field = *window_->Comments();
  Tab(main_tab::kComment);

  Select(&module);
  EXPECT_EQ(field.toPlainText(), "wired\nto cabinet 3");
  EXPECT_FALSE(field.isReadOnly());
  EXPECT_EQ(module.Comment(), "wired\n\nto cabinet 3");   // showing it is not an edit
  EXPECT_FALSE(project.Modified());

  Select(&na);
  EXPECT_EQ(field.toPlainText(), "");
  field.insertPlainText("spare\nslot");
  EXPECT_EQ(na.Comment(), "spare\r\nslot");
  EXPECT_EQ(module.Comment(), "wired\n\nto cabinet 3");
  EXPECT_TRUE(project.Modified());
  EXPECT_EQ(window_->ProjectTree()->Labels().first(), "Hall*");

  Select(nullptr);
  EXPECT_EQ(field.toPlainText(), "");
  EXPECT_TRUE(field.isReadOnly());
  EXPECT_EQ(na.Comment(), "spare\r\nslot");
}

}  // namespace
}  // namespace kestrion
