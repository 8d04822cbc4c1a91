/*
 * Tests how the settings dialog turns an AppConfig into editable rows and how it checks and
 * applies the user's edits. Rows are edited by index through SetValue. Evaluate returns an
 * accepted flag plus the refusal message. AcceptConfigDialog checks the rows, then updates the
 * passed config, saves the config file and rewrites the start script, with every message going to
 * a ScriptedPrompter the tests can read back. RowIndex finds a row by its name and occurrence,
 * because the window and file sections repeat the same names.
 */
#include "shell/config_dialog_model.h"

#include <gtest/gtest.h>

#include "shell/config_file.h"
#include "shell/messages.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// Returns the occurrence-th row (0-based) with this name; occurrence is only decremented on a name
// match, so occurrence 1 skips the first match, e.g. "General Info", 1 is the row that later sets
// file_general. On a miss it records a non-fatal failure and returns 0, so the test goes on
// against the first row (Language).
size_t RowIndex(const ConfigDialogModel& model, const std::string& name, int occurrence = 0) {
  const auto& rows = model.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name && occurrence-- == 0) return i;
  }
  ADD_FAILURE() << "no row " << name;
  return 0;
}

// The project folder is set so the model starts from a non-empty folder; the blank "Project
// Default Folder" case then shows that blank is still accepted.
AppConfig WithFolder() {
  AppConfig c;
  c.prj_usr_folder = "/srv/projects";
  return c;
}

TEST(ConfigDialogModel, RowsAndHints) {
  ConfigDialogModel model(WithFolder());
  const auto& rows = model.Rows();
  // The 20 rows include headings such as row 1; rows 11 and 13 are the window-section flags for
  // General and Communication.
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].name, "Language");
  EXPECT_EQ(rows[1].kind, ConfigRowKind::Heading);
  EXPECT_EQ(rows[11].value, "True");    // window General
  EXPECT_EQ(rows[13].value, "False");   // window Communication
  EXPECT_EQ(model.Hint(RowIndex(model, "Max Log Display")), " Integer. Must be 100 ~ 10000.");
  EXPECT_EQ(model.Hint(RowIndex(model, "Erase Old Log File (Days)")), " Integer. Must be 1 ~ 100.");
  EXPECT_EQ(model.Hint(RowIndex(model, "Title")), "");
}

// The hints say 100 ~ 10000, but Evaluate accepts 50 and 65535 and refuses 0, 100000, "12a" and
// "-5"; a null refusal means the edit must be accepted.
TEST(ConfigDialogModel, RangeChecksAreTheStatedOnesNotTheHints) {
  struct Case {
    const char* row;
    const char* value;
    const char* refusal;   // null: accepted
  } cases[] = {
      {"Max Log Display", "100000", msg::kBadMaxLogDisplay},
      {"Max Log Display", "50", nullptr},
      {"Max Log Display", "65535", nullptr},
      {"Max Log Display", "0", msg::kBadMaxLogDisplay},
      {"Max Log Display", "12a", msg::kBadMaxLogDisplay},
      {"Max Log Display", "-5", msg::kBadMaxLogDisplay},
      {"Max File Size (MB)", "100", nullptr},
      {"Max File Size (MB)", "101", msg::kBadMaxFileSize},
      {"Erase Old Log File (Days)", "", msg::kBadEraseDays},
      {"Erase Old Log File (Days)", "1", nullptr},
      {"Title", "   ", msg::kFillTitle},
      {"Path/Url", "", msg::kFillPath},
      {"Project Default Folder", "", nullptr},   // blank: the default folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + "=" + c.value);
    // A fresh model per case, so exactly one row differs from the starting config.
    ConfigDialogModel model(WithFolder());
    model.SetValue(RowIndex(model, c.row), c.value);
    ConfigDialogResult r = model.Evaluate(WithFolder());
    EXPECT_EQ(r.accepted, c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(r.message, c.refusal);
    }
  }
}

// A program folder with its start page folder, for the tests that press OK.
class ConfigDialogAccept : public ::testing::Test {
 protected:
  // The start script is written into startup_offline, so it must exist first; folder is declared
  // before folders, so folder.path() is ready when folders is initialised.
  ConfigDialogAccept() { std::filesystem::create_directories(folders.startup_offline); }
  test::TempFolder folder;
  test::RecordingLog log;
  ScriptedPrompter prompter;
  WorkingFolders folders = WorkingFolders::Derive(folder.path());
};

// Both Max File Size 0 and Erase 0 are bad, but only the first failing row's message is shown, and
// the Language and Path edits that came earlier leave no trace in config, the script or the config
// file.
TEST_F(ConfigDialogAccept, FirstFailingRowWinsAndNothingIsHalfApplied) {

  AppConfig config = WithFolder();
  const AppConfig before = config;
  ConfigDialogModel model(config);
  model.SetValue(RowIndex(model, "Language"), "Kor");
  model.SetValue(RowIndex(model, "Path/Url"), "http://new.example/");
  model.SetValue(RowIndex(model, "Max File Size (MB)"), "0");
  model.SetValue(RowIndex(model, "Erase Old Log File (Days)"), "0");

  EXPECT_FALSE(AcceptConfigDialog(model, config, folders, prompter));
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{msg::kBadMaxFileSize});
  EXPECT_EQ(config, before);
  EXPECT_FALSE(std::filesystem::exists(folders.startup_offline / "online.js"));
  EXPECT_FALSE(std::filesystem::exists(folders.ConfigFile()));
}

TEST_F(ConfigDialogAccept, AcceptAppliesSavesAndRewritesTheStartScript) {

  AppConfig config = WithFolder();
  ConfigDialogModel model(config);
  // The quote and "</script>" must come out escaped as \" and <\/script> in the script, so the
  // JavaScript string does not end early; " 50 " and "TRUE " show that surrounding spaces and case
  // are tolerated.
  model.SetValue(RowIndex(model, "Path/Url"), "http://new.example/\"</script>");
  model.SetValue(RowIndex(model, "Max Log Display"), " 50 ");
  model.SetValue(RowIndex(model, "Developer Info", 0), "TRUE ");
  model.SetValue(RowIndex(model, "General Info", 1), "no");
  ASSERT_TRUE(AcceptConfigDialog(model, config, folders, prompter));
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(config.startup_path, "http://new.example/\"</script>");
  EXPECT_EQ(config.log.max_wnd_display, 50);
  EXPECT_TRUE(config.log.wnd_developer);
  EXPECT_FALSE(config.log.file_general);

  AppConfig saved;
  // A return of 1 means the parse succeeded; the saved file must read back equal to the applied
  // config.
  ASSERT_EQ(ParseConfigFile(folders.ConfigFile(), saved, prompter), 1);
  EXPECT_EQ(saved, config);
  EXPECT_EQ(folder.Read("StartUpOffline/online.js"),
            "function gotoOnline() {\nwindow.location.href = \"http://new.example/\\\"<\\/script>\"\n} \n");
}

TEST_F(ConfigDialogAccept, NewLanguageIsSavedAndSaysItAppliesAfterRestart) {
  AppConfig config = WithFolder();
  ConfigDialogModel model(config);
  model.SetValue(RowIndex(model, "Language"), "Kor");
  ASSERT_TRUE(AcceptConfigDialog(model, config, folders, prompter));
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{msg::kLanguageAfterRestart});
  // What the next start reads before it builds any window.
  EXPECT_EQ(ConfiguredLanguage(folders.ConfigFile()), "Kor");
}

TEST(ConfigDialogModel, UnchangedDialogWritesNothing) {
  test::TempFolder folder;
  ScriptedPrompter prompter;
  WorkingFolders folders = WorkingFolders::Derive(folder.path());
  AppConfig config = WithFolder();
  ConfigDialogModel model(config);
  // "eng" matches the current "Eng" without regard to case, so nothing counts as changed: the
  // language keeps its stored spelling and no config file is written.
  model.SetValue(RowIndex(model, "Language"), "eng");   // same language, other case
  EXPECT_TRUE(AcceptConfigDialog(model, config, folders, prompter));
  EXPECT_EQ(config.language, "Eng");
  EXPECT_FALSE(std::filesystem::exists(folders.ConfigFile()));
}

}  // namespace
}  // namespace kestrion
