/*
 * Tests ProjectCommands, which carries out the checks and actions behind the new project dialog
 * and save, save as, open and close on a ProjectWorkspace, and also tests RecentFiles. The fixture
 * wires one ScriptedPrompter, one RecentFiles list and a temporary folder into a ProjectCommands
 * that writes app version 1.0.0.0. Queued prompter answers and file choices feed the commands, and
 * the texts they show are then checked. Each test also checks files on disk, the workspace's
 * project list and the log lines that RecordingLog captured.
 */
#include <gtest/gtest.h>

#include "project/file_commands.h"
#include "project/messages.h"
#include "project_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::ReadBytes;
using test::RecordingLog;
using test::TempFolder;
using test::TestCatalog;

class FileCommandsTest : public ::testing::Test {
 protected:
  // The name is passed untrimmed, with bus ModbusTCP and the temporary folder as directory, so
  // tests can see the commands trim it.
  NewProjectInput Input(std::string name) { return {std::move(name), "ModbusTCP", temp_.path().string()}; }

  // No member is handed log_, yet tests query it for lines the commands wrote; as the first member
  // it is built before and destroyed after all the others.
  RecordingLog log_;
  TempFolder temp_;
  ScriptedPrompter prompter_;
  ProjectWorkspace ws_{TestCatalog()};
  RecentFiles recent_;
  // Members are built in declaration order, so ws_, prompter_, recent_ and temp_ already exist
  // when commands_ takes references to them.
  ProjectCommands commands_{ws_, prompter_, recent_, temp_.path(), "1.0.0.0"};
};

TEST_F(FileCommandsTest, NewProjectDialogChecks) {
  // An open project named Open1 makes the last case fail even with different letter case and
  // another directory.
  ws_.CreateProject("Open1", temp_.path(), "ModbusTCP");
  struct Case {
    NewProjectInput input;
    const char* message;
  };
  const std::string dir = temp_.path().string();
  // Each invalid input must produce exactly one message: a name of only spaces, an empty bus, a
  // blank directory, a backslash or colon in the name, or a control character.
  const Case cases[] = {
      {{"  ", "ModbusTCP", dir}, "Please, input a project name."},
      {{"p", "", dir}, "Please, select a bus type."},
      {{"p", "ModbusTCP", " "}, "Please, select a project directory."},
      {{"a\\b", "ModbusTCP", dir}, "Project name cannot have / : \" * ? \\ < > |"},
      {{"a:b", "ModbusTCP", dir}, "Project name cannot have / : \" * ? \\ < > |"},
      {{"a\x01" "b", "ModbusTCP", dir}, "The text cannot contain control characters."},
      {{"OPEN1", "ModbusTCP", "/elsewhere"}, "The project name exists in opened project. Please input another name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Cleared per case so Texts holds only that case's message.
    prompter_.shown.clear();
    EXPECT_FALSE(commands_.CheckNewProject(c.input));
    EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{c.message}));
  }
  prompter_.shown.clear();
  // A name with no open project and no file on disk passes without any prompt.
  EXPECT_TRUE(commands_.CheckNewProject(Input("fresh")));
  EXPECT_TRUE(prompter_.Texts().empty());
}

// Overwriting an existing file is confirmed in the dialog but only happens
// when the new project is saved.
TEST_F(FileCommandsTest, ConfirmedOverwriteReplacesTheFileOnSaveOnly) {
  // The file on disk is lower case plant.kpj while the typed name is Plant, so the existing-file
  // check ignores letter case.
  const auto existing = temp_.Write("plant.kpj", "old contents");
  prompter_.answers = {PromptAnswer::No};
  EXPECT_FALSE(commands_.CheckNewProject(Input("Plant")));
  EXPECT_EQ(prompter_.Texts().back(), "Project name already exists. Do you want to overwrite it?");
  prompter_.answers = {PromptAnswer::Yes};
  // Yes only approves; the old file is untouched until the save.
  ASSERT_TRUE(commands_.CheckNewProject(Input("Plant")));
  EXPECT_EQ(ReadBytes(existing), "old contents");

  // The new project takes over the existing file's path, plant.kpj, instead of building Plant.KPJ,
  // and starts out modified because nothing is written yet.
  ProjectNode* p = commands_.CreateNewProject(Input("Plant"));
  EXPECT_TRUE(p->Modified());
  EXPECT_EQ(p->FilePath(), existing);
  EXPECT_EQ(ReadBytes(existing), "old contents");
  EXPECT_EQ(log_.Matching(LogCategory::General, "New project is made. Path: " + existing.string()).size(), 1u);
  ASSERT_EQ(commands_.OnFileSave(*p), EditResult::Done);
  // The saved root element carries the version string given to the fixture's ProjectCommands.
  EXPECT_NE(ReadBytes(existing).find("<ProjectDef AppVersion=\"1.0.0.0\">"), std::string::npos);
  EXPECT_FALSE(p->Modified());
}

TEST_F(FileCommandsTest, NewProjectGetsTheUpperCaseExtensionAndSavesWhatWasBuilt) {
  // Leading and trailing spaces are trimmed from the name, and the file name gets the upper case
  // KPJ extension.
  ProjectNode* p = commands_.CreateNewProject(Input(" Line 2 "));
  EXPECT_EQ(p->GetName(), "Line 2");
  EXPECT_EQ(p->FilePath(), temp_.path() / "Line 2.KPJ");
  AdapterNode* na = ws_.CreateAdapter(*p, "ZN-9001", "na");
  ws_.CreateModule(na, "m", "ZA-3104");
  ASSERT_EQ(commands_.OnFileSave(*p), EditResult::Done);
  // After the save and close, the recent list holds exactly one path, which is then used to reopen
  // the file.
  ASSERT_EQ(commands_.CloseProject(*p, true, true), EditResult::Done);
  EXPECT_TRUE(ws_.Projects().empty());

  ASSERT_EQ(recent_.Entries().size(), 1u);
  ProjectNode* again = commands_.OpenPath(recent_.Entries()[0]);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->Adapters().size(), 1u);
  // Label 01: ZA-3104 shows the module came back at slot 1 with its definition id after the round
  // trip.
  EXPECT_EQ(again->Adapters()[0]->Modules()[0]->TreeLabel(kViewProduct), "01: ZA-3104");
}

TEST_F(FileCommandsTest, SaveAsKeepsTheTypedNameAndRefusesAnotherOpenProjectsName) {
  ProjectNode* a = commands_.CreateNewProject(Input("A"));
  commands_.CreateNewProject(Input("B"));

  // b.kpj has the stem of the open project B in other letter case, so the save as is refused
  // before anything is written.
  prompter_.file_choices = {(temp_.path() / "b.kpj").string()};
  EXPECT_EQ(commands_.OnFileSaveAs(*a), EditResult::Refused);
  EXPECT_EQ(prompter_.Texts().back(), "Project name exists in opened project. Please input another project name.");

  prompter_.file_choices = {(temp_.path() / "renamed.kpj").string()};
  ASSERT_EQ(commands_.OnFileSaveAs(*a), EditResult::Done);
  // The project name follows the chosen file's stem, and an extension typed by the user is kept as
  // typed.
  EXPECT_EQ(a->GetName(), "renamed");
  EXPECT_EQ(a->FilePath(), temp_.path() / "renamed.kpj");
  EXPECT_TRUE(std::filesystem::exists(temp_.path() / "renamed.kpj"));
  EXPECT_EQ(log_.Matching(LogCategory::General, "Save project is completed. Path: " +
                                                    (temp_.path() / "renamed.kpj").string()).size(), 1u);

  // The same name and path again is allowed without a question; a name without extension gets one.
  prompter_.shown.clear();
  // Two choices are queued and each OnFileSaveAs call uses the next one.
  prompter_.file_choices = {(temp_.path() / "renamed.kpj").string(), (temp_.path() / "third").string()};
  EXPECT_EQ(commands_.OnFileSaveAs(*a), EditResult::Done);
  EXPECT_TRUE(prompter_.Texts().empty());
  // The second choice, third, has no extension, so .KPJ is appended and that path goes to the
  // front of the recent list.
  EXPECT_EQ(commands_.OnFileSaveAs(*a), EditResult::Done);
  EXPECT_EQ(a->FilePath(), temp_.path() / "third.KPJ");
  EXPECT_EQ(recent_.Entries().front(), (temp_.path() / "third.KPJ").string());

  // A null choice means the file dialog was cancelled, which gives Declined.
  prompter_.file_choices = {std::nullopt};
  EXPECT_EQ(commands_.OnFileSaveAs(*a), EditResult::Declined);
}

// Another project's file is replaced only when the user agrees, whatever the
// letter case of its extension; afterwards one file of that name remains.
TEST_F(FileCommandsTest, SaveAsAsksBeforeReplacingAnyExistingFile) {
  ProjectNode* a = commands_.CreateNewProject(Input("A"));
  // The existing file uses upper case KPJ while the typed name uses lower case.
  const auto other = temp_.Write("other.KPJ", "another project");
  const auto typed = temp_.path() / "other.kpj";

  prompter_.file_choices = {typed.string()};
  prompter_.answers = {PromptAnswer::No};
  EXPECT_EQ(commands_.OnFileSaveAs(*a), EditResult::Declined);
  // The question names the file as it exists on disk, other.KPJ, not as typed.
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"other.KPJ already exists.\nDo you want to replace it?"}));
  EXPECT_EQ(ReadBytes(other), "another project");
  EXPECT_FALSE(std::filesystem::exists(typed));
  // With No, no file is written and the project keeps its old name.
  EXPECT_EQ(a->GetName(), "A");

  prompter_.file_choices = {typed.string()};
  prompter_.answers = {PromptAnswer::Yes};
  ASSERT_EQ(commands_.OnFileSaveAs(*a), EditResult::Done);
  EXPECT_EQ(a->FilePath(), typed);
  EXPECT_NE(ReadBytes(typed).find("<ProjectDef"), std::string::npos);
  // After Yes the project is written under the typed name and the file in the other letter case is
  // gone.
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(FileCommandsTest, MissingProjectFolderIsMadeAtTheFirstSave) {
  const auto folder = temp_.path() / "Kestrion Projects" / "site";
  NewProjectInput input{"Plant", "ModbusTCP", folder.string()};
  // A directory that does not exist yet passes the dialog check, and the check does not create it.
  ASSERT_TRUE(commands_.CheckNewProject(input));
  EXPECT_FALSE(std::filesystem::exists(folder));
  ProjectNode* p = commands_.CreateNewProject(input);
  // The first save creates the whole nested folder and logs its path once.
  ASSERT_EQ(commands_.OnFileSave(*p), EditResult::Done);
  EXPECT_TRUE(std::filesystem::exists(folder / "Plant.KPJ"));
  EXPECT_EQ(log_.Matching(LogCategory::General, "Project folder did not exist and was created. Path: " +
                                                    folder.string()).size(), 1u);

  // A location under a file can never be made: refused in the dialog.
  const auto file = temp_.Write("not-a-folder", "x");
  prompter_.shown.clear();
  // A path below a regular file can never be created, so the check refuses it with a message
  // naming that path.
  EXPECT_FALSE(commands_.CheckNewProject({"Other", "ModbusTCP", (file / "sub").string()}));
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"Cannot create the project directory " + (file / "sub").string() +
                                                         ". Please, select another project directory."}));
}

TEST_F(FileCommandsTest, CloseAsksForModifiedProjects) {
  ProjectNode* p = commands_.CreateNewProject(Input("P"));
  const auto path = p->FilePath();

  // No: closed without saving.
  prompter_.answers = {PromptAnswer::No};
  // With No the project closes unsaved, so its file never appears, and the close is logged once.
  EXPECT_EQ(commands_.CloseProject(*p, true, true), EditResult::Done);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"P project is modified. Do you want to save?"}));
  EXPECT_EQ(log_.Matching(LogCategory::General, "Project is closed. Project: P").size(), 1u);

  // Yes: saved, then closed.
  p = commands_.CreateNewProject(Input("P"));
  prompter_.answers = {PromptAnswer::Yes};
  EXPECT_EQ(commands_.CloseProject(*p, true, true), EditResult::Done);
  EXPECT_TRUE(std::filesystem::exists(path));

  // Cancel: neither saved nor closed.
  p = commands_.CreateNewProject(Input("P2"));
  prompter_.answers = {PromptAnswer::Cancel};
  EXPECT_EQ(commands_.CloseProject(*p, true, true), EditResult::Declined);
  // Cancel leaves the project open, modified, unsaved and still first in the list.
  EXPECT_TRUE(p->Modified());
  EXPECT_FALSE(std::filesystem::exists(p->FilePath()));
  EXPECT_EQ(ws_.IndexOf(p), 0);
  // Taken out directly, without prompts, so the next case starts with an empty workspace.
  ws_.TakeProject(p);

  // Yes, the save fails, and No to closing anyway: the project stays open.
  ProjectNode* q = ws_.CreateProject("Q", temp_.Write("blocker", "a file, not a folder"), "ModbusTCP");
  q->SetModified(true);
  prompter_.shown.clear();
  // The first answer, Yes, asks for the save; after it fails the second answer, No, refuses to
  // close anyway.
  prompter_.answers = {PromptAnswer::Yes, PromptAnswer::No};
  EXPECT_EQ(commands_.CloseProject(*q, true, true), EditResult::Declined);
  EXPECT_EQ(prompter_.Texts().back(), "Q project is modified. Do you want to close it?");
  EXPECT_EQ(ws_.IndexOf(q), 0);
}

TEST_F(FileCommandsTest, CloseAllStopsAtACancelledProject) {
  ProjectNode* clean = ws_.CreateProject("clean", temp_.path(), "ModbusTCP");
  ProjectNode* stuck = ws_.CreateProject("stuck", temp_.Write("blocker", "a file, not a folder"), "ModbusTCP");
  ws_.CreateProject("later", temp_.path(), "ModbusTCP")->SetModified(true);
  stuck->SetModified(true);
  // clean is unmodified and closes with no question; stuck then takes both answers: Yes for the
  // failing save, No to closing anyway.
  prompter_.answers = {PromptAnswer::Yes, PromptAnswer::No};
  EXPECT_FALSE(commands_.CloseAllProjects());
  EXPECT_EQ(ws_.IndexOf(clean), -1);
  // Closing stops at stuck, so later is never asked about and stays open behind it.
  ASSERT_EQ(ws_.Projects().size(), 2u);
  EXPECT_EQ(ws_.Projects()[0].get(), stuck);

  // No to saving stuck and No to saving later closes both without saving.
  prompter_.answers = {PromptAnswer::No, PromptAnswer::No};
  EXPECT_TRUE(commands_.CloseAllProjects());
  EXPECT_TRUE(ws_.Projects().empty());
}

TEST(RecentFilesTest, KeepsFourNewestWithoutDuplicates) {
  TempFolder temp;
  RecentFiles recent;
  std::vector<std::string> stored;
  recent.on_change = [&](const std::vector<std::string>& entries) { stored = entries; };
  // Five adds against a limit of four drop the oldest, a.KPJ, leaving e, d, c and b with the
  // newest first.
  for (const char* name : {"a.KPJ", "b.KPJ", "c.KPJ", "d.KPJ", "e.KPJ"}) recent.Add(temp.path() / name);
  // The path is matched to c.KPJ once its .. is resolved, so the old c entry is removed; the new
  // entry keeps the text as given and moves to the front.
  recent.Add(temp.path() / "sub" / ".." / "c.KPJ");
  const auto p = [&](const char* name) { return (temp.path() / name).string(); };
  EXPECT_EQ(recent.Entries().size(), 4u);
  EXPECT_EQ(recent.Entries()[0], (temp.path() / "sub" / ".." / "c.KPJ").string());
  EXPECT_EQ(std::vector<std::string>(recent.Entries().begin() + 1, recent.Entries().end()),
            (std::vector<std::string>{p("e.KPJ"), p("d.KPJ"), p("b.KPJ")}));
  // on_change received the final list.
  EXPECT_EQ(stored, recent.Entries());
  // Load skips the empty string and keeps only the first four of the rest.
  recent.Load({"x", "", "y", "z", "w", "v"});
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"x", "y", "z", "w"}));
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

}  // namespace
}  // namespace kestrion
