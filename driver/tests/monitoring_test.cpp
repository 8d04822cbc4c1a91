// The monitoring thread against a simulated station: what a cycle sends,
// failures and recovery, queued writes, reconnection and stopping. The station
// is reached in this process and time is a fake clock, so every reconnect
// period passes at once; stopping during a poll runs over a real socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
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
  // Starts monitoring and lets the thread reach its first sleep.
  void Start() {
    ASSERT_EQ(instance_->StartComm(), 1);
    ASSERT_TRUE(clock_.Settle());
  }
  // Runs the monitoring thread for span of fake time.
  void Run(std::chrono::milliseconds span) { ASSERT_TRUE(clock_.RunFor(span)); }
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
  ServeInProcess(SmallStation(), kBlocks, 1, 20);
  station_->SetFixedInputs(1, {0x34, 0x12});
  station_->SetFixedInputs(2, {1, 2, 3, 4});
  station_->SetBusStatus(0x0081);
  Start();
  Run(60ms);  // polls at 10, 30 and 50 ms
  EXPECT_EQ(Read(-1, 3, 6), (Bytes{0x34, 0x12, 1, 2, 3, 4}));
  // The status: communicating, then the bus status with bit 7 of its first byte
  // cleared (no field power block selected).
  EXPECT_EQ(Read(0, kSourceStatus, 4), (Bytes{1, 0, 0x01, 0x00}));
  ASSERT_EQ(instance_->StopComm(), 1);

  std::vector<Frame> frames = Frames();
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
                        {4, 0x0000, 3},
                        {4, 0x0800, 1},
                    }));
  EXPECT_EQ(Image().buffers[kBufferCommInit], (Bytes{0x81, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Image().buffers[kBufferPara], (Bytes{0x01, 0x02, 0xA1, 0xA2}));
}

TEST_F(MonitoringTest, EveryMonitoredBlockIsReadFromItsOwnStartOncePerCycle) {
  // The station answers by block: LiveSlots (0x1117, 2 registers) and BusStatus
  // (0x1119) are neighbours, yet a read of 0x1117 with 3 registers is refused.
  // The three views of the status register share one read; InputMode is read
  // with the initial data only.
  ServeInProcess(SmallStation(),
                 "ActiveSlotNo,Unsigned16,1\tInactiveSlotNo,Unsigned16,1\tInactiveSlots,ByteArea,4\t"
                 "LiveSlots,ByteArea,4\tAlarmSlots,ByteArea,4\tBusStatus,ByteArea,2\tFieldPwrStatus,ByteArea,2\t"
                 "InputMode,Unsigned16,1\tWatchdogErr,ByteArea,2\tIOUpdateTime,Unsigned16,1",
                 1, 20);
  station_->SetBusStatus(0x0001);
  Start();
  Run(40ms);  // polls at 10 and 30 ms
  // Communicating, then BusStatus as the station holds it (field power selected).
  EXPECT_EQ(Read(0, kSourceStatus, 4), (Bytes{1, 0, 0x01, 0x00}));
  ASSERT_EQ(instance_->StopComm(), 1);
  EXPECT_EQ(CountLines("Cannot read"), 0);

  std::vector<Frame> frames = Frames();
  const auto second = std::find_if(frames.begin() + 1, frames.end(), [](const Frame& f) { return f.function == 8; });
  ASSERT_NE(second, frames.end());
  const std::vector<Frame> cycle(second + 1, std::find_if(second + 1, frames.end(),
                                                          [](const Frame& f) { return f.address == 0x0000; }));
  EXPECT_EQ(cycle, (std::vector<Frame>{{4, 0x1111, 1},
                                       {4, 0x1112, 1},
                                       {4, 0x1116, 2},
                                       {4, 0x1117, 2},
                                       {4, 0x1118, 2},
                                       {4, 0x1119, 1},
                                       {4, 0x1028, 1}}));
  const Bytes& blocks = Image().buffers[kBufferCommInit];
  ASSERT_EQ(blocks.size(), 26u);
  EXPECT_EQ(Bytes(blocks.begin() + 0, blocks.begin() + 2), (Bytes{0x03, 0x00}));                // ActiveSlotNo
  EXPECT_EQ(Bytes(blocks.begin() + 8, blocks.begin() + 12), (Bytes{0x07, 0x00, 0x00, 0x00}));  // LiveSlots
  EXPECT_EQ(Bytes(blocks.begin() + 16, blocks.begin() + 18), (Bytes{0x01, 0x00}));              // BusStatus
  EXPECT_EQ(Bytes(blocks.begin() + 18, blocks.begin() + 20), (Bytes{0x01, 0x00}));              // FieldPwrStatus
  EXPECT_EQ(Bytes(blocks.begin() + 20, blocks.begin() + 22), (Bytes{0x02, 0x00}));              // InputMode
  EXPECT_EQ(Bytes(blocks.begin() + 22, blocks.begin() + 24), (Bytes{0x01, 0x00}));              // WatchdogErr
}

TEST_F(MonitoringTest, SilentStationIsReportedOncePolledSlowerAndReadAgainWhenBack) {
  ServeInProcess(SmallStation(), kBlocks, 1, 50);
  Start();
  Run(100ms);
  ASSERT_EQ(Status(), kStatusCommunicating);
  EXPECT_EQ(instance_->devices().CurrentPeriod(kKey), 5);
  Frames();

  stationsim::FaultSwitches faults;
  faults.silence = true;
  station_->SetFaults(faults);
  Run(60ms);
  ASSERT_EQ(Status(), kStatusNoResponse);
  EXPECT_EQ(instance_->devices().CurrentPeriod(kKey), 15);
  Run(1500ms);  // more polls, waiting for the reconnect period
  EXPECT_EQ(CountLines("[Station] Device is not response."), 1);
  EXPECT_EQ(CountLines("[Station] Try reconnecting..."), 1);
  EXPECT_EQ(Status(), kStatusNoResponse);

  Frames();
  station_->SetFaults({});
  Run(5s);  // the timed-out connection is made again after the reconnect period
  ASSERT_EQ(Status(), kStatusCommunicating);
  EXPECT_EQ(instance_->devices().CurrentPeriod(kKey), 5);
  // The initial data are read again (the input mode block is read only then).
  EXPECT_TRUE(Has(Frames(), 4, 0x1114));
  ASSERT_EQ(instance_->StopComm(), 1);
  EXPECT_EQ(CountLines("Device is not response."), 1);
}

TEST_F(MonitoringTest, QueuedWritesAreExecutedOrDiscardedWhenTheDeviceFails) {
  ServeInProcess(SmallStation(), "", 1, 100);
  Start();
  Run(200ms);
  ASSERT_EQ(Status(), kStatusCommunicating);

  // Executed in the next cycle; parameters also land in the image.
  EXPECT_EQ(Write(3, 4, {0x5A}), 1);
  EXPECT_EQ(Write(2, 0, {0xC1, 0xC2}), 1);
  Run(100ms);
  EXPECT_EQ(station_->Parameters(2), (Bytes{0xC1, 0xC2}));
  EXPECT_EQ(station_->Outputs(3), (Bytes{0x5A}));
  EXPECT_EQ(Read(-1, 0, 4), (Bytes{0x01, 0x02, 0xC1, 0xC2}));
  // Larger than the module's parameter area: refused at once.
  EXPECT_EQ(Write(2, 0, {1, 2, 3}), 0);
  EXPECT_EQ(CountLines("Write data is too long. Size: 3. Allowed: 2. Func: DASF_WriteByte."), 1);
  // The blocks cannot be written while monitoring.
  EXPECT_EQ(Write(0, 1, {1, 2}), 0);
  EXPECT_EQ(CountLines("Cannot CommInit data during monitoring."), 1);

  // Between two cycles the station goes silent with a write queued.
  stationsim::FaultSwitches faults;
  faults.silence = true;
  station_->SetFaults(faults);
  EXPECT_EQ(Write(3, 4, {0xFF}), 1);
  Run(100ms);
  ASSERT_EQ(Status(), kStatusNoResponse);
  EXPECT_EQ(CountLines("Cannot write because communication with the device does not run. Device name: ZX-3140."), 1);
  // Refused while the device does not answer.
  EXPECT_EQ(Write(3, 4, {0xFF}), 0);
  station_->SetFaults({});
  Run(6s);
  ASSERT_EQ(Status(), kStatusCommunicating);
  ASSERT_EQ(instance_->StopComm(), 1);
  EXPECT_EQ(station_->Outputs(3), (Bytes{0x5A}));  // the discarded write never arrived
}

TEST_F(MonitoringTest, WriteQueuedWhenTheLinkIsCutIsDiscardedWhenTheImageReadFails) {
  ServeInProcess(SmallStation(), "", 1, 100);
  Start();
  Run(200ms);
  ASSERT_EQ(Status(), kStatusCommunicating);
  Frames();

  // In the middle of a cycle (after its connection test and its write step),
  // a write is queued and the cable is pulled: the input image read is what
  // meets the dead link.
  int queued = -1;
  link_->OnRequest([&](std::span<const uint8_t> request) {
    const bool image_read = request[1] == 4 && request[2] == 0 && request[3] == 0;
    if (!image_read || queued != -1) return;
    queued = Write(3, 4, {0xFF});
    link_->Cut();
  });
  Run(100ms);
  ASSERT_EQ(queued, 1);
  EXPECT_EQ(CountLines("Cannot write because communication with the device does not run. Device name: ZX-3140."), 1);

  link_->Restore();
  Run(6s);  // reconnected after the reconnect period, and polled again
  ASSERT_EQ(Status(), kStatusCommunicating);
  EXPECT_GE(CountLines(msg::kRestored), 1);
  ASSERT_EQ(instance_->StopComm(), 1);
  const std::vector<Frame> frames = Frames();
  EXPECT_TRUE(Has(frames, 8, 0));
  EXPECT_FALSE(std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.function == 15; }))
      << "the write reached the station after the reconnect";
  EXPECT_EQ(station_->Outputs(3), (Bytes{0x00}));
}

TEST_F(MonitoringTest, StationRestartIsReconnectedWithinTheReconnectPeriod) {
  ServeInProcess(SmallStation(), "", 1, 50, 5);
  Start();
  Run(100ms);
  ASSERT_EQ(Status(), kStatusCommunicating);
  link_->Cut();
  Run(60ms);
  ASSERT_EQ(Status(), kStatusNoResponse);
  Run(1500ms);
  EXPECT_EQ(link_->opens(), 1);  // the timer has not come round yet
  link_->Restore();
  Run(4s);  // the period started with the first failed cycle
  ASSERT_EQ(Status(), kStatusCommunicating);
  EXPECT_EQ(link_->opens(), 2);
  EXPECT_EQ(CountLines(msg::kRestored), 1);
  ASSERT_EQ(instance_->StopComm(), 1);
}

TEST_F(MonitoringTest, ChannelThatCannotOpenIsRetriedByTheReconnectStep) {
  ServeInProcess(SmallStation(), "", 1, 50, 5);
  link_->Cut();
  Start();
  Run(60ms);
  ASSERT_EQ(Status(), kStatusNoResponse);
  EXPECT_EQ(instance_->devices().CurrentPeriod(kKey), 15);
  EXPECT_EQ(CountLines(msg::kChannelCannotCommunicate), 1);
  EXPECT_EQ(CountLines(" Ping test: Success. host: 127.0.0.1"), 1);  // the diagnostic, logged
  link_->Restore();
  Run(6s);
  ASSERT_EQ(Status(), kStatusCommunicating);
  EXPECT_EQ(CountLines(msg::kChannelCannotCommunicate), 1);
  ASSERT_EQ(instance_->StopComm(), 1);
}

TEST_F(MonitoringTest, StopDuringAPollReturnsAfterThePollTheCloseAndTheThread) {
  Serve(SmallStation(), "", 1, 20);  // a real socket and the steady clock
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
  ServeInProcess(c, "", 1, 50);
  Bytes big(448);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  station_->SetFixedInputs(1, big);
  station_->SetFixedInputs(2, {0x55, 0xAA});
  Start();
  Run(50ms);
  Bytes expected(big.size() + 2);
  std::copy(big.begin(), big.end(), expected.begin());
  expected[big.size()] = 0x55;
  expected[big.size() + 1] = 0xAA;
  EXPECT_EQ(Read(-1, 3, 450), expected);
  ASSERT_EQ(instance_->StopComm(), 1);
  std::vector<Frame> image;
  for (const Frame& f : Frames()) {
    if (f.function == 4 && f.address < 0x0800) image.push_back(f);
  }
  EXPECT_EQ(image, (std::vector<Frame>{{4, 0, 100}, {4, 100, 100}, {4, 200, 25}}));
}

TEST_F(MonitoringTest, FailingImageReadsAreLoggedOncePerEpisode) {
  ServeInProcess(SmallStation(), "", 1, 20);
  stationsim::FaultSwitches faults;
  faults.exceptions.push_back({4, 0x0000, 0x0000, 2});
  station_->SetFaults(faults);
  station_->SetFixedInputs(1, {0x34, 0x12});
  Start();
  Run(200ms);
  EXPECT_EQ(CountLines(" Cannot read. Input Monitoring. ErrCode: -8002."), 1);
  EXPECT_EQ(Read(-1, 3, 6), Bytes(6, 0));  // the buffer keeps its contents
  station_->SetFaults({});
  Run(40ms);
  EXPECT_EQ(Read(-1, 3, 6), (Bytes{0x34, 0x12, 0, 0, 0, 0}));
  station_->SetFaults(faults);
  Run(40ms);
  EXPECT_EQ(CountLines("Input Monitoring"), 2);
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
