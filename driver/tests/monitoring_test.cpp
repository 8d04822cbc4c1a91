// The monitoring thread against a simulated station, with short periods: what a
// cycle sends, failures and recovery, queued writes, reconnection and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "messages.h"
#include "ping.h"
#include "station_fixture.h"

namespace tidewire::test {
namespace {

using namespace std::chrono_literals;
using stationsim::StationConfig;
using Bytes = std::vector<uint8_t>;

// Slots: 1 DI 16 bits, 2 AI 2 x 16 bits (parameters), 3 DO 8 bits.
StationConfig SmallStation() {
  StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.param_bytes = 2;
  c.param_defaults = {0x01, 0x02};
  c.live_inputs = false;
  c.modules = {
      SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0),
      SimModule("ZX-3202", "SAI", "16", 4, 32, 0, 0, 2, {0xA1, 0xA2}),
      SimModule("ZX-2208", "SDO", "8", 0, 0, 1, 8),
  };
  return c;
}

constexpr char kBlocks[] = "BusStatus,ByteArea,2\tInputMode,Unsigned16,1";

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

class MonitoringTest : public StationTest {
 protected:
  int Status() {
    const Bytes status = Read(0, kSourceStatus, kStatusBytes);
    return status.empty() ? -1 : status[0];
  }
  // Frames until the station has seen a request of function fc at address.
  std::vector<Frame> FramesUntil(int fc, int address) {
    std::vector<Frame> all;
    WaitFor([&] {
      for (Frame& f : Frames()) all.push_back(f);
      return std::any_of(all.begin(), all.end(),
                         [&](const Frame& f) { return f.function == fc && f.address == address; });
    });
    return all;
  }
  static bool Has(const std::vector<Frame>& frames, int fc, int address) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const Frame& f) { return f.function == fc && f.address == address; });
  }
};

TEST_F(MonitoringTest, ACycleReadsTheInitialDataOnceThenTheMonitoredBlocksAndImages) {
  Serve(SmallStation(), kBlocks, 1, 20);
  station_->SetFixedInputs(1, {0x34, 0x12});
  station_->SetFixedInputs(2, {1, 2, 3, 4});
  station_->SetBusStatus(0x0081);
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return Read(-1, 3, 6) == Bytes{0x34, 0x12, 1, 2, 3, 4}; }));
  ASSERT_TRUE(WaitFor([&] { return station_->RequestLog().size() >= 14; }));
  // The status: communicating, then the bus status with bit 7 of its first byte
  // cleared (no field power block selected).
  EXPECT_EQ(Read(0, kSourceStatus, 4), (Bytes{1, 0, 0x01, 0x00}));
  ASSERT_EQ(instance_->StopComm(), 1);

  std::vector<Frame> frames = Frames();
  frames.resize(14);
  for (Frame& f : frames) {
    if (f.function == 8) f.data.clear();  // the echo's test pattern
  }
  EXPECT_EQ(frames, (std::vector<Frame>{
                        // first cycle: connection test, initial data, monitored block, images
                        {8, 0x0000, 0},
                        {4, 0x1119, 1},
                        {4, 0x1114, 1},
                        {4, 0x2811, 1},
                        {4, 0x2031, 1},
                        {4, 0x1119, 1},
                        {4, 0x0000, 3},
                        {4, 0x0800, 1},
                        // later cycles: no initial data
                        {8, 0x0000, 0},
                        {4, 0x1119, 1},
                        {4, 0x0000, 3},
                        {4, 0x0800, 1},
                        {8, 0x0000, 0},
                        {4, 0x1119, 1},
                    }));
  EXPECT_EQ(Image().buffers[kBufferCommInit], (Bytes{0x81, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Image().buffers[kBufferPara], (Bytes{0x01, 0x02, 0xA1, 0xA2}));
}

TEST_F(MonitoringTest, SilentStationIsReportedOncePolledSlowerAndReadAgainWhenBack) {
  Serve(SmallStation(), kBlocks, 1, 50);
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }));
  EXPECT_EQ(instance_->CurrentPeriod(kKey), 5);
  Frames();

  stationsim::FaultSwitches faults;
  faults.silence = true;
  station_->SetFaults(faults);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusNoResponse; }));
  EXPECT_EQ(instance_->CurrentPeriod(kKey), 15);
  std::this_thread::sleep_for(1500ms);  // more failing polls
  EXPECT_EQ(CountLines("[Station] Device is not response."), 1);
  EXPECT_EQ(CountLines("[Station] Try reconnecting..."), 1);
  EXPECT_EQ(Status(), kStatusNoResponse);

  Frames();
  station_->SetFaults({});
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }));
  EXPECT_EQ(instance_->CurrentPeriod(kKey), 5);
  // The initial data are read again (the input mode block is read only then).
  EXPECT_TRUE(Has(FramesUntil(4, 0x1114), 4, 0x1114));
  ASSERT_EQ(instance_->StopComm(), 1);
  EXPECT_EQ(CountLines("Device is not response."), 1);
}

TEST_F(MonitoringTest, QueuedWritesAreExecutedOrDiscardedWhenTheDeviceFails) {
  Serve(SmallStation(), "", 1, 100);
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }));

  // Executed in the next cycle; parameters also land in the image.
  EXPECT_EQ(Write(3, 4, {0x5A}), 1);
  EXPECT_EQ(Write(2, 0, {0xC1, 0xC2}), 1);
  ASSERT_TRUE(WaitFor([&] { return station_->Parameters(2) == Bytes{0xC1, 0xC2}; }));
  EXPECT_EQ(station_->Outputs(3), (Bytes{0x5A}));
  ASSERT_TRUE(WaitFor([&] { return Read(-1, 0, 4) == Bytes{0x01, 0x02, 0xC1, 0xC2}; }));
  // Larger than the module's parameter area: refused at once.
  EXPECT_EQ(Write(2, 0, {1, 2, 3}), 0);
  EXPECT_EQ(CountLines("Write data is too long. Size: 3. Allowed: 2. Func: DASF_WriteByte."), 1);
  // The blocks cannot be written while monitoring.
  EXPECT_EQ(Write(0, 1, {1, 2}), 0);
  EXPECT_EQ(CountLines("Cannot CommInit data during monitoring."), 1);

  // Right after a cycle, the station goes silent with a write queued.
  FramesUntil(4, 0x0800);
  stationsim::FaultSwitches faults;
  faults.silence = true;
  station_->SetFaults(faults);
  EXPECT_EQ(Write(3, 4, {0xFF}), 1);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusNoResponse; }));
  EXPECT_EQ(CountLines("Cannot write because communication with the device does not run. Device name: ZX-3140."), 1);
  // Refused while the device does not answer.
  EXPECT_EQ(Write(3, 4, {0xFF}), 0);
  station_->SetFaults({});
  // The timed-out connection is re-established after the reconnect period (5 s at least).
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }, 10s));
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(instance_->StopComm(), 1);
  EXPECT_EQ(station_->Outputs(3), (Bytes{0x5A}));  // the discarded write never arrived
}

TEST_F(MonitoringTest, StationRestartIsReconnectedAfterTheReconnectPeriod) {
  Serve(SmallStation(), "", 1, 50, 5);
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }));
  server_.Stop();
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusNoResponse; }));
  std::this_thread::sleep_for(1500ms);  // reconnect attempts fail meanwhile
  ASSERT_FALSE(server_.Start());
  const auto restarted = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }, 10s));
  // Within one reconnect period (5 s, the shortest there is) and a few polls.
  EXPECT_LT(std::chrono::steady_clock::now() - restarted, 6s);
  EXPECT_GE(CountLines(msg::kRestored), 1);
  ASSERT_EQ(instance_->StopComm(), 1);
}

TEST_F(MonitoringTest, ChannelThatCannotOpenIsRetriedByTheReconnectStep) {
  Serve(SmallStation(), "", 1, 50, 5);
  server_.Stop();
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusNoResponse; }));
  EXPECT_EQ(instance_->CurrentPeriod(kKey), 15);
  EXPECT_EQ(CountLines(msg::kChannelCannotCommunicate), 1);
  EXPECT_EQ(CountLines(" Ping test: Success. host: 127.0.0.1"), 1);  // the diagnostic, logged
  ASSERT_FALSE(server_.Start());
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }, 10s));
  EXPECT_EQ(CountLines(msg::kChannelCannotCommunicate), 1);
  ASSERT_EQ(instance_->StopComm(), 1);
}

TEST_F(MonitoringTest, StopDuringAPollReturnsAfterThePollTheCloseAndTheThread) {
  Serve(SmallStation(), "", 1, 20);
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return Status() == kStatusCommunicating; }));
  stationsim::FaultSwitches faults;
  faults.delay_ms = 150;
  station_->SetFaults(faults);
  Frames();
  FramesUntil(8, 0);  // a poll is under way, its reply delayed
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(instance_->StopComm(), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);  // waited for the poll
  EXPECT_FALSE(instance_->running());
  EXPECT_EQ(Image().device_status, kStatusClosed);
  Frames();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(server_.ConnectionCount(0), 0u);
}

TEST_F(MonitoringTest, LongImagesAreReadInRequestsOfAHundredRegisters) {
  StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.live_inputs = false;
  c.modules = {SimModule("ZX-3999", "SAI", "16", 448, 0, 0, 0), SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0)};
  Serve(c, "", 1, 50);
  Bytes big(448);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  station_->SetFixedInputs(1, big);
  station_->SetFixedInputs(2, {0x55, 0xAA});
  ASSERT_EQ(instance_->StartComm(), 1);
  Bytes expected(big.size() + 2);
  std::copy(big.begin(), big.end(), expected.begin());
  expected[big.size()] = 0x55;
  expected[big.size() + 1] = 0xAA;
  ASSERT_TRUE(WaitFor([&] { return Read(-1, 3, 450) == expected; }));
  const std::vector<Frame> frames = FramesUntil(4, 200);
  ASSERT_EQ(instance_->StopComm(), 1);
  std::vector<Frame> image;
  for (const Frame& f : frames) {
    if (f.function == 4 && f.address < 0x0800) image.push_back(f);
  }
  ASSERT_GE(image.size(), 3u);
  EXPECT_EQ(std::vector<Frame>(image.begin(), image.begin() + 3),
            (std::vector<Frame>{{4, 0, 100}, {4, 100, 100}, {4, 200, 25}}));
}

TEST_F(MonitoringTest, FailingImageReadsAreLoggedOncePerEpisode) {
  Serve(SmallStation(), "", 1, 20);
  stationsim::FaultSwitches faults;
  faults.exceptions.push_back({4, 0x0000, 0x0000, 2});
  station_->SetFaults(faults);
  station_->SetFixedInputs(1, {0x34, 0x12});
  ASSERT_EQ(instance_->StartComm(), 1);
  ASSERT_TRUE(WaitFor([&] { return station_->RequestLog().size() > 20; }));
  EXPECT_EQ(CountLines(" Cannot read. Input Monitoring. ErrCode: -8002."), 1);
  EXPECT_EQ(Read(-1, 3, 6), Bytes(6, 0));  // the buffer keeps its contents
  station_->SetFaults({});
  ASSERT_TRUE(WaitFor([&] { return Read(-1, 3, 6) == Bytes{0x34, 0x12, 0, 0, 0, 0}; }));
  station_->SetFaults(faults);
  ASSERT_TRUE(WaitFor([&] { return CountLines("Input Monitoring") == 2; }));
  ASSERT_EQ(instance_->StopComm(), 1);
}

TEST(Ping, ResultsAndTheirLines) {
  EXPECT_EQ(PingHost("", 100, 1), -4);
  EXPECT_EQ(PingHost("no-such-host.invalid", 100, 1), -3);
  const int loopback = PingHost("127.0.0.1", 500, 2);
  EXPECT_TRUE(loopback == 1 || loopback == -1) << loopback;  // -1: no ICMP socket allowed here
  struct Case {
    int result;
    const char* line;
  };
  const Case cases[] = {
      {1, " Ping test: Success. host: h"},
      {2, " Ping test: Network is unstable. host: h"},
      {-4, " Ping test: Failed. Host address is null. Error Code:-4."},
      {-3, " Ping test: Failed. Check network environment. host: h. Error Code:-3."},
      {kPingNoAnswer, " Ping test: Failed. Check network environment. host: h. Error Code:-11010."},
      {-1, " Ping test is unavailable. Cound not load ICMPDLL. host: h. Error Code:-1."},
  };
  for (const Case& c : cases) EXPECT_EQ(PingLine(c.result, "h"), c.line);
}

}  // namespace
}  // namespace tidewire::test
