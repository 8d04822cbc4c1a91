// The program's side of the driver boundary: which library an adapter or a
// project loads, the order of the driver calls, the values of the project
// that go into each argument, and the per-adapter wrappers (start, stop, read,
// write, status, configuration, address map, special command) that the other
// online operations go through.
//
// Two kinds of binding: an adapter on a network bus or an RS232C line has its
// own driver instance; on an RS422/RS485 line the project has one shared
// instance and every adapter registers as a device of it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/driver_api.h"
#include "project/nodes.h"
#include "project/value_edit.h"
#include "project/workspace.h"

namespace kestrion {

class Prompter;

// The online areas of a station, numbered as the driver numbers them.
inline constexpr int kAreaPara = DRV_AREA_PARA;
inline constexpr int kAreaMonInit = DRV_AREA_MON_INIT;
inline constexpr int kAreaMonFreq = DRV_AREA_MON_FREQ;
inline constexpr int kAreaInput = DRV_AREA_INPUT;
inline constexpr int kAreaOutput = DRV_AREA_OUTPUT;
inline constexpr int kAreaStatus = DRV_AREA_STATUS;
inline constexpr int kAreaCount = 5;   // areas with a buffer (status has none)

// GetOnlineData modes: 2 reads the node from the station (or, while
// monitoring, the driver's cache); any other mode reads the buffers as they are.
inline constexpr int kReadFromDriver = 2;

// The three values of an adapter's communication state.
struct CommStatus {
  uint16_t device = 0;        // 1 communicating, 2 failed
  uint16_t bus = 0;           // 1 normal, 2 fault
  uint16_t field_power = 0;   // 1 on, 2 off
  bool operator==(const CommStatus&) const = default;
};
inline constexpr CommStatus kNoCommStatus{2, 2, 2};

// The online state of a project or adapter as the program shows it in its
// tree (app/gui picks the pictures).
enum class LinkState {
  Project,                       // not monitoring
  Adapter,                       // not monitoring
  ProjectMonitoring,             // at least one adapter communicates
  ProjectAllFailed,              // every adapter reports a failed device state
  AdapterFailed,                 // no communication
  AdapterOk,
  AdapterBusFault,
  AdapterFieldPowerOff,
  AdapterBusFaultFieldPowerOff,
};
// The adapter state of a status (device state 2 failed; neither 1 nor 2 the
// plain adapter state).
LinkState AdapterLinkState(const CommStatus& status);

// The bits a catalog channel takes in its module's image (what the driver's
// address map counts): a "DI"/"DO" channel its bit count, any other its bytes
// times 8.
int ChannelBitCount(const ChannelDef& channel, bool input);

// The status bytes of drvRead: device status word (low byte first), then the
// bus status register (low byte first; bit 7 is the field power bit).
CommStatus CommStatusFromBytes(std::span<const uint8_t, DRV_STATUS_BYTES> bytes);

// One driver instance. The last owner uninitialises it; a refused uninitialise
// (the instance still runs) is followed by drvStopComm and a retry, so a
// library is never released under a live instance.
class DriverInstance {
 public:
  DriverInstance(std::shared_ptr<const DriverApi> api, TidewireHandle handle)
      : api_(std::move(api)), handle_(handle) {}
  ~DriverInstance();
  DriverInstance(const DriverInstance&) = delete;
  DriverInstance& operator=(const DriverInstance&) = delete;

  const DriverApi& Api() const { return *api_; }
  TidewireHandle Handle() const { return handle_; }

 private:
  std::shared_ptr<const DriverApi> api_;
  TidewireHandle handle_;
};

// The driver's member list of a station and the strings it points into.
struct ModuleList {
  std::vector<ModuleEntry> entries;
  std::vector<std::unique_ptr<std::string>> texts;   // stable addresses for the entries
  const char* Keep(std::string text);
};

// Where a node's bytes lie in its station's online data: its number among the
// communicating members (adapter 0, modules 1.., -1 for a module without
// data) and the byte offset of its part in each area. Set when the module
// list is built.
struct MemberPlacement {
  int seq_no = 0;
  std::array<int, kAreaCount> offset{};
};

// What the online layer keeps with every node it has worked on (adapters and
// projects keep more, below). Made on first use; it goes with the node.
struct NodeOnlineState : OnlineAttachment {
  bool monitoring = false;       // projects and adapters
  bool units_stale = false;      // a conversion selector changed: the Process Image relabels its units
  MemberPlacement placement;
  bool Monitoring() const override { return monitoring; }
};

// The online state of a node, made when it has none yet (an AdapterLink for
// an adapter, a ProjectLink for a project).
NodeOnlineState& OnlineStateOf(Node& node);
// Where the node's bytes lie; all zero before any module list was built.
MemberPlacement PlacementOf(const Node& node);
// Sets or clears the monitoring mark of a project or adapter.
void SetMonitoring(Node& node, bool monitoring);
// Keeps what an edit changed for the views that show the node.
void RecordValueEdit(Node& node, const EditOutcome& outcome);

// What the online layer keeps with an adapter.
struct AdapterLink : NodeOnlineState {
  AdapterLink();
  ~AdapterLink() override;   // a device of a shared instance leaves it (drvRemoveDevice)

  std::shared_ptr<DriverInstance> instance;   // own, or the project's shared one
  bool attached = false;                      // a device of the project's shared instance
  const intptr_t device_id;                   // 64-bit, never reused while the program runs
  std::array<std::vector<uint8_t>, kAreaCount> areas;   // empty: the area has no buffer
  CommStatus last_status;
  bool started = false;                       // its monitoring start succeeded
  LinkState state = LinkState::Adapter;
  bool module_list_pending = true;   // the driver has not got the current module list
  bool image_mode_edited = false;    // InputMode/OutputMode edited: the address map rebuilds
  void ModuleListEdited() override { module_list_pending = true; }

  const DriverApi* Api() const { return instance ? &instance->Api() : nullptr; }
  TidewireHandle Handle() const { return instance ? instance->Handle() : nullptr; }
};

// What the online layer keeps with a project: its shared instance, if any.
struct ProjectLink : NodeOnlineState {
  std::shared_ptr<DriverInstance> shared;
  std::filesystem::path library;   // the shared library's file, "" without one
  LinkState state = LinkState::Project;
};

enum class SharedLineLoad { Loaded, NotMultiDrop, Failed };

// The binder's view of the program: where libraries are and which log
// categories the driver may deliver.
struct OnlineSettings {
  std::filesystem::path program_folder;
  DriverLogOptions log_options;
  std::string language = "Eng";
};

// Binds projects when they are created or opened and adapters when they are
// added (as DriverBindingHooks of the workspace); the bindings last as long
// as their nodes.
class DriverBinder : public DriverBindingHooks {
 public:
  DriverBinder(ProjectWorkspace& workspace, DriverLoader& loader, Prompter& prompter, OnlineSettings settings);

  ProjectWorkspace& Workspace() const { return workspace_; }
  Prompter& GetPrompter() const { return prompter_; }
  const OnlineSettings& Settings() const { return settings_; }
  // New settings reach instances created afterwards.
  void SetSettings(OnlineSettings settings) { settings_ = std::move(settings); }
  // Settings read again before each binding made through the hooks (the
  // program's configuration is read after the window exists and can change).
  void SetSettingsSource(std::function<OnlineSettings()> source) { settings_source_ = std::move(source); }
  // Reads the settings from the source again (for bindings made outside the hooks).
  void RefreshSettings() {
    if (settings_source_) settings_ = settings_source_();
  }

  // DriverBindingHooks: a created or opened project is bound with all its
  // adapters, an added adapter on its own.
  void ProjectOpened(ProjectNode& project) override;
  void AdapterAdded(AdapterNode& adapter) override;

  // --- Project ---
  // Derives the project's communication type from its bus type and, for a
  // multi-drop line, creates the line's shared instance (Failed is logged).
  SharedLineLoad LoadSharedLineInstance(ProjectNode& project);
  // drvSetChannelProperty on the shared instance; 0 without one.
  int SetDriverChannel(ProjectNode& project, std::string_view property);
  bool HasSharedInstance(const ProjectNode& project) const;
  // drvStartComm / drvStopComm of the shared instance.
  int StartMonitoring(ProjectNode& project);
  int StopMonitoring(ProjectNode& project);
  // Binds an opened or created project: the shared instance first, then every
  // adapter with its stored communication settings.
  void BindProject(ProjectNode& project);
  // Binds one adapter with its stored settings; it polls at the project's
  // Communication Interval.
  void BindAdapter(AdapterNode& adapter);
  // Binds an adapter that has no binding yet (with its line's shared instance
  // when that is missing too); bound adapters, and the instances that may be
  // monitoring, are left as they are.
  void EnsureBound(AdapterNode& adapter);

  // --- Adapter ---
  // Stores the (trimmed) settings and binds the driver.
  void SetCommProperties(AdapterNode& adapter, std::string_view ip, std::string_view com_port,
                         std::string_view serial, std::string_view node_addr);
  int BindOwnInstance(AdapterNode& adapter);   // 1 bound, 0 not
  int AttachToSharedLine(AdapterNode& adapter);   // 1 attached, 0 failed
  bool UnbindDriver(AdapterNode& adapter);   // false: nothing was bound
  bool IsBound(const AdapterNode& adapter) const;
  void SetCommInterval(AdapterNode& adapter, uint16_t interval_ms);
  // The property that names an adapter's bus address: "IP Address",
  // "Com Port", "Node Address", or "" when it has none.
  static std::string AddressPropertyName(const AdapterNode& adapter);
  // Sends what changed (channel, device, module list). The driver's result,
  // 1 when nothing needed sending, 0 on failure.
  int SetModuleList(AdapterNode& adapter);
  // Fills the member list and sizes the adapter's online areas (discarding
  // the bytes held so far).
  int BuildModuleList(AdapterNode& adapter, ModuleList& list);
  int StartMonitoring(AdapterNode& adapter, bool multi_drop);
  int StopMonitoring(AdapterNode& adapter, bool multi_drop);
  ConfigRecord* GetOnlineConfig(AdapterNode& adapter, bool show);
  int FreeOnlineConfig(AdapterNode& adapter, ConfigRecord* record);
  // The address of the node's bytes inside its adapter's area buffer, or null
  // (refusal logged when log, shown when show).
  uint8_t* GetOnlineData(Node& node, bool whole_station, int area, int mode, std::string_view caller,
                         bool show, bool log);
  int WriteOnlineData(Node& node, int area, bool factory, std::string_view caller, bool show);
  // Reads the status; 1 when it differs from the last one, else 0.
  int ReadCommStatus(AdapterNode& adapter, CommStatus& status);
  AddrMapRecord* ReadAddressMap(AdapterNode& adapter, int slot, bool log);
  // Opens the driver's "Address Map" window for the slot in the adapter's
  // image modes; the driver's result, or 0 after the -1023 line and message.
  int ShowAddressMap(AdapterNode& adapter, int slot);
  int FreeAddressMap(AdapterNode& adapter, AddrMapRecord* record);
  int SendSpecialCmd(AdapterNode& adapter, int command);

  // The Tools menu's Modbus messenger: the program folder's driver library
  // ("Tidewire"/"dll"), bound for the time its window is open. The driver's
  // result, or 0 after logging why the window could not open.
  int OpenModbusMessenger();
  // --- Libraries and instances (also the scan's own binding) ---
  // Loads a driver library; null with the -1021 line when it cannot be loaded
  // or lacks one of kRequiredEntryPoints.
  std::shared_ptr<const DriverApi> LoadLibrary(const std::filesystem::path& path, const char* func);
  // Hands the library the log callback and switches and creates an instance;
  // null when drvInitialize gives none.
  std::shared_ptr<DriverInstance> CreateInstance(std::shared_ptr<const DriverApi> api);

  // The adapter's area buffer (empty when it has none or the adapter is unbound).
  std::span<const uint8_t> Area(const AdapterNode& adapter, int area) const;
  // The size of a node's part of an area.
  static int NodeAreaSize(const Node& node, int area);
  static AdapterLink* Link(const AdapterNode& adapter);
  static ProjectLink* Link(const ProjectNode& project);

 private:
  AdapterLink& EnsureLink(AdapterNode& adapter);
  ProjectLink& EnsureLink(ProjectNode& project);
  std::string ChannelProperty(const AdapterNode& adapter, const CommDriverInfo& driver, int code) const;
  std::string DeviceProperty(const AdapterNode& adapter) const;
  const CommDriverInfo* AdapterDriver(const AdapterNode& adapter) const;
  void Report(const std::string& text, bool log, bool show) const;
  std::string Label(const Node& node) const;

  ProjectWorkspace& workspace_;
  DriverLoader& loader_;
  Prompter& prompter_;
  OnlineSettings settings_;
  std::function<OnlineSettings()> settings_source_;
};

}  // namespace kestrion
