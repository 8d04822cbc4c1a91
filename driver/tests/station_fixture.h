// A driver instance talking to an in-process simulated station (stationsim),
// with the station's request log turned into comparable frames.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapter_image.h"
#include "core/hex.h"
#include "core/text.h"
#include "driver_instance.h"
#include "fake_clock.h"
#include "in_process_transport.h"
#include "log_sink.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"

namespace tidewire::test {

// One request as the station saw it: function, address, quantity, written data.
struct Frame {
  int function;
  int address;
  int quantity;
  // Holds the written bytes as BytesToHex text, empty for reads. The default lets a read frame be
  // written with three values.
  std::string data = {};
  // Defaulted equality lets EXPECT_EQ compare whole vectors of frames.
  bool operator==(const Frame&) const = default;
};

// gtest calls this to print a Frame in failure messages, showing the address as four hex digits.
inline void PrintTo(const Frame& f, std::ostream* os) {
  *os << kestrion::StrFormat("{fc %d, 0x%04X, %d, \"%s\"}", f.function, f.address, f.quantity,
                             f.data.c_str());
}

// Every simulated module gets product code 0x1000. Parameter size, parameter defaults and the
// communicating flag are optional, and communicating defaults to true.
inline stationsim::ModuleConfig SimModule(std::string model, std::string category, std::string priority,
                                          uint16_t in_bytes, uint16_t in_bits, uint16_t out_bytes,
                                          uint16_t out_bits, uint16_t param_bytes = 0,
                                          std::vector<uint8_t> params = {}, bool communicating = true) {
  stationsim::ModuleConfig m;
  m.model = std::move(model);
  m.product_code = 0x1000;
  m.category = std::move(category);
  m.priority = std::move(priority);
  m.input_bytes = in_bytes;
  m.input_bits = in_bits;
  m.output_bytes = out_bytes;
  m.output_bits = out_bits;
  m.param_bytes = param_bytes;
  m.param_defaults = std::move(params);
  m.communicating = communicating;
  return m;
}

// The host's module list for a station configuration, as the program builds it:
// the adapter entry, then one entry per module with its nine-field description.
inline std::vector<ModuleInfo> ModuleList(const stationsim::StationConfig& c,
                                          const std::string& init_blocks = {}) {
  std::vector<ModuleInfo> list;
  // The adapter entry has index 0 and kind NA. It carries the adapter's parameter size, the init
  // blocks text and the adapter's own input and output byte counts.
  list.push_back({0, "NA", c.adapter_model, c.param_bytes, init_blocks, "", c.own_input_bytes,
                  c.own_output_bytes, ""});
  // Counts only communicating modules, starting at 1. A module that does not communicate gets -1
  // and does not advance the count.
  int ordinal = 0;
  for (size_t i = 0; i < c.modules.size(); ++i) {
    const stationsim::ModuleConfig& m = c.modules[i];
    const int in_bits = m.InputBits(), out_bits = m.OutputBits();
    // The width is 1 for a DI or DO class (the category without its first character) and 16
    // otherwise. substr(1) needs a category of at least one character; on an empty one it throws
    // std::out_of_range.
    const int width = [&] {
      const std::string cls = m.category.substr(1);
      return cls == "DI" || cls == "DO" ? 1 : 16;
    }();
    // Example: first module, category ADI, priority P, 8 input bits and no output bits,
    // communicating. This gives "ADI,P,1,0,8,0,10,DI,1".
    const std::string description = kestrion::StrFormat(
        "%s,%s,%d,%d,%d,%d,%d,%s,%d", m.category.c_str(), m.priority.c_str(), in_bits ? width : 0,
        out_bits ? width : 0, in_bits, out_bits, 10 + static_cast<int>(i), m.category.substr(1).c_str(),
        m.communicating ? ++ordinal : -1);
    // Module entries are numbered from 1 and named with a two-digit index, such as "01: " followed
    // by the model.
    list.push_back({static_cast<int16_t>(i + 1), "IO", kestrion::StrFormat("%02d: %s", int(i + 1), m.model.c_str()),
                    m.param_bytes, "", "", m.input_bytes, m.output_bytes, description});
  }
  return list;
}

class StationTest : public ::testing::Test {
 protected:
  // The device key that every call of the fixture passes to the instance.
  static constexpr intptr_t kKey = 42;

  // lines_ is static, so each test clears whatever earlier tests recorded once LogSink output is
  // routed to Record.
  void SetUp() override {
    LogSink::SetCallback(&Record);
    LogSink::SetSwitches(true, true, false, false);
    ClearLines();
  }
  void TearDown() override {
    // The instance is destroyed before the server stops and the log callback is detached. On
    // failure, the recorded log lines and the station's requests are printed to help diagnose it.
    instance_.reset();
    if (HasFailure()) {
      for (const std::string& line : Lines()) std::cerr << "  log " << line << "\n";
      if (station_) {
        for (const auto& r : station_->RequestLog()) {
          std::cerr << "  " << stationsim::FormatRequestRecord(r) << "\n";
        }
      }
    }
    server_.Stop();
    LogSink::SetCallback(nullptr);
  }

  // Serves config on a free loopback port and points a new instance at it.
  void Serve(const stationsim::StationConfig& config, const std::string& init_blocks = {},
             int comm_id = 1, int period_ms = 1000, int reconnect_s = 1) {
    std::string error;
    // An ASSERT in this helper returns only from the helper. After a failure here, instance_ may
    // be unset, so callers should stop (for example by checking HasFatalFailure) instead of using
    // it.
    station_ = stationsim::Station::Create(config, &error);
    ASSERT_TRUE(station_) << error;
    // Port 0 lets the system pick a free port, which is read back with Port(0). AddStation and
    // Start report success by returning false.
    ASSERT_FALSE(server_.AddStation(station_, "127.0.0.1", 0));
    ASSERT_FALSE(server_.Start());
    InstanceEnvironment environment;
    // The ping always reports 1, so reconnects do not depend on a real ping.
    environment.ping = [](const std::string&, int, int) { return 1; };
    Configure(environment, config, init_blocks, comm_id, period_ms, reconnect_s, server_.Port(0));
  }

  // The same station reached in this process on a fake clock: the monitoring
  // thread runs only as far as clock_.RunFor takes it.
  void ServeInProcess(const stationsim::StationConfig& config, const std::string& init_blocks = {},
                      int comm_id = 1, int period_ms = 1000, int reconnect_s = 5) {
    std::string error;
    station_ = stationsim::Station::Create(config, &error);
    ASSERT_TRUE(station_) << error;
    // Requests reach the station through link_ instead of a socket. Port 502 below is only what
    // the channel text carries.
    link_ = std::make_shared<InProcessLink>();
    link_->AddStation(station_);
    InstanceEnvironment environment;
    environment.clock = &clock_;
    environment.channels = InProcessChannels(link_);
    environment.ping = [](const std::string&, int, int) { return 1; };
    Configure(environment, config, init_blocks, comm_id, period_ms, reconnect_s, 502);
  }

  void Configure(const InstanceEnvironment& environment, const stationsim::StationConfig& config,
                 const std::string& init_blocks, int comm_id, int period_ms, int reconnect_s,
                 int port) {
    instance_ = std::make_unique<DriverInstance>(environment);
    ASSERT_EQ(instance_->SetChannelProperty(
                  "Station", kestrion::StrFormat("TCP\t127.0.0.1,%d,250,,,%d,", port, reconnect_s)),
              1);
    // The device text is the period in ms, a tab, the comm id in hex and node 1. For example, 1000
    // ms and id 1 give "1000<tab>0x1,1".
    ASSERT_EQ(instance_->SetDeviceProperties(
                  kKey, config.adapter_model, kestrion::StrFormat("%d\t0x%X,1", period_ms, comm_id)),
              1);
    ASSERT_EQ(instance_->SetModuleList(kKey, ModuleList(config, init_blocks)), 1);
    // Setup traffic and setup log lines are dropped, so a test sees only what its own steps cause.
    station_->ClearRequestLog();
    ClearLines();
  }

  // Converts each record TakeRequestLog returns into a Frame, with the written data as hex text.
  std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    for (const stationsim::RequestRecord& r : station_->TakeRequestLog()) {
      frames.push_back({r.function, r.address, r.quantity, kestrion::BytesToHex(r.data)});
    }
    return frames;
  }

  // drvRead while stopped or running: the first n bytes (nothing is written past them).
  std::vector<uint8_t> Read(int module, int source, size_t n, int* result = nullptr) {
    // The instance is told the buffer holds n + 8 bytes. The eight 0xEE guard bytes after n must
    // come back unchanged, which shows it wrote no further than n; for n = 4, bytes 4 to 7 are
    // checked.
    std::vector<uint8_t> buffer(n + 8, 0xEE);
    const int r = instance_->Read(kKey, module, source, buffer.data(), buffer.size());
    if (result) *result = r;
    for (size_t i = n; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
    // Any result other than 1 yields an empty vector. Pass result to tell failure codes apart.
    if (r != 1) return {};
    buffer.resize(n);
    return buffer;
  }
  int Write(int module, int target, std::vector<uint8_t> data) {
    return instance_->WriteByte(kKey, module, target, data.data(), static_cast<int>(data.size()));
  }
  // Dereferences the image for kKey, so it is valid only after Configure has registered the
  // device.
  const AdapterImage& Image() { return *instance_->devices().Image(kKey); }

  // LogSink calls this from whichever thread logs, hence the lock. Each line is stored as
  // "category:message", and the middle argument is dropped.
  static void Record(int category, const char*, const char* message) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::to_string(category) + ":" + message);
  }
  static std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  static void ClearLines() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // Counts lines that contain part anywhere, not lines equal to it.
  static int CountLines(const std::string& part) {
    int n = 0;
    for (const std::string& l : Lines()) n += l.find(part) != std::string::npos;
    return n;
  }

  stationsim::TcpServer server_;
  FakeClock clock_;
  std::shared_ptr<InProcessLink> link_;
  std::shared_ptr<stationsim::Station> station_;
  std::unique_ptr<DriverInstance> instance_;
  // These are static because the LogSink callback is a plain function with no test object. inline
  // lets the header define them once.
  static inline std::mutex mutex_;
  static inline std::vector<std::string> lines_;
};

}  // namespace tidewire::test
