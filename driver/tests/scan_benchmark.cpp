// The automatic scan of N simulated stations on 127.0.0.2 ... (default 50):
// the time from the start of drvStartAutoScan's operation until the list with
// every station's modules is there, and the driver's CPU time for it.
//
//   build/tests/tidewire_scan_benchmark [RUNS] [LISTEN_MS] [N]
//
// The stations run in a child process (their CPU time is not counted). A run
// counts only when it lists all N stations with all their modules; others are
// reported as failed. Left out: loading the library and creating the instance
// (done once before the runs).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "driver_instance.h"
#include "stationsim/discovery.h"
#include "stationsim/tcp_server.h"
#include "testing/pipe_io.h"

namespace {

using namespace std::chrono;
using kestrion::test::ReadAll;
using kestrion::test::WriteAll;

constexpr uint16_t kAdapterCode = 0x3140;
constexpr int kModules = 4;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

stationsim::StationConfig BenchStation() {
  stationsim::StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = kAdapterCode;
  c.live_inputs = false;
  for (int i = 0; i < kModules; ++i) {
    stationsim::ModuleConfig m;
    m.model = "ZX-1204";
    m.product_code = static_cast<uint16_t>(0x1204 + i);
    m.category = "SDI";
    m.priority = "A";
    m.input_bytes = 1;
    m.input_bits = 4;
    c.modules.push_back(m);
  }
  return c;
}

// The child: n stations on one Modbus port and the discovery responder; sends
// both ports up, serves until the parent writes a byte.
[[noreturn]] void ServeStations(int n, int up, int down) {
  stationsim::TcpServer server;
  stationsim::DiscoveryResponder responder;
  std::vector<std::shared_ptr<stationsim::Station>> stations;
  uint16_t ports[2] = {0, 0};
  if (responder.Open(0)) _exit(1);
  for (int i = 0; i < n; ++i) {
    stations.push_back(stationsim::Station::Create(BenchStation()));
    const std::string host = kestrion::StrFormat("127.0.0.%d", i + 2);
    if (server.AddStation(stations.back(), host, ports[0])) _exit(1);
    ports[0] = server.Port(0);
    responder.AddStation(stations.back(), *stationsim::IdentityFor(host, ports[0], kAdapterCode));
  }
  server.SetIdleTimeout(seconds(0));
  if (server.Start() || responder.Start()) _exit(1);
  ports[1] = responder.Port();
  WriteAll(up, ports, sizeof ports);
  char byte;
  ReadAll(down, &byte, 1);
  responder.Stop();
  server.Stop();
  _exit(0);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int listen_ms = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  const int n = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 250) : 50;

  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(up[0]);
    close(down[1]);
    ServeStations(n, up[1], down[0]);
  }
  close(up[1]);
  close(down[0]);
  uint16_t ports[2] = {};
  if (!ReadAll(up[0], ports, sizeof ports)) {
    std::fprintf(stderr, "the stations did not start\n");
    return 1;
  }
  setenv("TIDEWIRE_SCAN_NET",
         kestrion::StrFormat("modbus=%u;discovery=%u;local=0;broadcast=127.255.255.255", ports[0], ports[1]).c_str(),
         1);

  tidewire::DriverInstance instance;
  std::printf("scan of %d stations (%d modules each), listening %d ms, %d runs; load average %s\n", n, kModules,
              listen_ms, runs, LoadAverage().c_str());
  std::printf("%4s  %10s  %16s  %12s  %s\n", "run", "total ms", "after listen ms", "driver CPU ms", "listed");
  std::vector<double> after_listen;
  int failed = 0;
  for (int run = 1; run <= runs; ++run) {
    const double cpu0 = CpuSeconds();
    const auto t0 = steady_clock::now();
    const auto records = instance.StartAutoScan(0, listen_ms, "", "127.0.0.1");
    const double total = duration<double, std::milli>(steady_clock::now() - t0).count();
    const double cpu = (CpuSeconds() - cpu0) * 1000.0;
    size_t complete = 0;
    if (records) {
      complete = static_cast<size_t>(std::count_if(records->begin(), records->end(), [](const auto& r) {
        return r.modules.size() == static_cast<size_t>(kModules);
      }));
    }
    const bool ok = records && records->size() == static_cast<size_t>(n) && complete == static_cast<size_t>(n);
    std::printf("%4d  %10.1f  %16.1f  %12.1f  %zu of %d complete%s\n", run, total, total - listen_ms, cpu, complete,
                n, ok ? "" : "  FAILED");
    if (ok) {
      after_listen.push_back(total - listen_ms);
    } else {
      ++failed;
    }
  }
  const char byte = 1;
  WriteAll(down[1], &byte, 1);
  waitpid(child, nullptr, 0);
  if (!after_listen.empty()) {
    std::sort(after_listen.begin(), after_listen.end());
    std::printf("after the listening time: median %.1f ms, max %.1f ms over %zu complete runs; %d failed\n",
                after_listen[after_listen.size() / 2], after_listen.back(), after_listen.size(), failed);
  }
  std::printf("left out: the stations' CPU (child process), library load and instance creation\n");
  return failed == 0 ? 0 : 1;
}
