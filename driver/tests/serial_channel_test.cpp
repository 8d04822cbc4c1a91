// The Modbus RTU channel and the serial port layer on pseudo-terminals.
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "com_ports.h"
#include "messages.h"
#include "modbus_rtu.h"
#include "pty_line.h"
#include "serial_link.h"
#include "serial_termios.h"

namespace tidewire {
namespace {

using test::PtyLine;
using test::ScriptedDevice;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The COM number every test in this file maps to its pseudo-terminal, whether through
// PtyLine::MapAs or through kComPortsEnv entries that start with "7=". If it changes, those
// mapping strings must change with it.
constexpr int kCom = 7;

// Appends the CRC low byte first and then the high byte. This is the order the Crc16 cases below
// expect. The frame is taken by value, so the caller's bytes stay as they were.
Bytes WithCrc(Bytes frame) {
  const uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

// Whole milliseconds on the steady clock, truncated. The timing checks below use lower bounds a
// little under the configured timeouts to absorb that truncation.
int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Each case pairs a request body with its two check bytes as they go on the wire. The low byte is
// compared with crc & 0xFF and the high byte with crc >> 8, the same split WithCrc uses when it
// appends them.
TEST(Crc16Test, MatchesPublishedFrames) {
  // Frames as they appear in the serial line guide and in device manuals.
  struct Case {
    Bytes body;
    uint8_t low, high;
  } cases[] = {
      {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},
      {{0x01, 0x04, 0x00, 0x00, 0x00, 0x01}, 0x31, 0xCA},
      {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},
      {{0x01, 0x06, 0x00, 0x01, 0x00, 0x03}, 0x98, 0x0B},
  };
  for (const Case& c : cases) {
    const uint16_t crc = Crc16(c.body);
    EXPECT_EQ(crc & 0xFF, c.low);
    EXPECT_EQ(crc >> 8, c.high);
  }
}

// The mapping text accepts entries separated by ';' or newlines, keys with or without a COM/com
// prefix, surrounding blanks and '#' comment lines. A key like "x3" never matches COM 3. Without
// the variable, COM n falls back to /dev/ttyS(n-1), and 0 has no path.
TEST(ComPortTest, MappingTextAndDefault) {
  EXPECT_EQ(FindComPort("3=/dev/pts/4;COM4=/dev/ttyUSB0", 4), "/dev/ttyUSB0");
  EXPECT_EQ(FindComPort(" # comment\n com12 = /dev/ttyACM1 \n", 12), "/dev/ttyACM1");
  EXPECT_EQ(FindComPort("3=/dev/pts/4", 33), std::nullopt);
  EXPECT_EQ(FindComPort("x3=/dev/pts/4", 3), std::nullopt);
  unsetenv(kComPortsEnv);
  EXPECT_EQ(ComPortPath(1), "/dev/ttyS0");
  EXPECT_EQ(ComPortPath(16), "/dev/ttyS15");
  EXPECT_EQ(ComPortPath(0), std::nullopt);
  // A mapped path that fails the device-path rule yields no path at all rather than the default,
  // while an unmapped number such as 3 still falls back. The variable is unset at the end so later
  // tests see the default mapping.
  setenv(kComPortsEnv, "2=/dev/pts/9;5=/tmp/fake;6=/dev/../etc/passwd", 1);
  EXPECT_EQ(ComPortPath(2), "/dev/pts/9");
  EXPECT_EQ(ComPortPath(5), std::nullopt);
  EXPECT_EQ(ComPortPath(6), std::nullopt);
  EXPECT_EQ(ComPortPath(3), "/dev/ttyS2");
  unsetenv(kComPortsEnv);
}

// Allowed paths lie under "/dev/" with something after the slash and have no ".." component. A
// relative path, another directory, an empty string and a "/dev"-prefixed name like "/devices" are
// all refused.
TEST(ComPortTest, AllowsOnlyDevicePaths) {
  const struct {
    const char* path;
    bool allowed;
  } cases[] = {{"/dev/ttyS0", true},       {"/dev/pts/3", true},   {"/dev/serial/by-id/x", true},
               {"/dev/", false},           {"dev/ttyS0", false},   {"/tmp/ttyS0", false},
               {"/dev/../tmp/x", false},   {"/dev/pts/..", false}, {"", false},
               {"/devices/ttyS0", false}};
  for (const auto& c : cases) EXPECT_EQ(DevicePathAllowed(c.path), c.allowed) << c.path;
}

// Response timeout is the caller's choice; the second timeout stays at 200 ms for every channel
// built here.
SerialSetting Setting(int timeout_ms = 200) {
  SerialSetting s;
  s.com_port = kCom;
  s.baud_rate = 115200;
  s.response_timeout_ms = timeout_ms;
  s.second_timeout_ms = 200;
  return s;
}

// Requested line settings followed by the termios result they must produce. Parity codes map as: 0
// none, 1 odd, 2 even, 3 PARODD|CMSPAR, 4 CMSPAR alone, and an unknown code such as 9 becomes
// none. A stop_bits value of 2 selects two stop bits.
struct LineCase {
  int baud, data_bits, parity, stop_bits;
  int want_baud;
  tcflag_t want_size, want_parity;
  bool two_stop;
};
// 14400, 56000, 128000 and 256000 are expected back through the custom-rate output. The
// unsupported 12345 falls back to 9600 with no custom rate.
constexpr LineCase kLineCases[] = {
    {9600, 8, 0, 0, 9600, CS8, 0, false},
    {57600, 7, 2, 2, 57600, CS7, PARENB, true},
    {115200, 8, 1, 1, 115200, CS8, PARENB | PARODD, false},
    {14400, 8, 3, 0, 14400, CS8, PARENB | PARODD | CMSPAR, false},
    {56000, 8, 4, 0, 56000, CS8, PARENB | CMSPAR, false},
    {128000, 6, 9, 0, 128000, CS6, 0, false},
    {256000, 5, 0, 2, 256000, CS5, 0, true},
    {12345, 8, 0, 0, 9600, CS8, 0, false},
    {110, 8, 0, 0, 110, CS8, 0, false},
};

// Copies only the requested fields; every other SerialLine member keeps its default.
SerialLine LineOf(const LineCase& c) {
  SerialLine line;
  line.baud_rate = c.baud;
  line.data_bits = c.data_bits;
  line.parity = c.parity;
  line.stop_bits = c.stop_bits;
  return line;
}

// The termios starts with flow control, parity, two stop bits, canonical mode and echo all set.
// This shows the composer clears them instead of OR-ing new bits on top. custom starts at -1 to
// prove it is written as 0 for standard rates too.
TEST(SerialLinkTest, ComposesLineSettings) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.baud);
    termios tio{};
    tio.c_cflag = CRTSCTS | PARENB | CSTOPB;
    tio.c_lflag = ICANON | ECHO;
    int custom = -1;
    ASSERT_EQ(ComposeLineSettings(LineOf(c), &tio, &custom), 0);
    EXPECT_EQ(tio.c_cflag & CSIZE, c.want_size);
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.want_parity);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.want_parity != 0);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    const bool listed = c.want_baud == 14400 || c.want_baud == 56000 || c.want_baud == 128000 ||
                        c.want_baud == 256000;
    EXPECT_EQ(custom, listed ? c.want_baud : 0);
  }
  // Nine data bits have no CSIZE value, so composing fails with -1.
  termios tio{};
  int custom = 0;
  SerialLine nine;
  nine.data_bits = 9;
  EXPECT_EQ(ComposeLineSettings(nine, &tio, &custom), -1);
}

// Each case opens the real pty and reads the applied settings back through the master side.
// SettingText must echo the requested data bits and parity name even where the pty changed them,
// in the form "baud,bits,PARITY,stop".
TEST(SerialLinkTest, AppliesLineSettingsToThePort) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.baud);
    PtyLine line;
    line.MapAs(kCom);
    SerialLink link;
    ASSERT_EQ(link.Open(kCom, LineOf(c)), 1);
    // The settings of a pty pair are the slave's, read here from the other
    // side. A pty always reports 8 data bits and no parity enable; the rest of
    // the line settings survive.
    termios seen{};
    ASSERT_EQ(tcgetattr(line.master(), &seen), 0);
    EXPECT_EQ(seen.c_cflag & (PARODD | CMSPAR), c.want_parity & (PARODD | CMSPAR));
    EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_EQ(ReadBaudRate(line.master()), c.want_baud);
    EXPECT_EQ(seen.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(link.SettingText(), std::to_string(c.want_baud) + "," + std::to_string(c.data_bits) +
                                      "," + ParityName(c.parity) + "," + (c.two_stop ? "2" : "1"));
  }
}

// The pty drops the even-parity enable, yet each of three open/close cycles still succeeds with 1.
// parity_dropped records the loss, and SettingText keeps reporting the requested parity with the
// default 9600 baud, 8 data bits and one stop bit.
TEST(SerialLinkTest, PseudoTerminalThatDropsParityOpensAgain) {
  PtyLine line;
  line.MapAs(kCom);
  SerialLine even;
  even.parity = 2;
  SerialLink link;
  for (int open = 0; open < 3; ++open) {
    SCOPED_TRACE(open);
    ASSERT_EQ(link.Open(kCom, even), 1);
    EXPECT_EQ(link.Close(), 1);
  }
  EXPECT_TRUE(link.parity_dropped());
  EXPECT_EQ(link.SettingText(), "9600,8,EVENPARITY,1");
}

// Open returns 0 for a node that does not exist and for /dev/null, which is not a terminal. A
// second link cannot open the port while the first holds it, and can once the first closes it.
TEST(SerialLinkTest, RefusesMissingBusyAndNonDevicePorts) {
  SerialLink link;
  setenv(kComPortsEnv, "7=/dev/pts/987654", 1);
  EXPECT_EQ(link.Open(kCom, {}), 0);
  setenv(kComPortsEnv, "7=/dev/null", 1);  // a device, but not a terminal
  EXPECT_EQ(link.Open(kCom, {}), 0);
  PtyLine line;
  line.MapAs(kCom);
  ASSERT_EQ(link.Open(kCom, {}), 1);
  SerialLink second;
  EXPECT_EQ(second.Open(kCom, {}), 0);  // held exclusively
  link.Close();
  EXPECT_EQ(second.Open(kCom, {}), 1);
}

// Read takes the buffer, its capacity and the exact count wanted, and reports bytes received
// through counted. Asking for 3 into a capacity of 2 returns kInvalidParameter before anything is
// read.
TEST(SerialLinkTest, ReadsExactLengthWithPerByteTimeout) {
  PtyLine line;
  line.MapAs(kCom);
  SerialLink link;
  SerialLine settings;
  settings.read_timeout_ms = 150;
  ASSERT_EQ(link.Open(kCom, settings), 1);
  const Bytes sent = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(write(line.master(), sent.data(), sent.size()), 7);
  uint8_t buffer[16] = {};
  size_t counted = 0;
  EXPECT_EQ(link.Read(buffer, sizeof buffer, 4, &counted), 4);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(counted, 4u);
  // The rest stays queued for the next read.
  EXPECT_EQ(link.Read(buffer, sizeof buffer, 3, &counted), 3);
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{5, 6, 7}));
  EXPECT_EQ(link.Read(buffer, 2, 3), code::serial::kInvalidParameter);

  // Two bytes of three: the read ends one timeout after the last byte.
  ASSERT_EQ(write(line.master(), sent.data(), 2), 2);
  // Reset so the check below shows the failed read still reported the 2 bytes it got.
  counted = 0;
  auto start = Clock::now();
  EXPECT_EQ(link.Read(buffer, sizeof buffer, 3, &counted), code::serial::kReadTimeout);
  EXPECT_GE(MsSince(start), 140);
  EXPECT_LT(MsSince(start), 400);
  EXPECT_EQ(counted, 2u);

  // Bytes 100 ms apart never exceed the 150 ms per byte, though the whole
  // read takes longer than that.
  std::thread slow([&] {
    // Writes one byte every 100 ms, so the fourth arrives about 400 ms in. That is why the read
    // takes at least 350 ms, while no single gap reaches the 150 ms limit.
    for (uint8_t b = 10; b < 14; ++b) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      (void)!write(line.master(), &b, 1);
    }
  });
  start = Clock::now();
  EXPECT_EQ(link.Read(buffer, sizeof buffer, 4), 4);
  EXPECT_GE(MsSince(start), 350);
  slow.join();
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{10, 11, 12, 13}));
}

// Before Open, both Write and Read return kPortNotOpened.
TEST(SerialLinkTest, WriteDiscardsStaleInputAndNeedsAnOpenPort) {
  PtyLine line;
  line.MapAs(kCom);
  SerialLink link;
  const uint8_t frame[] = {0x11, 0x22, 0x33};
  EXPECT_EQ(link.Write(frame, 3), code::serial::kPortNotOpened);
  uint8_t buffer[4];
  EXPECT_EQ(link.Read(buffer, 4, 1), code::serial::kPortNotOpened);
  ASSERT_EQ(link.Open(kCom, {}), 1);
  const uint8_t stale = 0x99;
  ASSERT_EQ(write(line.master(), &stale, 1), 1);
  // Gives the stale byte time to reach the port, so Write's purge of pending input is what removes
  // it. Otherwise the next Read would return 0x99 instead of 0x42.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(link.Write(frame, 3), 3);
  const uint8_t answer = 0x42;
  ASSERT_EQ(write(line.master(), &answer, 1), 1);
  ASSERT_EQ(link.Read(buffer, 4, 1), 1);
  EXPECT_EQ(buffer[0], 0x42);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint8_t seen[8];
  // The master receives exactly the three frame bytes, so nothing else was sent alongside the
  // request.
  EXPECT_EQ(read(line.master(), seen, sizeof seen), 3);
  EXPECT_EQ(Bytes(seen, seen + 3), (Bytes{0x11, 0x22, 0x33}));
}

// One MiB cannot fit in an unread pty buffer. With a 100 ms write timeout the call returns
// kWriteTimeout after roughly that long, not after blocking, and a timed-out write leaves the port
// open.
TEST(SerialLinkTest, WriteThatCannotFinishIsWriteTimeout) {
  PtyLine line;
  line.MapAs(kCom);
  SerialLink link;
  SerialLine settings;
  settings.write_timeout_ms = 100;
  ASSERT_EQ(link.Open(kCom, settings), 1);
  // Nobody reads the other side: the line's buffer fills and the rest waits.
  const std::vector<uint8_t> big(1 << 20, 0x5A);
  const auto start = Clock::now();
  EXPECT_EQ(link.Write(big.data(), big.size()), code::serial::kWriteTimeout);
  EXPECT_GE(MsSince(start), 90);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_TRUE(link.is_open());
}

// The fixture maps kCom to a fresh pty before each test. Open builds the channel with a log
// callback that stores each entry as "category:text" in lines_ and expects OpenConnection to
// return 1.
class SerialChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { line_.MapAs(kCom); }
  std::unique_ptr<ModbusChannel> Open(int timeout_ms = 200) {
    auto channel = MakeSerialChannel(Setting(timeout_ms), [this](int category, const std::string& l) {
      lines_.push_back(std::to_string(category) + ":" + l);
    });
    EXPECT_EQ(channel->OpenConnection(OpenMode::Plain), 1);
    return channel;
  }
  PtyLine line_;
  std::vector<std::string> lines_;
};

// The mapping names a pty that does not exist, so opening fails with -9100. Serial error codes
// render as "Serial Error. Code: N. Desc: ...", and an unlisted code gets "Undefined".
TEST_F(SerialChannelTest, MissingPortIsCannotOpenPort) {
  setenv(kComPortsEnv, "7=/dev/pts/987654", 1);
  auto channel = MakeSerialChannel(Setting(), {});
  const int result = channel->OpenConnection(OpenMode::Plain);
  EXPECT_EQ(result, -9100);
  EXPECT_EQ(channel->ErrorText(result), "Cannot open port.");
  EXPECT_FALSE(channel->IsConnected());
  uint8_t data[2];
  EXPECT_EQ(channel->Read(1, 4, 0, 1, data, 2), code::serial::kPortNotOpened);
  EXPECT_EQ(channel->ErrorText(-9114), "Serial Error. Code: -9114. Desc: Port is not opened.");
  EXPECT_EQ(channel->ErrorText(-9119), "Serial Error. Code: -9119. Desc: Read timeout.");
  EXPECT_EQ(channel->ErrorText(-9199), "Serial Error. Code: -9199. Desc: Undefined.");
}

// The reply carries unit, function 4, a byte count of 8 and 8 data bytes, then the CRC and one
// stray byte. The second Read must still succeed, showing the stray byte did not corrupt the next
// reply.
TEST_F(SerialChannelTest, ReadFramesRequestAndTakesExactReply) {
  ScriptedDevice device(line_.master(), [](const Bytes& request) {
    Bytes reply = {request[0], 0x04, 8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    Bytes framed = WithCrc(reply);
    framed.push_back(0x55);  // trailing noise is purged before the next request
    return framed;
  });
  auto channel = Open();
  uint8_t data[8] = {};
  ASSERT_EQ(channel->Read(3, 4, 0x1000, 4, data, 8), 1);
  EXPECT_EQ(Bytes(data, data + 8), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}));
  ASSERT_EQ(channel->Read(3, 4, 0x1000, 4, data, 8), 1);
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The request is unit 3, function 4, address 0x1000 high byte first, and a count of 4, followed
  // by its CRC.
  EXPECT_EQ(requests[0], WithCrc({0x03, 0x04, 0x10, 0x00, 0x00, 0x04}));
}

// The reply stops one byte short of the 13 it should have. The read waits at least the 150 ms
// response timeout and then fails with -9119. The log reports RxLen 13, the expected length, under
// category 4, and the port stays connected.
TEST_F(SerialChannelTest, ShortReplyTimesOutAndIsLogged) {
  ScriptedDevice device(line_.master(), [](const Bytes& request) {
    Bytes reply = WithCrc({request[0], 0x04, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    reply.pop_back();  // 12 of 13 bytes
    return reply;
  });
  auto channel = Open(150);
  uint8_t data[8];
  const auto start = Clock::now();
  EXPECT_EQ(channel->Read(1, 4, 0x1000, 4, data, 8), -9119);
  EXPECT_GE(MsSince(start), 150);
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back(),
            "4: [ModbusSerial] [Error] Read failed. ErrCode: -9119. RxLen: 13. Func: "
            "ModbusSerial::TxGetRxData");
  EXPECT_TRUE(channel->IsConnected());
}

// Each reply is an exception frame: the request's function with 0x80 set and exception code 2.
// Every request kind must return -8002 well before the 400 ms timeout, so the channel has to
// recognise the short exception frame rather than wait for the full normal length.
TEST_F(SerialChannelTest, ExceptionRepliesEndEveryRequestKindAtOnce) {
  ScriptedDevice device(line_.master(), [](const Bytes& request) {
    return WithCrc({request[0], static_cast<uint8_t>(request[1] | 0x80), 0x02});
  });
  auto channel = Open(400);
  uint8_t data[8] = {};
  const uint8_t values[4] = {0, 1, 0, 2};
  struct Case {
    const char* what;
    std::function<int()> run;
  } cases[] = {
      {"read", [&] { return channel->Read(1, 3, 0, 4, data, 8); }},
      {"write", [&] { return channel->Write(1, 16, 0, 2, values, 4); }},
      {"echo", [&] { return channel->EchoTest(1); }},
      {"diagnostic", [&] { return channel->DiagCommand(1, 1); }},
      {"generic 0", [&] { return channel->Generic(1, 4, 0, 2, GenericMode::Header, data, 4, nullptr, 0); }},
      {"generic 1", [&] { return channel->Generic(1, 6, 0, 0, GenericMode::AddressAndData, data, 2, values, 2); }},
      {"generic 2", [&] { return channel->Generic(1, 15, 0, 8, GenericMode::HeaderCountAndData, data, 2, values, 1); }},
  };
  for (const Case& c : cases) {
    const auto start = Clock::now();
    EXPECT_EQ(c.run(), -8002) << c.what;
    EXPECT_LT(MsSince(start), 300) << c.what << ": waited for the read timeout";
  }
}

// Flipping the lowest bit of the CRC low byte fails a normal reply with -8010 and leaves the
// output buffer untouched. A function 3 request gets an exception reply with the same damage and
// also fails with -8010.
TEST_F(SerialChannelTest, CrcMismatchFailsTheRequest) {
  ScriptedDevice device(line_.master(), [](const Bytes& request) {
    Bytes reply = request[1] == 4 ? WithCrc({request[0], 4, 2, 0x12, 0x34})
                                  : WithCrc({request[0], static_cast<uint8_t>(request[1] | 0x80), 3});
    reply[reply.size() - 2] ^= 0x01;
    return reply;
  });
  auto channel = Open();
  uint8_t data[2] = {0xEE, 0xEE};
  const int result = channel->Read(1, 4, 0, 1, data, 2);
  EXPECT_EQ(result, -8010);
  EXPECT_EQ(channel->ErrorText(result), "[Modbus] CRC check failed.");
  EXPECT_EQ(data[0], 0xEE);  // nothing copied
  EXPECT_EQ(channel->Read(1, 3, 0, 1, data, 2), -8010);  // a corrupted exception too
}

// 64 registers carry 128 bytes. The request is unit, 0x10, address 0x2000, count 0x0040, byte
// count 0x80, then the data and the CRC: 7 + 128 + 2 = 137 bytes. The device answers by echoing
// the first six request bytes.
TEST_F(SerialChannelTest, WritesOneHundredTwentyEightBytes) {
  ScriptedDevice device(line_.master(), [](const Bytes& request) {
    return WithCrc(Bytes(request.begin(), request.begin() + 6));
  });
  auto channel = Open();
  Bytes data(128);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(channel->Write(2, 16, 0x2000, 64, data.data(), data.size()), 1);
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 1u);
  Bytes expected = {0x02, 0x10, 0x20, 0x00, 0x00, 0x40, 0x80};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(requests[0], WithCrc(expected));
  EXPECT_EQ(requests[0].size(), 137u);
}

// Unit 5 is answered as unit 6, giving -8007, and unit 7 is answered with function 3, giving
// -8009. Four requests reach the device, so neither mismatch stopped later requests from being
// sent.
TEST_F(SerialChannelTest, OtherUnitOrFunctionIsRefused) {
  ScriptedDevice device(line_.master(), [](const Bytes& request) {
    const uint8_t unit = request[0] == 5 ? 6 : request[0];
    const uint8_t function = request[0] == 7 ? 3 : request[1];
    return WithCrc({unit, function, 2, 0, 1});
  });
  auto channel = Open();
  uint8_t data[2];
  EXPECT_EQ(channel->Read(1, 4, 0, 1, data, 2), 1);
  // Another node's reply on the line fails that request only: the port stays
  // open for the other stations and the next request goes out at once.
  EXPECT_EQ(channel->Read(5, 4, 0, 1, data, 2), -8007);
  EXPECT_TRUE(channel->IsConnected());
  EXPECT_EQ(channel->Read(7, 4, 0, 1, data, 2), -8009);
  EXPECT_TRUE(channel->IsConnected());
  EXPECT_EQ(channel->Read(1, 4, 0, 1, data, 2), 1);
  EXPECT_EQ(device.requests().size(), 4u);
}

}  // namespace
}  // namespace tidewire
