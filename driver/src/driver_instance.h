// One instance of the driver: a channel, its devices, its monitoring (a task of
// the monitoring loop) and the operations behind the exported functions. Every
// public operation takes the instance lock for its whole duration; the
// monitoring never does.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapter_image.h"
#include "adapter_map.h"
#include "auto_scan.h"
#include "device_ops.h"
#include "device_table.h"
#include "ping.h"
#include "driver_mgr.h"
#include "messages.h"
#include "monitor_loop.h"

namespace tidewire {

// What drvGetIOConfig reads: the adapter's product code and the modules' codes.
struct IoConfig {
  uint16_t adapter = 0;
  std::vector<uint16_t> modules;
};

// What an instance takes from its surroundings: time, channels and the ICMP
// echo. The library uses the system's; tests run an instance on a fake clock
// against stations in the same process.
struct InstanceEnvironment {
  MonoClock* clock = &SteadyClock();
  ChannelFactory channels = SystemChannels();
  PingFn ping = PingHost;
  DiscoveryFactory discovery = SystemDiscovery();
};

// What one monitoring cycle of a device did (besides its failure codes).
inline constexpr int kCycleIdle = 2;  // nothing done: stopping, or the channel not reconnected yet

class DriverInstance {
 public:
  explicit DriverInstance(InstanceEnvironment environment = {});
  ~DriverInstance();
  DriverInstance(const DriverInstance&) = delete;
  DriverInstance& operator=(const DriverInstance&) = delete;

  int Uninitialize();
  int SetChannelProperty(const std::string& name, const std::string& property);
  int SetDeviceProperties(intptr_t key, const std::string& model, const std::string& property);
  std::optional<IoConfig> GetIOConfig(intptr_t key);
  // 1, or -7106 with a log line for a list whose ordinals collide or are not positive.
  int SetModuleList(intptr_t key, std::vector<ModuleInfo> modules);
  // Refuses drvSetModuleList for a reason found before the list could be copied.
  int RefuseModuleList(intptr_t key, const char* reason);
  int SetProcessImgMode(intptr_t key, int input_mode, int output_mode);
  // The address map in the image's modes; null with a log line.
  std::optional<AddressMap> ReadAddressMap(intptr_t key, int slot);
  // drvShowAddresMap's part before the window: stores the given modes (not on a
  // running instance) and builds the map in them; result is the failure code.
  std::optional<AddressMap> PrepareAddresMap(intptr_t key, int slot, const int16_t* input_mode,
                                             const int16_t* output_mode, int& result);
  int ShowProtocolComm();
  int ShowSpecialPara(intptr_t key);
  int StartComm();
  int Read(intptr_t key, int module, int source, uint8_t* destination, size_t length);
  int WriteByte(intptr_t key, int module, int target, const uint8_t* data, int length);
  int ShowIOMonitor(intptr_t key);
  int SendSpecialCmd(intptr_t key, int command);
  int StopComm();
  int RemoveDevice(intptr_t key);
  // DASF_StartAutoScan: the stations found, or nullopt with a log line.
  std::optional<std::vector<ScanRecord>> StartAutoScan(int channel_type, int listen_time,
                                                       const std::string& parameters,
                                                       const std::string& host_address);

  // Stops the monitoring and waits for its end without a log line (library unload).
  void Shutdown();
  // Whether the caller runs in this instance's monitoring (its log callback):
  // such a caller cannot wait for the monitoring to end.
  bool OnMonitorThread() const;

  // The instance's log: "[channel]message", or the message alone without a name.
  void Log(int category, const std::string& message);
  // DASF_GetErrStr.
  std::string ErrorText(int code, const ModbusChannel* channel = nullptr) const;

  // State for tests and diagnostics (take no lock; read while nothing runs).
  bool running() const { return running_; }
  DeviceTable& devices() { return devices_; }
  DriverMgr& mgr() { return mgr_; }

 private:
  int RefuseWhileRunning(const char* operation);
  int NotSupported(const char* operation);
  int UnknownDevice(const char* call_name);
  int RefuseModuleListLocked(const AdapterImage& image, const std::string& reason);
  int RefuseOnMonitorThread(const char* operation);
  void RequestThreadEnd();
  // Waits until the last run's monitoring has ended.
  void JoinMonitor();
  void StopLocked(std::unique_lock<std::mutex>& lock);
  void RemoveDeviceLocked(intptr_t key);
  // The one-shot operations: opens a private channel to the device, runs
  // op(channel) on it and closes it. 0 with a log line when it cannot open.
  int LogIOConfigFailure(const std::string& label, int result, const ModbusChannel& channel);
  int WithPrivateChannel(const AdapterImage& image, const char* operation,
                         const std::function<int(ModbusChannel&)>& op);

  DeviceOps Ops(AdapterImage& image, ModbusChannel& channel);
  static int ParameterBytes(const AdapterImage& image, int module);
  void AdoptModes(AdapterImage& image, const std::vector<uint8_t>& blocks);
  void StoreParameters(AdapterImage& image, int module, const std::vector<uint8_t>& data);

  void ThreadBody();
  void PollDevice(DeviceTable::Device& device);
  int OpenChannel();
  int MonitorDevice(DeviceTable::Device& device);
  // Every failure of a monitored device ends here: writes never wait across a
  // failure, so its queued writes are discarded (each with its line).
  void OnDeviceLost(intptr_t key, const AdapterImage& image);
  void DiscardWrites(const AdapterImage& image, size_t count);
  int RunQueuedWrites(intptr_t key, AdapterImage& image, DeviceOps& ops);

  std::mutex call_mutex_;  // the instance lock
  std::mutex log_mutex_;
  std::string channel_name_;  // guarded by log_mutex_
  DeviceTable devices_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};  // the monitoring thread ends its loop
  std::atomic<bool> thread_ended_{true};
  MonoClock& clock_;
  std::shared_ptr<MonitorLoop> loop_;            // from the first start on
  std::shared_ptr<MonitorLoop::Task> monitor_;   // the current or last run
  std::atomic<const MonitorLoop::Task*> monitor_task_{nullptr};
  std::string scan_host_;
  bool channel_open_ = false;  // the monitoring thread's; reset before it starts
  PingFn ping_;
  DiscoveryFactory discovery_;
  DriverMgr mgr_;
};

}  // namespace tidewire
