// Monitoring over a serial line: several stations (node addresses) on one
// pseudo-terminal line served by stationsim, one driver instance on an RS485
// channel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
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

// The log checks below expect "[Port:11, ..." in their text, so changing this number means
// changing those strings too.
constexpr int kCom = 11;
// Each entry is both a station's Modbus unit on the shared line and the driver's device id for it.
constexpr uint8_t kNodes[] = {1, 2, 3};

// The unit is set to the node, which is the address the line uses to route each request to this
// station. The two modules are listed to the driver through ModuleList of the same config.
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

// Polls every 5 ms until the condition holds or the limit passes. The last check after the
// deadline still counts a condition that became true at the very end.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// SetUp serves all three stations on one real pty line and maps kCom to its slave path. It then
// configures one RS485 channel with one device per node, and clears the setup log so the tests
// count only their own lines.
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
  // Communication stops before the fixture and the line are torn down, so the driver is no longer
  // polling the pty when the line goes away. The COM mapping is removed so later tests see the
  // default.
  void TearDown() override {
    if (instance_) instance_->StopComm();
    StationTest::TearDown();
    line_.reset();
    unsetenv(kComPortsEnv);
  }

  // Returns the first status byte of the node, or -1 when the status read itself fails.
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
  // Node 2 stops answering but stays on the line, so its status must turn to no response while
  // nodes 1 and 3 are still polled.
  ASSERT_TRUE(WaitFor([&] { return StatusOf(2) == kStatusNoResponse; }));
  // The others keep being served on the shared line meanwhile.
  const size_t first = stations_[0]->RequestLog().size();
  const size_t third = stations_[2]->RequestLog().size();
  EXPECT_TRUE(WaitFor([&] {
    return stations_[0]->RequestLog().size() > first + 3 && stations_[2]->RequestLog().size() > third + 3;
  }));
  EXPECT_EQ(StatusOf(1), kStatusCommunicating);
  EXPECT_EQ(StatusOf(3), kStatusCommunicating);
  // Every per-node log line names node 2, and "not response" appears only once, so a silent
  // station is not reported again on each poll.
  EXPECT_EQ(CountLines("[Port:11, Node:2]"), CountLines("[Port:11, Node:"));
  EXPECT_EQ(CountLines("Device is not response."), 1);

  stations_[1]->SetFaults({});
  ASSERT_TRUE(WaitFor([&] { return StatusOf(2) == kStatusCommunicating; }));
  EXPECT_TRUE(AllCommunicating());
  ASSERT_EQ(instance_->StopComm(), 1);
}

// The same line reached in this process on a fake clock: the reconnect step of
// a serial channel, every five seconds, without waiting for them.
class SerialLineInProcessTest : public StationTest {
 protected:
  // Same three stations and channel, but reached through InProcessLink on clock_. Fake time
  // advances only when RunFor is called.
  void SetUp() override {
    StationTest::SetUp();
    link_ = std::make_shared<InProcessLink>();
    for (uint8_t node : kNodes) {
      std::string error;
      stations_.push_back(stationsim::Station::Create(LineStation(node), &error));
      ASSERT_TRUE(stations_.back()) << error;
      link_->AddStation(stations_.back(), node);
    }
    InstanceEnvironment environment;
    environment.clock = &clock_;
    environment.channels = InProcessChannels(link_);
    instance_ = std::make_unique<DriverInstance>(environment);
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
  int StatusOf(intptr_t node) {
    uint8_t status[kStatusBytes] = {};
    if (instance_->Read(node, 0, kSourceStatus, status, sizeof status) != 1) return -1;
    return status[0];
  }
  bool AllCommunicating() {
    return std::all_of(std::begin(kNodes), std::end(kNodes),
                       [&](uint8_t node) { return StatusOf(node) == kStatusCommunicating; });
  }
  // Runs until every station communicates again; the fake time that took.
  std::chrono::milliseconds RunUntilAllCommunicate(std::chrono::milliseconds limit) {
    // Advances 10 ms per step, so the result is a multiple of 10 ms. It returns the limit when the
    // stations never all recover.
    std::chrono::milliseconds waited{0};
    while (!AllCommunicating() && waited < limit) {
      EXPECT_TRUE(clock_.RunFor(10ms));
      waited += 10ms;
    }
    return waited;
  }

  std::vector<std::shared_ptr<stationsim::Station>> stations_;
};

// After the cut, 200 ms is enough for node 1 to report no response. By about 5.5 s exactly one
// reconnect attempt has been logged, and it failed because the link is still cut.
TEST_F(SerialLineInProcessTest, PortThatDisappearsIsReopenedEveryFiveSeconds) {
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(clock_.RunFor(300ms));
  ASSERT_TRUE(AllCommunicating());

  link_->Cut();  // the adapter cable is pulled: the device node goes away
  ASSERT_TRUE(clock_.RunFor(200ms));
  ASSERT_EQ(StatusOf(1), kStatusNoResponse);
  ASSERT_TRUE(clock_.RunFor(5300ms));
  // One attempt so far, and it failed.
  EXPECT_EQ(CountLines(msg::kChannelTryReconnecting), 1);
  EXPECT_FALSE(AllCommunicating());

  link_->Restore();
  // Restored about 5.5 s after the cut, the line comes back only at the next attempt, 4 to 5 s of
  // fake time later. That makes two reconnect attempts in total.
  const std::chrono::milliseconds back = RunUntilAllCommunicate(7s);
  ASSERT_TRUE(AllCommunicating());
  // The second attempt, five seconds after the first.
  EXPECT_GE(back, 4s);
  EXPECT_LE(back, 5s);
  EXPECT_EQ(CountLines(msg::kChannelTryReconnecting), 2);
  EXPECT_GE(CountLines(msg::kRestored), 1);
  ASSERT_EQ(instance_->StopComm(), 1);
}

}  // namespace
}  // namespace tidewire::test
