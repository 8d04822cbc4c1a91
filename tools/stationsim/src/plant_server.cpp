// PlantServer: the stations of a plant on TCP listeners and RTU lines.
#include "core/text.h"
#include "stationsim/project_plant.h"

namespace stationsim {

using kestrion::StrFormat;

namespace {

// The heading used in Open's errors and in the ready lines: adapter number, model and quoted name.
std::string StationTitle(const PlantStation& s) {
  return StrFormat("station %d %s \"%s\"", s.adapter_no, s.config.adapter_model.c_str(), s.name.c_str());
}

}  // namespace

// Builds one station per plant station, with the command-line options applied over the project
// config. The first failure returns that station's error prefixed with its title, leaving the
// stations already added in place. A second Open is refused, and so is an Open after Start.
std::optional<std::string> PlantServer::Open(const Plant& plant, const StationPlan& options,
                                             std::chrono::milliseconds idle_timeout, DiscoveryResponder* discovery) {
  if (serving_ || !stations_.empty()) return std::string("the plant is already open");
  plant_ = plant;
  tcp_.SetIdleTimeout(idle_timeout);
  for (const PlantStation& s : plant_.stations) {
    auto fail = [&](const std::string& e) { return StrFormat("%s: %s", StationTitle(s).c_str(), e.c_str()); };
    StationConfig config = s.config;
    ApplyPlan(options, config);
    // The node is set after ApplyPlan, so the node the project gives wins over a unit set by the
    // options.
    if (plant_.link == PlantLink::Serial) config.unit = s.node;  // the project decides the node
    std::string error;
    std::shared_ptr<Station> station = Station::Create(config, &error);
    if (!station) return fail(error);
    if (plant_.link == PlantLink::Tcp) ReportListenAddress(options, *station, s.host);
    if (std::optional<std::string> e = ApplyPlan(options, *station)) return fail(*e);
    if (plant_.link == PlantLink::Tcp) {
      if (std::optional<std::string> e = tcp_.AddStation(station, s.host, s.port)) return fail(*e);
      if (discovery) {
        if (std::optional<DiscoveryIdentity> id = IdentityFor(s.host, s.port, config.product_code)) {
          discovery->AddStation(station, *id);
        }
      }
    } else {
      // There is one RtuLine per COM port, created and opened with the first station on that port.
      // For example, stations on COM3 nodes 1 and 2 share a single line.
      std::unique_ptr<RtuLine>& line = lines_[s.com_port];
      if (!line) {
        line = std::make_unique<RtuLine>();
        if (std::optional<std::string> e = line->Open()) return fail(*e);
      }
      station->SetLabel(StrFormat("COM%d:%u", s.com_port, static_cast<unsigned>(s.node)));
      if (std::optional<std::string> e = line->AddStation(station, s.node)) return fail(*e);
    }
    stations_.push_back(std::move(station));
  }
  return std::nullopt;
}

// The TCP server is started only for TCP plants, and each serial line is started in turn. On the
// first failure serving_ stays false and the lines after it are not started.
std::optional<std::string> PlantServer::Start() {
  if (plant_.link == PlantLink::Tcp) {
    if (std::optional<std::string> e = tcp_.Start()) return e;
  }
  for (auto& [com, line] : lines_) {
    if (std::optional<std::string> e = line->Start()) return StrFormat("COM%d: %s", com, e->c_str());
  }
  serving_ = true;
  return std::nullopt;
}

void PlantServer::Stop() {
  tcp_.Stop();
  for (auto& [com, line] : lines_) line->Stop();
  serving_ = false;
}

// Index i into tcp_ works only because, in a TCP plant, Open added every plant station to tcp_ in
// plant order.
std::vector<std::string> PlantServer::ReadyLines() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < plant_.stations.size(); ++i) {
    const PlantStation& s = plant_.stations[i];
    if (plant_.link == PlantLink::Tcp) {
      out.push_back(StrFormat("%s listening on %s:%u", StationTitle(s).c_str(), tcp_.Host(i).c_str(),
                              static_cast<unsigned>(tcp_.Port(i))));
    } else {
      out.push_back(StrFormat("%s on COM%d node %u", StationTitle(s).c_str(), s.com_port,
                              static_cast<unsigned>(s.node)));
    }
  }
  std::string mapping;
  for (const auto& [com, line] : lines_) {
    out.push_back(StrFormat("COM%d is %s", com, line->SlavePath().c_str()));
    // Builds "com=path" pairs joined by ';', e.g. "3=<path3>;4=<path4>".
    mapping += StrFormat("%s%d=%s", mapping.empty() ? "" : ";", com, line->SlavePath().c_str());
  }
  // This line is present only when the plant has serial lines.
  if (!mapping.empty()) out.push_back("TIDEWIRE_COM_PORTS=" + mapping);
  // The count is of stations actually created, not of stations in the project.
  out.push_back(StrFormat("serving project %s: %zu station(s)", plant_.project_name.c_str(), stations_.size()));
  return out;
}

}  // namespace stationsim
