// The instance behind a handle: devices, their images and states, start and stop,
// and what drvRead gives while monitoring runs.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"
#include "driver_instance.h"
#include "log_sink.h"
#include "messages.h"

namespace tidewire {
namespace {

using kestrion::StrFormat;

// One captured log call. The source is kept, but Messages leaves it out.
struct Line {
  int category;
  std::string source;
  std::string message;
};

// Every access to g_lines goes through g_mutex, including Record, the callback LogSink delivers
// to.
std::mutex g_mutex;
std::vector<Line> g_lines;

void Record(int category, const char* source, const char* message) {
  std::lock_guard lock(g_mutex);
  g_lines.push_back({category, source, message});
}

// Each test gets a fresh DriverInstance and an empty log with all four switches on. TearDown
// removes the callback so that no later delivery reaches g_lines.
class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogSink::SetCallback(&Record);
    LogSink::SetSwitches(true, true, true, true);
    Clear();
  }
  void TearDown() override { LogSink::SetCallback(nullptr); }

  static void Clear() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
  }
  // Each line is shown as category:message. The channel name in brackets is part of the message
  // text itself.
  static std::vector<std::string> Messages() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    for (const Line& l : g_lines) out.push_back(std::to_string(l.category) + ":" + l.message);
    return out;
  }

  DriverInstance instance_;
};

TEST_F(InstanceTest, DevicePropertyCreatesAndUpdatesTheDevice) {
  ASSERT_EQ(instance_.SetChannelProperty("Station", "TCP\t10.0.0.5,,,,,,"), 1);
  // A period of 1000 gives a base_period of 100, a tenth. "0x3540" gives comm_id 13632, the same
  // value in decimal. The 3 after the comma becomes both the node and the TCP unit id.
  ASSERT_EQ(instance_.SetDeviceProperties(7, "ZX-3172", "1000\t0x3540,3"), 1);
  const AdapterImage* image = instance_.devices().Image(7);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(instance_.devices().Entry(7)->base_period, 100);
  EXPECT_EQ(instance_.devices().Entry(7)->state, "Stopped");
  EXPECT_EQ(image->comm_id, 13632);
  EXPECT_EQ(image->node, 3);
  EXPECT_EQ(instance_.mgr().tcp().unit_id, 3);

  // Again with another period: only the periods change, the image stays.
  ASSERT_EQ(instance_.SetDeviceProperties(7, "ZX-3172", "500\t0x3540,3"), 1);
  EXPECT_EQ(instance_.devices().Entry(7)->base_period, 50);
  EXPECT_EQ(instance_.devices().Entry(7)->current_period, 50);
  // The same pointer shows that the image was kept, not rebuilt.
  EXPECT_EQ(instance_.devices().Image(7), image);
}

TEST_F(InstanceTest, RefusedDevicePropertyIsRepairedByALaterOne) {
  ASSERT_EQ(instance_.SetChannelProperty("Station", "TCP\t10.0.0.5,,,,,,"), 1);
  // An empty comm id returns 0 and leaves an entry with no image. Calls that need the device then
  // return kInvalidDevice and log a category 0 line.
  EXPECT_EQ(instance_.SetDeviceProperties(9, "M", "1000\t,1"), 0);
  ASSERT_NE(instance_.devices().Entry(9), nullptr);
  EXPECT_EQ(instance_.devices().Image(9), nullptr);
  EXPECT_EQ(instance_.SetProcessImgMode(9, 1, 1), code::kInvalidDevice);

  EXPECT_EQ(instance_.SetDeviceProperties(9, "M", "1000\t3540,1"), 1);
  EXPECT_EQ(instance_.SetProcessImgMode(9, 0x10001, 1), 1);
  EXPECT_EQ(instance_.devices().Image(9)->input_mode, 1);  // the low 16 bits
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            std::string("0:[Station]") + msg::kEmptyCommId,
                            "0:[Station] The device does not exist. Call function: SetProcessImgMode."}));
}

TEST_F(InstanceTest, RemovingDevicesAndTheInstance) {
  instance_.SetChannelProperty("Station", "TCP\t10.0.0.5,,,,,,");
  instance_.SetDeviceProperties(1, "ZX-3172", "500\t3540,1");
  instance_.SetDeviceProperties(2, "ZX-3173", "500\t3540,2");
  Clear();
  EXPECT_EQ(instance_.RemoveDevice(1), 1);
  EXPECT_EQ(instance_.devices().Entry(1), nullptr);
  // A second removal still returns 1 but logs at category 0 that the device was not found.
  EXPECT_EQ(instance_.RemoveDevice(1), 1);
  // Uninitialize removes the remaining device and then the channel, logging each at category 1.
  EXPECT_EQ(instance_.Uninitialize(), 1);
  EXPECT_EQ(instance_.devices().Entry(2), nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "1:[Station] Device instance is removed. Name: ZX-3172.",
                            "0:[Station] Cannot search device instance in DASF_RemovedDevice.",
                            "1:[Station] Device instance is removed. Name: ZX-3173.",
                            "1:[Station]Communication channel instance is removed."}));
}

TEST_F(InstanceTest, StartAndStopMoveTheStates) {
  instance_.SetChannelProperty("Station", "TCP\t10.0.0.5,,,,,,");
  instance_.SetDeviceProperties(1, "ZX-3172", "500\t3540,1");
  Clear();
  ASSERT_EQ(instance_.StartComm(), 1);
  EXPECT_TRUE(instance_.running());
  EXPECT_EQ(instance_.devices().Entry(1)->state, "Running");
  EXPECT_FALSE(instance_.devices().Entry(1)->not_running);
  EXPECT_TRUE(instance_.devices().Image(1)->open_requested);
  // A second start returns kRunning, and a property change while running is refused, so
  // base_period stays at 50 rather than 10.
  EXPECT_EQ(instance_.StartComm(), code::kRunning);
  EXPECT_EQ(instance_.SetDeviceProperties(1, "ZX-3172", "100\t3540,1"), code::kRunning);
  EXPECT_EQ(instance_.devices().Entry(1)->base_period, 50);

  ASSERT_EQ(instance_.StopComm(), 1);
  EXPECT_FALSE(instance_.running());
  EXPECT_EQ(instance_.devices().Entry(1)->state, "Stopped");
  EXPECT_TRUE(instance_.devices().Entry(1)->not_running);
  EXPECT_EQ(instance_.devices().Image(1)->device_status, kStatusClosed);
  EXPECT_FALSE(instance_.devices().Image(1)->open_requested);
  // A second stop returns kStopped. Each refused call is logged at category 0 with the function's
  // name.
  EXPECT_EQ(instance_.StopComm(), code::kStopped);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "1:[Station] Comm. Setting. IP:10.0.0.5, Timeout:250 ms, Reconnect period:10 sec.",
                "1:[Station] \xE2\x98\x85 Communication channel is opened successfully",
                "0:[Station]The operation does not work during RUNNING. Func: DASF_Open",
                "0:[Station]The operation does not work during RUNNING. Func: DASF_SetDeviceProperties",
                "1:[Station] \xE2\x98\x85 Communication channel is closed successfully",
                "0:[Station]The operation does not work during STOP. Func: DASF_Close"}));
}

TEST_F(InstanceTest, OfflineChannelDoesNotStart) {
  instance_.SetDeviceProperties(1, "ZX-3172", "500\t3540,1");
  // Without a channel property the start returns 0 and the device ends up RunFailed. The log lines
  // then carry no channel name.
  EXPECT_EQ(instance_.StartComm(), 0);
  EXPECT_FALSE(instance_.running());
  EXPECT_EQ(instance_.devices().Entry(1)->state, "RunFailed");
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "0: Communication drive does not supprt online functions. Func: DASF_Open",
                            // "[%s] %s %s" around a text that begins with a blank.
                            "0:  \xE2\x98\x85 Communication channel open is failed. Undefined Error happens."}));
}

TEST_F(InstanceTest, ReadWhileRunningCopiesNoMoreThanTheSource) {
  instance_.SetChannelProperty("Station", "TCP\t10.0.0.5,,,,,,");
  instance_.SetDeviceProperties(1, "ZX-3172", "500\t3540,1");
  {
    AdapterImage& image = *instance_.devices().Image(1);
    image.buffers[kBufferInput] = {1, 2, 3};
    image.buffers[kBufferCommInit] = {0xAA, 0xBB, 0xFF, 0x01};
    image.bus_status_offset = 2;  // no field power block selected
  }
  // Stopped, the status is not a source.
  uint8_t out[8] = {};
  // While stopped, the status source (5) gives 0.
  EXPECT_EQ(instance_.Read(1, 0, 5, out, sizeof out), 0);
  ASSERT_EQ(instance_.StartComm(), 1);
  Clear();

  // Filling with 0xEE shows which bytes Read touched.
  std::fill(std::begin(out), std::end(out), 0xEE);
  // The input source holds 3 bytes, so room for 2 is refused and nothing is copied.
  EXPECT_EQ(instance_.Read(1, -1, kBufferInput, out, 2), code::kBufferTooSmall);
  EXPECT_EQ(out[0], 0xEE);
  // Only the 3 source bytes are copied, and the fourth keeps 0xEE.
  EXPECT_EQ(instance_.Read(1, -1, kBufferInput, out, sizeof out), 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 0xEE}));
  EXPECT_EQ(instance_.Read(1, 0, kSourceStatus, out, sizeof out), 1);
  // Status word 0 (open requested), then the bus status with bit 7 cleared.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 0, 0x7F, 0x01, 0xEE}));
  // A null buffer counts as size 0, as the log line shows.
  EXPECT_EQ(instance_.Read(1, 0, kSourceStatus, nullptr, 4), code::kBufferTooSmall);
  EXPECT_EQ(instance_.WriteByte(1, 0, kBufferPara, out, 2), 0);  // not communicating yet
  instance_.StopComm();
  // The logged Src values are 3 for kBufferInput and 5 for the status.
  EXPECT_EQ(Messages()[0], "0:[Station] Buffer is too small. Src: 3. Size: 2. Needed: 3. Func: DASF_Read");
  EXPECT_EQ(Messages()[1], "0:[Station] Buffer is too small. Src: 5. Size: 0. Needed: 4. Func: DASF_Read");
  EXPECT_EQ(Messages()[2], "0:[Station] Cannot write because communication with the device does not run.");
}

TEST_F(InstanceTest, CommSettingLineShowsTheNumberOfStopBits) {
  struct Case {
    const char* stop_bits;
    const char* shown;
  };
  // Stop bits "0" are shown as 1; "1" and "2" are shown as given.
  for (const Case& c : {Case{"0", "1"}, Case{"1", "1"}, Case{"2", "2"}}) {
    SCOPED_TRACE(c.stop_bits);
    DriverInstance instance;
    ASSERT_EQ(instance.SetChannelProperty(
                  "Line", StrFormat("RS485\t40,9600,8,EVENPARITY,%s,300", c.stop_bits)),
              1);
    Clear();
    ASSERT_EQ(instance.StartComm(), 1);
    ASSERT_EQ(instance.StopComm(), 1);
    EXPECT_EQ(Messages()[0], StrFormat("1:[Line] Comm. Setting. Port:40, Timeout:300 ms, "
                                       "9600,8,EVENPARITY,%s.",
                                       c.shown));
  }
}

TEST(LogSinkTest, SwitchesSelectCategories) {
  // seen is static so that the lambdas can reach it without a capture.
  static std::vector<int> seen;
  seen.clear();
  LogSink::SetCallback([](int category, const char*, const char*) { seen.push_back(category); });
  LogSink::SetSwitches(false, true, false, false);
  // With switches (false, true, false, false), categories 0, 50, 60 and -1 pass, while 1 to 5 and
  // 49 are dropped.
  for (int category : {0, 1, 2, 3, 4, 5, 49, 50, 60, -1}) LogSink::Deliver(category, "x");
  EXPECT_EQ(seen, (std::vector<int>{0, 50, 60, -1}));  // -1 taken as unsigned is 50 or more

  seen.clear();
  LogSink::SetSwitches(true, false, true, true);
  for (int category : {0, 1, 2, 3, 4}) LogSink::Deliver(category, "x");
  // With (true, false, true, true), categories 1 to 4 pass and 0 is dropped.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));

  LogSink::SetCallback([](int, const char*, const char*) { throw std::runtime_error("host"); });
  // A callback that throws must not let the exception leave Deliver.
  EXPECT_NO_THROW(LogSink::Deliver(1, "x"));
  // The callback and switches are LogSink state that outlives the test, so both are reset.
  LogSink::SetCallback(nullptr);
  LogSink::SetSwitches(true, true, true, true);
}

}  // namespace
}  // namespace tidewire
