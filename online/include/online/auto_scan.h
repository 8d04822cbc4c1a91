// The program's side of the automatic scan: the scan settings of a project
// and their checks, the scan's own short-lived binding of the driver, the
// result grid's rows from the catalog, and applying a result to a project.
// The "Automatic Scan" dialog and kestrion-cli scan are thin front-ends of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/driver_api.h"
#include "project/nodes.h"

namespace kestrion {

class Catalog;
class DriverBinder;
class DriverInstance;
class ProjectWorkspace;

// How long a network scan listens for answers.
inline constexpr int kNetworkListenMs = 5000;
// Serial scans: each port and node tried costs this much, and a scan may last
// at most the limit.
inline constexpr int64_t kSerialProbeMs = 300;
inline constexpr int64_t kMaxSerialScanMs = 30000;

bool IsNetworkScanKind(int kind);
bool IsSerialScanKind(int kind);

// The ranges and the line setting of a scan (serial kinds).
struct ScanSettings {
  int kind = kCommTcp;  // the project's communication kind
  int64_t first_port = 1;
  int64_t last_port = 1;
  int64_t first_node = 1;
  int64_t last_node = 32;
  std::string serial_setting = "9600, 8, NOPARITY, 1";
  int modbus_port = 502;  // network kinds: where the slots of the stations found are read
};
// The dialog's start: the defaults, then the project's scan settings where
// they have the right number of fields.
ScanSettings ScanSettingsOf(const ProjectNode& project);
// Stores the ranges ("%d,%d") and the setting back; marks the project
// modified when they changed.
void StoreScanSettings(ProjectNode& project, const ScanSettings& settings);

// What one scan runs with, or why it cannot run.
struct ScanPlan {
  int scan_time_ms = 0;
  std::string parameters;  // "%d,%d:%d,%d:%s" for serial scans
  std::string refusal;     // the message shown instead of scanning
  int64_t last_port = 1;   // the port range's end as scanned (one port unless RS232C)
};
// Checks the ranges (each in 1..65535 ports, 1..255 nodes; a last below its
// first is refused) and the scan time limit. listen_ms is a network scan's time.
ScanPlan PlanScan(const ScanSettings& settings, int listen_ms = kNetworkListenMs);

// The module family letter of an adapter text or Category: "N" gives "S",
// "R", "G" and "M" themselves, anything else "Unknown".
std::string FamilyLetter(std::string_view text);

// Rows of the result grid.
struct ScanModuleRow {
  std::string text;  // "%02d: %s", or "%02d: Undefined"
  int icon = 0;
  const IODef* def = nullptr;
};
struct ScanAdapterRow {
  const ConfigRecord* record = nullptr;
  const NADef* def = nullptr;  // null: "Undefined"
  int icon = 0;
  std::vector<std::string> cells;  // one per column
  std::vector<ScanModuleRow> modules;
};
struct ScanRows {
  std::vector<ScanAdapterRow> adapters;
  bool unknown_product = false;
};
// Column captions and widths of a communication kind.
struct ScanColumn {
  const char* caption;
  int width;
};
std::vector<ScanColumn> ScanColumns(int kind);
ScanRows BuildScanRows(const ConfigRecordList& list, const Catalog& catalog, std::string_view bus_type, int kind);

// What the "Automatic Scan" dialog shows and enables for a communication kind.
struct ScanFormLayout {
  bool tcp_enabled = false;     // "TCP/IP" (checked when enabled)
  bool serial_enabled = false;  // "Serial (RTU/ASCII)" and the range and setting fields
  bool last_port_shown = false; // "~" and the last port (RS232C only)
  bool scan_directly = false;   // "SCAN" runs the scan; otherwise "SELECT LAN CARD" asks first
  const char* scan_caption = "";
};
// RS422 is offered like RS485: "SCAN" over one port.
ScanFormLayout ScanFormFor(int kind);

// The PC's network cards as the selection window lists them: cards whose
// first IPv4 address is "0.0.0.0" (or missing) are left out, and a later card
// with the same description replaces the earlier one's address.
struct LanCard {
  std::string description;
  std::string address;
};
std::vector<LanCard> LanCardChoices(const std::vector<LanCard>& cards);

// The result of a scan and the message the dialog shows for it.
enum class ScanOutcome { Failed = 0, Done = 1, UnknownProduct = 2 };
std::string ScanOutcomeMessage(ScanOutcome outcome, size_t found);

// One scan's binding: its own load of the project's driver file and its own
// instance, alive from the scan until Release() (a new scan, leaving the
// dialog, or after the result was applied).
class ScanSession {
 public:
  explicit ScanSession(DriverBinder& binder);
  ~ScanSession();
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // Releases the previous scan, then binds and scans the project's bus:
  // OnBtnDoScan's checks, then ScanStart. The rows are filled on success.
  ScanOutcome Scan(const ProjectNode& project, const ScanPlan& plan, const std::string& local_address);
  const ConfigRecordList* Results() const { return results_; }
  // "OK" is taken only with adapters listed; otherwise the message to show.
  std::optional<std::string> OkRefusal() const;
  const ScanRows& Rows() const { return rows_; }
  // Frees the results and the instance and unloads the library.
  void Release();

 private:
  DriverBinder& binder_;
  std::shared_ptr<DriverInstance> instance_;
  ConfigRecordList* results_ = nullptr;
  ScanRows rows_;
};

// Applies a result to the project: with overwrite its adapters go first; then
// one adapter per record whose definition the catalog has for the project's
// bus, with its communication settings and its modules. Returns the adapters
// created. With a binder the settings go through its SetCommProperties.
std::vector<AdapterNode*> ApplyScanResult(ProjectWorkspace& workspace, ProjectNode& project, const ConfigRecordList* list,
                                          bool overwrite, DriverBinder* binder);

}  // namespace kestrion
