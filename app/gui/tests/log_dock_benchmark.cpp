// Responsiveness of the log window under a flood of log entries:
//
//   xvfb-run -a build/tests/log_dock_benchmark      (or QT_QPA_PLATFORM=offscreen)
//
// Reports how long draining a burst of 10,000 queued entries takes, and how
// late a 10 ms timer on the GUI thread runs while another thread writes
// 10,000 entries per second for one second (the worst lateness). A window that
// stops handling events for a large part of that second shows it here.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/prompter.h"
#include "log_dock.h"
#include "shell/log_file.h"

using namespace kestrion;

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrion_dock_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("log_dock_benchmark: cannot make a temporary folder");
    return 1;
  }
  const std::filesystem::path folder = pattern;

  int failures = 0;
  {
    SystemClock clock;
    LogHub hub(clock);
    LogFile file(clock);
    file.SetProgramFolder(folder);
    LogPanel panel;
    LogRouter router(panel, file);
    LogSwitches switches;
    ScriptedPrompter prompter;
    LogDock dock(hub, panel, router, [&switches] { return switches; }, prompter);
    dock.resize(1000, 300);
    dock.show();

    // A burst of 10,000 queued entries.
    std::thread burst([&hub] {
      for (int i = 0; i < 10000; ++i) hub.WriteLog(i % 2, "Worker", "entry " + std::to_string(i));
    });
    burst.join();
    QElapsedTimer drain_timer;
    drain_timer.start();
    dock.DrainNow();
    const double drain_ms = static_cast<double>(drain_timer.nsecsElapsed()) / 1e6;

    // 10,000 entries per second for one second, paced in steps of ten.
    std::atomic<bool> writing{true};
    constexpr int kPerSecond = 10000;
    std::thread writer([&] {
      const auto begin = std::chrono::steady_clock::now();
      for (int i = 0; i < kPerSecond; ++i) {
        if (i % 10 == 0) std::this_thread::sleep_until(begin + std::chrono::microseconds(100 * i));
        hub.WriteLog(i % 2, "Worker", "paced " + std::to_string(i));
      }
      writing = false;
    });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QElapsedTimer elapsed;
    qint64 last_ns = 0;
    double max_late_ms = 0;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = elapsed.nsecsElapsed();
      if (last_ns != 0) max_late_ms = std::max(max_late_ms, static_cast<double>(now - last_ns) / 1e6 - 10.0);
      last_ns = now;
      ++ticks;
    });
    elapsed.start();
    tick.start();
    while (writing.load()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    writer.join();
    const double elapsed_ms = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    tick.stop();
    dock.DrainNow();
    const QAbstractItemModel* all = dock.Model(LogTab::All);
    const std::string newest = all->data(all->index(0, LogTableModel::kMessage)).toString().toStdString();
    if (newest != "paced 9999") {
      std::fprintf(stderr, "log_dock_benchmark: the newest row is \"%s\", not \"paced 9999\"\n", newest.c_str());
      ++failures;
    }

    std::printf("draining 10,000 queued entries: %.2f ms\n", drain_ms);
    std::printf("10,000 entries/s for %.0f ms: %d ticks of 10 ms, max lateness %.2f ms\n", elapsed_ms, ticks,
                max_late_ms);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return failures == 0 ? 0 : 1;
}
