// Pagewright: turns a documentation file set into a report. With --pdf or
// --xlsx it writes the file without any window; otherwise the options window
// opens on the "KIND*<main file>" argument.
#include <QApplication>
#include <QGuiApplication>

#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "headless.h"
#include "options_window.h"

namespace {

// The PDF writer builds every page's stream in memory and frees it again;
// with glibc's default thresholds the heap is handed back to the system and
// taken again hundreds of times in a large report (a third of its run time).
void KeepFreedMemoryForReuse() {
  constexpr int kTrimThreshold = 256 << 20;
  constexpr int kTopPad = 64 << 20;
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kTopPad);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrion::report;
  KeepFreedMemoryForReuse();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (IsHeadless(arguments)) {
    std::string usage_error;
    const std::optional<HeadlessOptions> options = ParseHeadless(arguments, &usage_error);
    if (!options) {
      std::cerr << "pagewright: " << usage_error << "\n" << kUsage;
      return kExitUsage;
    }
    // Fonts and images need a GUI application, but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunHeadless(*options);
  }
  QApplication app(argc, argv);
  // The caller hands over one text; a shell may have cut it at blanks.
  std::string command_line;
  for (const std::string& argument : arguments) command_line += (command_line.empty() ? "" : " ") + argument;
  OptionsWindow window(command_line);
  window.show();
  return app.exec();
}
