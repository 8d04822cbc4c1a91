// Monitoring over a serial line: several stations (node addresses) on one
// pseudo-terminal line served by stationsim, one driver instance on an RS485
// channel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "com_ports.h"
#include "messages.h"
#include "station_fixture.h"
#include "stationsim/rtu_line.h"

namespace tidewire::test {
namespace {

using namespace std::chrono_literals;
using stationsim::StationConfig;
using Clock = std::chrono::steady_clock;

constexpr int kCom = 11;
constexpr uint8_t kNodes[] = {1, 2, 3};

StationConfig LineStation(uint8_t node) {
  StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.param_bytes = 2;
  c.param_defaults = {0x01, 0x02};
  c.live_inputs = false;
  c.unit = node;
  c.modules = {
      SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0),
      SimModule("ZX-2208", "SDO", "8", 0, 0, 1, 8),
  };
  return c;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

class SerialMonitoringTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    line_ = std::make_unique<stationsim::RtuLine>();
    for (uint8_t node : kNodes) {
      std::string error;
      stations_.push_back(stationsim::Station::Create(LineStation(node), &error));
      ASSERT_TRUE(stations_.back()) << error;
      ASSERT_FALSE(line_->AddStation(stations_.back(), node));
    }
    ASSERT_FALSE(line_->Start());
    path_ = line_->SlavePath();
    setenv(kComPortsEnv, (std::to_string(kCom) + "=" + path_).c_str(), 1);

    instance_ = std::make_unique<DriverInstance>();
    ASSERT_EQ(instance_->SetChannelProperty(
                  "Line", kestrion::StrFormat("RS485\t%d,115200,8,NOPARITY,0,100", kCom)),
              1);
    for (uint8_t node : kNodes) {
      const StationConfig config = LineStation(node);
      ASSERT_EQ(instance_->SetDeviceProperties(node, config.adapter_model,
                                               kestrion::StrFormat("100\t0x1,%d", node)),
                1);
      ASSERT_EQ(instance_->SetModuleList(node, ModuleList(config)), 1);
    }
    ClearLines();
  }
  void TearDown() override {
    if (instance_) instance_->StopComm();
    StationTest::TearDown();
    line_.reset();
    unsetenv(kComPortsEnv);
  }

  int StatusOf(uint8_t node) {
    uint8_t status[kStatusBytes] = {};
    return instance_->Read(node, 0, kSourceStatus, status, sizeof status) == 1 ? status[0] : -1;
  }
  bool AllCommunicating() {
    for (uint8_t node : kNodes) {
      if (StatusOf(node) != kStatusCommunicating) return false;
    }
    return true;
  }

  std::unique_ptr<stationsim::RtuLine> line_;
  std::vector<std::shared_ptr<stationsim::Station>> stations_;
  std::string path_;
};

TEST_F(SerialMonitoringTest, ThreeStationsOnOneLineAndASilentOneRecovered) {
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return AllCommunicating(); }));
  for (const auto& s : stations_) {
    EXPECT_TRUE(WaitFor([&] { return s->RequestLog().size() >= 5; })) << s->Label();
  }
  EXPECT_EQ(line_->CrcErrors(), 0u);

  stationsim::FaultSwitches silent;
  silent.silence = true;
  stations_[1]->SetFaults(silent);
  ASSERT_TRUE(WaitFor([&] { return StatusOf(2) == kStatusNoResponse; }));
  // The others keep being served on the shared line meanwhile.
  const size_t first = stations_[0]->RequestLog().size();
  const size_t third = stations_[2]->RequestLog().size();
  std::this_thread::sleep_for(1s);
  EXPECT_GT(stations_[0]->RequestLog().size(), first + 3);
  EXPECT_GT(stations_[2]->RequestLog().size(), third + 3);
  EXPECT_EQ(StatusOf(1), kStatusCommunicating);
  EXPECT_EQ(StatusOf(3), kStatusCommunicating);
  EXPECT_EQ(CountLines("[Port:11, Node:2]"), CountLines("[Port:11, Node:"));
  EXPECT_EQ(CountLines("Device is not response."), 1);

  stations_[1]->SetFaults({});
  ASSERT_TRUE(WaitFor([&] { return StatusOf(2) == kStatusCommunicating; }));
  EXPECT_TRUE(AllCommunicating());
  ASSERT_EQ(instance_->StopComm(), 1);
}

TEST_F(SerialMonitoringTest, PortThatDisappearsIsReopenedEveryFiveSeconds) {
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return AllCommunicating(); }));

  line_.reset();  // the adapter cable is pulled: the device node goes away
  ASSERT_TRUE(WaitFor([&] { return StatusOf(1) == kStatusNoResponse; }));
  const auto lost = Clock::now();
  std::this_thread::sleep_for(5500ms);
  // One attempt so far, and it failed.
  EXPECT_EQ(CountLines(msg::kChannelTryReconnecting), 1);

  line_ = std::make_unique<stationsim::RtuLine>();
  for (size_t i = 0; i < stations_.size(); ++i) ASSERT_FALSE(line_->AddStation(stations_[i], kNodes[i]));
  ASSERT_FALSE(line_->Open());
  // A new pty usually gets the freed number; point the port at it otherwise.
  if (line_->SlavePath() != path_) {
    setenv(kComPortsEnv, (std::to_string(kCom) + "=" + line_->SlavePath()).c_str(), 1);
  }
  ASSERT_FALSE(line_->Start());
  ASSERT_TRUE(WaitFor([&] { return AllCommunicating(); }, 7s));
  const auto back = Clock::now() - lost;
  // The second attempt, five seconds after the first.
  EXPECT_GE(back, 9500ms);
  EXPECT_LT(back, 11500ms);
  // The pass's lines reach the callback once the pass is over.
  EXPECT_TRUE(WaitFor([&] { return CountLines(msg::kRestored) >= 1; }));
  EXPECT_EQ(CountLines(msg::kChannelTryReconnecting), 2);
}

}  // namespace
}  // namespace tidewire::test
