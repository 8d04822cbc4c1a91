// The Modbus TCP channel and its socket layer against a real peer on loopback.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "fake_modbus_server.h"
#include "com_ports.h"
#include "messages.h"
#include "modbus_rtu.h"
#include "modbus_tcp.h"
#include "reconnect.h"
#include "socket_errors.h"
#include "socket_link.h"

namespace tidewire {
namespace {

using test::FakeModbusServer;
using Fault = FakeModbusServer::Fault;
using Clock = std::chrono::steady_clock;

// Only the address, port and response timeout are set; every other field keeps its default.
TcpSetting LoopbackSetting(int port, int timeout_ms = 250) {
  TcpSetting s;
  s.device_address = "127.0.0.1";
  s.port = port;
  s.response_timeout_ms = timeout_ms;
  return s;
}

// Each test gets a fresh fake server on its own port and a channel already connected to it. Log
// lines are kept as "category:line".
class TcpChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_ = MakeTcpChannel(LoopbackSetting(server_.port()),
                              [this](int category, const std::string& line) {
                                lines_.push_back(std::to_string(category) + ":" + line);
                              });
    // A fatal failure in SetUp stops the test body from running on an unconnected channel.
    ASSERT_EQ(channel_->OpenConnection(OpenMode::Plain), 1);
  }
  // Reads two input registers (function 4) at 0x1000 from unit 1 into four bytes.
  int ReadTwo(uint8_t* data) { return channel_->Read(1, 4, 0x1000, 2, data, 4); }

  FakeModbusServer server_;
  std::unique_ptr<ModbusChannel> channel_;
  std::vector<std::string> lines_;
};

TEST_F(TcpChannelTest, FramesRequestsWithIncreasingTransactionIds) {
  // Registers travel big-endian, so 0x1234 arrives as 0x12, 0x34.
  server_.SetInputRegisters(0x1000, {0x1234, 0xABCD});
  uint8_t data[4] = {};
  ASSERT_EQ(ReadTwo(data), 1);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{0x12, 0x34, 0xAB, 0xCD}));
  const uint8_t values[] = {0x00, 0x07, 0x01, 0x00};
  // Function 16 writes two registers from four bytes. The request data is address 0x2811, quantity
  // 2, byte count 4, then the values.
  ASSERT_EQ(channel_->Write(1, 16, 0x2811, 2, values, 4), 1);
  EXPECT_EQ(server_.HoldingRegister(0x2811), 0x0007);
  EXPECT_EQ(server_.HoldingRegister(0x2812), 0x0100);
  ASSERT_EQ(channel_->EchoTest(1), 1);

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // Transaction ids start at 1 and rise by one per request. The protocol id is 0 and the unit is 1
  // in each request.
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].transaction, i + 1);
    EXPECT_EQ(requests[i].protocol, 0);
    EXPECT_EQ(requests[i].unit, 1);
  }
  EXPECT_EQ(requests[0].function, 4);
  EXPECT_EQ(requests[1].function, 16);
  EXPECT_EQ(requests[1].data, (std::vector<uint8_t>{0x28, 0x11, 0, 2, 4, 0x00, 0x07, 0x01, 0x00}));
  EXPECT_EQ(requests[2].data, (std::vector<uint8_t>{0, 0, 0xAB, 0xCD}));
}

TEST_F(TcpChannelTest, FaultyReplies) {
  struct Case {
    Fault fault;
    uint8_t exception;
    int expected;
    bool stays_connected;
  };
  // An exception reply with code n gives -8000 - n, and a too-short reply gives -8014; both keep
  // the connection usable. A wrong unit, wrong function or bad protocol id closes it, and a peer
  // that closes gives 0. Split and Stale replies still deliver the data.
  const Case cases[] = {
      {Fault::Split, 0, 1, true},
      {Fault::Stale, 0, 1, true},
      {Fault::Exception, 1, -8001, true},
      {Fault::Exception, 2, -8002, true},
      {Fault::Exception, 6, -8006, true},
      {Fault::ShortData, 0, -8014, true},
      {Fault::WrongUnit, 0, -8007, false},
      {Fault::WrongFunction, 0, -8009, false},
      {Fault::BadProtocol, 0, code::kNoDelimiter, false},
      {Fault::Close, 0, 0, false},
  };
  server_.SetInputRegisters(0x1000, {0x0102, 0x0304});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // A previous case may have closed the connection, so it is reopened before the next fault is
    // set.
    if (!channel_->IsConnected()) {
      ASSERT_EQ(channel_->OpenConnection(OpenMode::Plain), 1);
    }
    server_.SetFault(c.fault, c.exception);
    uint8_t data[4] = {};
    EXPECT_EQ(ReadTwo(data), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    }
    EXPECT_EQ(channel_->IsConnected(), c.stays_connected);
    server_.SetFault(Fault::None);
    // A channel that stays connected is in step with the peer for the next request.
    EXPECT_EQ(ReadTwo(data), c.stays_connected ? 1 : code::kNotConnected);
  }
}

TEST_F(TcpChannelTest, SilentPeerTimesOutAndClosesTheSocket) {
  // With a 250 ms response timeout the read must wait at least that long (245 ms allows timer
  // slack) but well under a second, and then close the socket. The text shows that kTimeout reads
  // as -9103.
  server_.SetFault(Fault::Silence);
  uint8_t data[4];
  const auto start = Clock::now();
  EXPECT_EQ(ReadTwo(data), code::kTimeout);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(245));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
  EXPECT_FALSE(channel_->IsConnected());
  EXPECT_EQ(channel_->ErrorText(code::kTimeout), "Ethernet Error. Code: -9103. Desc: Operation timeout.");
}

TEST_F(TcpChannelTest, WriteAnsweredBySevenBytesFails) {
  // The peer answers the write with a reply the channel rejects, and Write reports this as 0
  // instead of a negative code.
  server_.SetFault(Fault::UnitOnly);
  const uint8_t values[] = {0, 1};
  EXPECT_EQ(channel_->Write(1, 16, 0x2811, 1, values, 2), 0);
}

TEST_F(TcpChannelTest, GenericRequestChecksTheReplyLength) {
  server_.SetInputRegisters(0x0010, {0x1111, 0x2222});
  uint8_t data[8] = {};
  // In Header mode the reply's data bytes go to data. Function 4 at 0x0010 with quantity 2 gives
  // four bytes.
  EXPECT_EQ(channel_->Generic(1, 4, 0x0010, 2, GenericMode::Header, data, 4, nullptr, 0), 1);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{0x11, 0x11, 0x22, 0x22}));
  // The reply carries 4 data bytes; asking for 6 must not read past it.
  EXPECT_EQ(channel_->Generic(1, 4, 0x0010, 2, GenericMode::Header, data, 6, nullptr, 0), -8014);
  const uint8_t value[] = {0xBE, 0xEF};
  // AddressAndData with function 6 sends the address and the value bytes, writing 0xBEEF into one
  // holding register. Quantity 0 is passed.
  EXPECT_EQ(channel_->Generic(1, 6, 0x0020, 0, GenericMode::AddressAndData, data, 2, value, 2), 1);
  EXPECT_EQ(server_.HoldingRegister(0x0020), 0xBEEF);
}

TEST(TcpOpen, ConnectFailures) {
  FakeModbusServer server;
  // This port belongs to a server that is then stopped, so nothing listens there and the connect
  // is refused.
  const uint16_t closed_port = server.port();
  server.Stop();
  std::vector<std::string> lines;
  auto log = [&](int category, const std::string& line) {
    lines.push_back(std::to_string(category) + ":" + line);
  };
  // A refused connect adds no log line; the only line recorded comes from the empty address below.
  EXPECT_EQ(MakeTcpChannel(LoopbackSetting(closed_port), log)->OpenConnection(OpenMode::Plain),
            code::kConnectionRefused);

  TcpSetting no_address = LoopbackSetting(closed_port);
  no_address.device_address.clear();
  // An empty address returns 0 instead of an error code and logs one category-4 line.
  EXPECT_EQ(MakeTcpChannel(no_address, log)->OpenConnection(OpenMode::Plain), 0);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "4: [ModbusTCP] [Bug] Invalid Address. Func: CModbusTCP::OpenConnection"});

  // 70000 does not fit in a 16-bit port, and opening reports kConstructionParameters.
  TcpSetting bad_port = LoopbackSetting(70000);
  EXPECT_EQ(MakeTcpChannel(bad_port, log)->OpenConnection(OpenMode::Plain), code::kConstructionParameters);
}

TEST(TcpOpen, ConnectIsBoundedByTheResponseTimeoutOrOneSecond) {
  // A listener whose backlog is full lets further connection attempts hang.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A backlog of 0 plus four non-blocking connects fill the queue. The 50 ms sleep lets them
  // settle, so the next connect hangs instead of completing.
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t length = sizeof address;
  // The socket was bound to port 0, so getsockname reads back the port the system chose.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t port = ntohs(address.sin_port);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(s);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  const auto start = Clock::now();
  // With a 250 ms timeout the connect still costs about one second. The 2500 ms bound leaves room
  // for scheduling delays.
  const int result = MakeTcpChannel(LoopbackSetting(port, 250), nullptr)->OpenConnection(OpenMode::Plain);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(result, code::kConnectionTimedOut);
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));  // max(250 ms, 1 s)
  EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
  for (int s : fillers) close(s);
  close(listener);
}

TEST(SocketLinkTest, SendingToAClosedPeerFailsWithoutSignal) {
  FakeModbusServer server;
  SocketLink link("", "127.0.0.1", server.port(), kStreamSocket, 0);
  // SetTiming takes the response timeout in ms and the reconnect period in s, as
  // ReconnectPeriodIsClamped shows.
  link.SetTiming(250, 10);
  ASSERT_EQ(link.Connect(), 1);
  server.Stop();  // closes the served connection
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::vector<uint8_t> frame(12, 0);
  int result = 1;
  // A send right after the peer closes can still be accepted locally, so up to five sends are
  // tried until one returns a non-positive result. -10054 is the code that ECONNRESET and EPIPE
  // map to below.
  for (int i = 0; i < 5 && result > 0; ++i) {
    result = link.Send(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still alive (no SIGPIPE), and the failure is a dropped connection.
  EXPECT_EQ(result, -10054);
  // The failed send also marks the link disconnected.
  EXPECT_FALSE(link.connected());
}

TEST(SocketLinkTest, AddressTexts) {
  struct Case {
    std::string text;
    bool local;
    int expected;
    const char* address;  // expected result address, or null
  };
  const std::string too_long(33, '1');
  // On the local side, an empty text, (NULL) or a padded address give the any-address 0.0.0.0. The
  // device side accepts dotted addresses and resolves names. A name with a hyphen or underscore,
  // an out-of-range octet, an unresolvable host or 33 characters is refused, with the local or
  // device code depending on the side.
  const Case cases[] = {
      {"", true, 1, "0.0.0.0"},
      {"(NULL)", true, 1, "0.0.0.0"},
      {" 127.0.0.1 ", true, 1, "0.0.0.0"},
      {"127.0.0.2", true, 1, "127.0.0.2"},
      {"10.0.0.5", false, 1, "10.0.0.5"},
      {"plc-01", false, code::kDeviceAddressInvalid, nullptr},
      {"plc_01", false, code::kDeviceAddressInvalid, nullptr},
      {"10.0.0.256", false, code::kDeviceAddressInvalid, nullptr},
      {"nosuchhost.invalid", false, code::kDeviceAddressInvalid, nullptr},
      {"pc-01", true, code::kLocalAddressInvalid, nullptr},
      {too_long, false, code::kDeviceAddressInvalid, nullptr},
      {too_long, true, code::kLocalAddressInvalid, nullptr},
      {"localhost", false, 1, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    in_addr out{};
    // The third argument is false in every case. out is checked only where a result address is
    // expected.
    EXPECT_EQ(ResolveLinkAddress(c.text, c.local, false, &out), c.expected);
    if (c.address != nullptr) {
      EXPECT_STREQ(inet_ntoa(out), c.address);
    }
  }
  // The PC side's "localhost" is the first non-loopback address of the machine.
  in_addr own{}, out{};
  // The mixed-case LocalHost is accepted. The else branch covers machines with no non-loopback
  // address, where the local localhost cannot resolve.
  if (FirstOwnAddress(&own)) {
    EXPECT_EQ(ResolveLinkAddress("LocalHost", true, false, &out), 1);
    EXPECT_EQ(out.s_addr, own.s_addr);
    EXPECT_NE(ntohl(out.s_addr) >> 24, 127u);
  } else {
    EXPECT_EQ(ResolveLinkAddress("localhost", true, false, &out), code::kLocalAddressInvalid);
  }
}

TEST(SocketLinkTest, UnresolvableDeviceShowsAsHostAddressInvalid) {
  TcpSetting setting = LoopbackSetting(502);
  setting.device_address = "nosuchhost.invalid";
  auto channel = MakeTcpChannel(setting, nullptr);
  const int result = channel->OpenConnection(OpenMode::Plain);
  // Resolution happens at open. A failed lookup shows as -9108, not as a resolver code such as
  // -11001.
  EXPECT_EQ(result, code::kDeviceAddressInvalid);
  EXPECT_EQ(channel->ErrorText(result), "Ethernet Error. Code: -9108. Desc: Host Address is invalid.");
}

TEST(SocketLinkTest, ReconnectPeriodIsClamped) {
  // The reconnect period is clamped to 5 to 1800 s: 3 gives 5, 4000 gives 1800, and 60 stays 60.
  SocketLink link("", "127.0.0.1", 502, kStreamSocket, 0);
  link.SetTiming(250, 3);
  EXPECT_EQ(link.reconnect_period_s(), 5);
  link.SetTiming(250, 4000);
  EXPECT_EQ(link.reconnect_period_s(), 1800);
  link.SetTiming(250, 60);
  EXPECT_EQ(link.reconnect_period_s(), 60);
}

// Due adds up the time between calls and reports the period only on the call after the one that
// reaches it. A due call also restarts the timer, so the call after that merely starts counting
// again.
TEST(ReconnectTimerTest, FiresOncePerPeriod) {
  using std::chrono::milliseconds;
  test::FakeClock clock;
  ReconnectTimer timer;
  const milliseconds period(5000);
  EXPECT_FALSE(timer.Due(clock.Now(), period));  // starts the timer
  clock.Advance(milliseconds(4000));
  EXPECT_FALSE(timer.Due(clock.Now(), period));  // 4 s accumulated
  clock.Advance(milliseconds(1500));
  EXPECT_FALSE(timer.Due(clock.Now(), period));  // 5.5 s accumulated, seen on the next call
  EXPECT_TRUE(timer.Due(clock.Now(), period));   // due; the timer restarts
  clock.Advance(milliseconds(1000));
  EXPECT_FALSE(timer.Due(clock.Now(), period));
  // A clock that went back adds nothing.
  EXPECT_FALSE(timer.Due(clock.Now() - milliseconds(500), period));
}

// Reconnect returns 3 while connected, 2 while the period has not run, and 1 on a successful
// attempt. The ping is asked only when an attempt is made, with 500 ms and two echoes.
TEST(TcpReconnect, PingsBeforeReconnecting) {
  using std::chrono::milliseconds;
  FakeModbusServer server;
  test::FakeClock clock;
  TcpSetting setting = LoopbackSetting(server.port());
  setting.reconnect_period_s = 5;
  std::vector<std::string> lines;
  ModbusChannel channel(std::make_unique<TcpTransport>(setting),
                        [&](int category, const std::string& line) {
                          lines.push_back(std::to_string(category) + ":" + line);
                        },
                        clock);
  ASSERT_EQ(channel.OpenConnection(OpenMode::Plain), 1);
  EXPECT_EQ(channel.Reconnect().code, 3);
  channel.Close();

  int pings = 0;
  int ping_result = -3;
  channel.set_ping([&](const std::string& host, int timeout_ms, int echoes) {
    ++pings;
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(timeout_ms, 500);
    EXPECT_EQ(echoes, 2);
    return ping_result;
  });
  // After Close the first call starts the timer. 5 s later the period is reached, and the call
  // after that attempts.
  EXPECT_EQ(channel.Reconnect().code, 2);
  clock.Advance(milliseconds(5000));
  EXPECT_EQ(channel.Reconnect().code, 2);
  // A failed ping does not stop the connect: the station answers.
  EXPECT_EQ(channel.Reconnect().code, 1);
  EXPECT_EQ(pings, 1);
  EXPECT_TRUE(channel.IsConnected());
  EXPECT_EQ(lines, (std::vector<std::string>{"1: [ModbusTCP] Channel. Try reconnecting..."}));

  // Ping and connect both failing give -7107.
  channel.Close();
  server.Stop();
  EXPECT_EQ(channel.Reconnect().code, 2);
  clock.Advance(milliseconds(5000));
  EXPECT_EQ(channel.Reconnect().code, 2);
  // With the server stopped, a failed ping together with a failed connect gives kPingFailed.
  EXPECT_EQ(channel.Reconnect().code, code::kPingFailed);
  EXPECT_EQ(pings, 2);
  // The connect failing alone is the socket layer's failure.
  ping_result = 1;
  // The failed attempt restarted the timer, and the first call after it only starts counting. The
  // next attempt therefore needs a full period plus one more call, hence the extra Reconnect
  // before kReconnectFailed.
  clock.Advance(milliseconds(5000));
  EXPECT_EQ(channel.Reconnect().code, 2);
  clock.Advance(milliseconds(5000));
  channel.Reconnect();
  EXPECT_EQ(channel.Reconnect().code, code::kReconnectFailed);
}

// A TCP link and a serial port, both lost, asked by the monitoring cycle every
// 10 ms on one clock: the one reconnect policy retries them at the same
// instants, once the accumulated time has reached the period (5 s each here).
TEST(ReconnectPolicy, TcpAndSerialLinksAreRetriedAtTheSameInstants) {
  using std::chrono::milliseconds;
  // The port of a server destroyed at the end of the lambda, so nothing listens on it.
  const uint16_t closed_port = [] {
    FakeModbusServer server;
    return server.port();
  }();
  // Maps COM port 9 to a device path that the serial channel fails to open here. The environment
  // is process-wide and is reset after the loop.
  setenv(kComPortsEnv, "9=/dev/pts/987654", 1);
  test::FakeClock clock;
  TcpSetting tcp = LoopbackSetting(closed_port);
  tcp.reconnect_period_s = 5;
  SerialSetting serial;
  serial.com_port = 9;
  struct Link {
    std::unique_ptr<ModbusChannel> channel;
    std::vector<int64_t> attempts;  // ms since the loss
  };
  Link links[] = {{MakeTcpChannel(tcp, nullptr, clock), {}},
                  {MakeSerialChannel(serial, nullptr, clock), {}}};
  const auto lost = clock.Now();
  // 1601 steps of 10 ms cover 16 s, enough for three attempts.
  for (int step = 0; step <= 1600; ++step) {
    for (Link& link : links) {
      if (link.channel->Reconnect().kind == ReconnectOutcome::Kind::Failed) {
        link.attempts.push_back(std::chrono::duration_cast<milliseconds>(clock.Now() - lost).count());
      }
    }
    clock.Advance(milliseconds(10));
  }
  unsetenv(kComPortsEnv);
  // The call at 0 starts the timer, 5000 ms reaches the period, and the attempt is at 5010.
  // Counting restarts at 5020, so the next attempts come at 10030 and then 15050, 5020 ms apart.
  const std::vector<int64_t> expected = {5010, 10030, 15050};
  EXPECT_EQ(links[0].attempts, expected);
  EXPECT_EQ(links[1].attempts, expected);
}

TEST(SocketErrors, SystemErrorsUseTheReportedNumbers) {
  // errno values map to negative codes. EPIPE shares ECONNRESET's -10054, and an unmapped errno
  // such as ENOENT gives kGeneralSocketError.
  EXPECT_EQ(SocketErrorFromErrno(ECONNREFUSED), -10061);
  EXPECT_EQ(SocketErrorFromErrno(ETIMEDOUT), -10060);
  EXPECT_EQ(SocketErrorFromErrno(ECONNRESET), -10054);
  EXPECT_EQ(SocketErrorFromErrno(EPIPE), -10054);
  EXPECT_EQ(SocketErrorFromErrno(ENOENT), code::kGeneralSocketError);
  // EAI_NONAME gives -11001. For EAI_SYSTEM the errno argument decides, and EMFILE gives -10024.
  EXPECT_EQ(SocketErrorFromResolver(EAI_NONAME, 0), -11001);
  EXPECT_EQ(SocketErrorFromResolver(EAI_SYSTEM, EMFILE), -10024);
  EXPECT_STREQ(SocketErrorText(-10061), "Connection is refused.");
  EXPECT_STREQ(SocketErrorText(-10110), "No more results.");
  // A code with no text of its own reads "Undefined."
  EXPECT_STREQ(SocketErrorText(-8008), "Undefined.");
}

}  // namespace
}  // namespace tidewire
