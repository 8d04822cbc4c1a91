/*
 * Turns a project file into a Plant of simulated stations. ReadPlant opens the file in a project
 * workspace, turns skipped parts into warnings and passes the opened project to PlantFromProject.
 * PlantFromProject maps each network adapter and its modules to a PlantStation. The project's
 * communication type decides whether each station gets a host and port or a COM port and node,
 * with defaults when the port or node is left out. A plant is refused when two stations share a
 * place, and every failure comes back as text through the error pointer.
 */
#include "stationsim/project_plant.h"

#include "core/numbers.h"
#include "core/prompter.h"
#include "core/property_text.h"
#include "core/text.h"
#include "project/nodes.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "stationsim/catalog_station.h"

namespace stationsim {

using kestrion::StrFormat;

namespace {

// The fallback whenever the catalog gives no usable port.
constexpr uint16_t kModbusTcpPort = 502;

std::string AdapterText(const kestrion::AdapterNode& na) {
  return StrFormat("adapter %d \"%s\"", na.PositionNumber(), na.GetName().c_str());
}

// The port the catalog gives the adapter's driver: the first field of its
// communication parameters ("502,1000,...").
uint16_t CatalogPort(const kestrion::NADef& def, int comm_type) {
  // For example, comm_paras "502,1000" gives 502; no matching driver, an empty text, a non-number,
  // 0 or 70000 all give 502.
  const kestrion::CommDriverInfo* driver = def.CommDriverByType(kestrion::CommTypeText(comm_type));
  if (driver == nullptr) return kModbusTcpPort;
  const std::vector<std::string> fields = kestrion::SplitFields(driver->comm_paras, ',');
  const std::optional<int64_t> port = fields.empty() ? std::nullopt : kestrion::ParseInt(kestrion::Trim(fields[0]));
  return port && *port >= 1 && *port <= 65535 ? static_cast<uint16_t>(*port) : kModbusTcpPort;
}

std::optional<std::string> PlaceOnNetwork(const kestrion::AdapterNode& na, int comm_type, PlantStation& station) {
  const std::optional<kestrion::HostPort> endpoint = kestrion::SplitHostPort(na.IpAddress());
  if (!endpoint || endpoint->host.empty()) {
    return StrFormat("%s has no usable IP address ('%s'); give it one in the project, e.g. 127.0.0.11:1502",
                     AdapterText(na).c_str(), na.IpAddress().c_str());
  }
  station.host = kestrion::EqualsNoCase(endpoint->host, "localhost") ? std::string("127.0.0.1") : endpoint->host;
  station.port = endpoint->port ? static_cast<uint16_t>(*endpoint->port) : CatalogPort(*na.Def(), comm_type);
  return std::nullopt;
}

std::optional<std::string> PlaceOnLine(const kestrion::AdapterNode& na, PlantStation& station) {
  const std::optional<int64_t> com = kestrion::ParseInt(kestrion::Trim(na.ComPort()));
  if (!com || *com < 1 || *com > 255) {
    return StrFormat("%s has no usable COM port ('%s')", AdapterText(na).c_str(), na.ComPort().c_str());
  }
  // A point-to-point adapter without a node address answers as node 1.
  const std::string node_text(kestrion::Trim(na.NodeAddress()));
  // 1 to 247 is the Modbus range for individual unit addresses; 0 and anything past 247 are
  // refused.
  const std::optional<int64_t> node = node_text.empty() ? std::optional<int64_t>(1) : kestrion::ParseInt(node_text);
  if (!node || *node < 1 || *node > 247) {
    return StrFormat("%s has no usable node address ('%s'; 1 to 247)", AdapterText(na).c_str(),
                     na.NodeAddress().c_str());
  }
  // Both narrowing casts fit after the range checks above.
  station.com_port = static_cast<int>(*com);
  station.node = static_cast<uint8_t>(*node);
  return std::nullopt;
}

// Where a station is reached, for telling two apart.
std::string PlaceText(const PlantStation& s, PlantLink link) {
  return link == PlantLink::Tcp ? StrFormat("%s:%u", s.host.c_str(), static_cast<unsigned>(s.port))
                                : StrFormat("COM%d node %u", s.com_port, static_cast<unsigned>(s.node));
}

// Compares every pair once, j before i, and reports the first clash in adapter order. On RS-232
// two stations on COM2 clash even with nodes 1 and 2.
std::optional<std::string> FindSharedPlace(const Plant& plant, int comm_type) {
  for (size_t i = 0; i < plant.stations.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      const PlantStation& a = plant.stations[j];
      const PlantStation& b = plant.stations[i];
      // A point-to-point line carries one station, whatever the nodes.
      const bool same = plant.link == PlantLink::Tcp ? a.host == b.host && a.port == b.port
                        : comm_type == kestrion::kCommRs232 ? a.com_port == b.com_port
                                                            : a.com_port == b.com_port && a.node == b.node;
      if (same) {
        return StrFormat("adapters %d and %d are both at %s", a.adapter_no, b.adapter_no,
                         PlaceText(b, plant.link).c_str());
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Plant> PlantFromProject(const kestrion::ProjectNode& project, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<Plant> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  const int comm_type = project.CommType();
  Plant plant;
  plant.project_name = project.GetName();
  // Code 1 has no text of its own and is handled like TCP wherever it turns up.
  if (comm_type == kestrion::kCommTcp || comm_type == 1) {
    plant.link = PlantLink::Tcp;
  } else if (comm_type == kestrion::kCommRs232 || comm_type == kestrion::kCommRs422 ||
             comm_type == kestrion::kCommRs485) {
    plant.link = PlantLink::Serial;
  } else {
    return fail(StrFormat("the project's bus type %s has no online functions; there is nothing to simulate",
                          project.BusType().c_str()));
  }
  // A project without adapters is refused instead of yielding an empty plant.
  if (project.Adapters().empty()) return fail("the project has no network adapters");
  for (const auto& na : project.Adapters()) {
    if (na->Def() == nullptr) return fail(AdapterText(*na) + " has no catalog definition");
    PlantStation station;
    station.adapter_no = na->PositionNumber();
    station.name = na->GetName();
    // Starts from the catalog's adapter part; project modules are then appended in their project
    // order.
    station.config = AdapterPart(*na->Def());
    for (const auto& io : na->Modules()) {
      if (io->Def() == nullptr) return fail(StrFormat("%s: module %d has no catalog definition",
                                                      AdapterText(*na).c_str(), io->PositionNumber()));
      station.config.modules.push_back(ModuleFromDefinition(*io->Def()));
    }
    // The driver is told the project's image modes; the station keeps the same.
    station.config.input_mode = na->InputImageMode();
    station.config.output_mode = na->OutputImageMode();
    std::optional<std::string> placed = plant.link == PlantLink::Tcp ? PlaceOnNetwork(*na, comm_type, station)
                                                                     : PlaceOnLine(*na, station);
    if (placed) return fail(*placed);
    // The station answers on its project node; PlantServer::Open sets the unit again after
    // applying the command-line options.
    if (plant.link == PlantLink::Serial) station.config.unit = station.node;
    plant.stations.push_back(std::move(station));
  }
  if (std::optional<std::string> shared = FindSharedPlace(plant, comm_type)) return fail(*shared);
  return plant;
}

std::optional<Plant> ReadPlant(const kestrion::Catalog& catalog, const std::filesystem::path& file,
                               std::vector<std::string>* warnings, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<Plant> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  std::error_code ec;
  // The error_code overloads do not throw. They tell a missing path apart from something that is
  // not a regular file.
  if (!std::filesystem::is_regular_file(file, ec)) {
    return fail(StrFormat("cannot read the project %s: %s", file.string().c_str(),
                          std::filesystem::exists(file, ec) ? "not a file" : "no such file"));
  }
  kestrion::ProjectWorkspace workspace(catalog);
  kestrion::ScriptedPrompter prompter;
  // Any question raised while opening is answered No instead of waiting for input. The prompter's
  // texts then become the reason given when opening fails.
  prompter.default_answer = kestrion::PromptAnswer::No;
  kestrion::OpenReport report;
  if (kestrion::OpenProject(workspace, file, prompter, &report) != kestrion::OpenResult::Opened || report.project == nullptr) {
    std::string why;
    for (const std::string& text : prompter.Texts()) why += (why.empty() ? "" : " ") + text;
    return fail(StrFormat("cannot read the project %s%s%s", file.string().c_str(), why.empty() ? "" : ": ",
                          why.c_str()));
  }
  // Skipped parts become warnings only when a vector is given; the plant is built either way.
  if (warnings) {
    for (const kestrion::SkippedPart& part : report.not_read) {
      warnings->push_back(StrFormat("%s (%s)", part.text.c_str(), part.location.c_str()));
    }
  }
  return PlantFromProject(*report.project, error);
}

}  // namespace stationsim
