/*
 * Plans, runs and applies an automatic scan for stations on the project's communication line.
 * ScanSettingsOf and StoreScanSettings move the scan ranges between the project's text properties
 * and a ScanSettings value. PlanScan checks them and builds the driver's parameter text and scan
 * time. ScanSession loads the project's driver library, runs the scan and turns the returned
 * records into display rows, keeping the driver's list until Release, which the next Scan and the
 * destructor call. ApplyScanResult then creates adapters and modules in the project from a record
 * list.
 */
#include "online/auto_scan.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "catalog/driver_file.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "online/binding.h"
#include "online/messages.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

constexpr const char* kScanStartFunc = "ScanStart";
constexpr const char* kApplyFunc = "OnOnlineAutoScan";
constexpr int64_t kMaxPort = 65535;
constexpr int64_t kMaxNode = 255;

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }
void LogGeneral(const std::string& line) { LogKestrion(LogCategory::General, line); }

// "first,last" with exactly two decimal fields.
bool ParseRangeText(std::string_view text, int64_t& first, int64_t& last) {
  const std::vector<std::string> fields = SplitFields(text, ',');
  if (fields.size() != 2) return false;
  const std::optional<int64_t> a = ParseInt(Trim(fields[0]));
  const std::optional<int64_t> b = ParseInt(Trim(fields[1]));
  if (!a || !b) return false;
  first = *a;
  last = *b;
  return true;
}

// An empty result means accepted. Only the 1..max bounds are checked here; PlanScan refuses a last
// value below the first.
std::string RangeRefusal(int64_t first, int64_t last, int64_t max) {
  if (first < 1 || first > max || last < 1 || last > max) {
    return StrFormat(onlmsg::kScanValueRange, 1, static_cast<int>(max));
  }
  return {};
}

// The adapter definition of a record for the bus; a mismatch is logged.
ProductLookup FindAdapter(const Catalog& catalog, std::string_view bus_type, const ConfigRecord& record,
                          const char* func) {
  return catalog.FindDefByProductNumber("NA", bus_type, record.product_code, func, false);
}

// The module definition of a product code under a family letter (any family
// for "Unknown").
const IODef* FindModule(const Catalog& catalog, std::string_view bus_type, const std::string& letter, uint16_t code,
                        const char* func) {
  // A known family searches only that family's modules; "Unknown" searches every module definition
  // of the bus type.
  if (letter != "Unknown") return catalog.FindIODefByProductNumber(letter, code, func, false).io;
  return catalog.FindDefByProductNumber("IO", bus_type, code, func, false).io;
}

}  // namespace

bool IsNetworkScanKind(int kind) { return kind == kCommTcp || kind == 1; }
bool IsSerialScanKind(int kind) { return kind == kCommRs232 || kind == kCommRs422 || kind == kCommRs485; }

// Each range is taken only when its text parses as two integers, otherwise the ScanSettings
// default stays. The serial setting is taken only with exactly four comma fields.
ScanSettings ScanSettingsOf(const ProjectNode& project) {
  ScanSettings s;
  s.kind = project.CommType();
  int64_t first = 0, last = 0;
  if (ParseRangeText(project.com_port_range, first, last)) {
    s.first_port = first;
    s.last_port = last;
  }
  if (ParseRangeText(project.node_addr_range, first, last)) {
    s.first_node = first;
    s.last_node = last;
  }
  if (SplitFields(project.scan_serial_parameters, ',').size() == 4) s.serial_setting = project.scan_serial_parameters;
  s.modbus_port = project.scan_modbus_port;
  return s;
}

// The project is written, and marked modified, only on a change. The comparison is on formatted
// text, so a stored "1, 5" counts as changed against "1,5".
void StoreScanSettings(ProjectNode& project, const ScanSettings& settings) {
  const std::string ports = StrFormat("%lld,%lld", static_cast<long long>(settings.first_port),
                                      static_cast<long long>(settings.last_port));
  const std::string nodes = StrFormat("%lld,%lld", static_cast<long long>(settings.first_node),
                                      static_cast<long long>(settings.last_node));
  if (ports == project.com_port_range && nodes == project.node_addr_range &&
      settings.serial_setting == project.scan_serial_parameters && settings.modbus_port == project.scan_modbus_port) {
    return;
  }
  project.scan_modbus_port = settings.modbus_port;
  project.com_port_range = ports;
  project.node_addr_range = nodes;
  project.scan_serial_parameters = settings.serial_setting;
  project.SetModified(true);
}

// Network kinds: the listen time is the scan time, and a port outside 1..65535 is refused. Port
// 502 sends no parameter text; 1502 gives "modbus=1502".
ScanPlan PlanScan(const ScanSettings& settings, int listen_ms) {
  ScanPlan plan;
  if (IsNetworkScanKind(settings.kind)) {
    plan.scan_time_ms = listen_ms;
    if (settings.modbus_port < 1 || settings.modbus_port > 65535) {
      plan.refusal = StrFormat(onlmsg::kScanModbusPort, settings.modbus_port);
    } else if (settings.modbus_port != 502) {
      plan.parameters = StrFormat("modbus=%d", settings.modbus_port);  // the driver's network-scan extension
    }
    return plan;
  }
  // The node range is checked first. For a multi-drop line only the first port is checked, since
  // it is passed as both ends.
  const bool point_to_point = settings.kind == kCommRs232;
  plan.refusal = RangeRefusal(settings.first_node, settings.last_node, kMaxNode);
  if (plan.refusal.empty()) {
    plan.refusal = RangeRefusal(settings.first_port, point_to_point ? settings.last_port : settings.first_port, kMaxPort);
  }
  if (!plan.refusal.empty()) return plan;
  // 64-bit counts: a last value below the first is refused, never wrapped.
  const int64_t nodes = settings.last_node - settings.first_node + 1;
  if (nodes <= 0) {
    plan.refusal = onlmsg::kScanNodeRange;
    return plan;
  }
  const int64_t ports = point_to_point ? settings.last_port - settings.first_port + 1 : 1;
  if (ports <= 0) {
    plan.refusal = onlmsg::kScanPortRange;
    return plan;
  }
  // Only a point-to-point line scans more than one port.
  plan.last_port = point_to_point ? settings.last_port : settings.first_port;
  // Example: RS232 ports 1..3 and nodes 1..10 make 30 probes of kSerialProbeMs each; reaching
  // kMaxSerialScanMs is refused. The parameter text for that case starts "1,3:1,10:", followed by
  // the serial setting.
  const int64_t time = ports * nodes * kSerialProbeMs;
  if (time >= kMaxSerialScanMs) {
    plan.refusal = StrFormat("%s\n%s", onlmsg::kScanTimeLimit, onlmsg::kScanTimeFormula);
    return plan;
  }
  plan.scan_time_ms = static_cast<int>(time);
  plan.parameters = StrFormat("%lld,%lld:%lld,%lld:%s", static_cast<long long>(settings.first_port),
                              static_cast<long long>(plan.last_port), static_cast<long long>(settings.first_node),
                              static_cast<long long>(settings.last_node), settings.serial_setting.c_str());
  return plan;
}

// The first letter of a category picks the family; 'N' maps to "S". An empty or other text gives
// "Unknown", for which FindModule searches every family and ApplyScanResult creates no modules.
std::string FamilyLetter(std::string_view text) {
  if (text.empty()) return "Unknown";
  switch (text[0]) {
    case 'N': return "S";
    case 'R': return "R";
    case 'G': return "G";
    case 'M': return "M";
    default: return "Unknown";
  }
}

// Serial lists have five columns and network lists six; BuildScanRows fills the cells in this
// order.
std::vector<ScanColumn> ScanColumns(int kind) {
  if (IsSerialScanKind(kind)) {
    return {{"Name", 145}, {"COM Port", 90}, {"Comm. Parameter", 150}, {"Node Addr.", 80}, {"IO No.", 50}};
  }
  return {{"Name", 145},        {"IP Address", 100}, {"MAC Address", 120},
          {"Subnet Mask", 100}, {"Gateway", 100},    {"IO No.", 50}};
}

// A record whose adapter belongs to another bus is logged and left out. An unknown adapter or
// module still gets a row, named undefined, and sets unknown_product. Rows point into the list's
// records, so the list must outlive them.
ScanRows BuildScanRows(const ConfigRecordList& list, const Catalog& catalog, std::string_view bus_type, int kind) {
  ScanRows rows;
  for (size_t i = 0; i < list.count; ++i) {
    const ConfigRecord& record = *list.items[i];
    const ProductLookup adapter = FindAdapter(catalog, bus_type, record, kScanStartFunc);
    if (adapter.na == nullptr && adapter.bus_mismatch) {
      LogError(StrFormat(onlmsg::kScanBusMismatch, adapter.name.c_str()));
      continue;
    }
    ScanAdapterRow row;
    row.record = &record;
    row.def = adapter.na;
    row.icon = adapter.na ? adapter.na->icon_index : adapter.icon_index;
    if (adapter.na == nullptr) rows.unknown_product = true;
    row.cells.push_back(adapter.na ? adapter.na->name : std::string(onlmsg::kScanUndefined));
    row.cells.push_back(record.address);
    row.cells.push_back(record.mac);
    row.cells.push_back(record.mask);
    // Serial rows leave out the gateway to match their five columns.
    if (!IsSerialScanKind(kind)) row.cells.push_back(record.gateway);
    row.cells.push_back(std::to_string(record.module_count));
    // The family comes from the definition, as applying the result takes it.
    const std::string letter = FamilyLetter(adapter.na ? adapter.na->category : std::string());
    for (size_t m = 0; m < record.module_count; ++m) {
      const IODef* io = FindModule(catalog, bus_type, letter, record.modules[m].product_code, kScanStartFunc);
      if (io == nullptr) rows.unknown_product = true;
      // Modules are numbered from 1 in the row text.
      row.modules.push_back({StrFormat(onlmsg::kScanModuleRow, static_cast<int>(m + 1),
                                       io ? io->name.c_str() : onlmsg::kScanUndefined),
                             io ? io->icon_index : 0, io});
    }
    rows.adapters.push_back(std::move(row));
  }
  return rows;
}

ScanFormLayout ScanFormFor(int kind) {
  ScanFormLayout form;
  if (IsSerialScanKind(kind)) {
    form.serial_enabled = true;
    form.last_port_shown = kind == kCommRs232;
    form.scan_directly = true;
    form.scan_caption = "SCAN";
  } else {
    form.tcp_enabled = true;
    form.scan_caption = "SELECT LAN CARD";
  }
  return form;
}

std::vector<LanCard> LanCardChoices(const std::vector<LanCard>& cards) {
  std::vector<LanCard> choices;
  for (const LanCard& card : cards) {
    if (card.address.empty() || card.address == "0.0.0.0") continue;
    auto same = std::find_if(choices.begin(), choices.end(),
                             [&](const LanCard& c) { return c.description == card.description; });
    if (same != choices.end()) {
      same->address = card.address;
    } else {
      choices.push_back(card);
    }
  }
  return choices;
}

// A finished scan with nothing found gets its own message.
std::string ScanOutcomeMessage(ScanOutcome outcome, size_t found) {
  switch (outcome) {
    case ScanOutcome::Done: return found > 0 ? onlmsg::kScanSucceeded : onlmsg::kScanNothing;
    case ScanOutcome::UnknownProduct: return onlmsg::kScanUnknownProduct;
    case ScanOutcome::Failed: break;
  }
  return onlmsg::kScanFailed;
}

ScanSession::ScanSession(DriverBinder& binder) : binder_(binder) {}

// nullopt means the result can be applied: a list exists and it produced at least one row.
std::optional<std::string> ScanSession::OkRefusal() const {
  if (results_ != nullptr && !rows_.adapters.empty()) return std::nullopt;
  return std::string(onlmsg::kScanEmptyList);
}

ScanSession::~ScanSession() { Release(); }

// The list is freed through the instance that made it, before the instance is released.
void ScanSession::Release() {
  if (instance_ && results_ != nullptr) instance_->Api().drvFreeAutoScan(instance_->Handle(), results_);
  results_ = nullptr;
  rows_ = ScanRows{};
  instance_.reset();  // uninitialises the instance and releases the library
}

// Earlier results go first, so a failed scan leaves none behind. Each failed step logs and returns
// Failed.
ScanOutcome ScanSession::Scan(const ProjectNode& project, const ScanPlan& plan, const std::string& local_address) {
  constexpr const char* kCheckFunc = "OnBtnDoScan";
  Release();
  const int kind = project.CommType();
  if (kind == kCommNone) {
    LogError(StrFormat(onlmsg::kScanOffline, kCheckFunc));
    return ScanOutcome::Failed;
  }
  const Catalog& catalog = binder_.Workspace().GetCatalog();
  const CommDriverInfo* driver = ProjectCommDriver(project.BusType(), catalog.Adapters());
  if (kind == kCommNoDriver || driver == nullptr || driver->file_name.empty()) {
    LogError(StrFormat(onlmsg::kScanDriverNameEmpty, kCheckFunc));
    return ScanOutcome::Failed;
  }
  const std::optional<std::filesystem::path> path =
      DriverLibraryPath(binder_.Settings().program_folder, driver->file_name, driver->file_type);
  if (!path) {
    LogError(StrFormat(onlmsg::kDriverFileRefused, driver->file_name.c_str(), driver->file_type.c_str(),
                       kScanStartFunc));
    return ScanOutcome::Failed;
  }
  LogGeneral(StrFormat(onlmsg::kScanStarting, path->string().c_str()));
  std::shared_ptr<const DriverApi> api = binder_.LoadLibrary(*path, kScanStartFunc);
  // LoadLibrary logs its own failure.
  if (!api) return ScanOutcome::Failed;
  // A library without the scan's entry points is refused before any of them is called.
  const std::pair<const char*, bool> needed[] = {{"drvStartAutoScan", api->drvStartAutoScan != nullptr},
                                                 {"drvFreeAutoScan", api->drvFreeAutoScan != nullptr},
                                                 {"drvUninitialize", api->drvUninitialize != nullptr}};
  for (const auto& [name, present] : needed) {
    if (present) continue;
    LogError(StrFormat(onlmsg::kScanNoFunction, onlcode::kNoScanFunction, name, path->string().c_str(),
                       kScanStartFunc));
    return ScanOutcome::Failed;
  }
  instance_ = binder_.CreateInstance(api);
  if (!instance_) {
    LogError(StrFormat(onlmsg::kScanNoInstance, onlcode::kNoInstance, kScanStartFunc));
    return ScanOutcome::Failed;
  }
  // The list belongs to the driver until Release frees it. With unknown products the rows and list
  // are kept, but the outcome is UnknownProduct.
  results_ = api->drvStartAutoScan(instance_->Handle(), 0, kind, plan.scan_time_ms, plan.parameters.c_str(),
                                   local_address.c_str());
  if (results_ == nullptr) {
    LogError(StrFormat(onlmsg::kScanNoList, onlcode::kScanFailed, kScanStartFunc));
    return ScanOutcome::Failed;
  }
  rows_ = BuildScanRows(*results_, catalog, project.BusType(), kind);
  if (rows_.unknown_product) {
    LogGeneral(onlmsg::kScanUnknownProduct);
    return ScanOutcome::UnknownProduct;
  }
  LogGeneral(onlmsg::kScanCompleted);
  return ScanOutcome::Done;
}

// With overwrite, every existing adapter is taken out first, last first. Records with no adapter
// definition are skipped, and unknown modules are not created. With a binder, setting the
// communication also binds a driver; without one only the node's fields change. A null list
// returns before the project is marked modified and renumbered.
std::vector<AdapterNode*> ApplyScanResult(ProjectWorkspace& workspace, ProjectNode& project, const ConfigRecordList* list,
                                          bool overwrite, DriverBinder* binder) {
  std::vector<AdapterNode*> created;
  if (list == nullptr) {
    LogError(StrFormat(onlmsg::kScanResultNull, kApplyFunc));
    return created;
  }
  if (overwrite) {
    while (!project.Adapters().empty()) project.TakeAdapter(project.Adapters().back().get());
  }
  const Catalog& catalog = workspace.GetCatalog();
  const bool serial = IsSerialScanKind(project.CommType());
  for (size_t i = 0; i < list->count; ++i) {
    const ConfigRecord& record = *list->items[i];
    const NADef* def = FindAdapter(catalog, project.BusType(), record, kApplyFunc).na;
    if (def == nullptr) continue;
    AdapterNode* adapter = workspace.CreateAdapter(project, def->id, def->name);
    if (adapter == nullptr) continue;
    // Serial records: the port's line setting in the MAC text, the node in the mask text.
    const std::string_view ip = serial ? "" : record.address;
    const std::string_view port = serial ? record.address : "";
    const std::string_view setting = serial ? record.mac : "";
    const std::string_view node = serial ? record.mask : "";
    if (binder != nullptr) {
      binder->SetCommProperties(*adapter, ip, port, setting, node);
    } else {
      adapter->SetCommunication(ip, port, setting, node);
    }
    created.push_back(adapter);
    const std::string letter = FamilyLetter(def->category);
    if (letter == "Unknown") continue;
    for (size_t m = 0; m < record.module_count; ++m) {
      const IODef* io = FindModule(catalog, project.BusType(), letter, record.modules[m].product_code, kApplyFunc);
      if (io != nullptr) workspace.CreateModule(adapter, io->name, io->id);
    }
  }
  project.SetModified(true);
  workspace.RenumberProject(project, true);
  return created;
}

}  // namespace kestrion
