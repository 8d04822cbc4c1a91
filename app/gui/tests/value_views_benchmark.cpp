// Refresh cost of the Process Image tab: one station of 64 sixteen-channel
// digital input modules (a simulated station over Modbus TCP, polled by the
// driver library every 100 ms), the adapter selected so that every module row
// and its 16 channel rows are in the grid, expanded, and the tab refreshed
// every 100 ms as the project's timer would (View Update Time 100 ms).
//
//   build/tests/value_views_benchmark [SECONDS]      (default 20 s)
//
// Measured per refresh, on the GUI thread: the thread's CPU time of the
// refresh (the copy of the station's areas from the driver, the rows' update,
// the grid's change notices) plus every paint of the grid that follows it
// before the next refresh; and the wall time of the refresh itself (without
// the painting). Reports the count, median, 99th percentile and maximum. Left
// out: the first 2 s (connection, first poll), the last refresh (its painting
// is not waited for), the driver's and the simulator's own threads, and the
// project tree and status timer (the tab alone is measured).
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "catalog/catalog.h"
#include "core/log.h"
#include "core/prompter.h"
#include "online/binding.h"
#include "online/process_image_model.h"
#include "project/display_text.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"
#include "stationsim/tcp_server.h"
#include "value_grid.h"
#include "value_views.h"

namespace {

using namespace kestrion;

constexpr int kModules = 64;
constexpr int kUpdateMs = 100;
constexpr const char* kModel = "ZX-1216";   // 16 DI elements

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// Counts the CPU time of every paint of one widget (the grid's viewport).
class MeteredApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (receiver != metered || event->type() != QEvent::Paint) return QApplication::notify(receiver, event);
    const double c0 = ThreadCpuMs();
    const bool done = QApplication::notify(receiver, event);
    paint_ms += ThreadCpuMs() - c0;
    return done;
  }
  QObject* metered = nullptr;
  double paint_ms = 0.0;
};

// Log lines are dropped: the refresh is measured, not the log.
class NullLog : public LogWriter {
 public:
  int WriteLog(int, std::string_view, std::string_view message) override {
    if (++count_ <= 400 && message.find("rror") != std::string_view::npos) std::fprintf(stderr, "log: %.*s\n", static_cast<int>(message.size()), message.data());
    return 0;
  }

 private:
  std::atomic<int> count_{0};
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  MeteredApp app(argc, argv);
  NullLog log;
  InstallLogWriter(&log);
  Catalog catalog;
  if (catalog.LoadAll(KESTRION_TEST_DIST, "Eng") != 1) return 1;

  std::string error;
  const auto config = stationsim::StationFromCatalog(catalog, "ZX-3140", std::vector<std::string>(kModules, kModel), &error);
  if (!config) {
    std::fprintf(stderr, "station: %s\n", error.c_str());
    return 1;
  }
  auto station = stationsim::Station::Create(*config);
  stationsim::TcpServer server;
  if (server.AddStation(station, "127.0.0.1", 0) || server.Start()) return 1;

  ProjectWorkspace workspace(catalog);
  DlopenDriverLoader loader;
  StreamPrompter prompter;
  DriverBinder binder(workspace, loader, prompter, OnlineSettings{KESTRION_TEST_DIST, {false, false, false, false}, "Eng"});
  ProjectNode& project = *workspace.CreateProject("Bench", "/tmp", "IDB_ModbusTCP");
  project.comm_interval = kUpdateMs;
  project.mon_update_time = kUpdateMs;
  AdapterNode* na = workspace.CreateAdapter(project, "NA_ZX-3140", "Station");
  for (int i = 0; i < kModules; ++i) workspace.CreateModule(na, "DI" + std::to_string(i + 1), std::string("IO_") + kModel);
  na->SetCommunication("127.0.0.1:" + std::to_string(server.Port(0)), "", "", "");
  workspace.RenumberProject(project, false);
  binder.BindProject(project);
  // Started as Start Monitoring starts an adapter, without its offline check
  // (64 modules exceed the adapter's power budget, which is not measured here).
  if (binder.StartMonitoring(*na, false) != 1) {
    std::fprintf(stderr, "monitoring did not start\n");
    return 1;
  }
  SetMonitoring(*na, true);
  SetMonitoring(project, true);

  BinderAreaSource source(binder);
  ProcessImageModel model(source);
  GridItemModel* grid = nullptr;
  GridItemModel::Access access;
  access.count = [&] { return static_cast<int>(model.Rows().size()); };
  access.parent = [&](int row) { return model.Rows()[static_cast<size_t>(row)].parent; };
  access.text = [&](int row, int column) {
    const ProcessImageRow& r = model.Rows()[static_cast<size_t>(row)];
    const std::string* cells[] = {&r.label, &r.type, &r.project, &r.online, &r.unit};
    return column < 5 ? QString::fromStdString(*cells[column]) : QString();
  };
  access.editable = [](int) { return false; };
  access.rule = [](int) { return QString(); };
  access.choices = [](int) { return QStringList(); };
  access.commit = [](int, const QString&) { return false; };
  model.RefreshView(na, 1, kViewUser, kAnalogNormal);
  grid = new GridItemModel({"Channel Name", "Type", "Project Value", "Online Value", "Unit", " "}, kPiProject, access,
                           &app);
  ValueTabView view(grid, kProcessImageColumnWidths, 6, nullptr);
  view.resize(900, 700);
  view.show();
  view.ShowRebuilt();
  std::this_thread::sleep_for(std::chrono::seconds(2));

  std::vector<double> cpu_ms, wall_ms, rows_ms, paint_ms;
  app.metered = view.Tree()->viewport();
  int64_t cells = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The painting the previous refresh caused belongs to it.
    if (!cpu_ms.empty()) {
      paint_ms.push_back(app.paint_ms);
      cpu_ms.back() += app.paint_ms;
    }
    app.paint_ms = 0.0;
    const double cpu0 = ThreadCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    double rows_cpu = 0.0;
    cells += ApplyOnlineUpdate(*grid,
                               [&](std::vector<int>* changed) {
                                 const double c0 = ThreadCpuMs();
                                 model.UpdateOnlineValues(0, changed);
                                 rows_cpu = ThreadCpuMs() - c0;
                               },
                               kPiOnline, kPiUnit);
    rows_ms.push_back(rows_cpu);
    wall_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu_ms.push_back(ThreadCpuMs() - cpu0);
  });
  timer.start(kUpdateMs);
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  app.exec();
  timer.stop();
  if (cpu_ms.size() > paint_ms.size()) cpu_ms.pop_back();   // its painting was not waited for
  wall_ms.resize(cpu_ms.size());

  const size_t rows = model.Rows().size();
  int shown = 0;
  for (const ProcessImageRow& r : model.Rows()) shown += r.online.empty() ? 0 : 1;
  std::printf("cells with an online value: %d; module 1 row: \"%s\"\n", shown,
              rows > 1 ? model.Rows()[1].online.c_str() : "");
  std::printf("rows in the grid: %zu (%d modules x 16 channels + module rows + header)\n", rows, kModules);
  std::printf("refreshes: %zu in %d s (scheduled %d), rows changed per refresh: %.1f\n", cpu_ms.size(), seconds,
              seconds * 1000 / kUpdateMs, cpu_ms.empty() ? 0.0 : static_cast<double>(cells) / cpu_ms.size());
  std::printf("GUI thread CPU per refresh, painting included: median %.3f ms, p99 %.3f ms, max %.3f ms\n", Percentile(cpu_ms, 0.5),
              Percentile(cpu_ms, 0.99), Percentile(cpu_ms, 1.0));
  std::printf("  of it the rows' update (driver copy, reading, texts): median %.3f ms, p99 %.3f ms\n",
              Percentile(rows_ms, 0.5), Percentile(rows_ms, 0.99));
  std::printf("  of it painting the changed cells on screen: median %.3f ms, p99 %.3f ms\n",
              Percentile(paint_ms, 0.5), Percentile(paint_ms, 0.99));
  std::printf("wall time of the refresh (without painting): median %.3f ms, p99 %.3f ms, max %.3f ms\n", Percentile(wall_ms, 0.5),
              Percentile(wall_ms, 0.99), Percentile(wall_ms, 1.0));
  binder.StopMonitoring(*na, false);
  SetMonitoring(*na, false);
  SetMonitoring(project, false);
  server.Stop();
  InstallLogWriter(nullptr);
  return 0;
}
