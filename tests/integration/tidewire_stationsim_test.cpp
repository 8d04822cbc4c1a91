// The driver library, loaded as the program loads it and used only through its header,
// against a simulated station built from the shipped catalog.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "stationsim/catalog_station.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "online/driver_api.h"

namespace {

// Build-time folder holding both libtidewire.so and the Products catalog; SetUp fails with the
// loader's or catalog's error text when either is missing.
constexpr const char* kDist = KESTRION_TEST_DIST;

// Guards g_log, which Record fills and which SetUp and Logged read.
std::mutex g_log_mutex;
std::vector<std::string> g_log;

// Log callback handed to the library; a null message is stored as an empty line, so Logged never
// reads null.
void Record(int, const char*, const char* message) {
  std::lock_guard lock(g_log_mutex);
  g_log.emplace_back(message ? message : "");
}

// Substring search over every recorded line, so a test can look for an error code such as "-9103"
// anywhere inside a message.
bool Logged(const std::string& text) {
  std::lock_guard lock(g_log_mutex);
  for (const std::string& line : g_log) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The library's table, loaded as the program loads it.
struct Tidewire {
  // On failure Load leaves api null and error set; SetUp checks api and prints error.
  Tidewire() : api(kestrion::DlopenDriverLoader().Load(std::string(kDist) + "/libtidewire.so", &error)) {}
  const kestrion::DriverApi* operator->() const { return api.get(); }

  std::string error;
  std::shared_ptr<const kestrion::DriverApi> api;
};

class TidewireAgainstStation : public ::testing::Test {
 protected:
  // Passed as the device key on every call, so the tests also check that the library keeps the
  // full value from drvSetDeviceProperty to later calls.
  static constexpr intptr_t kDevice = 0x7f0012345678;  // wider than 32 bits

  // Order matters: the station must be served before the channel string can name its bound port,
  // and the log callback and options are set before drvInitialize.
  void SetUp() override {
    {
      std::lock_guard lock(g_log_mutex);
      g_log.clear();
    }
    ASSERT_NE(tw_.api, nullptr) << tw_.error;
    std::string error;
    catalog_ = stationsim::LoadCatalog(std::string(kDist) + "/Products", &error);
    ASSERT_NE(catalog_, nullptr) << error;
    std::optional<stationsim::StationConfig> config =
        stationsim::StationFromCatalog(*catalog_, "ZX-3140", {"ZX-1204", "ZX-2208", "ZX-3204", "ZX-5311"}, &error);
    ASSERT_TRUE(config.has_value()) << error;
    station_ = stationsim::Station::Create(*config);
    // Port 0 lets the server pick a free port, read back later with Port(0); an empty optional
    // means no error.
    ASSERT_FALSE(server_.AddStation(station_, "127.0.0.1", 0).has_value());
    ASSERT_FALSE(server_.Start().has_value());

    tw_->drvSetFuncPtr(&Record);
    tw_->drvSetLogOption(1, 1, 1, 1);
    handle_ = tw_->drvInitialize();
    ASSERT_NE(handle_, nullptr);
    const std::string channel = "TCP\t127.0.0.1," + std::to_string(server_.Port(0)) + ",500,,,,";
    ASSERT_EQ(tw_->drvSetChannelProperty(handle_, "Station 1", channel.c_str()), 1);
    ASSERT_EQ(tw_->drvSetDeviceProperty(handle_, kDevice, "ZX-3140", "500\t0x3140,1"), 1);
  }
  void TearDown() override {
    // handle_ stays null when SetUp stopped before drvInitialize succeeded.
    if (handle_) tw_->drvUninitialize(handle_);
    server_.Stop();
  }

  // True when any request the station received used this Modbus function code.
  bool StationSaw(uint8_t function) const {
    for (const auto& record : station_->RequestLog()) {
      if (record.function == function) return true;
    }
    return false;
  }

  Tidewire tw_;
  std::unique_ptr<kestrion::Catalog> catalog_;
  std::shared_ptr<stationsim::Station> station_;
  stationsim::TcpServer server_;
  TidewireHandle handle_ = nullptr;
};

TEST_F(TidewireAgainstStation, ReadsTheStationConfigurationSlotBySlot) {
  ConfigRecord* record = tw_->drvGetIOConfig(handle_, kDevice);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->product_code, 0x3140);
  std::vector<uint16_t> codes;
  for (size_t i = 0; i < record->module_count; ++i) codes.push_back(record->modules[i].product_code);
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x1204, 0x2208, 0x3204, 0x5311}));
  EXPECT_EQ(tw_->drvFreeGetIOConfig(handle_, record), 1);
  // Shows the configuration was read from the station over TCP.
  EXPECT_FALSE(station_->RequestLog().empty());
}

TEST_F(TidewireAgainstStation, SpecialCommandsReachTheStation) {
  EXPECT_EQ(tw_->drvSendSpecialCmd(handle_, kDevice, 1), 1);   // clear the counters
  // Function 8 is Modbus diagnostics.
  EXPECT_TRUE(StationSaw(8));
}

TEST_F(TidewireAgainstStation, SilentStationTimesOutWithAnErrorLine) {
  stationsim::FaultSwitches faults;
  faults.silence = true;
  station_->SetFaults(faults);
  // A silenced station reads requests but never answers, so the call gives up and returns null.
  EXPECT_EQ(tw_->drvGetIOConfig(handle_, kDevice), nullptr);
  EXPECT_TRUE(Logged("-9103"));
}

TEST_F(TidewireAgainstStation, ExceptionRepliesBecomeModbusErrorCodes) {
  stationsim::FaultSwitches faults;
  // Function 0 matches any function and 0x0000-0xFFFF every address, so every request is answered
  // with exception code 2.
  faults.exceptions.push_back({0, 0x0000, 0xFFFF, 2});   // illegal data address on everything
  station_->SetFaults(faults);
  EXPECT_EQ(tw_->drvGetIOConfig(handle_, kDevice), nullptr);
  EXPECT_TRUE(Logged("-8002"));
}

}  // namespace
