/*
 * Runs one driver instance. Host calls come in under the call lock, and most configuration calls
 * are refused while the instance monitors. One-shot operations (reading the I/O configuration,
 * special commands, and reads and writes while stopped) each open a private channel to the device
 * and close it again. StartComm starts a monitoring task that runs ThreadBody, which wakes on a 10
 * ms tick and hands each due device to PollDevice. PollDevice calls MonitorDevice, which opens the
 * shared channel, reconnects, echo-tests, re-reads the configuration when an open was requested,
 * runs the writes WriteByte queued, and refreshes the image buffers. StopComm ends the task and
 * waits for it without holding the call lock.
 */
#include "driver_instance.h"

#include <algorithm>
#include <cstring>

#include "adapter_map.h"
#include "core/byte_order.h"
#include "device_ops.h"
#include "ping.h"
#include <thread>
#include "core/text.h"
#include "messages.h"
#include "modbus_pdu.h"

namespace tidewire {
namespace {

using kestrion::EqualsNoCase;
using kestrion::StrFormat;

// One tick of the monitoring. The base and current periods of the device entries are counted in
// these ticks.
constexpr auto kTick = std::chrono::milliseconds(10);
// The most devices polled in one pass. Once this many are due, the remaining devices' tick
// counters are not advanced in that pass.
constexpr size_t kMaxDuePerPass = 100;
// Bounds the ticks slept between passes. ThreadBody therefore wakes at least every 101 ticks, even
// with no devices at all.
constexpr int kMaxIdleTicks = 100;

// Registers of the station's configuration.
constexpr uint16_t kSlotCountRegister = reg::kSlotCount;
// Read by GetIOConfig: first the adapter's product code, then one code per slot, each two bytes.
constexpr uint16_t kProductCodesRegister = reg::kProductCodes;

}  // namespace

// The clock is dereferenced twice, so environment.clock must not be null. The manager's log
// callback goes through Log, so the manager's lines get the same channel prefix and category
// filter.
DriverInstance::DriverInstance(InstanceEnvironment environment)
    : clock_(*environment.clock),
      ping_(std::move(environment.ping)),
      discovery_(std::move(environment.discovery)),
      mgr_([this](int category, const std::string& line) { Log(category, line); },
           std::move(environment.channels), *environment.clock) {}

// Shutdown only requests the end and waits. When the last reference drops inside the monitoring
// task itself, the wait is skipped.
DriverInstance::~DriverInstance() { Shutdown(); }

void DriverInstance::Log(int category, const std::string& message) {
  // Skips the formatting when the category is off.
  if (!LogSink::Enabled(category)) return;
  std::string line;
  {
    // channel_name_ is read under log_mutex_ because SetChannelProperty writes it under the same
    // lock while the monitoring task may be logging.
    std::lock_guard lock(log_mutex_);
    line = channel_name_.empty()
               ? message
               : StrFormat(msg::kInstanceLine, channel_name_.c_str(), message.c_str());
  }
  // The line is delivered after log_mutex_ is released. A sink that logs again or renames the
  // channel from its callback then does not block on that lock.
  LogSink::Deliver(category, line);
}

// Looks the code up in the driver table first. Codes from -7100 to -1 that are not in the table
// get the generic undefined text, so -5 without an entry gives kUndefinedDriver. Anything else,
// such as -8000 or a positive code, is left to the manager, which may use the channel's own texts.
std::string DriverInstance::ErrorText(int code, const ModbusChannel* channel) const {
  if (const char* text = text::FindText(text::kDriverTable, code)) return text;
  if (code >= -7100 && code <= -1) return text::kUndefinedDriver;
  return mgr_.ErrorText(code, channel);
}

// Logs the call's name with the running text and returns the code the caller hands back to the
// host; the two helpers below work the same way.
int DriverInstance::RefuseWhileRunning(const char* operation) {
  Log(kLogError, StrFormat(msg::kErrorFunc, text::kRunning, operation));
  return code::kRunning;
}

int DriverInstance::NotSupported(const char* operation) {
  Log(kLogError, StrFormat(msg::kErrorFunc, text::kNotSupported, operation));
  return code::kNotSupported;
}

int DriverInstance::UnknownDevice(const char* call_name) {
  Log(kLogError, StrFormat(msg::kDeviceNotExist, call_name));
  return code::kInvalidDevice;
}

// ---- Configuration ---------------------------------------------------------------

int DriverInstance::SetChannelProperty(const std::string& name, const std::string& property) {
  // call_mutex_ serializes the host's calls, and running_ is read and changed only under it.
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning("DASF_SetChannelProperty");
  {
    std::lock_guard log_lock(log_mutex_);
    // The name is taken even when the property below is rejected.
    channel_name_ = name;
  }
  return mgr_.SetChannelProperty(property);
}

int DriverInstance::SetDeviceProperties(intptr_t key, const std::string& model,
                                        const std::string& property) {
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning("DASF_SetDeviceProperties");
  // The period is split off first and applied to the entry before the addressing is checked.
  const DeviceProperty split =
      SplitDeviceProperty(property, [this](int c, const std::string& l) { Log(c, l); });
  const int ticks = PeriodTicks(split.period_ms);
  DeviceEntry& entry = devices_.AddEntry(key, model);
  entry.base_period = ticks;
  entry.current_period = ticks;
  const std::optional<DeviceAddressing> addressing = mgr_.ReadDeviceAddressing(split.remainder);
  // When the addressing fails, the entry stays without an image. Image then returns null for the
  // key, so later calls report an unknown device, and the monitoring skips it.
  if (!addressing) return code::kFailed;
  // AddImage reuses an existing image, so setting the property again refills the same image.
  mgr_.ApplyDeviceImage(devices_.AddImage(key), model, *addressing);
  return code::kOk;
}

int DriverInstance::SetModuleList(intptr_t key, std::vector<ModuleInfo> modules) {
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning("DASF_SetModuleList");
  AdapterImage* image = devices_.Image(key);
  if (image == nullptr) return UnknownDevice("SetModuleList");
  // Every later copy of a module's data finds the module by its ordinal.
  const std::string problem = ModuleListProblem(modules);
  if (!problem.empty()) return RefuseModuleListLocked(*image, problem);
  // BuildModuleList works on the stored copy, so the records it builds refer to the image's own
  // list.
  image->modules = std::move(modules);
  return BuildModuleList(*image, image->modules, mgr_.DeviceLabel(image),
                         [this](int c, const std::string& l) { Log(c, l); });
}

// Lets a caller that already rejected a list report it through the same checks and log format as
// SetModuleList.
int DriverInstance::RefuseModuleList(intptr_t key, const char* reason) {
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning("DASF_SetModuleList");
  const AdapterImage* image = devices_.Image(key);
  if (image == nullptr) return UnknownDevice("SetModuleList");
  return RefuseModuleListLocked(*image, reason);
}

// The Locked suffix means the caller holds call_mutex_.
int DriverInstance::RefuseModuleListLocked(const AdapterImage& image, const std::string& reason) {
  Log(kLogError, StrFormat(msg::kModuleListRefused, mgr_.DeviceLabel(&image).c_str(),
                           text::kModuleListInvalid, reason.c_str()));
  return code::kModuleListInvalid;
}

int DriverInstance::SetProcessImgMode(intptr_t key, int input_mode, int output_mode) {
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning("DASF_SetProcessImgMode");
  AdapterImage* image = devices_.Image(key);
  if (image == nullptr) return UnknownDevice("SetProcessImgMode");
  // Both values are stored cast to 16 bits. The table lock covers this because the monitoring also
  // reads and writes the modes.
  devices_.SetModes(*image, {static_cast<int16_t>(input_mode), static_cast<int16_t>(output_mode)});
  return code::kOk;
}

int DriverInstance::RemoveDevice(intptr_t key) {
  std::lock_guard lock(call_mutex_);
  // The result is kOk even for an unknown key; that case is only logged by RemoveDeviceLocked.
  if (running_) return RefuseWhileRunning("DASF_RemovedDevice");
  RemoveDeviceLocked(key);
  return code::kOk;
}

void DriverInstance::RemoveDeviceLocked(intptr_t key) {
  const std::optional<DeviceTable::Device> removed = devices_.Remove(key);
  if (!removed) {
    Log(kLogError, msg::kCannotSearchDevice);
    return;
  }
  // Whatever writes are still queued for the key are taken out and dropped, so a later device
  // added with the same key starts with an empty queue.
  mgr_.TakeWrites(key);
  // Only devices that had an image log their removal; a bare entry goes silently.
  if (const AdapterImage* image = removed->image.get()) {
    Log(kLogGeneral, StrFormat(msg::kDeviceRemoved, mgr_.DeviceLabel(image).c_str(),
                               image->model.c_str()));
  }
}

int DriverInstance::Uninitialize() {
  std::unique_lock lock(call_mutex_);
  // A stop already requested from the monitoring's callback is not repeated. That run is waited
  // for by the destructor or the next start.
  if (running_ && !stop_requested_) StopLocked(lock);
  // The keys are copied into a vector first, so removing devices does not disturb the loop.
  for (intptr_t key : devices_.Keys()) RemoveDeviceLocked(key);
  Log(kLogGeneral, msg::kInstanceRemoved);
  return code::kOk;
}

// ---- Windows and scan ----------------------------------------------------------------

std::optional<AddressMap> DriverInstance::ReadAddressMap(intptr_t key, int slot) {
  // Allowed while running, because it only reads the image; the modes come from the table under
  // its lock.
  std::lock_guard lock(call_mutex_);
  const AdapterImage* image = devices_.Image(key);
  if (image == nullptr) {
    UnknownDevice("GetAddresMap");
    return std::nullopt;
  }
  const ImageModes modes = devices_.Modes(*image);
  return BuildAddressMap(*image, slot, modes.input, modes.output, mgr_.DeviceLabel(image),
                         [this](int c, const std::string& l) { Log(c, l); });
}

std::optional<AddressMap> DriverInstance::PrepareAddresMap(intptr_t key, int slot,
                                                           const int16_t* input_mode,
                                                           const int16_t* output_mode,
                                                           int& result) {
  std::lock_guard lock(call_mutex_);
  AdapterImage* image = devices_.Image(key);
  if (image == nullptr) {
    result = UnknownDevice("ShowAddresMap");
    return std::nullopt;
  }
  result = code::kFailed;
  // A null mode pointer keeps the stored mode. For example, input 1 with output null gives the
  // stored output and input 1.
  ImageModes modes = devices_.Modes(*image);
  if (input_mode) modes.input = *input_mode;
  if (output_mode) modes.output = *output_mode;
  // A running instance keeps its live modes; the map shows the given ones.
  if (!running_) devices_.SetModes(*image, modes);
  return BuildAddressMap(*image, slot, modes.input, modes.output, mgr_.DeviceLabel(image),
                         [this](int c, const std::string& l) { Log(c, l); });
}

int DriverInstance::ShowProtocolComm() {
  std::lock_guard lock(call_mutex_);
  // The call has nothing to do here other than refusing while the instance runs.
  if (running_) return RefuseWhileRunning("DASF_ShowProtocolComm");
  return code::kOk;
}

int DriverInstance::ShowSpecialPara(intptr_t key) {
  std::lock_guard lock(call_mutex_);
  // An entry without an image is enough here, unlike the image-based calls. An unknown key gives
  // kFailed rather than kInvalidDevice.
  if (devices_.Entry(key) == nullptr) {
    UnknownDevice("ShowSpecialPara");
    return code::kFailed;
  }
  return code::kOk;
}

int DriverInstance::ShowIOMonitor(intptr_t key) {
  std::lock_guard lock(call_mutex_);
  // The opposite of most calls: only accepted while the instance monitors.
  if (!running_) {
    Log(kLogError, StrFormat(msg::kErrorFunc, text::kStopped, "DASF_ShowIOMonitor"));
    return code::kStopped;
  }
  if (devices_.Entry(key) == nullptr) return UnknownDevice("ShowIOMonitor");
  return code::kOk;
}

std::optional<std::vector<ScanRecord>> DriverInstance::StartAutoScan(int channel_type, int listen_time,
                                                                     const std::string& parameters,
                                                                     const std::string& host_address) {
  std::lock_guard lock(call_mutex_);
  // The host address is kept even when the bus type below is refused.
  scan_host_ = host_address;
  // The raw channel type is cast first and then checked against both bus families.
  const auto bus = static_cast<BusType>(channel_type);
  if (!IsNetworkBus(bus) && !IsSerialBus(bus)) {
    Log(kLogError, StrFormat(msg::kInvalidCommType, channel_type, "DASF_StartAutoScan"));
    return std::nullopt;
  }
  ScanEnvironment env;
  // The scan makes its own channels from the manager's factory and does not use the instance's
  // shared channel.
  env.channels = mgr_.channel_factory();
  env.discovery = discovery_;
  env.clock = &clock_;
  env.pause = [this](std::chrono::milliseconds span) {
    // The wake predicate never fires, so each pause lasts its whole span on the instance's clock.
    clock_.SleepUntil(clock_.Now() + span, [] { return false; });
  };
  env.network = ScanNetworkFromEnvironment();
  return RunAutoScan(bus, listen_time, parameters, host_address, env,
                     [this](int category, const std::string& line) { Log(category, line); });
}

// ---- One-shot operations ----------------------------------------------------------------

int DriverInstance::WithPrivateChannel(const AdapterImage& image, const char* operation,
                                       const std::function<int(ModbusChannel&)>& op) {
  // Runs op on a channel of its own, addressed to the image's node. Once created, the channel is
  // closed on every path. A channel that cannot be made or opened gives kFailed; otherwise op's
  // result is returned unchanged.
  const std::string label = mgr_.DeviceLabel(&image);
  std::unique_ptr<ModbusChannel> channel = mgr_.CreateChannel(image.node);
  if (!channel) {
    Log(kLogError, StrFormat(msg::kLabelErrorFunc, label.c_str(),
                             ErrorText(code::kNoInstance).c_str(), operation));
    return code::kFailed;
  }
  const int opened = channel->OpenConnection(OpenMode::Plain);
  if (opened != code::kOk) {
    Log(kLogError, StrFormat(msg::kOpenFailed, label.c_str(),
                             ErrorText(opened, channel.get()).c_str(), operation));
    // Closed even after a failed open.
    channel->Close();
    return code::kFailed;
  }
  const int result = op(*channel);
  channel->Close();
  return result;
}

std::optional<IoConfig> DriverInstance::GetIOConfig(intptr_t key) {
  static constexpr char kOperation[] = "DASF_GetIOConfig";
  std::lock_guard lock(call_mutex_);
  if (running_) {
    RefuseWhileRunning(kOperation);
    return std::nullopt;
  }
  AdapterImage* image = devices_.Image(key);
  if (image == nullptr) {
    Log(kLogError, StrFormat(msg::kErrorFunc, ErrorText(code::kInvalidDevice).c_str(), kOperation));
    return std::nullopt;
  }
  const std::string label = mgr_.DeviceLabel(image);
  if (mgr_.bus_type() == BusType::Offline) {
    Log(kLogError, StrFormat(msg::kNoOnlineFunctionsFunc, label.c_str(), kOperation));
    return std::nullopt;
  }
  // The shared channel is closed, so only the private channel talks to the device during this
  // call.
  mgr_.CloseChannel();
  IoConfig config;
  const int result = WithPrivateChannel(*image, kOperation, [&](ModbusChannel& channel) {
    DeviceOps ops = Ops(*image, channel);
    std::vector<uint8_t> words;
    // The slot count is two bytes, low byte first. For example, bytes 0x05 and 0x00 give 5 slots.
    int r = ops.ReadRegisters(fc::kReadInputRegisters, kSlotCountRegister, 2, words);
    if (r != code::kOk) return LogIOConfigFailure(label, r, channel);
    // The register order of the device operations: low byte first.
    const int slots = words[0] | (words[1] << 8);
    // The count is checked before the second read, so the size of that request is bounded by
    // kMaxSlots. The value cannot be negative because it is built from two bytes.
    if (slots > kMaxSlots) {
      Log(kLogError, StrFormat(msg::kSlotCountInvalid, label.c_str(), slots, kOperation));
      return code::kFailed;
    }
    // Product codes of the adapter and of slots 1 ... n.
    r = ops.ReadRegisters(fc::kReadInputRegisters, kProductCodesRegister, 2u * (slots + 1), words);
    if (r != code::kOk) return LogIOConfigFailure(label, r, channel);
    config.adapter = static_cast<uint16_t>(words[0] | (words[1] << 8));
    for (int i = 1; i <= slots; ++i) {
      config.modules.push_back(static_cast<uint16_t>(words[2 * i] | (words[2 * i + 1] << 8)));
    }
    return code::kOk;
  });
  // Any failure inside the operation has already been logged, so the host just gets no
  // configuration.
  if (result != code::kOk) return std::nullopt;
  return config;
}

// Returns the code it logged, so the lambda can return the call in one line.
int DriverInstance::LogIOConfigFailure(const std::string& label, int result,
                                       const ModbusChannel& channel) {
  Log(kLogError, StrFormat(msg::kCannotReadIOConfig, label.c_str(), result,
                           ErrorText(result, &channel).c_str()));
  return result;
}

int DriverInstance::SendSpecialCmd(intptr_t key, int command) {
  static constexpr char kOperation[] = "DASF_SendSpecialCmd";
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning(kOperation);
  const AdapterImage* image = devices_.Image(key);
  if (image == nullptr) return UnknownDevice("SendSpecialCmd");
  const std::string label = mgr_.DeviceLabel(image);
  if (mgr_.bus_type() == BusType::Offline) {
    Log(kLogError, StrFormat(msg::kNoOnlineFunctionsFunc, label.c_str(), kOperation));
    return code::kFailed;
  }
  return WithPrivateChannel(*image, kOperation, [&](ModbusChannel& channel) {
    // The node is narrowed to the 8-bit unit address of the command.
    const int result = channel.DiagCommand(static_cast<uint8_t>(image->node), command);
    if (result != code::kOk) {
      Log(kLogError, StrFormat(msg::kDiagCmdFail, label.c_str(), result,
                               ErrorText(result, &channel).c_str()));
    }
    return result;
  });
}

int DriverInstance::Read(intptr_t key, int module, int source, uint8_t* destination,
                         size_t length) {
  static constexpr char kOperation[] = "DASF_Read";
  std::lock_guard lock(call_mutex_);
  AdapterImage* image = devices_.Image(key);
  if (image == nullptr) {
    Log(kLogError, StrFormat(msg::kErrorFunc, ErrorText(code::kInvalidDevice).c_str(), kOperation));
    return code::kInvalidDevice;
  }
  const std::string label = mgr_.DeviceLabel(image);
  if (mgr_.bus_type() == BusType::Offline) {
    Log(kLogError, msg::kNoOnlineFunctions);
    return code::kFailed;
  }
  // While stopped, Read fetches fresh data from the device over a private channel. While running,
  // it copies from the image the monitoring keeps up to date.
  if (!running_) {
    if (source != kBufferPara && source != kBufferCommInit && source != kBufferInput &&
        source != kBufferOutput) {
      Log(kLogError, StrFormat(msg::kUnsupportSource, label.c_str(), source, kOperation));
      return code::kFailed;
    }
    std::vector<uint8_t> data;
    const int result = WithPrivateChannel(*image, kOperation, [&](ModbusChannel& channel) {
      DeviceOps ops = Ops(*image, channel);
      switch (source) {
        case kBufferPara: return ops.ReadParas(module, data);
        case kBufferCommInit: return ops.ReadCommInit(module, data, false);
        case kBufferInput: return ops.ReadInput(module, data);
        default: return ops.ReadOutput(module, data);
      }
    });
    if (result != code::kOk) return result;
    // With a null destination the log reports the length as 0. The data read is then discarded,
    // even though the device was read.
    if (destination == nullptr || length < data.size()) {
      Log(kLogError, StrFormat(msg::kBufferTooSmallLine, label.c_str(), source,
                               static_cast<int>(destination ? length : 0),
                               static_cast<int>(data.size()), kOperation));
      return code::kBufferTooSmall;
    }
    // An empty result is not passed to memcpy, so a null destination with zero bytes needed is not
    // copied to.
    if (!data.empty()) std::memcpy(destination, data.data(), data.size());
    return code::kOk;
  }
  // While running, every source from 0 up to the status block is served from the image.
  if (source < 0 || source > kSourceStatus) {
    Log(kLogError, StrFormat(msg::kUnsupportSource, label.c_str(), source, kOperation));
    return code::kFailed;
  }
  // CopyOut reports the size needed and copies only when the length holds it. The check below
  // therefore only chooses the error; it does not guard the copy.
  const size_t needed = devices_.CopyOut(*image, source, destination, length);
  if (destination == nullptr || length < needed) {
    Log(kLogError, StrFormat(msg::kBufferTooSmallLine, label.c_str(), source,
                             static_cast<int>(destination ? length : 0), static_cast<int>(needed),
                             kOperation));
    return code::kBufferTooSmall;
  }
  return code::kOk;
}

int DriverInstance::WriteByte(intptr_t key, int module, int target, const uint8_t* data,
                              int length) {
  static constexpr char kOperation[] = "DASF_WriteByte";
  std::lock_guard lock(call_mutex_);
  AdapterImage* image = devices_.Image(key);
  if (image == nullptr) return UnknownDevice("WriteByte");
  const std::string label = mgr_.DeviceLabel(image);
  if (mgr_.bus_type() == BusType::Offline) {
    Log(kLogError, msg::kNoOnlineFunctions);
    return code::kFailed;
  }
  if (target != kBufferPara && target != kBufferCommInit && target != kBufferOutput) {
    Log(kLogError, StrFormat(msg::kUnsupportSource, label.c_str(), target, kOperation));
    return code::kFailed;
  }
  // The log gives 1 as the least length needed.
  if (data == nullptr || length <= 0) {
    Log(kLogError, StrFormat(msg::kBufferTooSmallLine, label.c_str(), target, data ? length : 0, 1,
                             kOperation));
    return code::kBufferTooSmall;
  }
  if (!running_) {
    return WithPrivateChannel(*image, kOperation, [&](ModbusChannel& channel) {
      DeviceOps ops = Ops(*image, channel);
      if (target == kBufferPara) return ops.WriteParas(module, data, static_cast<size_t>(length));
      if (target == kBufferCommInit) {
        return ops.WriteCommInit(std::vector<uint8_t>(data, data + length));
      }
      // Output writes while stopped call GetAssignProcessImgMode first, before the output data is
      // written.
      ops.GetAssignProcessImgMode(false, true);
      return ops.WriteOutput(module, data, static_cast<size_t>(length));
    });
  }
  // While monitoring, only parameters and outputs can be written; comm init data is refused.
  if (target == kBufferCommInit) {
    Log(kLogError, msg::kCommInitDuringMonitoring);
    return code::kFailed;
  }
  // Queued writes only run on a device the monitoring currently reaches, so a write to a device in
  // any other status is refused at once.
  if (devices_.Status(*image) != kStatusCommunicating) {
    Log(kLogError, StrFormat(msg::kWriteNotRunning, label.c_str()));
    return code::kFailed;
  }
  if (target == kBufferPara) {
    // Queued parameters are stored into the image after the write: they must fit
    // the addressed parameter area.
    const int allowed = ParameterBytes(*image, module);
    if (length > allowed) {
      Log(kLogError, StrFormat(msg::kWriteTooLong, label.c_str(), length, allowed, kOperation));
      return code::kFailed;
    }
  }
  // kOk here only means queued. RunQueuedWrites performs the write on the device's next poll, and
  // a failure there is only logged.
  mgr_.QueueWrite({key, module, target, std::vector<uint8_t>(data, data + length)});
  return code::kOk;
}

// ---- Start, stop and the monitoring thread ----------------------------------------------

int DriverInstance::StartComm() {
  std::lock_guard lock(call_mutex_);
  if (running_) return RefuseWhileRunning("DASF_Open");
  // JoinMonitor below would then wait on the very task that is calling.
  if (OnMonitorThread()) return RefuseOnMonitorThread("DASF_Open");
  // A run stopped from its own log callback has ended (or is ending) by now.
  JoinMonitor();
  // Every image is marked open-requested, so each device's first successful poll re-reads its comm
  // init data and parameters.
  devices_.SetEveryStatus(kStatusOpenRequested, true);
  int result = code::kOk;
  if (mgr_.bus_type() == BusType::Offline) {
    Log(kLogError, StrFormat(msg::kNoOnlineFunctionsFunc, "", "DASF_Open"));
    result = code::kFailed;
  } else {
    // The shared channel is closed, and channel_open_ is cleared below, so the first poll opens a
    // new one through OpenChannel.
    mgr_.CloseChannel();
    if (IsNetworkBus(mgr_.bus_type())) {
      const TcpSetting& t = mgr_.tcp();
      Log(kLogGeneral, StrFormat(msg::kCommSettingNet, t.device_address.c_str(),
                                 t.response_timeout_ms, t.reconnect_period_s));
    } else {
      const SerialSetting& s = mgr_.serial();
      Log(kLogGeneral, StrFormat(msg::kCommSettingSerial, s.com_port, s.response_timeout_ms,
                                 SerialSettingText(s.baud_rate, s.data_bits, s.parity,
                                                   s.stop_bits).c_str()));
    }
  }
  // Only the offline bus sets a failure before this point.
  if (result != code::kOk) {
    Log(kLogError, StrFormat(msg::kChannelOpenFailedLine, msg::kChannelOpenFailed,
                             ErrorText(result).c_str()));
    devices_.SetEveryState(msg::kStateRunFailed);
    return code::kFailed;
  }
  Log(kLogGeneral, msg::kChannelOpened);
  devices_.SetEveryState(msg::kStateRunning);
  channel_open_ = false;
  stop_requested_ = false;
  running_ = true;
  thread_ended_ = false;
  try {
    // The loop is made once and kept across runs.
    if (!loop_) loop_ = MonitorLoop::For(clock_);
    // The task records itself when it starts. Until then OnMonitorThread is false, even for the
    // task's own thread.
    monitor_task_ = nullptr;
    monitor_ = loop_->Start([this] {
      monitor_task_ = MonitorLoop::Current();
      ThreadBody();
    });
  } catch (...) {
    running_ = false;
    thread_ended_ = true;
    devices_.SetEveryState(msg::kStateRunFailed);
    throw;
  }
  return code::kOk;
}

int DriverInstance::StopComm() {
  std::unique_lock lock(call_mutex_);
  // A stop already requested from the monitoring's callback counts as stopped, because that run is
  // ending.
  if (!running_ || stop_requested_) {
    Log(kLogError, StrFormat(msg::kErrorFunc, text::kStopped, "DASF_Close"));
    return code::kStopped;
  }
  StopLocked(lock);
  return code::kOk;
}

bool DriverInstance::OnMonitorThread() const {
  const MonitorLoop::Task* task = MonitorLoop::Current();
  // Compares the calling task with the one recorded by this instance's monitoring. A null current
  // task never matches, even while monitor_task_ is still null.
  return task != nullptr && task == monitor_task_.load();
}

void DriverInstance::JoinMonitor() {
  if (monitor_) loop_->Join(monitor_);
}

int DriverInstance::RefuseOnMonitorThread(const char* operation) {
  Log(kLogError, StrFormat(msg::kErrorFunc, msg::kNotFromMonitorCallback, operation));
  return code::kFailed;
}

void DriverInstance::RequestThreadEnd() {
  // The flag is set before the wake, so the woken loop sees it and leaves its sleep early.
  stop_requested_ = true;
  if (monitor_) loop_->Wake(monitor_);
}

void DriverInstance::StopLocked(std::unique_lock<std::mutex>& lock) {
  RequestThreadEnd();
  // Called from the monitoring's own log callback, the monitoring ends after
  // this pass and is waited for by the next start or by the instance's end.
  // Otherwise the wait runs without the instance lock: the monitoring may be
  // delivering a line whose callback calls into this instance.
  if (!OnMonitorThread()) {
    const std::shared_ptr<MonitorLoop::Task> monitor = monitor_;
    lock.unlock();
    if (monitor) loop_->Join(monitor);
    lock.lock();
  }
  // When called from the monitoring's callback, this runs before that task has actually ended. The
  // task then closes the channel on its way out.
  devices_.SetEveryStatus(kStatusClosed, false);
  running_ = false;
  Log(kLogGeneral, msg::kChannelClosed);
  devices_.SetEveryState(msg::kStateStopped);
}

void DriverInstance::Shutdown() {
  // Takes no lock and changes no state besides the stop flag, because it runs only from the
  // destructor.
  RequestThreadEnd();
  if (!OnMonitorThread()) JoinMonitor();
}

void DriverInstance::ThreadBody() {
  // Ticks follow the clock, so a period of N ticks is N x 10 ms and not N x (10 ms
  // plus the time of the pass); after a pass longer than a tick there is no burst
  // of catch-up passes.
  auto next_tick = clock_.Now();
  // Ticks since each device's last poll; the devices do not change while the
  // instance monitors.
  const std::vector<intptr_t> keys = devices_.Keys();
  // ticks[i] belongs to keys[i]; the two vectors are kept aligned by index.
  std::vector<int> ticks(keys.size(), 0);
  while (!stop_requested_) {
    {
      // Lines of the pass reach the host once the pass is done.
      DeferredLines defer;
      std::vector<DeviceTable::Device*> due;
      for (size_t i = 0; i < keys.size() && due.size() < kMaxDuePerPass; ++i) {
        // Polls a device once its counter reaches its current period. With period 3 the counter
        // goes 1, 2, 3, so the device is polled every third tick, and the counter restarts at 0.
        // The period is read under the table lock because PollDevice changes it.
        if (++ticks[i] >= devices_.CurrentPeriod(keys[i])) {
          ticks[i] = 0;
          // Entries without an image are skipped.
          if (DeviceTable::Device* device = devices_.Find(keys[i])) due.push_back(device);
        }
      }
      for (DeviceTable::Device* device : due) {
        // A stop request is honoured between devices, not only between passes.
        if (stop_requested_) break;
        PollDevice(*device);
      }
    }
    // Passes in which no device becomes due are skipped: the monitoring
    // sleeps through them (their ticks are counted all the same).
    int idle = kMaxIdleTicks;
    for (size_t i = 0; i < keys.size(); ++i) {
      // Counts how many further passes no device becomes due. With periods 5 and 3 and counters 0
      // and 1, the terms are 4 and 1, so idle is 1. The counters become 1 and 2, the task sleeps 2
      // ticks, and the next pass brings the second device to 3, its due point.
      idle = std::min(idle, devices_.CurrentPeriod(keys[i]) - ticks[i] - 1);
    }
    // A term goes negative when a device's counter has passed its period. That happens when a
    // tripled period drops back to the base period.
    idle = std::max(idle, 0);
    for (int& t : ticks) t += idle;
    next_tick += kTick * (idle + 1);
    const auto now = clock_.Now();
    // After falling behind by more than a tick, the schedule restarts from now instead of running
    // passes back to back.
    if (next_tick < now - kTick) next_tick = now;
    loop_->SleepUntil(next_tick);
  }
  // The lines logged while the channel closes are deferred as well.
  DeferredLines defer;
  mgr_.CloseChannel();
  thread_ended_ = true;
}

void DriverInstance::PollDevice(DeviceTable::Device& device) {
  AdapterImage& image = *device.image;
  const int result = MonitorDevice(device);
  // A device that does not answer is polled at three times its base period. The base is tripled,
  // not the current period, so the wait does not grow with each failure.
  if (result == code::kDeviceNotResponding) {
    devices_.SetStatus(image, kStatusNoResponse);
    devices_.SetCurrentPeriod(device.entry, TripledPeriod(device.entry.base_period));
    const std::string label = mgr_.DeviceLabel(&image);
    Log(kLogError, StrFormat(msg::kDeviceNotResponseLine, label.c_str(), text::kDeviceNotResponding));
    Log(kLogGeneral, StrFormat(msg::kTryReconnectingDevice, label.c_str()));
  } else if (result == code::kOk) {
    devices_.SetStatus(image, kStatusCommunicating);
    devices_.SetCurrentPeriod(device.entry, device.entry.base_period);
    devices_.SetState(device.entry, msg::kStateRunning);
  }
}

// A DeviceOps is built for each use, bound to the given channel. Error texts therefore use that
// channel's own codes.
DeviceOps DriverInstance::Ops(AdapterImage& image, ModbusChannel& channel) {
  return DeviceOps(
      image, channel, static_cast<uint8_t>(image.node), mgr_.bus_type() == BusType::Tcp,
      mgr_.DeviceLabel(&image), [this](int c, const std::string& l) { Log(c, l); },
      [this, &channel](int code) { return ErrorText(code, &channel); });
}

int DriverInstance::ParameterBytes(const AdapterImage& image, int module) {
  // Module 0 is the adapter's own parameter area. An unknown ordinal gives 0, so any write to it
  // is refused as too long.
  if (module == 0) return image.own_para_bytes;
  for (const ModuleRecord& m : image.records) {
    if (m.ordinal == module) return m.para_bytes;
  }
  return 0;
}

int DriverInstance::OpenChannel() {
  if (channel_open_) return code::kOk;
  // The flag is set before the attempt. A failed open is therefore not retried here; later polls
  // go through the channel's Reconnect instead.
  channel_open_ = true;
  // The shared channel uses the TCP unit id, while the private channels use each image's node.
  std::unique_ptr<ModbusChannel> channel = mgr_.CreateChannel(mgr_.tcp().unit_id);
  if (!channel) {
    Log(kLogError, StrFormat(msg::kOutOfMemoryChannel, "OpenChannel"));
    return code::kNoInstance;
  }
  const bool network = IsNetworkBus(mgr_.bus_type());
  if (network) {
    // On network buses the channel's own pings are logged too. A result of 1 is logged as general,
    // anything else as an error.
    channel->set_ping([this](const std::string& host, int timeout_ms, int echoes) {
      const int result = ping_(host, timeout_ms, echoes);
      Log(result == 1 ? kLogGeneral : kLogError, PingLine(result, host));
      return result;
    });
  }
  const int result = channel->OpenConnection(OpenMode::Drain);
  // The channel is handed to the manager even when opening fails, so later polls find a channel to
  // reconnect.
  mgr_.set_channel(std::move(channel));
  if (result == code::kOk) {
    Log(kLogGeneral, msg::kChannelConnected);
    return code::kOk;
  }
  // The failure is charged to every device, because they all share this channel.
  devices_.SetEveryStatus(kStatusNoResponse);
  Log(kLogError, msg::kChannelCannotCommunicate);
  if (network) {
    const std::string host = mgr_.tcp().device_address;
    // One ping of 500 ms and 2 echoes, only to log whether the host is reachable at all.
    const int answered = ping_(host, 500, 2);
    Log(answered == 1 ? kLogGeneral : kLogError, PingLine(answered, host));
  }
  return code::kDeviceNotResponding;
}

// The order of the steps matters. The channel is opened and reconnected, then the device is
// echo-tested. After that come the configuration re-read after an open request, the queued writes,
// the monitored comm init blocks and finally the process images.
int DriverInstance::MonitorDevice(DeviceTable::Device& device) {
  const intptr_t key = device.entry.key;
  AdapterImage* image = device.image.get();
  if (stop_requested_) return kCycleIdle;
  if (OpenChannel() == code::kDeviceNotResponding) return code::kDeviceNotResponding;
  ModbusChannel* channel = mgr_.channel();
  if (channel == nullptr) return kCycleIdle;
  auto set_status = [&](uint16_t status) { devices_.SetStatus(*image, status); };
  // Marked as not responding until the echo test below succeeds.
  if (!channel->IsConnected()) set_status(kStatusNoResponse);

  switch (const ReconnectOutcome reconnect = channel->Reconnect(); reconnect.kind) {
    case ReconnectOutcome::Kind::Reconnected:
      Log(kLogGeneral, StrFormat("%s", msg::kRestored));
      break;
    case ReconnectOutcome::Kind::Connected:
      break;
    case ReconnectOutcome::Kind::Waiting:
      // While the channel waits for its next reconnect attempt, the poll changes nothing.
      return kCycleIdle;
    case ReconnectOutcome::Kind::Failed:
      // PollDevice ignores kFailed, so a failed reconnect leaves the device's status and period as
      // they were.
      return code::kFailed;
  }

  const auto unit = static_cast<uint8_t>(image->node);
  const std::string label = mgr_.DeviceLabel(image);
  if (channel->EchoTest(unit) != code::kOk) {
    // Only the first failed echo counts. The loss is logged and the period tripled once per
    // outage, and later misses return idle.
    if (image->failed) return kCycleIdle;
    image->failed = true;
    // Makes the first answer after the outage re-read the comm init data and the parameters.
    image->open_requested = true;
    OnDeviceLost(key, *image);
    return code::kDeviceNotResponding;
  }
  set_status(kStatusCommunicating);
  // Network buses already log the restoration on reconnect, so only serial buses log it per
  // device.
  if (image->failed && IsSerialBus(mgr_.bus_type())) {
    Log(kLogGeneral, StrFormat(msg::kRestoredLine, label.c_str(), msg::kRestored));
  }
  image->failed = false;

  DeviceOps ops = Ops(*image, *channel);
  if (image->open_requested) {
    if (!image->selected.empty()) {
      // The read buffer is sized to the comm init buffer the image already holds.
      std::vector<uint8_t> blocks(image->buffers[kBufferCommInit].size(), 0);
      if (ops.ReadCommInit(0, blocks, false) == code::kOk) {
        AdoptModes(*image, blocks);
      }
    }
    std::vector<uint8_t> paras;
    if (ops.ReadParas(kAllModules, paras) == code::kOk) {
      devices_.StoreBuffer(*image, kBufferPara, std::move(paras));
    }
    // Cleared even when the reads above failed, so the configuration is not read again until the
    // next outage or start.
    image->open_requested = false;
  }

  // A failed write has already dropped the writes behind it. OnDeviceLost also drops any that were
  // queued in the meantime.
  if (RunQueuedWrites(key, *image, ops) != code::kOk) OnDeviceLost(key, *image);

  const bool any_monitored = std::any_of(image->selected.begin(), image->selected.end(),
                                         [](const CommBlockDef& b) { return b.monitored; });
  if (any_monitored) {
    // Reads into a copy of the current buffer and stores the copy only when the read succeeds, so
    // a failed read keeps the previous data.
    std::vector<uint8_t> blocks = devices_.Buffer(*image, kBufferCommInit);
    if (ops.ReadCommInit(0, blocks, true) != code::kOk) {
      OnDeviceLost(key, *image);
    } else {
      devices_.StoreBuffer(*image, kBufferCommInit, std::move(blocks));
    }
  }

  std::vector<uint8_t> inputs, outputs;
  bool input_read = false, output_read = false;
  const int result = ops.ReadImages(inputs, outputs, input_read, output_read);
  // Whatever part was read is stored even when the overall result fails.
  if (input_read) devices_.StoreBuffer(*image, kBufferInput, std::move(inputs));
  if (output_read) devices_.StoreBuffer(*image, kBufferOutput, std::move(outputs));
  if (result != code::kOk) OnDeviceLost(key, *image);
  return result;
}

int DriverInstance::RunQueuedWrites(intptr_t key, AdapterImage& image, DeviceOps& ops) {
  // Takes every write queued so far and runs them in queue order. Writes queued after this call
  // wait for the next poll.
  const std::vector<WriteRequest> requests = mgr_.TakeWrites(key);
  const std::string label = mgr_.DeviceLabel(&image);
  for (size_t i = 0; i < requests.size(); ++i) {
    const WriteRequest& request = requests[i];
    int result = code::kOk;
    if (request.target == kBufferOutput) {
      result = ops.WriteOutput(request.module, request.data.data(), request.data.size());
    } else if (request.target == kBufferPara) {
      result = ops.WriteParas(request.module, request.data.data(), request.data.size());
      // A parameter write that succeeds is mirrored into the image's parameter buffer, so Read
      // sees it without another read of the device.
      if (result == code::kOk) StoreParameters(image, request.module, request.data);
    } else {
      // An unknown target is logged, but the result stays kOk and the next request still runs.
      Log(kLogError, StrFormat(msg::kBugInvalidType, label.c_str(), request.target,
                               "DASF_MonitoringDevice"));
    }
    // Failed writes are not tried again; the ones after it wait no longer.
    if (result != code::kOk) {
      // Drops the requests after the failed one. With 3 requests and a failure at i = 1, 3 - 1 - 1
      // = 1 request is logged as discarded.
      DiscardWrites(image, requests.size() - i - 1);
      return result;
    }
  }
  return code::kOk;
}

void DriverInstance::OnDeviceLost(intptr_t key, const AdapterImage& image) {
  // Empties the key's queue and logs one discard per write.
  DiscardWrites(image, mgr_.TakeWrites(key).size());
}

void DriverInstance::DiscardWrites(const AdapterImage& image, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Log(kLogError, StrFormat(msg::kWriteDiscarded, image.model.c_str()));
  }
}

void DriverInstance::AdoptModes(AdapterImage& image, const std::vector<uint8_t>& blocks) {
  const std::string label = mgr_.DeviceLabel(&image);
  auto value = [&](const char* name) -> int {
    for (const CommBlockDef& b : image.selected) {
      // Blocks are matched by name without regard to case, and only when both bytes lie inside the
      // data. The value is read low byte first, so 0x02 and 0x00 give 2. An absent block gives -1.
      if (kestrion::EqualsNoCase(b.name, name) && static_cast<size_t>(b.offset) + 2 <= blocks.size()) {
        return blocks[b.offset] | (blocks[b.offset + 1] << 8);
      }
    }
    return -1;
  };
  const int in = value("InputMode");
  const int out = value("OutputMode");
  // The comm init data is stored whether or not the modes below are usable.
  devices_.StoreBuffer(image, kBufferCommInit, blocks);
  ImageModes modes = devices_.Modes(image);
  // Input modes 0 to 3 and output modes 0 to 1 are taken. Larger values are logged and the stored
  // mode is kept; -1 leaves it unchanged silently.
  if (in > 3) {
    Log(kLogError, StrFormat(msg::kBadInputMode, label.c_str(), in, "DASF_MonitoringDevice"));
  } else if (in >= 0) {
    modes.input = static_cast<int16_t>(in);
  }
  if (out > 1) {
    Log(kLogError, StrFormat(msg::kBadOutputMode, label.c_str(), out, "DASF_MonitoringDevice"));
  } else if (out >= 0) {
    modes.output = static_cast<int16_t>(out);
  }
  devices_.SetModes(image, modes);
}

void DriverInstance::StoreParameters(AdapterImage& image, int module,
                                     const std::vector<uint8_t>& data) {
  // The adapter's own parameters start at offset 0.
  size_t offset = 0, size = image.own_para_bytes;
  if (module != 0) {
    // An ordinal not found keeps the size at 0, so nothing is stored.
    size = 0;
    for (const ModuleRecord& m : image.records) {
      if (m.ordinal == module) {
        offset = static_cast<size_t>(m.para_offset);
        size = m.para_bytes;
        break;
      }
    }
  }
  // The data is clipped to the module's area. For example, 10 bytes for a 6-byte area store the
  // first 6, and StoreBytes still skips the write if they would run past the buffer.
  const size_t bytes = std::min(data.size(), size);
  devices_.StoreBytes(image, kBufferPara, offset, std::span<const uint8_t>(data.data(), bytes));
}

}  // namespace tidewire
