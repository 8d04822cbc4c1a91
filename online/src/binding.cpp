/*
 * Binds the project tree to driver libraries and moves data between nodes and drivers.
 * DriverBinder loads a library, checks its required entry points and creates instances. A
 * multi-drop project keeps one shared instance in its ProjectLink, and its adapters attach to it
 * as devices; other adapters get their own instance in their AdapterLink. Before reads, writes and
 * address maps, SetModuleList resends changed channel or device properties and, when pending, the
 * module list. Building that list also sizes the link's area buffers and records each module's
 * offset and ordinal, which GetOnlineData and WriteOnlineData use to address a node's slice.
 */
#include "online/binding.h"

#include <atomic>

#include "catalog/data_type.h"
#include "catalog/driver_file.h"
#include "core/log.h"
#include "core/property_text.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/messages.h"
#include "project/editing.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }
void LogGeneral(const std::string& line) { LogKestrion(LogCategory::General, line); }

bool IsNetwork(int code) { return code == kCommTcp || code == 1; }
bool IsMultiDrop(int code) { return code == kCommRs422 || code == kCommRs485; }
bool HasNoOnline(int code) { return code == kCommNone || code == kCommNoDriver; }

// Each AdapterLink draws one id at construction; the atomic keeps ids distinct across threads.
intptr_t NextDeviceId() {
  // Ids start above 32 bits so that a truncating caller would show at once.
  static std::atomic<intptr_t> next{intptr_t{1} << 32};
  return next++;
}

std::string ModelName(const AdapterNode& adapter) { return adapter.GetModelName(); }

// Needs a module definition; BuildModuleList calls this only when one exists. last_type is the
// type of the last channel listed, with outputs after inputs. Sizes and bit totals are masked to
// 16 bits.
std::string ModuleInfoText(const ModuleNode& module) {
  const IODef& def = *module.Def();
  int input_bits = 0;
  int output_bits = 0;
  std::string last_type;
  for (const ChannelDef& channel : def.inputs) {
    input_bits += ChannelBitCount(channel, true);
    last_type = channel.channel_type;
  }
  for (const ChannelDef& channel : def.outputs) {
    output_bits += ChannelBitCount(channel, false);
    last_type = channel.channel_type;
  }
  return StrFormat("%s,%s,%d,%d,%d,%d,%d,%s,%d", def.category.c_str(), def.addr_map_priority.c_str(),
                   def.input_one_ch_size & 0xFFFF, def.output_one_ch_size & 0xFFFF, input_bits & 0xFFFF,
                   output_bits & 0xFFFF, def.icon_index, last_type.c_str(), PlacementOf(module).seq_no);
}

}  // namespace

// A digital channel (DI for inputs, DO for outputs, any case) counts 1 bit, or length bits as a
// bit area. Other channels count 8 bits per byte, so a two-byte value gives 16.
int ChannelBitCount(const ChannelDef& channel, bool input) {
  if (EqualsNoCase(channel.channel_type, input ? "DI" : "DO")) {
    return channel.data_type == DataTypeCode::BitArea ? channel.length : 1;
  }
  return 8 * DataTypeByteSize(channel.data_type, channel.length);
}

// Device is bytes 0 and 1, low byte first. Example: {1, 0, 0x83} gives device 1, bus 2 (low seven
// bits are 3) and field power 2 (top bit set).
CommStatus CommStatusFromBytes(std::span<const uint8_t, DRV_STATUS_BYTES> bytes) {
  CommStatus status;
  status.device = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  const int bus = bytes[2] & 0x7F;
  status.bus = (bus == 2 || bus == 3) ? 2 : 1;
  status.field_power = (bytes[2] & 0x80) ? 2 : 1;
  return status;
}

// Device 2 means failed and any device other than 1 gives plain Adapter; with device 1, the
// example above gives AdapterBusFaultFieldPowerOff.
LinkState AdapterLinkState(const CommStatus& status) {
  if (status.device == 2) return LinkState::AdapterFailed;
  if (status.device != 1) return LinkState::Adapter;
  const bool bus_fault = status.bus == 2;
  const bool power_off = status.field_power == 2;
  if (bus_fault && power_off) return LinkState::AdapterBusFaultFieldPowerOff;
  if (power_off) return LinkState::AdapterFieldPowerOff;
  if (bus_fault) return LinkState::AdapterBusFault;
  return LinkState::AdapterOk;
}

// A positive result means the instance is gone; otherwise communication is stopped and one more
// try is made, its result ignored.
DriverInstance::~DriverInstance() {
  if (handle_ == nullptr || api_->drvUninitialize == nullptr) return;
  if (api_->drvUninitialize(handle_) > 0) return;
  // Refused while running: stop, then the instance can go.
  if (api_->drvStopComm) api_->drvStopComm(handle_);
  api_->drvUninitialize(handle_);
}

// Each text has its own allocation, so returned pointers stay valid while the vector grows, for as
// long as the list lives.
const char* ModuleList::Keep(std::string text) {
  texts.push_back(std::make_unique<std::string>(std::move(text)));
  return texts.back()->c_str();
}

AdapterLink::AdapterLink() : device_id(NextDeviceId()) {}

// Only an attached device is removed here; an own instance ends with its DriverInstance.
AdapterLink::~AdapterLink() {
  if (attached && instance && instance->Api().drvRemoveDevice) {
    instance->Api().drvRemoveDevice(instance->Handle(), device_id);
  }
}

DriverBinder::DriverBinder(ProjectWorkspace& workspace, DriverLoader& loader, Prompter& prompter,
                           OnlineSettings settings)
    : workspace_(workspace), loader_(loader), prompter_(prompter), settings_(std::move(settings)) {}

// Null when the adapter has no online state or holds another kind.
AdapterLink* DriverBinder::Link(const AdapterNode& adapter) { return dynamic_cast<AdapterLink*>(adapter.online.get()); }

ProjectLink* DriverBinder::Link(const ProjectNode& project) {
  return dynamic_cast<ProjectLink*>(project.online.get());
}

// The static cast relies on OnlineStateOf having made an AdapterLink for an adapter node.
AdapterLink& DriverBinder::EnsureLink(AdapterNode& adapter) { return static_cast<AdapterLink&>(OnlineStateOf(adapter)); }

ProjectLink& DriverBinder::EnsureLink(ProjectNode& project) { return static_cast<ProjectLink&>(OnlineStateOf(project)); }

// Existing state is kept; otherwise the kind created follows the node's type.
NodeOnlineState& OnlineStateOf(Node& node) {
  if (auto* state = dynamic_cast<NodeOnlineState*>(node.online.get())) return *state;
  if (dynamic_cast<AdapterNode*>(&node)) {
    node.online = std::make_unique<AdapterLink>();
  } else if (dynamic_cast<ProjectNode*>(&node)) {
    node.online = std::make_unique<ProjectLink>();
  } else {
    node.online = std::make_unique<NodeOnlineState>();
  }
  return static_cast<NodeOnlineState&>(*node.online);
}

MemberPlacement PlacementOf(const Node& node) {
  const auto* state = dynamic_cast<const NodeOnlineState*>(node.online.get());
  return state ? state->placement : MemberPlacement{};
}

void SetMonitoring(Node& node, bool monitoring) { OnlineStateOf(node).monitoring = monitoring; }

// Stale units and an edited image mode are recorded for later refreshes; the image-mode flag is
// kept only on adapters.
void RecordValueEdit(Node& node, const EditOutcome& outcome) {
  if (outcome.conversion_changed) OnlineStateOf(node).units_stale = true;
  if (outcome.image_mode_changed && dynamic_cast<AdapterNode*>(&node)) {
    static_cast<AdapterLink&>(OnlineStateOf(node)).image_mode_edited = true;
  }
}

std::string DriverBinder::Label(const Node& node) const { return node.TreeLabel(workspace_.ViewMode()); }

void DriverBinder::Report(const std::string& text, bool log, bool show) const {
  if (log) LogError(text);
  if (show) prompter_.ShowMessage(text, PromptIcon::Error);
}

// A loader failure or a missing entry point logs the cannot-find message plus the detailed error,
// and returns null.
std::shared_ptr<const DriverApi> DriverBinder::LoadLibrary(const std::filesystem::path& path, const char* func) {
  std::string error;
  std::shared_ptr<const DriverApi> api = loader_.Load(path, &error);
  if (api) {
    // Without these the library cannot be set up: refuse it, which unloads it.
    const std::pair<const char*, bool> required[] = {{kRequiredEntryPoints[0], api->drvSetFuncPtr != nullptr},
                                                     {kRequiredEntryPoints[1], api->drvSetLogOption != nullptr},
                                                     {kRequiredEntryPoints[2], api->drvInitialize != nullptr}};
    for (const auto& [name, present] : required) {
      if (present) continue;
      error = StrFormat(onlmsg::kMissingEntryPoint, name, path.string().c_str());
      api.reset();
      break;
    }
  }
  if (api == nullptr) {
    LogError(StrFormat(onlmsg::kCannotFindDriver, onlcode::kCannotFindDriver, path.string().c_str(), func));
    if (!error.empty()) LogError(error);
  }
  return api;
}

// The api must be one LoadLibrary accepted, since these three entry points are called without
// checks. Logging is set up before initialise; null when initialise gives no handle.
std::shared_ptr<DriverInstance> DriverBinder::CreateInstance(std::shared_ptr<const DriverApi> api) {
  const DriverLogOptions& o = settings_.log_options;
  api->drvSetFuncPtr(&DriverLogCallback);
  api->drvSetLogOption(o.general, o.error, o.communication, o.developer);
  TidewireHandle handle = api->drvInitialize();
  if (handle == nullptr) return nullptr;
  return std::make_shared<DriverInstance>(std::move(api), handle);
}

// --- Project ---

SharedLineLoad DriverBinder::LoadSharedLineInstance(ProjectNode& project) {
  // Drops any earlier shared instance and resets the project's comm type from its bus's driver.
  // Only multi-drop kinds load a library; a missing driver gives kCommNone and returns
  // NotMultiDrop.
  constexpr const char* kFunc = "AssignCommTypeLoadMultiDropDriver";
  ProjectLink& link = EnsureLink(project);
  link.shared.reset();
  link.library.clear();
  const CommDriverInfo* driver = ProjectCommDriver(project.BusType(), workspace_.GetCatalog().Adapters());
  project.SetCommType(driver ? CommTypeCode(driver->comm_type) : kCommNone);
  if (!IsMultiDrop(project.CommType())) return SharedLineLoad::NotMultiDrop;

  const std::optional<std::filesystem::path> path =
      DriverLibraryPath(settings_.program_folder, driver->file_name, driver->file_type);
  if (!path) {
    LogError(StrFormat(onlmsg::kDriverFileRefused, driver->file_name.c_str(), driver->file_type.c_str(), kFunc));
    return SharedLineLoad::Failed;
  }
  std::shared_ptr<const DriverApi> api = LoadLibrary(*path, kFunc);
  if (api == nullptr) return SharedLineLoad::Failed;
  link.shared = CreateInstance(api);
  if (link.shared == nullptr) {
    LogError(StrFormat(onlmsg::kNoInstanceProject, onlcode::kNoInstance, project.GetName().c_str(), kFunc));
    return SharedLineLoad::Failed;
  }
  link.library = *path;
  LogGeneral(StrFormat(onlmsg::kDriverLoaded, Label(project).c_str(), api->version_text.c_str()));
  return SharedLineLoad::Loaded;
}

// Returns 0 without a shared instance or entry point, else the driver's result; callers take 1 as
// success.
int DriverBinder::SetDriverChannel(ProjectNode& project, std::string_view property) {
  ProjectLink* link = Link(project);
  if (link == nullptr || link->shared == nullptr || link->shared->Api().drvSetChannelProperty == nullptr) return 0;
  const std::string name = project.GetName();
  const std::string text(property);
  return link->shared->Api().drvSetChannelProperty(link->shared->Handle(), name.c_str(), text.c_str());
}

bool DriverBinder::HasSharedInstance(const ProjectNode& project) const {
  const ProjectLink* link = Link(project);
  return link != nullptr && link->shared != nullptr;
}

// Starts communication on the shared instance; failures show a message and return 0.
int DriverBinder::StartMonitoring(ProjectNode& project) {
  ProjectLink* link = Link(project);
  if (link == nullptr || link->shared == nullptr) {
    const std::string text = StrFormat(onlmsg::kNoOnlineCommunication, project.GetName().c_str());
    Report(text, true, true);
    return 0;
  }
  const DriverApi& api = link->shared->Api();
  const int result = api.drvStartComm ? api.drvStartComm(link->shared->Handle()) : 0;
  if (result <= 0) {
    prompter_.ShowMessage(onlmsg::kStartFailedProject, PromptIcon::Error);
    return 0;
  }
  return result;
}

int DriverBinder::StopMonitoring(ProjectNode& project) {
  ProjectLink* link = Link(project);
  if (link == nullptr || link->shared == nullptr) {
    Report(StrFormat(onlmsg::kNoOnlineCommunication, project.GetName().c_str()), true, true);
    return 0;
  }
  const DriverApi& api = link->shared->Api();
  const int result = api.drvStopComm ? api.drvStopComm(link->shared->Handle()) : 0;
  if (result <= 0) {
    prompter_.ShowMessage(onlmsg::kStopFailed, PromptIcon::Error);
    return 0;
  }
  return result;
}

// The project's shared instance is loaded before its adapters try to attach to it.
void DriverBinder::BindProject(ProjectNode& project) {
  LoadSharedLineInstance(project);
  for (const auto& adapter : project.Adapters()) BindAdapter(*adapter);
}

void DriverBinder::BindAdapter(AdapterNode& adapter) {
  // The saved interval is the project's, for every adapter.
  if (adapter.Project() != nullptr) adapter.comm_interval = adapter.Project()->comm_interval;
  SetCommProperties(adapter, adapter.IpAddress(), adapter.ComPort(), adapter.SerialParameters(), adapter.NodeAddress());
}

// Already bound adapters and those without a project are left alone. A missing shared instance is
// loaded first, so a multi-drop adapter can attach.
void DriverBinder::EnsureBound(AdapterNode& adapter) {
  ProjectNode* project = adapter.Project();
  if (IsBound(adapter) || project == nullptr) return;
  if (!HasSharedInstance(*project)) LoadSharedLineInstance(*project);
  BindAdapter(adapter);
}

// Settings are read again from the source, so the program folder and log options are current
// before binding.
void DriverBinder::ProjectOpened(ProjectNode& project) {
  if (settings_source_) settings_ = settings_source_();
  BindProject(project);
}

void DriverBinder::AdapterAdded(AdapterNode& adapter) {
  if (settings_source_) settings_ = settings_source_();
  BindAdapter(adapter);
}

// --- Adapter ---

void DriverBinder::SetCommProperties(AdapterNode& adapter, std::string_view ip, std::string_view com_port,
                                     std::string_view serial, std::string_view node_addr) {
  adapter.SetCommunication(ip, com_port, serial, node_addr);
  BindOwnInstance(adapter);
}

// Null without project or definition, or when the project's type text is "NONE_DRIVER" in any
// case.
const CommDriverInfo* DriverBinder::AdapterDriver(const AdapterNode& adapter) const {
  const ProjectNode* project = adapter.Project();
  if (project == nullptr || adapter.Def() == nullptr) return nullptr;
  const char* text = CommTypeText(project->CommType());
  if (EqualsNoCase(text, "NONE_DRIVER")) return nullptr;
  return adapter.Def()->CommDriverByType(text);
}

// Network kinds format the comm type with the IP address and parameters; RS232 and multi-drop use
// MultiDropChannelText; other kinds send the bare comm type.
std::string DriverBinder::ChannelProperty(const AdapterNode& adapter, const CommDriverInfo& driver, int code) const {
  if (IsNetwork(code)) {
    return FormatChannelProperty(driver.comm_type, NetworkChannelParameters(adapter.IpAddress(), driver.comm_paras));
  }
  if (code == kCommRs232 || IsMultiDrop(code)) return MultiDropChannelText(adapter);
  return driver.comm_type;
}

std::string DriverBinder::DeviceProperty(const AdapterNode& adapter) const {
  return FormatDeviceProperty(adapter.comm_interval, adapter.Def()->device_id, adapter.NodeAddress());
}

// Unbinds first, so every call starts from a fresh link. Returns 1 when bound, else 0 after a
// message or log. A property call answering 1 clears its change flag; otherwise the flag stays,
// and SetModuleList sends it again later.
int DriverBinder::BindOwnInstance(AdapterNode& adapter) {
  constexpr const char* kFunc = "LoadCommunicateDriver";
  ProjectNode* project = adapter.Project();
  if (project == nullptr) {
    prompter_.ShowMessage(onlmsg::kInvalidProjectHandle, PromptIcon::Error);
    return 0;
  }
  UnbindDriver(adapter);
  AdapterLink& link = EnsureLink(adapter);
  const CommDriverInfo* driver = AdapterDriver(adapter);
  if (driver == nullptr || Trim(driver->file_name).empty() || Trim(driver->file_type).empty()) {
    LogGeneral(StrFormat(onlmsg::kDriverNotDefined, onlcode::kDriverNotDefined, ModelName(adapter).c_str(), kFunc));
    return 0;
  }
  const int code = CommTypeCode(driver->comm_type);
  if (IsMultiDrop(code)) return AttachToSharedLine(adapter);
  if (HasNoOnline(code)) {
    LogGeneral(StrFormat(onlmsg::kNoOnlineFunctions, ModelName(adapter).c_str(), kFunc));
    return 0;
  }
  const std::optional<std::filesystem::path> path =
      DriverLibraryPath(settings_.program_folder, driver->file_name, driver->file_type);
  if (!path) {
    LogError(StrFormat(onlmsg::kDriverFileRefused, driver->file_name.c_str(), driver->file_type.c_str(), kFunc));
    return 0;
  }
  std::shared_ptr<const DriverApi> api = LoadLibrary(*path, kFunc);
  if (api == nullptr) return 0;
  link.instance = CreateInstance(api);
  if (link.instance == nullptr) {
    LogError(StrFormat(onlmsg::kNoInstanceAdapter, onlcode::kNoInstance, ModelName(adapter).c_str(), kFunc));
    return 0;
  }
  // An own instance: the link's destructor will not remove a device.
  link.attached = false;
  const TidewireHandle handle = link.instance->Handle();
  const std::string label = Label(adapter);
  const std::string model = ModelName(adapter);
  if (api->drvSetChannelProperty &&
      api->drvSetChannelProperty(handle, label.c_str(), ChannelProperty(adapter, *driver, code).c_str()) == 1) {
    adapter.comm_changed = 0;
  }
  if (api->drvSetDeviceProperty &&
      api->drvSetDeviceProperty(handle, link.device_id, model.c_str(), DeviceProperty(adapter).c_str()) == 1) {
    adapter.node_address_changed = 0;
  }
  if (api->drvSetProcessImgMode) {
    api->drvSetProcessImgMode(handle, link.device_id, adapter.InputImageMode(), adapter.OutputImageMode());
  }
  LogGeneral(StrFormat(onlmsg::kDriverLoaded, label.c_str(), api->version_text.c_str()));
  // The module list goes with the first use.
  link.module_list_pending = true;
  return 1;
}

// Needs the project's shared instance. The adapter's channel is set on the project's channel, the
// link shares the instance, and the attached mark makes the link's destructor remove the device.
// The adapter takes the project's interval.
int DriverBinder::AttachToSharedLine(AdapterNode& adapter) {
  ProjectNode* project = adapter.Project();
  if (project == nullptr) {
    prompter_.ShowMessage(onlmsg::kInvalidProjectHandle, PromptIcon::Error);
    return 0;
  }
  ProjectLink* project_link = Link(*project);
  if (project_link == nullptr || project_link->shared == nullptr) {
    prompter_.ShowMessage(onlmsg::kMultiDropIdNull, PromptIcon::Error);
    return 0;
  }
  const CommDriverInfo* driver = AdapterDriver(adapter);
  if (driver == nullptr ||
      SetDriverChannel(*project, ChannelProperty(adapter, *driver, CommTypeCode(driver->comm_type))) != 1) {
    prompter_.ShowMessage(onlmsg::kSetDriverChannelFailed, PromptIcon::Error);
    return 0;
  }
  AdapterLink& link = EnsureLink(adapter);
  link.instance = project_link->shared;
  link.attached = true;
  adapter.comm_interval = project->comm_interval;
  adapter.comm_changed = 0;
  const DriverApi& api = link.instance->Api();
  const std::string model = ModelName(adapter);
  if (api.drvSetDeviceProperty &&
      api.drvSetDeviceProperty(link.Handle(), link.device_id, model.c_str(), DeviceProperty(adapter).c_str()) == 1) {
    adapter.node_address_changed = 0;
  }
  if (api.drvSetProcessImgMode) {
    api.drvSetProcessImgMode(link.Handle(), link.device_id, adapter.InputImageMode(), adapter.OutputImageMode());
  }
  LogGeneral(StrFormat(onlmsg::kDriverAssigned, Label(adapter).c_str()));
  link.module_list_pending = true;
  return 1;
}

// Replacing online destroys the old link and its hold on the instance. Returns false when nothing
// was bound.
bool DriverBinder::UnbindDriver(AdapterNode& adapter) {
  AdapterLink* link = Link(adapter);
  if (link == nullptr || link->instance == nullptr) return false;
  // A fresh link: an attached device leaves the shared instance, an own
  // instance is uninitialised once nothing else holds it. What the link
  // knows of the node itself stays.
  auto fresh = std::make_unique<AdapterLink>();
  fresh->monitoring = link->monitoring;
  fresh->units_stale = link->units_stale;
  fresh->placement = link->placement;
  fresh->module_list_pending = link->module_list_pending;
  fresh->image_mode_edited = link->image_mode_edited;
  adapter.online = std::move(fresh);
  return true;
}

bool DriverBinder::IsBound(const AdapterNode& adapter) const {
  const AdapterLink* link = Link(adapter);
  return link != nullptr && link->instance != nullptr;
}

// The new interval goes out with the device property on the next SetModuleList.
void DriverBinder::SetCommInterval(AdapterNode& adapter, uint16_t interval_ms) {
  adapter.comm_interval = interval_ms;
  adapter.node_address_changed = 1;
}

// Empty without definition or project, or for a kind with no address.
std::string DriverBinder::AddressPropertyName(const AdapterNode& adapter) {
  if (adapter.Def() == nullptr || adapter.Project() == nullptr) return {};
  const int code = CommTypeCodeFor(*adapter.Def(), CommTypeText(adapter.Project()->CommType()));
  if (IsNetwork(code)) return "IP Address";
  if (code == kCommRs232) return "Com Port";
  if (IsMultiDrop(code)) return "Node Address";
  return {};
}

// Sends channel, then device property, then the module list. A failed property returns 0 with its
// flag still set. The list is sent when pending or after a property was sent; with nothing changed
// it returns 1 without a driver call. Pending clears only on a positive result.
int DriverBinder::SetModuleList(AdapterNode& adapter) {
  constexpr const char* kFunc = "SetModuleList";
  ProjectNode* project = adapter.Project();
  if (project == nullptr) {
    prompter_.ShowMessage(onlmsg::kInvalidProjectHandle, PromptIcon::Error);
    return 0;
  }
  AdapterLink* link = Link(adapter);
  const DriverApi* api = link ? link->Api() : nullptr;
  if (api == nullptr || api->drvSetModuleList == nullptr) {
    LogError(StrFormat(onlmsg::kNoSetModuleList, onlcode::kNoSetModuleList, ModelName(adapter).c_str(), kFunc));
    return 0;
  }
  const CommDriverInfo* driver = AdapterDriver(adapter);
  const int code = driver ? CommTypeCode(driver->comm_type) : kCommNoDriver;
  bool sent = false;
  if (adapter.comm_changed && driver && !HasNoOnline(code)) {
    const std::string property = ChannelProperty(adapter, *driver, code);
    // A multi-drop line's channel is the project's.
    const int result = IsMultiDrop(code) ? SetDriverChannel(*project, property)
                       : api->drvSetChannelProperty
                           ? api->drvSetChannelProperty(link->Handle(), Label(adapter).c_str(), property.c_str())
                           : 0;
    if (result != 1) return 0;
    adapter.comm_changed = 0;
    sent = true;
  }
  if (adapter.node_address_changed && api->drvSetDeviceProperty) {
    const std::string model = ModelName(adapter);
    if (api->drvSetDeviceProperty(link->Handle(), link->device_id, model.c_str(), DeviceProperty(adapter).c_str()) != 1) {
      return 0;
    }
    adapter.node_address_changed = 0;
    sent = true;
  }
  if (!link->module_list_pending && !sent) return 1;
  ModuleList list;
  BuildModuleList(adapter, list);
  const int result = api->drvSetModuleList(link->Handle(), link->device_id, list.entries.data(), list.entries.size());
  if (result > 0) link->module_list_pending = false;
  return result;
}

// Each module's offset in an area is the running total before it. Example: adapter parameters 4
// bytes, module A 2, module B 3 give offsets 4 and 6 and a 9-byte buffer. Modules that cannot
// communicate get ordinal -1; the others 1, 2, ... in list order. Entries point into the list's
// kept texts.
int DriverBinder::BuildModuleList(AdapterNode& adapter, ModuleList& list) {
  AdapterLink& link = EnsureLink(adapter);
  std::array<int, kAreaCount> size{};
  link.placement = MemberPlacement{};
  const NADef* na = adapter.Def();
  ModuleEntry head{};
  head.slot = 0;
  head.kind = list.Keep(kTagNA);
  head.name = list.Keep(ModelName(adapter));
  head.para_bytes = static_cast<uint16_t>(adapter.ParameterSize());
  head.init_comm_blocks = list.Keep(na ? na->blocks[0].layout : std::string());
  head.freq_comm_blocks = list.Keep(na ? na->blocks[1].layout : std::string());
  head.input_bytes = static_cast<uint16_t>(adapter.GetInputLength());
  head.output_bytes = static_cast<uint16_t>(na ? na->output_length : 0);
  head.description = list.Keep("");
  list.entries.push_back(head);
  for (int area = 0; area < kAreaCount; ++area) size[area] += NodeAreaSize(adapter, area);

  int seq = 0;
  for (const auto& module : adapter.Modules()) {
    const IODef* def = module->Def();
    MemberPlacement& placement = OnlineStateOf(*module).placement;
    placement.seq_no = def && def->can_communication ? ++seq : -1;
    for (int area = 0; area < kAreaCount; ++area) placement.offset[area] = size[area];
    ModuleEntry entry{};
    entry.slot = static_cast<int16_t>(module->PositionNumber());
    entry.kind = list.Keep(kTagIO);
    entry.name = list.Keep(Label(*module));
    entry.para_bytes = static_cast<uint16_t>(module->ParameterSize());
    entry.init_comm_blocks = list.Keep("");
    entry.freq_comm_blocks = list.Keep("");
    entry.input_bytes = static_cast<uint16_t>(module->GetInputLength());
    entry.output_bytes = static_cast<uint16_t>(def ? def->output_length : 0);
    entry.description = list.Keep(def ? ModuleInfoText(*module) : std::string());
    list.entries.push_back(entry);
    for (int area = 0; area < kAreaCount; ++area) size[area] += NodeAreaSize(*module, area);
  }
  // Every area buffer is reset to zeros, so earlier read values are lost and earlier pointers into
  // them are invalid.
  for (int area = 0; area < kAreaCount; ++area) link.areas[area].assign(static_cast<size_t>(size[area]), 0);
  return 1;
}

// Zero without a definition or for an unknown area; the monitoring blocks exist only for adapters.
int DriverBinder::NodeAreaSize(const Node& node, int area) {
  const DeviceDef* def = node.Definition();
  if (def == nullptr) return 0;
  const auto* na = dynamic_cast<const NADef*>(def);
  switch (area) {
    case kAreaPara: return def->para_length;
    case kAreaMonInit: return na ? na->blocks[0].size : 0;
    case kAreaMonFreq: return na ? na->blocks[1].size : 0;
    case kAreaInput: return def->input_length;
    case kAreaOutput: return def->output_length;
    default: return 0;
  }
}

// On a multi-drop line only the module list is sent here and 1 is returned; communication starts
// on the project's shared instance.
int DriverBinder::StartMonitoring(AdapterNode& adapter, bool multi_drop) {
  AdapterLink* link = Link(adapter);
  if (link == nullptr || link->instance == nullptr) {
    Report(StrFormat(onlmsg::kNoOnlineCommunication, ModelName(adapter).c_str()), true, true);
    return 0;
  }
  int result = SetModuleList(adapter);
  if (result > 0 && multi_drop) return 1;
  if (result > 0) {
    const DriverApi& api = link->instance->Api();
    result = api.drvStartComm ? api.drvStartComm(link->Handle()) : 0;
  }
  if (result <= 0) {
    prompter_.ShowMessage(StrFormat(onlmsg::kStartFailedAdapter, Label(adapter).c_str()), PromptIcon::Error);
    return 0;
  }
  return result;
}

// On a multi-drop line communication is not stopped here, and the result stays 1.
int DriverBinder::StopMonitoring(AdapterNode& adapter, bool multi_drop) {
  AdapterLink* link = Link(adapter);
  if (link == nullptr || link->instance == nullptr) {
    Report(StrFormat(onlmsg::kNoOnlineCommunication, ModelName(adapter).c_str()), true, true);
    return 0;
  }
  int result = 1;
  if (!multi_drop) {
    const DriverApi& api = link->instance->Api();
    result = api.drvStopComm ? api.drvStopComm(link->Handle()) : 0;
  }
  // Edits made while monitoring reach the driver once it has stopped.
  SetModuleList(adapter);
  if (result <= 0) {
    prompter_.ShowMessage(onlmsg::kStopFailed, PromptIcon::Error);
    return 0;
  }
  return result;
}

// The record belongs to the driver; it goes back through FreeOnlineConfig. The failure is always
// logged, and show controls only the message box.
ConfigRecord* DriverBinder::GetOnlineConfig(AdapterNode& adapter, bool show) {
  AdapterLink* link = Link(adapter);
  if (link == nullptr || link->instance == nullptr) {
    Report(StrFormat(onlmsg::kNoOnlineCommunication, ModelName(adapter).c_str()), true, show);
    return nullptr;
  }
  const DriverApi& api = link->instance->Api();
  ConfigRecord* record = nullptr;
  if (SetModuleList(adapter) > 0 && api.drvGetIOConfig) record = api.drvGetIOConfig(link->Handle(), link->device_id);
  if (record == nullptr && show) prompter_.ShowMessage(onlmsg::kGetIOConfigFailed, PromptIcon::Error);
  return record;
}

int DriverBinder::FreeOnlineConfig(AdapterNode& adapter, ConfigRecord* record) {
  const AdapterLink* link = Link(adapter);
  const DriverApi* api = link ? link->Api() : nullptr;
  if (api == nullptr || api->drvFreeGetIOConfig == nullptr) {
    LogError(StrFormat(onlmsg::kNoFreeGetIOConfig, onlcode::kNoFreeGetIOConfig, ModelName(adapter).c_str(),
                       "ClearGettedOnlineConfig"));
    return 0;
  }
  // A null record returns 0 without a driver call.
  return record ? api->drvFreeGetIOConfig(link->Handle(), record) : 0;
}

// Returns a pointer into the link's area buffer at the node's offset, or null after a report. It
// stays valid until the buffers are rebuilt.
uint8_t* DriverBinder::GetOnlineData(Node& node, bool whole_station, int area, int mode, std::string_view caller_in,
                                     bool show, bool log) {
  const std::string caller(caller_in);
  auto* module = dynamic_cast<ModuleNode*>(&node);
  AdapterNode* adapter = module ? module->Adapter() : dynamic_cast<AdapterNode*>(&node);
  AdapterLink* link = adapter ? Link(*adapter) : nullptr;
  if (link == nullptr || link->instance == nullptr) {
    Report(StrFormat(onlmsg::kNoDriverFunc, caller.c_str()), log, show);
    return nullptr;
  }
  if (area < 0 || area >= kAreaCount) {
    Report(StrFormat(onlmsg::kBadSourceType, area, caller.c_str()), log, show);
    return nullptr;
  }
  if (mode == kReadFromDriver && SetModuleList(*adapter) <= 0) {
    Report(onlmsg::kDrvReadFailed, false, show);
    return nullptr;
  }
  int seq_no = 0;
  int offset = 0;
  if (module == nullptr) {
    // The monitoring-initial blocks are the adapter's alone.
    seq_no = whole_station && area != kAreaMonInit ? DRV_MODULE_ALL : DRV_MODULE_ADAPTER;
  } else {
    const MemberPlacement placement = PlacementOf(*module);
    offset = placement.offset[area];
    if (offset < 0) {
      Report(StrFormat(onlmsg::kCommOffsetNegative, onlcode::kCommOffsetNegative, caller.c_str()), log, false);
      return nullptr;
    }
    seq_no = placement.seq_no;
    if (seq_no < 0) {
      Report(StrFormat(onlmsg::kSeqNoNegative, caller.c_str()), log, show);
      return nullptr;
    }
  }
  std::vector<uint8_t>& buffer = link->areas[static_cast<size_t>(area)];
  if (buffer.empty()) {
    Report(StrFormat(onlmsg::kAreaBufferNull, onlcode::kAreaBufferNull, caller.c_str()), log, show);
    return nullptr;
  }
  uint8_t* address = buffer.data() + offset;
  const DriverApi& api = link->instance->Api();
  if (api.drvRead == nullptr) {
    Report(StrFormat(onlmsg::kNoDriverFunc, caller.c_str()), log, show);
    return nullptr;
  }
  if (mode == kReadFromDriver) {
    // The slice must fit the buffer. Example: offset 6 and size 3 fit a 9-byte buffer.
    const size_t length = seq_no == DRV_MODULE_ALL ? buffer.size() : static_cast<size_t>(NodeAreaSize(node, area));
    if (offset + length > buffer.size() || api.drvRead(link->Handle(), link->device_id, seq_no, area, address, length) <= 0) {
      if (show) prompter_.ShowMessage(onlmsg::kDrvReadFailed, PromptIcon::Error);
      return nullptr;
    }
    // The single read already came from the driver's cache while monitoring.
    return address;
  }
  // Other modes read the whole area while monitoring; otherwise the buffer is returned as last
  // filled.
  if (adapter->Monitoring() &&
      api.drvRead(link->Handle(), link->device_id, DRV_MODULE_ALL, area, buffer.data(), buffer.size()) <= 0) {
    if (show) prompter_.ShowMessage(onlmsg::kDrvReadFailedMonitoring, PromptIcon::Error);
    return nullptr;
  }
  return address;
}

// Writes a node's whole parameter, output or adapter monitoring-init image in one call from offset
// 0; returns 1 when the driver reports success. Module monitoring-init and empty memories find no
// data and are refused.
int DriverBinder::WriteOnlineData(Node& node, int area, bool factory, std::string_view caller_in, bool show) {
  const std::string caller(caller_in);
  auto* module = dynamic_cast<ModuleNode*>(&node);
  AdapterNode* adapter = module ? module->Adapter() : dynamic_cast<AdapterNode*>(&node);
  AdapterLink* link = adapter ? Link(*adapter) : nullptr;
  if (link == nullptr || link->instance == nullptr || link->Api()->drvWriteByte == nullptr) {
    Report(StrFormat(onlmsg::kNoDriverFunc, caller.c_str()), true, show);
    return 0;
  }
  if (area == kAreaMonFreq || area == kAreaInput) {
    Report(StrFormat(onlmsg::kBadSourceType, area, caller.c_str()), true, show);
    return 0;
  }
  // Only when not monitoring are pending properties and the module list sent first.
  if (!adapter->Monitoring() && SetModuleList(*adapter) <= 0) {
    if (show) prompter_.ShowMessage(onlmsg::kDrvWriteFailed, PromptIcon::Error);
    return 0;
  }
  // A module without data has no ordinal; the driver would read -1 as "all".
  if (module != nullptr && PlacementOf(*module).seq_no < 0) {
    Report(StrFormat(onlmsg::kSeqNoNegative, caller.c_str()), true, show);
    return 0;
  }
  std::vector<uint8_t> data;
  if (area == kAreaPara) {
    if (factory && module) {
      data = module->FactoryParameters();
    } else if (factory && adapter->Def()) {
      data = adapter->Def()->default_para_image;
    } else if (const std::vector<uint8_t>* para = node.Memory(kMemoryPara)) {
      data = *para;
    }
  } else if (area == kAreaOutput) {
    if (const std::vector<uint8_t>* output = node.Memory(kMemoryOutput)) data = *output;
  } else if (area == kAreaMonInit && module == nullptr) {
    if (factory && adapter->Def()) {
      data = adapter->Def()->comm_init_image;
    } else if (const std::vector<uint8_t>* init = node.Memory(kMemoryMonInit)) {
      data = *init;
    }
  }
  if (data.empty()) {
    Report(StrFormat(onlmsg::kTxLengthZero, caller.c_str()), true, show);
    return 0;
  }
  const int seq_no = module ? PlacementOf(*module).seq_no : DRV_MODULE_ADAPTER;
  const int result = link->Api()->drvWriteByte(link->Handle(), link->device_id, seq_no, area, data.data(), 0,
                                               static_cast<int>(data.size()));
  if (result > 0) return 1;
  if (show) prompter_.ShowMessage(onlmsg::kDrvWriteFailed, PromptIcon::Error);
  return 0;
}

// Returns 1 when the status differs from the last call, else 0. An unavailable or failed read
// gives kNoCommStatus, which also counts as a change.
int DriverBinder::ReadCommStatus(AdapterNode& adapter, CommStatus& status) {
  status = kNoCommStatus;
  AdapterLink& link = EnsureLink(adapter);
  const DriverApi* api = link.Api();
  if (api && api->drvRead) {
    // Zero-filled: a short answer must not leave stale bytes behind.
    std::array<uint8_t, DRV_STATUS_BYTES> bytes{};
    if (api->drvRead(link.Handle(), link.device_id, DRV_MODULE_ADAPTER, kAreaStatus, bytes.data(), bytes.size()) > 0) {
      status = CommStatusFromBytes(bytes);
    }
  }
  if (status == link.last_status) return 0;
  link.last_status = status;
  return 1;
}

int DriverBinder::ShowAddressMap(AdapterNode& adapter, int slot) {
  AdapterLink* link = Link(adapter);
  const DriverApi* api = link ? link->Api() : nullptr;
  if (api == nullptr || api->drvShowAddresMap == nullptr) {
    const std::string model = ModelName(adapter);
    LogError(StrFormat(onlmsg::kNoShowAddresMapLog, onlcode::kNoShowAddresMap, model.c_str(), "ShowAddresMap"));
    prompter_.ShowMessage(StrFormat(onlmsg::kNoShowAddresMapBox, model.c_str()), PromptIcon::Error);
    return 0;
  }
  int16_t input_mode = adapter.InputImageMode();
  int16_t output_mode = adapter.OutputImageMode();
  // Image modes are read before the list is sent; the driver gets pointers to these copies.
  if (SetModuleList(adapter) <= 0) return 0;
  return api->drvShowAddresMap(link->Handle(), link->device_id, slot, &input_mode, &output_mode, 1);
}

// The module list and current image modes go first, so the map matches the project. The record
// belongs to the driver and is freed through FreeAddressMap.
AddrMapRecord* DriverBinder::ReadAddressMap(AdapterNode& adapter, int slot, bool log) {
  AdapterLink* link = Link(adapter);
  const DriverApi* api = link ? link->Api() : nullptr;
  if (api == nullptr || api->drvGetAddresMap == nullptr) {
    if (log) {
      LogError(StrFormat(onlmsg::kNoGetAddresMap, onlcode::kNoGetAddresMap, ModelName(adapter).c_str(), "GetAddresMap"));
    }
    return nullptr;
  }
  if (SetModuleList(adapter) <= 0) return nullptr;
  if (api->drvSetProcessImgMode) {
    api->drvSetProcessImgMode(link->Handle(), link->device_id, adapter.InputImageMode(), adapter.OutputImageMode());
  }
  return api->drvGetAddresMap(link->Handle(), link->device_id, slot);
}

int DriverBinder::FreeAddressMap(AdapterNode& adapter, AddrMapRecord* record) {
  const AdapterLink* link = Link(adapter);
  const DriverApi* api = link ? link->Api() : nullptr;
  if (api == nullptr || api->drvFreeGetAddresMap == nullptr) {
    LogError(StrFormat(onlmsg::kNoFreeGetAddresMap, onlcode::kNoFreeGetAddresMap, ModelName(adapter).c_str(),
                       "ClearGettedAddresMap"));
    return 0;
  }
  return record ? api->drvFreeGetAddresMap(link->Handle(), record) : 0;
}

// Non-positive driver results become 0.
int DriverBinder::SendSpecialCmd(AdapterNode& adapter, int command) {
  const AdapterLink* link = Link(adapter);
  const DriverApi* api = link ? link->Api() : nullptr;
  if (api == nullptr || api->drvSendSpecialCmd == nullptr) {
    LogError(StrFormat(onlmsg::kNoSendSpecialCmd, onlcode::kNoGetAddresMap, ModelName(adapter).c_str(), "SendSpecialCmd"));
    return 0;
  }
  const int result = api->drvSendSpecialCmd(link->Handle(), link->device_id, command);
  return result > 0 ? result : 0;
}

// The library is loaded again on each call, and the instance lives only for the call.
int DriverBinder::OpenModbusMessenger() {
  static constexpr char kFunc[] = "OnToolsModbusMsger";
  RefreshSettings();
  const std::optional<std::filesystem::path> path =
      DriverLibraryPath(settings_.program_folder, onlmsg::kMessengerDriverName, onlmsg::kMessengerDriverType);
  std::shared_ptr<const DriverApi> api = path ? LoadLibrary(*path, kFunc) : nullptr;
  if (api == nullptr) return 0;
  if (api->drvShowProtocolComm == nullptr || api->drvUninitialize == nullptr) {
    LogError(StrFormat(onlmsg::kCannotFindDriver, onlcode::kCannotFindDriver, path->string().c_str(), kFunc));
    return 0;
  }
  const std::shared_ptr<DriverInstance> instance = CreateInstance(std::move(api));
  if (instance == nullptr) {
    LogError(StrFormat(onlmsg::kNoInstance, onlcode::kNoInstance, kFunc));
    return 0;
  }
  // Returns when the window closes; the instance and library go with it.
  return instance->Api().drvShowProtocolComm(instance->Handle(), 1);
}

// Empty when unbound or out of range. The span views the link's buffer, so rebuilding the module
// list or replacing the link invalidates it.
std::span<const uint8_t> DriverBinder::Area(const AdapterNode& adapter, int area) const {
  const AdapterLink* link = Link(adapter);
  if (link == nullptr || area < 0 || area >= kAreaCount) return {};
  return link->areas[static_cast<size_t>(area)];
}

}  // namespace kestrion
