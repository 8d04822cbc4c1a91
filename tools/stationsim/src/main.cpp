// stationsim: simulated stations on Modbus TCP or on a Modbus RTU line. See --help.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "core/paths.h"
#include "core/text.h"
#include "stationsim/catalog_station.h"
#include "stationsim/command_line.h"
#include "stationsim/discovery.h"
#include "stationsim/project_plant.h"
#include "stationsim/rtu_line.h"
#include "stationsim/tcp_server.h"

namespace {

// Standard output is shared by the log and the control answers.
std::mutex g_stdout_mutex;

// The request log lines of every station go through one lock.
class LogOutput {
 public:
  // An empty path leaves out_ null, so Enabled() is false and Write drops every line. "-" writes
  // to standard output, which then shares the lock with Say. Any other path is truncated and
  // opened, and false comes back only when that file cannot be opened.
  bool Open(const std::string& path) {
    if (path.empty()) return true;
    if (path == "-") {
      out_ = &std::cout;
      return true;
    }
    file_.open(path, std::ios::out | std::ios::trunc);
    out_ = &file_;
    return file_.is_open();
  }
  // The standard-output lock is taken even when the log goes to a file, so log lines and control
  // answers never split each other. Each line is flushed at once so a reader following the log
  // sees it immediately.
  void Write(const std::string& line) {
    std::lock_guard lock(g_stdout_mutex);
    if (!out_) return;
    *out_ << line << '\n';
    out_->flush();
  }
  bool Enabled() const { return out_ != nullptr; }

 private:
  // Used only for a named file; out_ points either here or at std::cout.
  std::ofstream file_;
  // Null means request logging is off.
  std::ostream* out_ = nullptr;
};

// Readiness lines and control answers take the same lock as the log so each comes out whole.
// std::endl flushes, so a process reading the pipe gets each answer without waiting.
void Say(const std::string& line) {
  std::lock_guard lock(g_stdout_mutex);
  std::cout << line << std::endl;
}

// Returns the exit code so main can write "return Fail(...)"; the message goes to standard error,
// outside the lock.
int Fail(const std::string& message, int code) {
  std::cerr << "stationsim: " << message << std::endl;
  return code;
}

// The sink captures log by reference, so the LogOutput must outlive every station. In main it is
// declared before the servers and the station list, so it is destroyed after them.
void ConnectRequestLog(stationsim::Station& station, LogOutput& log) {
  if (log.Enabled()) {
    station.SetRequestSink([&log](const stationsim::Station& s, const stationsim::RequestRecord& r) {
      log.Write(FormatRequestRecord(r, s.Label()));
    });
  }
  // No control command shows the records: the lines are written out or
  // nobody asks for them, so nothing is kept in memory.
  station.SetRequestLogLimit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stationsim;
  // argv[0], the program name, is skipped.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<CommandLine> cl = ParseCommandLine(args, &error);
  // Exit code 2 marks a command-line error; later failures use 1.
  if (!cl) return Fail(error, 2);
  if (cl->help) {
    std::cout << UsageText();
    return 0;
  }

  // Without a products folder on the command line, the catalog is read from "Products" next to the
  // program.
  std::filesystem::path products =
      cl->products.empty() ? kestrion::ProgramFolder() / "Products" : std::filesystem::path(cl->products);
  std::unique_ptr<kestrion::Catalog> catalog = LoadCatalog(products, &error);
  if (!catalog) return Fail(error, 1);

  LogOutput log;
  if (!log.Open(cl->log_path)) return Fail("cannot write the request log " + cl->log_path, 1);

  TcpServer server;
  // The same idle timeout is handed to the plant server below, so project stations and
  // command-line stations drop idle clients alike.
  server.SetIdleTimeout(std::chrono::seconds(cl->idle_timeout_s));
  RtuLine line;
  DiscoveryResponder discovery;
  // Searches are answered only on TCP; in RTU mode a discovery port is ignored.
  const bool answers_searches = cl->discovery_port && !cl->rtu;
  if (answers_searches) {
    // Each Open and Start returns an error text on failure and nullopt on success; any error ends
    // the program before the main loop.
    if (std::optional<std::string> e = discovery.Open(*cl->discovery_port)) return Fail(*e, 1);
  }
  if (cl->rtu) {
    if (std::optional<std::string> e = line.Open()) return Fail(*e, 1);
  }
  std::vector<std::shared_ptr<Station>> stations;
  // The node of each command-line station on the RTU line, in the order the stations were added;
  // it is printed next to the station list at start.
  std::vector<uint8_t> station_nodes;
  // A project file brings its own stations.
  PlantServer plant;
  if (!cl->project.empty()) {
    std::vector<std::string> warnings;
    std::optional<Plant> layout = ReadPlant(*catalog, cl->project, &warnings, &error);
    if (!layout) return Fail(error, 1);
    for (const std::string& w : warnings) std::cerr << "stationsim: warning: " << w << std::endl;
    // Discovery is passed only when searches are answered, so the plant's TCP stations are
    // announced along with the command-line ones.
    if (std::optional<std::string> e = plant.Open(*layout, cl->plant_options, std::chrono::seconds(cl->idle_timeout_s),
                                                  answers_searches ? &discovery : nullptr)) {
      return Fail(*e, 1);
    }
    // Project stations go first in the list handed to the control commands, ahead of the
    // command-line stations.
    for (const std::shared_ptr<Station>& station : plant.Stations()) {
      ConnectRequestLog(*station, log);
      stations.push_back(station);
    }
  }
  for (size_t i = 0; i < cl->stations.size(); ++i) {
    const StationPlan& plan = cl->stations[i];
    // The first ApplyPlan adjusts the catalog config before any station is built; the second,
    // after Create, acts on the live station.
    std::optional<StationConfig> config = StationFromCatalog(*catalog, plan.adapter, plan.modules, &error);
    if (!config) return Fail(kestrion::StrFormat("station %zu: %s", i + 1, error.c_str()), 1);
    ApplyPlan(plan, *config);
    std::vector<std::pair<std::string, uint16_t>> endpoints;
    std::vector<uint8_t> nodes;
    if (cl->rtu) {
      // In RTU mode each node gives one copy of the station. The endpoints are filled with empty
      // hosts and port 0 only so that the copy loop runs once per node, e.g. three nodes give
      // three copies on the same line.
      nodes = RtuNodes(plan, &error);
      if (nodes.empty()) return Fail(kestrion::StrFormat("station %zu: %s", i + 1, error.c_str()), 1);
      endpoints.assign(nodes.size(), {std::string(), 0});
    } else {
      endpoints = Endpoints(plan, &error);
    }
    for (size_t copy = 0; copy < endpoints.size(); ++copy) {
      const auto& [host, port] = endpoints[copy];
      // config is shared by all copies of one plan; only the unit changes from copy to copy.
      if (cl->rtu) config->unit = nodes[copy];
      std::shared_ptr<Station> station = Station::Create(*config, &error);
      if (!station) return Fail(kestrion::StrFormat("station %zu: %s", i + 1, error.c_str()), 1);
      if (!cl->rtu) ReportListenAddress(plan, *station, host);
      if (std::optional<std::string> e = ApplyPlan(plan, *station)) return Fail(*e, 1);
      ConnectRequestLog(*station, log);
      std::optional<std::string> added =
          cl->rtu ? line.AddStation(station, nodes[copy]) : server.AddStation(station, host, port);
      if (added) return Fail(kestrion::StrFormat("station %zu: %s", i + 1, added->c_str()), 1);
      if (cl->rtu) station_nodes.push_back(nodes[copy]);
      if (answers_searches) {
        std::optional<DiscoveryIdentity> identity =
            IdentityFor(host, server.Port(server.StationCount() - 1), config->product_code);
        if (identity) discovery.AddStation(station, *identity);
      }
      stations.push_back(station);
    }
  }

  // Signals are taken through a descriptor; block them before any thread starts.
  sigset_t signals;
  // Threads started later inherit this mask, so these signals land on signal_fd instead of ending
  // the process by their default action. That is why the mask is set before any Start call.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd < 0) return Fail("cannot watch signals", 1);

  if (!cl->project.empty()) {
    if (std::optional<std::string> e = plant.Start()) return Fail(*e, 1);
  }
  // Components start only after the signal mask is in place.
  if (cl->rtu) {
    if (std::optional<std::string> e = line.Start()) return Fail(*e, 1);
    Say("rtu line " + line.SlavePath());
    for (size_t i = 0; i < stations.size(); ++i) {
      Say(kestrion::StrFormat("station %zu %s on node %u", i + 1, stations[i]->Config().adapter_model.c_str(),
                              static_cast<unsigned>(station_nodes[i])));
    }
  } else if (std::optional<std::string> e = server.Start()) {
    return Fail(*e, 1);
  }
  if (answers_searches) {
    if (std::optional<std::string> e = discovery.Start()) return Fail(*e, 1);
    Say(kestrion::StrFormat("discovery on port %u", static_cast<unsigned>(discovery.Port())));
  }
  // In RTU mode the TCP server holds no stations, so nothing is printed here.
  for (size_t i = 0; i < server.StationCount(); ++i) {
    Say(kestrion::StrFormat("station %zu %s listening on %s:%u", i + 1,
                            server.StationAt(i)->Config().adapter_model.c_str(), server.Host(i).c_str(),
                            static_cast<unsigned>(server.Port(i))));
  }
  if (!cl->project.empty()) {
    for (const std::string& ready : plant.ReadyLines()) Say(ready);
  }

  // Holds a partial control line from one read to the next.
  std::string pending;
  bool quit = false;
  while (!quit) {
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Without control input only the signal descriptor is watched, and the infinite timeout means
    // the loop wakes only on a signal or input.
    int n = poll(fds, cl->control ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any of the three signals ends the loop; the signal itself is never read.
    if (fds[0].revents & POLLIN) break;
    // POLLHUP is taken too, so a closed input reaches read, which returns 0 and ends the loop.
    if (cl->control && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
      if (got <= 0) break;  // the controlling side is gone
      pending.append(buf, static_cast<size_t>(got));
      size_t nl;
      // Only complete lines are handled. For example, "set a\nqu" runs "set a" and keeps "qu"
      // until its newline arrives.
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (kestrion::Trim(line).empty()) continue;
        std::optional<std::string> e = ApplyControlLine(line, stations, &quit);
        Say(e ? "error: " + *e : "ok");
        // Once a command sets quit, any lines still buffered are dropped.
        if (quit) break;
      }
    }
  }
  // The plant is stopped even when no project was given.
  discovery.Stop();
  server.Stop();
  line.Stop();
  plant.Stop();
  close(signal_fd);
  return 0;
}
