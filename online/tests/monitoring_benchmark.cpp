// Monitoring benchmark through the online layer: N simulated stations (a child
// process serving them, so that its CPU time is not counted) in one project,
// bound and started by the program's online layer with the real driver
// library, polled every 100 ms; the refresh timer copies every adapter's input
// and output areas every 500 ms and the status timer runs every second, as the
// main window's timers would.
//
//   build/tests/online_monitoring_benchmark [SECONDS] [N]     (default 10 s, 100 stations)
//
// Counted strictly, per station against its own schedule: the station's first
// poll in the window fixes it (then every 100 ms); a scheduled poll is on time
// when the station sees one within 10 ms of its instant, and every scheduled
// poll counts, including those that never came. Reports the polls per second
// seen against scheduled, the share on time with the median and 99th
// percentile distance from schedule, the requests per poll, the CPU time of
// this whole process as a share of one core, and how late the refresh timer
// ran. Left out: the 2 s of start-up before the window, the first poll of each
// station (it defines the schedule), drawing the views (the values are copied,
// not shown), and the simulator's own CPU.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalog/catalog.h"
#include "core/log.h"
#include "core/prompter.h"
#include "online/binding.h"
#include "online/monitoring.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "testing/pipe_io.h"
#include "testing/poll_schedule.h"

namespace {

using namespace std::chrono;
using namespace kestrion;

constexpr int kPeriodMs = 100;
constexpr int kViewUpdateMs = 500;
const std::vector<std::string> kModules = {"ZX-1204", "ZX-2208", "ZX-3204", "ZX-4204"};

using kestrion::test::ReadAll;
using kestrion::test::WriteAll;

struct Counts {
  kestrion::test::ScheduleCounts polls;
  int64_t requests = 0;   // every request inside the window
};

int64_t NowMicros() { return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(); }

// The child: serves n stations, reports their ports, and records every
// request and the connection tests (one per poll) to count them in the
// window the parent names.
[[noreturn]] void ServeStations(const Catalog& catalog, int n, int to_parent, int from_parent) {
  std::string error;
  const std::optional<stationsim::StationConfig> config =
      stationsim::StationFromCatalog(catalog, "ZX-3140", kModules, &error);
  if (!config) _exit(5);
  stationsim::TcpServer server;
  std::vector<std::shared_ptr<stationsim::Station>> stations;
  std::mutex mutex;
  std::vector<std::vector<int64_t>> times(static_cast<size_t>(n));
  std::vector<int64_t> all_requests;
  for (int i = 0; i < n; ++i) {
    auto station = stationsim::Station::Create(*config);
    station->SetRequestLogLimit(16);
    station->SetRequestSink([&, i](const stationsim::Station&, const stationsim::RequestRecord& r) {
      const int64_t at = duration_cast<microseconds>(r.time.time_since_epoch()).count();
      std::lock_guard lock(mutex);
      all_requests.push_back(at);
      if (r.function == 8) times[static_cast<size_t>(i)].push_back(at);
    });
    if (server.AddStation(station, "127.0.0.1", 0)) _exit(2);
    stations.push_back(station);
  }
  if (server.Start()) _exit(3);
  for (int i = 0; i < n; ++i) {
    const uint16_t port = server.Port(static_cast<size_t>(i));
    WriteAll(to_parent, &port, sizeof port);
  }
  int64_t window[2];
  if (!ReadAll(from_parent, window, sizeof window)) _exit(4);
  server.Stop();
  Counts counts;
  {
    std::lock_guard lock(mutex);
    counts.requests = std::count_if(all_requests.begin(), all_requests.end(),
                                    [&](int64_t at) { return at >= window[0] && at <= window[1]; });
    counts.polls = kestrion::test::CountAgainstSchedule(times, window[0], window[1], kPeriodMs * 1000, 10 * 1000);
  }
  WriteAll(to_parent, &counts, sizeof counts);
  _exit(0);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Log lines are dropped: the benchmark measures monitoring, not the log.
class NullLog : public LogWriter {
 public:
  int WriteLog(int, std::string_view, std::string_view) override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int n = argc > 2 ? std::atoi(argv[2]) : 100;
  NullLog log;
  InstallLogWriter(&log);
  Catalog catalog;
  if (catalog.LoadAll(KESTRION_TEST_DIST, "Eng") != 1) return 1;

  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(up[0]);
    close(down[1]);
    ServeStations(catalog, n, up[1], down[0]);
  }
  close(up[1]);
  close(down[0]);
  std::vector<uint16_t> ports(static_cast<size_t>(n));
  for (uint16_t& port : ports) {
    if (!ReadAll(up[0], &port, sizeof port)) return 1;
  }

  int result = 0;
  {
    ProjectWorkspace workspace(catalog);
    DlopenDriverLoader loader;
    StreamPrompter prompter;
    DriverBinder binder(workspace, loader, prompter, OnlineSettings{KESTRION_TEST_DIST, {false, false, false, false}, "Eng"});
    MonitorHost host;
    ProjectMonitor monitor(binder, host);
    ProjectNode& project = *workspace.CreateProject("Bench", "/tmp", "IDB_ModbusTCP");
    project.comm_interval = kPeriodMs;
    project.mon_update_time = kViewUpdateMs;
    for (int i = 0; i < n; ++i) {
      AdapterNode* na = workspace.CreateAdapter(project, "NA_ZX-3140", "S" + std::to_string(i + 1));
      for (const std::string& io : kModules) workspace.CreateModule(na, io, "IO_" + io);
      na->SetCommunication("127.0.0.1:" + std::to_string(ports[static_cast<size_t>(i)]), "", "", "");
    }
    binder.BindProject(project);
    if (monitor.Start(project) != 1) {
      std::fprintf(stderr, "monitoring did not start\n");
      return 1;
    }
    std::this_thread::sleep_for(2s);   // every channel connected, initial data read

    const int64_t window_start = NowMicros();
    const double cpu0 = CpuSeconds();
    const auto t0 = steady_clock::now();
    const auto end = t0 + seconds * 1s;
    auto next_refresh = t0;
    auto next_status = t0;
    std::vector<double> refresh_late_ms;
    while (steady_clock::now() < end) {
      const auto now = steady_clock::now();
      if (now >= next_refresh) {
        refresh_late_ms.push_back(duration<double, std::milli>(now - next_refresh).count());
        for (const auto& adapter : project.Adapters()) {
          binder.GetOnlineData(*adapter, true, kAreaInput, 0, "bench", false, false);
          binder.GetOnlineData(*adapter, true, kAreaOutput, 0, "bench", false, false);
        }
        next_refresh += milliseconds(kViewUpdateMs);
      }
      if (now >= next_status) {
        monitor.UpdateCommStatusOfAllProjects();
        next_status += 1s;
      }
      std::this_thread::sleep_until(std::min(next_refresh, next_status));
    }
    const double cpu = CpuSeconds() - cpu0;
    const double elapsed = duration<double>(steady_clock::now() - t0).count();
    const int64_t window[2] = {window_start, NowMicros()};
    const int communicating = monitor.CommunicatingCount();
    monitor.Stop(project, false);

    WriteAll(down[1], window, sizeof window);
    Counts counts;
    if (!ReadAll(up[0], &counts, sizeof counts)) result = 1;
    const kestrion::test::ScheduleCounts& polls = counts.polls;
    std::sort(refresh_late_ms.begin(), refresh_late_ms.end());
    std::printf("stations %d, %d s window, poll %d ms, view update %d ms\n", n, seconds, kPeriodMs, kViewUpdateMs);
    std::printf("  communicating adapters at the end: %d of %d\n", communicating, n);
    std::printf("  polls: %.1f/s seen of %.1f/s scheduled; on time (within 10 ms of schedule) %.2f %% of %lld "
                "scheduled; distance from schedule median %.2f ms, p99 %.2f ms\n",
                static_cast<double>(polls.seen) / elapsed, static_cast<double>(polls.scheduled) / elapsed,
                100.0 * static_cast<double>(polls.on_time) / static_cast<double>(std::max<int64_t>(polls.scheduled, 1)),
                static_cast<long long>(polls.scheduled), polls.median_us / 1000.0, polls.p99_us / 1000.0);
    std::printf("  requests per poll: %.2f\n",
                polls.seen ? static_cast<double>(counts.requests) / static_cast<double>(polls.seen) : 0.0);
    std::printf("  CPU of the whole process: %.1f %% of one core\n", 100.0 * cpu / elapsed);
    if (!refresh_late_ms.empty()) {
      std::printf("  refresh timer late: median %.2f ms, max %.2f ms over %zu ticks\n",
                  refresh_late_ms[refresh_late_ms.size() / 2], refresh_late_ms.back(), refresh_late_ms.size());
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  InstallLogWriter(nullptr);
  return result;
}
