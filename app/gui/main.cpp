// Kestrion: the Qt desktop program.
#include <QApplication>
#include <QTimer>
#include <clocale>

#include "core/clock.h"
#include "core/log.h"
#include "core/paths.h"
#include "main_window.h"
#include "qt_prompter.h"
#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "shell/log_panel.h"
#include "shell/shell_session.h"
#include "shell/single_instance.h"

int main(int argc, char** argv) {
  using namespace kestrion;
  QApplication app(argc, argv);
  // Qt adopts the user's locale; numbers in files and texts must not.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Kestrion");
  QApplication::setOrganizationName("Ostrand");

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

  int result = 0;
  {
    MainWindow window(session, hub, panel, router, log_file, prompter);
    prompter.SetParent(&window);
    window.show();
    QTimer::singleShot(0, &window, [&] { session.InitializeFramework(ProgramFolder(), window); });
    result = app.exec();
  }
  InstallLogWriter(nullptr);
  return result;
}
