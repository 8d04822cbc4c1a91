// Kestrion: the Qt desktop program.
#include <QApplication>
#include <QStandardPaths>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <string_view>

#include "catalog/catalog.h"
#include "catalog_dock.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "demo_plant.h"
#include "main_window.h"
#include "project_commands.h"
#include "qt_prompter.h"
#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "shell/log_panel.h"
#include "shell/shell_session.h"
#include "shell/single_instance.h"
#include "shell/config_file.h"
#include "ui_text.h"

namespace {

// The catalog readers of the start-up chain, after the configuration file:
// text table, error table, adapters, modules. The tool box shows each list as
// soon as it is read.
void AddCatalogReaders(kestrion::ShellSession& session, kestrion::Catalog& catalog,
                       kestrion::CatalogDock* tool_box) {
  using namespace kestrion;
  const auto products = [&session] { return session.Folders().products; };
  const auto show = [&catalog, tool_box] {
    if (tool_box) tool_box->Populate(catalog);
  };
  session.AddStartupReader({"text table", [&session, &catalog, products] {
                              return catalog.ParseTextIdFile(TextTablePath(products(), session.Config().language));
                            }});
  session.AddStartupReader({"error table", [&session, &catalog, products] {
                              return catalog.ParseErrorFile(ErrorTablePath(products(), session.Config().language));
                            }});
  session.AddStartupReader({"adapter catalog", [&catalog, products, show] {
                              const int result = catalog.ParseNAFiles(products() / "listNA.xml");
                              show();
                              return result;
                            }});
  session.AddStartupReader({"module catalog", [&catalog, products, show] {
                              const int result = catalog.ParseIOFiles(products() / "listIO.xml");
                              show();
                              return result;
                            }});
}

// After the start-up chain: the demo plant (its simulator first, so that the
// project can go online at once) and the projects named on the command line.
void OpenStartFiles(const kestrion::StartOptions& options, kestrion::DemoPlant& demo, kestrion::MainWindow& window,
                    kestrion::Prompter& prompter) {
  using namespace kestrion;
  std::vector<std::filesystem::path> files;
  if (options.demo) {
    const std::filesystem::path project = DemoProjectFile(ProgramFolder());
    const std::filesystem::path program_dir = QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(project, ec)) {
      prompter.ShowMessage(StrFormat(guitext::kDemoNoProject, project.string().c_str()), PromptIcon::Error,
                           guitext::kDemoCaption);
    } else {
      const std::optional<std::filesystem::path> simulator = FindStationSimulator(program_dir);
      std::optional<std::string> failed =
          simulator ? demo.Start(*simulator, project)
                    : StrFormat(guitext::kDemoNoSimulator, program_dir.string().c_str());
      if (failed) prompter.ShowMessage(*failed, PromptIcon::Warning, guitext::kDemoCaption);
      files.push_back(project);
    }
  }
  files.insert(files.end(), options.files.begin(), options.files.end());
  for (const std::filesystem::path& file : files) window.Projects()->OpenRecent(file.string());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrion;
  // The help needs no display: answered before Qt looks for one.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(StartUsageText().c_str(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  // Qt adopts the user's locale; numbers in files and texts must not.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Kestrion");
  QApplication::setOrganizationName("Ostrand");
  // The desktop entry the installed package ships: the desktop takes the
  // window's icon and name from it.
  QGuiApplication::setDesktopFileName("example.ostrand.Kestrion");
  const StartOptions options = ParseStartOptions(QApplication::arguments());
  if (options.help || !options.error.empty()) {
    std::fputs(options.help ? StartUsageText().c_str() : options.error.c_str(), options.help ? stdout : stderr);
    return options.help ? 0 : 2;
  }
  // Menus and dialogs are built once, so their language is the one configured
  // at start-up; the start-up chain reads the rest of the file later.
  const WorkingFolders folders = WorkingFolders::Locate(
      FolderEnvironment::FromProcess(),
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
  InstallUiTranslation(app, ConfiguredLanguage(folders.ConfigFile()));

  QtPrompter prompter;
  std::optional<SingleInstanceLock> instance;
  if (!EnsureSingleInstance(instance, prompter)) return 1;

  SystemClock clock;
  LogHub hub(clock);
  InstallLogWriter(&hub);
  LogFile log_file(clock);
  LogPanel panel;
  LogRouter router(panel, log_file);
  ShellSession session(prompter, hub, log_file);
  // Built once at start-up and kept until exit: projects point into it.
  Catalog catalog(&prompter);

  int result = 0;
  DemoPlant demo;  // outlives the window: stopped after the close sequence
  {
    MainWindow window(session, hub, panel, router, log_file, prompter);
    AddCatalogReaders(session, catalog, window.findChild<CatalogDock*>());
    window.AttachCatalog(catalog);
    prompter.SetParent(&window);
    window.show();
    QTimer::singleShot(0, &window, [&] {
      session.InitializeFramework(folders, window);
      OpenStartFiles(options, demo, window, prompter);
    });
    result = app.exec();
  }
  InstallLogWriter(nullptr);
  return result;
}
