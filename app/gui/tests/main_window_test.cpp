/*
 * Exercises the main window on a temporary copy of the shipped program folder: title, docks,
 * selectors, start page, command enabling and shortcuts, tool and help launching, closing, and
 * Korean texts. The fixture copies Kestrion.xml and the StartUpOffline pages into a fresh folder
 * and sends global log writes to its own hub. Each test builds its own MainWindow over the
 * fixture's session, prompter and log objects, and most then call InitializeFramework on that
 * folder. The ScriptedPrompter records every text shown and supplies answers, and the
 * start_program and open_url hooks are replaced so that nothing is really launched.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTranslator>
#include <QComboBox>
#include <QDockWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "core/clock.h"
#include "core/log.h"
#include "core/xml_reader.h"
#include "log_dock.h"
#include "shell/messages.h"
#include "ui_text.h"

namespace kestrion {
namespace {

// A program folder with the shipped data and configuration.
class ProgramFolderFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order, so folder_ is set before this body runs, and clock_
  // and panel_ exist before the hub, log file and router that take them.
  ProgramFolderFixture()
      : folder_(std::filesystem::temp_directory_path() / ("kestrion-gui-" + std::to_string(std::random_device{}()))),
        hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    const std::filesystem::path dist = KESTRION_TEST_DIST;
    std::filesystem::create_directories(folder_);
    std::filesystem::copy(dist / "Kestrion.xml", folder_ / "Kestrion.xml");
    std::filesystem::copy(dist / "StartUpOffline", folder_ / "StartUpOffline",
                          std::filesystem::copy_options::recursive);
    // Global log writes go to this hub until the destructor uninstalls it, which happens before
    // the hub itself is destroyed.
    InstallLogWriter(&hub_);
  }
  ~ProgramFolderFixture() override {
    InstallLogWriter(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  SystemClock clock_;
  ScriptedPrompter prompter_;
  LogHub hub_;
  LogFile log_file_;
  LogPanel panel_;
  LogRouter router_;
  ShellSession session_;
};

TEST_F(ProgramFolderFixture, StartedWindowShowsTitleDocksSelectorsAndStartPage) {
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.show();
  // The window is shown before InitializeFramework, and DrainNow moves the startup entries into
  // the panel so they can be read at once.
  session_.InitializeFramework(folder_, window);
  window.LogBar()->DrainNow();

  EXPECT_EQ(window.windowTitle(), "Kestrion [Version:1.0.0.0]");
  QStringList docks;
  for (QDockWidget* dock : window.findChildren<QDockWidget*>()) docks << dock->windowTitle();
  // Sorting keeps the check independent of the order findChildren returns the docks in.
  docks.sort();
  EXPECT_EQ(docks, (QStringList{"Log Message", "NA & IO List", "Project Window"}));

  ASSERT_EQ(window.ViewModeBox()->count(), 3);
  EXPECT_EQ(window.ViewModeBox()->itemText(2), "Product, Desc View");
  ASSERT_EQ(window.AnalogModeBox()->count(), 3);
  EXPECT_EQ(window.AnalogModeBox()->itemText(1), "Analog Raw Value (Dec)");

  QTabWidget* view = window.MainView();
  ASSERT_EQ(view->count(), 6);
  EXPECT_EQ(view->tabText(0), "Ostrand Homepage");
  EXPECT_EQ(view->tabText(5), "Comment");
  auto* start = qobject_cast<QTextBrowser*>(view->widget(0));
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->source().toLocalFile().endsWith("StartUpOffline/htm/main.htm"));
  EXPECT_TRUE(start->toPlainText().contains("Getting started"));

  const auto& rows = panel_.Rows(LogTab::General);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().message, "Kestrion is started. ProductVerson: 1.0.0.0. ProductVersion: 1.0.0.0.");
  EXPECT_TRUE(prompter_.shown.empty());
}

// No framework is initialized here. On the Parameter tab a pick is refused: the box falls back to
// index 0 and one message is shown. On the process image tab the same pick sticks and nothing more
// is shown.
TEST_F(ProgramFolderFixture, AnalogSelectorChangesOnlyOnTheProcessImageTab) {
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.MainView()->setCurrentIndex(3);   // "Parameter"
  window.AnalogModeBox()->setCurrentIndex(2);
  EXPECT_EQ(window.AnalogModeBox()->currentIndex(), 0);
  EXPECT_EQ(window.AnalogDisplayMode(), 0);
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{msg::kOnlyOnProcessImage});

  window.MainView()->setCurrentIndex(kProcessImageTab);
  window.AnalogModeBox()->setCurrentIndex(2);
  EXPECT_EQ(window.AnalogDisplayMode(), 2);
  EXPECT_EQ(prompter_.shown.size(), 1u);
}

TEST_F(ProgramFolderFixture, CommandsWithoutTheirHandlerYetAreDisabled) {
  // Before the catalog is attached only the window's own commands can run.
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  // Commands that need the catalog are off but already carry their shortcuts; the window's own
  // commands are on.
  struct Case {
    CommandId id;
    const char* shortcut;
    bool enabled;
  } cases[] = {
      {CommandId::FileNew, "Ctrl+N", false},
      {CommandId::DocumentProject, "Shift+P", false},
      {CommandId::CheckAdapter, "Ctrl+Shift+A", false},
      {CommandId::AddFolder, "Ctrl+F", false},
      {CommandId::StopMonitoring, "Shift+O", false},
      {CommandId::ModbusMessenger, "Shift+B", false},
      {CommandId::Exit, "", true},
      {CommandId::Configuration, "", true},
      {CommandId::HelpManual, "F1", true},
      {CommandId::About, "", true},
      {CommandId::ShowToolBox, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FindCommand(c.id).text);
    QAction* action = window.Action(c.id);
    EXPECT_EQ(action->shortcut().toString(), QString(c.shortcut));
    EXPECT_EQ(action->isEnabled(), c.enabled);
  }
}

// BootpSvr is given owner permissions and is started; the helper file exists without them, so it
// is reported as not installed and start_program is never called. start_program only records the
// path, and its return value chooses between success and the could-not-start message.
TEST_F(ProgramFolderFixture, ToolsStartOnlyAnExecutableOfTheirNameInTheToolsFolder) {
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  session_.InitializeFramework(folder_, window);
  const std::filesystem::path tools = folder_ / "Tools";
  std::filesystem::create_directories(tools);
  std::ofstream(tools / "BootpSvr") << "#!/bin/sh\n";
  std::filesystem::permissions(tools / "BootpSvr", std::filesystem::perms::owner_all);
  std::ofstream(tools / "ZT_4421_Position_Table_Setting_Helper") << "not a program\n";   // not executable
  std::vector<QString> started;
  bool starts = true;
  window.start_program = [&](const QString& program) {
    started.push_back(program);
    return starts;
  };
  // Drops whatever initialization showed, so only this test's messages are compared.
  prompter_.shown.clear();

  window.Action(CommandId::BootpServer)->trigger();
  ASSERT_EQ(started, std::vector<QString>{QString::fromStdString((tools / "BootpSvr").string())});
  EXPECT_TRUE(prompter_.shown.empty());

  window.Action(CommandId::PositionTableHelper)->trigger();
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(prompter_.Texts(),
            std::vector<std::string>{"The tool ZT_4421_Position_Table_Setting_Helper is not installed with this program."});

  starts = false;
  prompter_.shown.clear();
  window.Action(CommandId::BootpServer)->trigger();
  EXPECT_EQ(prompter_.Texts(),
            std::vector<std::string>{"The tool could not be started. Program: " + (tools / "BootpSvr").string()});
}

// The Help folder is copied in because these commands open local files under it; open_url records
// each URL and reports success, so no browser opens. About reports the version through the
// prompter.
TEST_F(ProgramFolderFixture, HelpCommandsOpenTheirPagesAndAboutShowsTheVersion) {
  std::filesystem::copy(std::filesystem::path(KESTRION_TEST_DIST) / "Help", folder_ / "Help");
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  session_.InitializeFramework(folder_, window);
  std::vector<QUrl> opened;
  window.open_url = [&](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  prompter_.shown.clear();
  const std::pair<CommandId, const char*> pages[] = {{CommandId::HelpManual, "Introduction.htm"},
                                                     {CommandId::HelpTechnicalData, "Varnex Information.htm"}};
  for (const auto& [id, page] : pages) {
    window.Action(id)->trigger();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().toLocalFile().toStdString(), (folder_ / "Help" / page).string());
  }
  EXPECT_TRUE(prompter_.shown.empty());
  window.Action(CommandId::About)->trigger();
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{"Kestrion Version 1.0.0.0"});
}

TEST_F(ProgramFolderFixture, ClosingAsksAndStopsTheLog) {
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  window.show();
  session_.InitializeFramework(folder_, window);
  // Answered No, the terminate question makes close() fail and the window stays visible; answered
  // Yes, it closes. The question is asked once per attempt.
  prompter_.answers = {PromptAnswer::No};
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  prompter_.answers = {PromptAnswer::Yes};
  EXPECT_TRUE(window.close());
  EXPECT_EQ(WriteLog(LogCategory::General, "Kestrion", "late"), 1);
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{msg::kTerminateQuestion, msg::kTerminateQuestion}));
}

// Korean menus and dialogs: the shown texts change, the command paths do not.
class KoreanWindowTest : public ProgramFolderFixture {
 protected:
  // One QApplication serves the whole process, so the translators left as children of the
  // application are removed and deleted here, keeping later tests in English.
  ~KoreanWindowTest() override {
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
};

// The translation is installed before the window is built, so menus, actions and tabs take Korean
// texts at construction, while Action still finds commands by id.
TEST_F(KoreanWindowTest, MenusAreKoreanAndCommandsAreStillFoundByTheirIds) {
  ASSERT_TRUE(InstallUiTranslation(*QCoreApplication::instance(), "Kor"));
  MainWindow window(session_, hub_, panel_, router_, log_file_, prompter_);
  EXPECT_EQ(window.menuBar()->actions().at(0)->text(), QString::fromUtf8("파일(&F)"));
  QAction* save = window.Action(CommandId::FileSave);
  EXPECT_EQ(save->text(), QString::fromUtf8("저장(&S)"));
  EXPECT_EQ(window.MainView()->tabText(2), QString::fromUtf8("프로세스 이미지"));
  // A text without a translation stays English.
  EXPECT_EQ(UiText("no such text"), "no such text");
}

// Eng and Deu install nothing, and UiText then returns the English text unchanged.
TEST(UiTranslation, OnlyKoreanInstallsATranslation) {
  EXPECT_FALSE(InstallUiTranslation(*QCoreApplication::instance(), "Eng"));
  EXPECT_FALSE(InstallUiTranslation(*QCoreApplication::instance(), "Deu"));
  EXPECT_EQ(UiText("&File"), "&File");
}

// Where the catalog's text tables already name a thing in Korean, the
// program's menus and dialogs use the same words.
TEST(UiTranslation, KoreanTextsAgreeWithTheCatalogTextTables) {
  // Pairs the catalog's English and Korean texts by TextId into an English-to-Korean map, then
  // checks each entry against the compiled translation loaded from resources. The overlap count
  // must be above zero so the comparison is never empty.
  const std::filesystem::path products = std::filesystem::path(KESTRION_TEST_DIST) / "Products";
  auto values = [](const std::filesystem::path& file) {
    std::map<std::string, std::string> by_id;
    std::optional<XmlDocument> doc = XmlDocument::Load(file);
    EXPECT_TRUE(doc) << file;
    // A file that fails to load records a failure and yields an empty map.
    if (!doc) return by_id;
    for (XmlNodePtr text : doc->FindAll("/TextList/Text")) {
      // A missing attribute becomes an empty string, and a repeated TextId keeps its last value.
      by_id[Attribute(text, "TextId").value_or("")] = Attribute(text, "Value").value_or("");
    }
    return by_id;
  };
  const auto english = values(products / "listTextIdEng.xml");
  const auto korean = values(products / "listTextIdKor.xml");
  std::map<std::string, std::string> table_korean;   // English value -> Korean value
  for (const auto& [id, text] : english) {
    // Texts that are identical in both languages are left out.
    if (korean.count(id) && korean.at(id) != text) table_korean[text] = korean.at(id);
  }

  QTranslator translator;
  ASSERT_TRUE(translator.load(":/i18n/kestrion_ko.qm"));
  int overlaps = 0;
  for (const auto& [source, expected] : table_korean) {
    const QString shown = translator.translate("Kestrion", source.c_str());
    if (shown.isEmpty()) continue;   // not a text of the program's own
    ++overlaps;
    EXPECT_EQ(shown.toStdString(), expected) << source;
  }
  EXPECT_GT(overlaps, 0);
}

}  // namespace
}  // namespace kestrion
