/*
 * Tests ShellSession start-up and close, using fake frame and close hosts, a scripted prompter, a
 * recording log and a scratch folder with a generated configuration. InitializeFramework reads the
 * configuration and creates the scratch and log folders. It then points the log file at the Log
 * folder, shows the start page and runs the registered startup readers. Failures are shown and
 * logged with error codes, yet start-up carries on. RequestClose checks for monitoring, asks, and
 * closes projects; on success it shuts the hub, saves the layout and deletes scratch files and old
 * logs.
 */
#include "shell/shell_session.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "shell/config_file.h"
#include "shell/error_reporter.h"
#include "shell/messages.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using namespace std::chrono_literals;

// Records what the session asks of the main window; has_view sets ShowStartPage's result so that a
// missing active view can be simulated.
class FakeFrame : public FrameHost {
 public:
  void SetTitle(const std::string& t) override { title = t; }
  bool ShowStartPage(const std::string& c, const std::filesystem::path& p) override {
    caption = c;
    page = p;
    return has_view;
  }
  void SetViewModeIndex(int index) override { view_mode = index; }
  void SelectLastToolBoxTab() override { tool_box_selected = true; }

  bool has_view = true;
  std::string title, caption;
  std::filesystem::path page;
  int view_mode = -1;
  bool tool_box_selected = false;
};

// monitoring and cancel_close steer the close checks, while close_calls and layout_saved record
// what the session did.
class FakeCloseHost : public CloseHost {
 public:
  bool AnyProjectMonitoring() const override { return monitoring; }
  bool CloseAllProjects() override {
    ++close_calls;
    return !cancel_close;
  }
  void SaveLayout() override { layout_saved = true; }
  bool monitoring = false, cancel_close = false, layout_saved = false;
  int close_calls = 0;
};

// Configuration template. %s is replaced by the user project folder, empty by default. The
// start-up test expects this view mode to select index 2 and MaxWndDisplay to give a window limit
// of 10.
const char* kConfig =
    "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n"
    "<Kestrion Copyright=\"C\"><Options Language=\"Eng\"/>"
    "<StartUp Title=\"Plant Start\" Path=\"http://x.test/\"/>"
    "<Default ViewMode=\"product, desc view\" PrjUsrFolder=\"%s\"/>"
    "<LogOption MaxWndDisplay=\"10\" MaxLogFileSize=\"2\" EraseOldLogFileDays=\"14\">"
    "<WndEnable/><FileEnable/></LogOption></Kestrion>\n";

class ShellSessionTest : public ::testing::Test {
 protected:
  // Members are declared before session, so the clock, hub and log file it uses are already built
  // when it is constructed.
  ShellSessionTest() : hub(clock), log_file(clock), session(prompter, hub, log_file) {}

  void WriteConfig(const std::string& prj_folder = "") {
    folder.Write("Kestrion.xml", StrFormatConfig(prj_folder));
  }
  static std::string StrFormatConfig(const std::string& prj_folder) {
    std::string text = kConfig;
    // Only the first %s is replaced.
    return text.replace(text.find("%s"), 2, prj_folder);
  }

  test::TempFolder folder;
  test::RecordingLog log;
  ScriptedPrompter prompter;
  ManualClock clock{std::chrono::system_clock::now()};
  LogHub hub;
  LogFile log_file;
  ShellSession session;
  FakeFrame frame;
};

// With a valid configuration nothing is shown to the user. The title carries the version, and the
// start page is served from StartUpOffline in the program folder. ~tmp and Log are created there,
// and projects default to a Projects subfolder.
TEST_F(ShellSessionTest, StartUpShowsVersionStartPageAndAppliesTheConfiguration) {
  WriteConfig();
  session.InitializeFramework(folder.path(), frame);

  EXPECT_EQ(frame.title, "Kestrion [Version:1.0.0.0]");
  EXPECT_EQ(log.Matching(LogCategory::General,
                         "Kestrion is started. ProductVerson: 1.0.0.0. ProductVersion: 1.0.0.0.")
                .size(),
            1u);
  EXPECT_EQ(frame.caption, "Plant Start");
  EXPECT_EQ(frame.page, folder.path() / "StartUpOffline" / "htm" / "main.htm");
  EXPECT_EQ(frame.view_mode, 2);
  EXPECT_TRUE(frame.tool_box_selected);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "~tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Log"));
  EXPECT_EQ(log_file.CurrentFile().parent_path(), folder.path() / "Log");
  EXPECT_EQ(session.Folders().projects, folder.path() / "Projects");
  EXPECT_EQ(session.Config().log.max_wnd_display, 10);
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ShellSessionTest, UserProjectFolderReplacesTheDefaultInTheDocumentsFolder) {
  WriteConfig("/srv/plant-projects");
  // Setting a documents folder changes the default project location to "Kestrion Projects" inside
  // it.
  session.SetDocumentsFolder("/home/me/Documents");
  session.InitializeFramework(folder.path(), frame);
  EXPECT_EQ(session.Folders().projects, std::filesystem::path("/srv/plant-projects"));

  // Blanked in the dialog: the default again, at once.
  session.Config().prj_usr_folder = "  ";
  // A value of only spaces counts as blank, and ApplyConfigToFolders applies the default without a
  // restart.
  session.ApplyConfigToFolders();
  EXPECT_EQ(session.Folders().projects, std::filesystem::path("/home/me/Documents/Kestrion Projects"));
}

// Readers run in the order added. The second returns -4000, which stops the chain, so "catalog"
// never runs, and LoadCatalogAndTables reports that same value.
TEST_F(ShellSessionTest, ReadersRunInOrderUntilOneFails) {
  WriteConfig();
  std::vector<std::string> ran;
  auto reader = [&ran](std::string name, int result) {
    return StartupReader{name, [&ran, name, result] {
                           ran.push_back(name);
                           return result;
                         }};
  };
  session.AddStartupReader(reader("text", 1));
  session.AddStartupReader(reader("error", -4000));
  session.AddStartupReader(reader("catalog", 1));
  session.InitializeFramework(folder.path(), frame);
  EXPECT_EQ(ran, (std::vector<std::string>{"text", "error"}));
  EXPECT_EQ(session.LoadCatalogAndTables(), -4000);
}

// Without Kestrion.xml the readers are skipped and one message naming the expected path is shown,
// yet the title and the default start-page caption still appear.
TEST_F(ShellSessionTest, MissingConfigurationStopsTheChainButStartUpGoesOn) {
  bool reader_ran = false;
  session.AddStartupReader({"text", [&] {
                              reader_ran = true;
                              return 1;
                            }});
  session.InitializeFramework(folder.path(), frame);
  EXPECT_FALSE(reader_ran);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_NE(prompter.shown[0].text.find("XML File: " + (folder.path() / "Kestrion.xml").string()),
            std::string::npos);
  EXPECT_EQ(frame.title, "Kestrion [Version:1.0.0.0]");
  EXPECT_EQ(frame.caption, "Ostrand Homepage");   // defaults stay in force
}

TEST_F(ShellSessionTest, StartUpFailuresAreReportedAndSurvived) {
  WriteConfig();
  // A file named ~tmp blocks folder creation, and a frame without a view makes the start page
  // fail; both are shown and logged, and start-up goes on to the end.
  folder.Write("~tmp", "a file where the folder belongs");
  frame.has_view = false;
  session.InitializeFramework(folder.path(), frame);
  const std::vector<std::string> texts = prompter.Texts();
  ASSERT_EQ(texts.size(), 2u);
  // The system's code, negated: the path exists but is not a folder.
  const std::string api_code = std::to_string(-ENOTDIR);
  EXPECT_EQ(texts[0], "Cannot create the tmp directory! Error Code: " + api_code);
  EXPECT_EQ(texts[1], "Cannot get active view. Error Code: -1012.");
  EXPECT_EQ(log.Matching(LogCategory::Error,
                         "[Error Code: -1002] Cannot create the tmp directory. API Code: " + api_code +
                             ". Func: InitializeFrmaework.")
                .size(),
            1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1012] Cannot get active view. Func: InitializeFrmaework")
                .size(),
            1u);
}

// Installed: the shipped folder is only read; the configuration, log, scratch
// files and start page live in the user's folders, and the configuration
// dialog saves there.
TEST_F(ShellSessionTest, InstalledStartWritesOnlyIntoTheUsersFolders) {
  // Lays out an installed tree, with the executable in usr/bin, shared data in usr/share/kestrion
  // and a separate fake home, which Locate must classify as Installed.
  folder.Write("usr/share/kestrion/Products/listNA.xml", "<x/>");
  folder.Write("usr/share/kestrion/Kestrion.xml", StrFormatConfig(""));
  folder.Write("usr/share/kestrion/StartUpOffline/htm/main.htm", "page");
  folder.Write("usr/share/kestrion/StartUpOffline/online.js", "link");
  FolderEnvironment env;
  env.executable_folder = folder.path() / "usr/bin";
  env.home = (folder.path() / "home").string();
  const WorkingFolders folders = WorkingFolders::Locate(env, folder.path() / "home/Documents");
  ASSERT_EQ(folders.layout, FolderLayout::Installed);

  session.InitializeFramework(folders, frame);
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(frame.caption, "Plant Start");  // read from the copied configuration
  // The start page is copied into the user's data folder and shown from there.
  EXPECT_EQ(frame.page, folder.path() / "home/.local/share/kestrion/StartUpOffline/htm/main.htm");
  EXPECT_TRUE(std::filesystem::is_regular_file(frame.page));
  EXPECT_EQ(log_file.CurrentFile().parent_path(), folder.path() / "home/.local/state/kestrion/Log");
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "home/.cache/kestrion/tmp"));

  session.Config().startup_title = "Changed";
  // SaveConfig returns 1 and writes to the user's config folder. The shipped file stays unchanged,
  // and no Log or ~tmp folder appears beside it.
  ASSERT_EQ(SaveConfig(session.Folders().config, session.Config(), prompter), 1);
  EXPECT_NE(folder.Read("home/.config/kestrion/Kestrion.xml").find("Title=\"Changed\""), std::string::npos);
  EXPECT_EQ(folder.Read("usr/share/kestrion/Kestrion.xml"), StrFormatConfig(""));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "usr/share/kestrion/Log"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "usr/share/kestrion/~tmp"));
}

// While a project is monitoring, close is refused with a plain notice rather than a question, and
// no projects are closed.
TEST_F(ShellSessionTest, CloseIsRefusedWhileMonitoringWithoutAsking) {
  WriteConfig();
  session.InitializeFramework(folder.path(), frame);
  FakeCloseHost host;
  host.monitoring = true;
  EXPECT_FALSE(session.RequestClose(host, clock.Now()));
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, msg::kMonitoringOnExit);
  EXPECT_FALSE(prompter.shown[0].question);
  EXPECT_EQ(host.close_calls, 0);
}

// Close is tried three times. Answering No stops before projects are closed. Yes with the host
// cancelling keeps the hub open and the scratch files in place. Yes with closing allowed shuts the
// hub, so WriteLog returns 1. It also saves the layout, deletes the loose file in ~tmp but not the
// file in its subfolder, and removes the backdated log.
TEST_F(ShellSessionTest, CloseSequence) {
  WriteConfig();
  session.InitializeFramework(folder.path(), frame);
  folder.Write("~tmp/scratch.xml", "x");
  folder.Write("~tmp/keep/inner.txt", "x");
  std::filesystem::path old_log = folder.Write("Log/2000_01_01_000000.log", "old");
  // Backdated 30 days, well past the 14 days kept under EraseOldLogFileDays.
  std::filesystem::last_write_time(old_log, std::filesystem::file_time_type::clock::now() - 24h * 30);

  FakeCloseHost host;
  prompter.answers = {PromptAnswer::No};
  EXPECT_FALSE(session.RequestClose(host, clock.Now()));
  EXPECT_EQ(host.close_calls, 0);

  host.cancel_close = true;
  prompter.answers = {PromptAnswer::Yes};
  EXPECT_FALSE(session.RequestClose(host, clock.Now()));
  EXPECT_FALSE(hub.IsShutdown());   // a cancelled close takes entries again
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "~tmp/scratch.xml"));

  host.cancel_close = false;
  prompter.answers = {PromptAnswer::Yes};
  EXPECT_TRUE(session.RequestClose(host, clock.Now()));
  EXPECT_TRUE(hub.IsShutdown());
  EXPECT_EQ(hub.WriteLog(1, "Kestrion", "after close"), 1);
  EXPECT_TRUE(host.layout_saved);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "~tmp/scratch.xml"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "~tmp/keep/inner.txt"));
  EXPECT_FALSE(std::filesystem::exists(old_log));
  // The terminate question is the last thing shown, so nothing follows a successful close.
  EXPECT_EQ(prompter.shown.back().text, msg::kTerminateQuestion);
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

// ReportResourceError wraps the text in a fixed resource-shortage sentence, while
// ReportGeneralError uses the text as given. show controls the message box and log controls an
// Error-category line from source Kestrion, each on its own. Both carry the code in the form the
// expected strings show.
TEST(ErrorReporters, BoxAndLogLinesFollowTheSwitches) {
  struct Case {
    bool resource, show, log;
    const char* box;
    const char* line;
  } cases[] = {
      {true, true, true, "Failed to create Dialog because of resource lack. Error Code: -5123",
       "[Error Code: -5123] Failed to create Dialog because of resource lack. Loc: ConfigDlg. "},
      {true, false, true, nullptr,
       "[Error Code: -5123] Failed to create Dialog because of resource lack. Loc: ConfigDlg. "},
      {false, true, false, "Dialog. Error Code: -5123", nullptr},
      {false, true, true, "Dialog. Error Code: -5123", "[Error Code: -5123] Dialog. Loc: ConfigDlg."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box ? c.box : c.line);
    test::RecordingLog log;
    ScriptedPrompter prompter;
    // The two reporters share one signature, so a single function pointer picks between them.
    auto report = c.resource ? ReportResourceError : ReportGeneralError;
    report(prompter, -5123, "ConfigDlg", "Dialog", c.show, c.log);
    EXPECT_EQ(prompter.Texts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), c.line ? 1u : 0u);
    if (c.line) {
      EXPECT_EQ(entries[0].message, c.line);
      EXPECT_EQ(entries[0].category, 0);
      EXPECT_EQ(entries[0].source, "Kestrion");
    }
  }
}

}  // namespace
}  // namespace kestrion
