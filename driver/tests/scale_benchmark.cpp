// Scale benchmark: N simulated stations (a child process running stationsim's
// server) monitored by N driver instances, one per station as the program does
// for network adapters, each polling every 100 ms.
//
//   build/tests/tidewire_scale_benchmark [SECONDS] [N ...]     (default 10 s; 50 100 250)
//
// Reports per N: polls per second achieved against scheduled, the share of polls
// that came on time (at most one 10 ms tick late), the driver process's CPU time
// as a share of one core, and its resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct Counts {
  int64_t polls = 0;
  int64_t intervals = 0;
  int64_t on_time = 0;
};

// The child: serves n stations, reports their ports, records the connection
// tests (one per poll) and counts those inside the window the parent names.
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
  int64_t window[2];
  if (!ReadAll(from_parent, window, sizeof window)) _exit(4);
  server.Stop();
  Counts counts;
  for (const auto& t : times) {
    int64_t last = -1;
    for (int64_t at : t) {
      if (at < window[0] || at > window[1]) continue;
      ++counts.polls;
      if (last >= 0) {
        ++counts.intervals;
        counts.on_time += (at - last) <= (kPeriodMs + 10) * 1000;
      }
      last = at;
    }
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
  const int64_t window[2] = {NowMicros(), 0};
  const double cpu0 = CpuSeconds();
  const auto t0 = steady_clock::now();
  std::this_thread::sleep_for(seconds * 1s);
  const double cpu = CpuSeconds() - cpu0;
  const double elapsed = duration<double>(steady_clock::now() - t0).count();
  const long rss = ResidentKb();
  const int64_t window_end[2] = {window[0], NowMicros()};
  for (auto& instance : instances) instance->StopComm();
  WriteAll(down[1], window_end, sizeof window_end);
  Counts counts;
  const bool got = ReadAll(up[0], &counts, sizeof counts);
  int status = 0;
  waitpid(child, &status, 0);
  close(up[0]);
  close(down[1]);
  if (!got) return false;
  const double scheduled = n * 1000.0 / kPeriodMs;
  const double achieved = static_cast<double>(counts.polls) / elapsed;
  std::printf("%5d  %9.1f  %9.1f  %6.2f %%  %6.2f %%  %8.1f %%  %7.1f MB (%.1f MB before the window)\n", n,
              scheduled, achieved, 100.0 * achieved / scheduled,
              counts.intervals ? 100.0 * static_cast<double>(counts.on_time) / static_cast<double>(counts.intervals)
                               : 0.0,
              100.0 * cpu / elapsed, rss / 1024.0, rss_before / 1024.0);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {50, 100, 250};
  std::printf("stations  scheduled/s  achieved/s  achieved  on time  driver CPU (of one core)  resident\n");
  for (int n : counts) {
    if (!Run(n, seconds)) {
      std::fprintf(stderr, "run with %d stations failed\n", n);
      return 1;
    }
  }
  return 0;
}
