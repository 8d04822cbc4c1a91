// Scale benchmark: N simulated stations (a child process running stationsim's
// server) monitored by N driver instances, one per station as the program does
// for network adapters, each polling every 100 ms.
//
//   build/tests/tidewire_scale_benchmark [SECONDS] [N ...]     (default 10 s; 50 100 250)
//
// Counted strictly, per station against its own schedule: the station's first
// poll in the window fixes it (then every 100 ms); a scheduled poll is on time
// when the station sees one within 10 ms of its instant, and every scheduled
// poll counts, including those that never came. Reports per N: scheduled and
// seen polls per second, the share on time, the median and 99th percentile of
// the distance from schedule (of the polls seen near their instant), the
// driver's CPU time and the simulator's (a separate process) as shares of one
// core, and the driver's resident memory. Left out: the 2 s of start-up before
// the window, and the first poll of each station (it defines the schedule).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "driver_instance.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "testing/pipe_io.h"
#include "testing/poll_schedule.h"

namespace {

using namespace std::chrono;
using tidewire::DriverInstance;
using tidewire::ModuleInfo;

constexpr int kPeriodMs = 100;

stationsim::StationConfig BenchStation() {
  stationsim::StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.live_inputs = true;
  auto module = [](const char* category, uint16_t in_bytes, uint16_t out_bytes) {
    stationsim::ModuleConfig m;
    m.model = "M";
    m.category = category;
    m.priority = "A";
    m.input_bytes = in_bytes;
    m.output_bytes = out_bytes;
    return m;
  };
  c.modules = {module("SDI", 2, 0), module("SAI", 8, 0), module("SDO", 0, 2), module("SAO", 0, 8)};
  return c;
}

std::vector<ModuleInfo> BenchModuleList() {
  return {{0, "NA", "ZX-3140", 0, "", "", 0, 0, ""},
          {1, "IO", "01: M", 0, "", "", 2, 0, "SDI,A,1,0,16,0,0,DI,1"},
          {2, "IO", "02: M", 0, "", "", 8, 0, "SAI,A,16,0,64,0,0,AI,2"},
          {3, "IO", "03: M", 0, "", "", 0, 2, "SDO,A,0,1,0,16,0,DO,3"},
          {4, "IO", "04: M", 0, "", "", 0, 8, "SAO,A,0,16,0,64,0,AO,4"}};
}

using kestrion::test::ReadAll;
using kestrion::test::WriteAll;

struct Counts {
  kestrion::test::ScheduleCounts schedule;
  double cpu_seconds = 0;  // the simulator's CPU time in the window
};

double CpuSeconds();

// The child: serves n stations, reports their ports, records the connection
// tests (one per poll) and counts them against the schedule in the window the
// parent names; its own CPU time is taken over the same window.
[[noreturn]] void ServeStations(int n, int to_parent, int from_parent) {
  stationsim::TcpServer server;
  std::vector<std::shared_ptr<stationsim::Station>> stations;
  std::mutex mutex;
  std::vector<std::vector<int64_t>> times(n);  // system clock, microseconds
  for (int i = 0; i < n; ++i) {
    auto station = stationsim::Station::Create(BenchStation());
    station->SetRequestLogLimit(16);
    station->SetRequestSink([&, i](const stationsim::Station&, const stationsim::RequestRecord& r) {
      if (r.function != 8) return;
      std::lock_guard lock(mutex);
      times[i].push_back(duration_cast<microseconds>(r.time.time_since_epoch()).count());
    });
    if (server.AddStation(station, "127.0.0.1", 0)) _exit(2);
    stations.push_back(station);
  }
  if (server.Start()) _exit(3);
  for (int i = 0; i < n; ++i) {
    const uint16_t port = server.Port(i);
    WriteAll(to_parent, &port, sizeof port);
  }
  int64_t begin = 0, end = 0;
  if (!ReadAll(from_parent, &begin, sizeof begin)) _exit(4);
  const double cpu0 = CpuSeconds();
  if (!ReadAll(from_parent, &end, sizeof end)) _exit(4);
  const double cpu = CpuSeconds() - cpu0;
  server.Stop();
  Counts counts;
  {
    std::lock_guard lock(mutex);
    counts.schedule = kestrion::test::CountAgainstSchedule(times, begin, end, kPeriodMs * 1000, 10 * 1000);
  }
  counts.cpu_seconds = cpu;
  WriteAll(to_parent, &counts, sizeof counts);
  _exit(0);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

int64_t NowMicros() {
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

bool Run(int n, int seconds) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(up[0]);
    close(down[1]);
    ServeStations(n, up[1], down[0]);
  }
  close(up[1]);
  close(down[0]);
  std::vector<uint16_t> ports(n);
  for (int i = 0; i < n; ++i) {
    if (!ReadAll(up[0], &ports[i], sizeof ports[i])) return false;
  }

  std::vector<std::unique_ptr<DriverInstance>> instances;
  for (int i = 0; i < n; ++i) {
    auto instance = std::make_unique<DriverInstance>();
    instance->SetChannelProperty(kestrion::StrFormat("Station %d", i),
                                 kestrion::StrFormat("TCP\t127.0.0.1,%d,250,,,5,", ports[i]));
    instance->SetDeviceProperties(1, "ZX-3140", kestrion::StrFormat("%d\t0x1,1", kPeriodMs));
    instance->SetModuleList(1, BenchModuleList());
    instance->StartComm();
    instances.push_back(std::move(instance));
  }
  std::this_thread::sleep_for(2s);  // every channel connected, initial data read
  const long rss_before = ResidentKb();
  const int64_t begin = NowMicros();
  WriteAll(down[1], &begin, sizeof begin);
  const double cpu0 = CpuSeconds();
  const auto t0 = steady_clock::now();
  std::this_thread::sleep_for(seconds * 1s);
  const double cpu = CpuSeconds() - cpu0;
  const double elapsed = duration<double>(steady_clock::now() - t0).count();
  const long rss = ResidentKb();
  const int64_t end = NowMicros();
  WriteAll(down[1], &end, sizeof end);
  for (auto& instance : instances) instance->StopComm();
  Counts counts;
  const bool got = ReadAll(up[0], &counts, sizeof counts);
  int status = 0;
  waitpid(child, &status, 0);
  close(up[0]);
  close(down[1]);
  if (!got) return false;
  const kestrion::test::ScheduleCounts& polls = counts.schedule;
  const double percent = 100.0 / static_cast<double>(std::max<int64_t>(polls.scheduled, 1));
  std::printf("%5d  %9.1f  %9.1f  %6.2f %%  %6.2f ms  %6.2f ms  %7.1f %%  %7.1f %%  %7.1f MB (%.1f MB before)\n",
              n, static_cast<double>(polls.scheduled) / elapsed,
              static_cast<double>(polls.seen) / elapsed,
              static_cast<double>(polls.on_time) * percent, polls.median_us / 1000.0,
              polls.p99_us / 1000.0, 100.0 * cpu / elapsed, 100.0 * counts.cpu_seconds / elapsed,
              rss / 1024.0, rss_before / 1024.0);
  std::fflush(stdout);
  return true;
}

}  // namespace

// A whole number from 1 to max, or 0 when text is anything else.
int PositiveNumber(const char* text, int max) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 1 && value <= max ? static_cast<int>(value) : 0;
}

int main(int argc, char** argv) {
  const char* usage = "usage: tidewire_scale_benchmark [SECONDS] [STATIONS ...]   (default 10 s; 50 100 250)\n";
  const int seconds = argc > 1 ? PositiveNumber(argv[1], 3600) : 10;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(PositiveNumber(argv[i], 5000));
  if (seconds == 0 || std::find(counts.begin(), counts.end(), 0) != counts.end()) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (counts.empty()) counts = {50, 100, 250};
  std::printf("stations  scheduled/s  seen/s  on time  median  p99  driver CPU  simulator CPU  "
              "driver resident   (on time: within 10 ms of the station's schedule; CPU: of one core)\n");
  for (int n : counts) {
    if (!Run(n, seconds)) {
      std::fprintf(stderr, "run with %d stations failed\n", n);
      return 1;
    }
  }
  return 0;
}
