// Stations over Modbus TCP, checked with a raw-socket client of the tests' own.
#include "stationsim/tcp_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "station_fixtures.h"

namespace stationsim::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TcpStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station_ = MakeStation(StandardConfig());
    // AddStation reports an error as text and stays empty on success. Port 0 lets the system pick
    // a free port, which Port(0) reads back for the first station added.
    ASSERT_FALSE(server_.AddStation(station_, "127.0.0.1", 0));
    ASSERT_FALSE(server_.Start());
    port_ = server_.Port(0);
    ASSERT_NE(port_, 0);
    ASSERT_EQ(client_.Connect(port_), 0);
  }

  // ApplyFault also returns error text and stays empty on success. The assertion prints that text,
  // so a misspelled fault name or value fails the test where it is set.
  void Fault(const char* name, const char* value = "on") {
    std::optional<std::string> e = station_->ApplyFault(name, value);
    ASSERT_FALSE(e) << *e;
  }

  // Waits until the server has seen a change of its connections.
  bool WaitConnections(size_t n) {
    // The server's loop thread updates its connection count on its own schedule, so this polls
    // every 5 ms for up to 2 s instead of reading the count once.
    for (auto end = Clock::now() + 2s; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
      if (server_.ConnectionCount(0) == n) return true;
    }
    return false;
  }

  std::shared_ptr<Station> station_;
  TcpServer server_;
  uint16_t port_ = 0;
  RawClient client_;
};

TEST_F(TcpStationTest, AnswersWithTheRequestsTransactionAndUnit) {
  // Function 4 reads three registers from 0x1113. The reply PDU is the function, a byte count of
  // 6, then each register high byte first. The tid and unit must be echoed from the request.
  std::optional<TcpFrame> f = client_.Transact(7, ReadPdu(4, 0x1113, 3));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->tid, client_.last_tid());
  EXPECT_EQ(f->protocol, 0);
  EXPECT_EQ(f->unit, 7);
  EXPECT_EQ(f->pdu, (Bytes{4, 6, 0x33, 0x01, 0x11, 0x04, 0x11, 0x05}));

  // The write reply echoes function 16, the start address and a register count of 1.
  f = client_.Transact(1, WriteRegistersPdu(0x2011, {0xABCD}));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pdu, (Bytes{16, 0x20, 0x11, 0x00, 0x01}));
  // The station stores the written register low byte first in its parameter bytes, so 0xABCD
  // becomes CD AB.
  EXPECT_EQ(station_->Parameters(1), (Bytes{0xCD, 0xAB}));

  // Requests sent back to back, in one segment, are answered in order.
  Bytes two;
  // Each frame has a hand-built header: tid high and low, protocol 0, length 6 (the unit byte plus
  // the 5-byte read PDU), then unit 1. Both frames go out in a single SendRaw.
  for (uint16_t tid : {0x1234, 0x1235}) {
    Bytes frame = {static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), 0, 0, 0, 6, 1};
    Bytes pdu = ReadPdu(4, tid == 0x1234 ? 0x1110 : 0x1002, 1);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    two.insert(two.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(client_.SendRaw(two));
  std::optional<TcpFrame> a = client_.ReceiveFrame();
  std::optional<TcpFrame> b = client_.ReceiveFrame();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->tid, 0x1234);
  EXPECT_EQ(a->pdu, (Bytes{4, 2, 0, 8}));
  EXPECT_EQ(b->tid, 0x1235);
  EXPECT_EQ(b->pdu, (Bytes{4, 2, 0x33, 0x01}));
}

TEST_F(TcpStationTest, FramesOfOtherProtocolsAndBrokenFrames) {
  // Protocol id 1: not Modbus, skipped without an answer; the next request is served.
  ASSERT_TRUE(client_.SendRaw({0, 1, 0, 1, 0, 6, 1, 4, 0x11, 0x10, 0, 1}));
  std::optional<TcpFrame> f = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->tid, client_.last_tid());
  EXPECT_EQ(station_->RequestLog().size(), 1u);

  // A request arriving a byte at a time.
  Bytes frame = {0x00, 0x42, 0, 0, 0, 6, 1, 4, 0x11, 0x10, 0, 1};
  // The 2 ms pause between bytes makes them arrive in separate reads, so the server must collect a
  // frame across many partial reads before it answers.
  for (uint8_t byte : frame) {
    ASSERT_TRUE(client_.SendRaw({byte}));
    std::this_thread::sleep_for(2ms);
  }
  f = client_.ReceiveFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->tid, 0x42);

  // A length field no frame can have: the stream cannot be followed any more.
  ASSERT_TRUE(client_.SendRaw({0, 9, 0, 0, 0, 0, 1}));
  // A length of 0 cannot cover even the unit byte, so the server cannot tell where the next frame
  // starts and must close the connection.
  EXPECT_TRUE(client_.WaitPeerClosed(1000));
}

TEST_F(TcpStationTest, DelayAndSilence) {
  // A delay of "200" holds each reply back. The check against 190 ms below leaves room for timer
  // granularity.
  Fault("delay", "200");
  auto start = Clock::now();
  std::optional<TcpFrame> f = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  ASSERT_TRUE(f);
  EXPECT_GE(Clock::now() - start, 190ms);
  EXPECT_EQ(f->pdu, (Bytes{4, 2, 0, 8}));

  // The delay is reset first, so the Transact after silence ends is not slowed down.
  Fault("delay", "0");
  Fault("silence");
  client_.Send(1, ReadPdu(4, 0x1110, 1));
  EXPECT_FALSE(client_.ReceiveFrame(300)) << "a silent station does not answer";
  EXPECT_EQ(server_.ConnectionCount(0), 1u) << "and keeps the connection";
  Fault("silence", "off");
  f = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  ASSERT_TRUE(f);
  // A matching tid shows that the ignored request left no late reply queued ahead of this one.
  EXPECT_EQ(f->tid, client_.last_tid());
}

TEST_F(TcpStationTest, DelayedRepliesStayInOrder) {
  Fault("delay", "100");
  Bytes pdu = ReadPdu(4, 0x1110, 1);
  // Both requests are sent before any reply is read. With 100 ms per reply served one after the
  // other, the pair takes about 200 ms; 180 ms allows slack.
  uint16_t first = client_.Send(1, pdu);
  uint16_t second = client_.Send(1, ReadPdu(4, 0x1002, 1));
  auto start = Clock::now();
  std::optional<TcpFrame> a = client_.ReceiveFrame();
  std::optional<TcpFrame> b = client_.ReceiveFrame();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->tid, first);
  EXPECT_EQ(b->tid, second);
  EXPECT_GE(Clock::now() - start, 180ms) << "each request waits for the reply before it";
}

TEST_F(TcpStationTest, DropAfterRequests) {
  // With "drop-after" at 2, the first two requests are answered and the third closes the
  // connection without being executed.
  Fault("drop-after", "2");
  EXPECT_TRUE(client_.Transact(1, ReadPdu(4, 0x1110, 1)));
  EXPECT_TRUE(client_.Transact(1, WriteRegistersPdu(0x2011, {0x0102})));
  client_.Send(1, WriteRegistersPdu(0x2011, {0x0304}));
  EXPECT_TRUE(client_.WaitPeerClosed(1000));
  // The value stays 0x0102 from the second write, stored low byte first. The log still records the
  // dropped third request, with no reply and its data as sent, high byte first.
  EXPECT_EQ(station_->Parameters(1), (Bytes{0x02, 0x01})) << "the dropped request is not executed";
  std::vector<RequestRecord> log = station_->RequestLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].reply, ReplyKind::None);
  EXPECT_EQ(log[2].data, (Bytes{0x03, 0x04}));

  // Every new connection gets its own count.
  RawClient again;
  // A new connection starts its count at zero, so it again gets two answers before the third
  // request closes it.
  ASSERT_EQ(again.Connect(port_), 0);
  EXPECT_TRUE(again.Transact(1, ReadPdu(4, 0x1110, 1)));
  EXPECT_TRUE(again.Transact(1, ReadPdu(4, 0x1110, 1)));
  again.Send(1, ReadPdu(4, 0x1110, 1));
  EXPECT_TRUE(again.WaitPeerClosed(1000));
}

TEST_F(TcpStationTest, RefuseConnections) {
  ASSERT_TRUE(client_.Transact(1, ReadPdu(4, 0x1110, 1)));  // accepted before the switch
  Fault("refuse");
  bool refused = false;
  // The refuse switch reaches the listener through the loop thread, so connects are retried until
  // one is refused. Connect returns the errno, and ECONNREFUSED means nothing listens on the port.
  for (auto end = Clock::now() + 2s; Clock::now() < end && !refused; std::this_thread::sleep_for(10ms)) {
    RawClient probe;
    refused = probe.Connect(port_) == ECONNREFUSED;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(client_.Transact(1, ReadPdu(4, 0x1110, 1))) << "open connections are kept";

  Fault("refuse", "off");
  bool accepted = false;
  for (auto end = Clock::now() + 2s; Clock::now() < end && !accepted; std::this_thread::sleep_for(10ms)) {
    RawClient probe;
    // A successful TCP connect alone is not enough here; the probe must also get a reply, which
    // shows the station serves the new connection.
    accepted = probe.Connect(port_) == 0 && probe.Transact(1, ReadPdu(4, 0x1110, 1)).has_value();
  }
  EXPECT_TRUE(accepted) << "the same port listens again";
}

TEST_F(TcpStationTest, TruncatedReplyKeepsConsistentFraming) {
  // "truncate" at 3 cuts the reply PDU to 3 bytes, keeping the function, the byte count and one
  // data byte.
  Fault("truncate", "3");
  std::optional<TcpFrame> f = client_.Transact(1, ReadPdu(4, 0x1113, 2));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pdu, (Bytes{4, 4, 0x33})) << "the byte count still says 4";
  Fault("truncate", "0");
  f = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  ASSERT_TRUE(f);
  // The header length describes the truncated PDU, so the client can still find the next frame,
  // and its tid matches.
  EXPECT_EQ(f->tid, client_.last_tid()) << "the stream stays in step";
}

TEST_F(TcpStationTest, ReplySplitAcrossSegments) {
  // "3,9" are cut points in the 13-byte reply (7 header bytes plus a 6-byte PDU). The pieces are
  // therefore 3, 6 and 4 bytes, sent about 60 ms apart.
  Fault("split", "3,9");
  Fault("split-gap", "60");
  client_.Send(1, ReadPdu(4, 0x1113, 2));
  std::optional<Bytes> first = client_.ReceiveOnce(1000);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 3u);
  auto gap_start = Clock::now();
  std::optional<Bytes> second = client_.ReceiveOnce(1000);
  ASSERT_TRUE(second);
  // 40 ms instead of 60 leaves slack for timer granularity while still proving a real pause
  // between pieces.
  EXPECT_GE(Clock::now() - gap_start, 40ms);
  EXPECT_EQ(second->size(), 6u);
  std::optional<Bytes> third = client_.ReceiveOnce(1000);
  ASSERT_TRUE(third);
  Bytes whole = *first;
  whole.insert(whole.end(), second->begin(), second->end());
  whole.insert(whole.end(), third->begin(), third->end());
  uint16_t tid = client_.last_tid();
  // Joined together, the pieces form one whole frame: header length 7 (unit plus 6 PDU bytes),
  // unit 1, function 4, byte count 4, then the two registers.
  EXPECT_EQ(whole, (Bytes{static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), 0, 0, 0, 7, 1, 4, 4, 0x33, 0x01,
                          0x11, 0x04}));
}

TEST_F(TcpStationTest, StaleTransactionIdComesFirst) {
  // With "stale-tid", an extra frame comes ahead of the real reply. Transact returns that first
  // frame, and the real one is read afterwards.
  Fault("stale-tid");
  std::optional<TcpFrame> stale = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  std::optional<TcpFrame> real = client_.ReceiveFrame();
  ASSERT_TRUE(stale && real);
  // The cast keeps the expectation right when last_tid() is 0 and one less must wrap to 0xFFFF.
  EXPECT_EQ(stale->tid, static_cast<uint16_t>(client_.last_tid() - 1));
  EXPECT_EQ(stale->pdu, (Bytes{4, 0xFD, 0xFF, 0xF7})) << "a stale frame carries other data";
  EXPECT_EQ(real->tid, client_.last_tid());
  EXPECT_EQ(real->pdu, (Bytes{4, 2, 0, 8}));
}

TEST_F(TcpStationTest, WrongUnitFunctionAndExceptionRules) {
  // With "wrong-unit", a request to unit 1 is answered as unit 2.
  Fault("wrong-unit");
  std::optional<TcpFrame> f = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->unit, 2);
  Fault("wrong-unit", "off");
  Fault("wrong-function");
  f = client_.Transact(1, ReadPdu(4, 0x1110, 1));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pdu[0], 5);
  Fault("wrong-function", "off");
  // The rule reads as function 3, addresses 0x0800 to 0x0802, exception code 4. The reply is the
  // Modbus exception form: the function with the high bit set (0x83), then the code.
  Fault("exception", "3:0x0800-0x0802:4");
  f = client_.Transact(1, ReadPdu(3, 0x0801, 1));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pdu, (Bytes{0x83, 4}));
  // The same address read with function 4 is outside the rule and gets a normal reply.
  f = client_.Transact(1, ReadPdu(4, 0x0801, 1));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pdu[0], 4);
}

TEST_F(TcpStationTest, DropConnectionsAndRestart) {
  // This waits until the server has registered the client, so DropConnections has a connection to
  // close.
  ASSERT_TRUE(WaitConnections(1));
  station_->DropConnections();
  EXPECT_TRUE(client_.WaitPeerClosed(1000));
  EXPECT_TRUE(WaitConnections(0));

  RawClient other;
  ASSERT_EQ(other.Connect(port_), 0);
  ASSERT_TRUE(other.Transact(1, ReadPdu(4, 0x1110, 1)));
  // Stop closes both the open connections and the listener.
  server_.Stop();
  EXPECT_TRUE(other.WaitPeerClosed(1000));
  RawClient refused;
  EXPECT_EQ(refused.Connect(port_), ECONNREFUSED) << "a stopped server is gone from the network";

  // A restart binds the same port again, so clients can reconnect to the address they already
  // know.
  ASSERT_FALSE(server_.Start());
  EXPECT_EQ(server_.Port(0), port_);
  RawClient back;
  ASSERT_EQ(back.Connect(port_), 0);
  EXPECT_TRUE(back.Transact(1, ReadPdu(4, 0x1110, 1)));
}

// Three stations share one server, each with its own port. Register 0x1002 reads back each
// station's product code, which tells the replies apart.
TEST(TcpServer, SeveralStationsOnOneLoop) {
  TcpServer server;
  std::vector<std::shared_ptr<Station>> stations;
  for (uint16_t code : {0x3301, 0x3302, 0x3303}) {
    StationConfig config = StandardConfig();
    config.product_code = code;
    stations.push_back(MakeStation(config));
    ASSERT_FALSE(server.AddStation(stations.back(), "127.0.0.1", 0));
  }
  // Errors are reported for an address that cannot be parsed, for a port already held by station
  // 0, and for any AddStation after Start.
  EXPECT_TRUE(server.AddStation(stations[0], "not-an-address", 0));
  EXPECT_TRUE(server.AddStation(stations[0], "127.0.0.1", server.Port(0))) << "the port is taken";
  ASSERT_FALSE(server.Start());
  EXPECT_TRUE(server.AddStation(stations[0], "127.0.0.1", 0)) << "stations are added before the start";
  stations[1]->ApplyFault("silence", "on");

  std::vector<RawClient> clients(3);
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(clients[i].Connect(server.Port(i)), 0);
  for (size_t i = 0; i < 3; ++i) clients[i].Send(1, ReadPdu(4, 0x1002, 1));
  for (size_t i : {0, 2}) {
    std::optional<TcpFrame> f = clients[i].ReceiveFrame();
    ASSERT_TRUE(f);
    // Client i talks to station i, whose product code is 0x3301 + i.
    EXPECT_EQ(RegistersOf(f->pdu), (std::vector<uint16_t>{static_cast<uint16_t>(0x3301 + i)}));
  }
  EXPECT_FALSE(clients[1].ReceiveFrame(200)) << "a silent station does not hold up the others";
  EXPECT_EQ(stations[0]->Label(), "127.0.0.1:" + std::to_string(server.Port(0)));
  server.Stop();
  // A second Stop on a server that is already stopped must be harmless.
  server.Stop();
}

TEST(TcpServer, StationsOnConsecutiveLoopbackAddresses) {
  TcpServer server;
  auto a = MakeStation(StandardConfig());
  StationConfig other = StandardConfig();
  other.product_code = 0x3399;
  auto b = MakeStation(other);
  ASSERT_FALSE(server.AddStation(a, "127.0.0.1", 0));
  const uint16_t port = server.Port(0);
  std::optional<std::string> e = server.AddStation(b, "127.0.0.2", port);
  if (e) GTEST_SKIP() << "127.0.0.2 is not usable here: " << *e;
  ASSERT_FALSE(server.Start());
  RawClient ca, cb;
  ASSERT_EQ(ca.Connect(port, "127.0.0.1"), 0);
  ASSERT_EQ(cb.Connect(port, "127.0.0.2"), 0);
  std::optional<TcpFrame> fa = ca.Transact(1, ReadPdu(4, 0x1002, 1));
  std::optional<TcpFrame> fb = cb.Transact(1, ReadPdu(4, 0x1002, 1));
  ASSERT_TRUE(fa && fb);
  EXPECT_EQ(RegistersOf(fa->pdu), (std::vector<uint16_t>{0x3301}));
  EXPECT_EQ(RegistersOf(fb->pdu), (std::vector<uint16_t>{0x3399}));
}

}  // namespace
}  // namespace stationsim::test

namespace stationsim::test {
namespace {

using namespace std::chrono_literals;

// A clock the test moves; read by the server's loop thread.
class StepClock : public kestrion::Clock {
 public:
  // The tick count is atomic because the test thread advances it while the server's loop thread
  // reads it.
  kestrion::TimePoint Now() const override { return kestrion::TimePoint(kestrion::TimePoint::duration(ticks_.load())); }
  // Seconds are converted to the clock's own duration before they are added to the tick count.
  void Advance(std::chrono::seconds by) {
    ticks_ += std::chrono::duration_cast<kestrion::TimePoint::duration>(by).count();
  }

 private:
  std::atomic<kestrion::TimePoint::duration::rep> ticks_{1};
};

// This polls every 5 ms against real time for up to 3 s, independent of the step clock.
bool WaitUntil(const std::function<bool()>& done) {
  for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(5ms)) {
    if (done()) return true;
  }
  return false;
}

class TcpServerLimitsTest : public ::testing::Test {
 protected:
  // The clock and idle timeout are set before AddStation and Start, so the loop measures idle time
  // on the step clock from the first connection.
  void Start() {
    station_ = MakeStation(StandardConfig());
    server_.SetClock(&clock_);
    server_.SetIdleTimeout(60s);
    ASSERT_FALSE(server_.AddStation(station_, "127.0.0.1", 0));
    ASSERT_FALSE(server_.Start());
  }

  StepClock clock_;
  std::shared_ptr<Station> station_;
  TcpServer server_;
};

// Idle clients once held their descriptors for ever, until a working client
// could no longer connect.
TEST_F(TcpServerLimitsTest, ConnectionsIdleLongerThanTheSettingAreClosed) {
  Start();
  RawClient idle, busy;
  ASSERT_EQ(idle.Connect(server_.Port(0)), 0);
  ASSERT_EQ(busy.Connect(server_.Port(0)), 0);
  ASSERT_TRUE(WaitUntil([&] { return server_.ConnectionCount(0) == 2; }));

  // Both clients connected at the same clock time. After this step busy sends a request, so its
  // idle time restarts at 40 s.
  clock_.Advance(40s);
  ASSERT_TRUE(busy.Transact(1, ReadPdu(4, 0x1113, 1)));
  clock_.Advance(30s);   // idle for 70 s, busy for 30 s
  ASSERT_TRUE(WaitUntil([&] { return server_.ConnectionCount(0) == 1; }));
  // An empty result means an orderly close by the server, as opposed to a timeout.
  EXPECT_EQ(idle.ReceiveOnce(2000), Bytes{}) << "closed by the server";
  EXPECT_TRUE(busy.Transact(1, ReadPdu(4, 0x1113, 1)));
}

// Out of descriptors, accept fails while the connection waits in the queue:
// the listener rests instead of spinning, and takes the client once
// descriptors are free again.
TEST_F(TcpServerLimitsTest, ListenerOutOfDescriptorsRecoversAfterItsRest) {
  Start();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  RawClient client;
  // Fill the descriptor table, then free exactly one for the client's socket.
  std::vector<int> fillers;
  rlimit low = saved;
  // Lowering the soft limit to 64 keeps the fill loop short. The limit covers the whole process,
  // including the server's loop thread.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // dup fails once the table is full, which leaves no descriptor for the server's accept.
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  close(fillers.back());
  fillers.pop_back();
  const int connected = client.Connect(server_.Port(0));
  // The client's connection is queued by the kernel, but the server's accept fails with no
  // descriptor free.
  const bool failed = WaitUntil([&] { return server_.AcceptFailures(0) > 0; });
  // While its clock stands still the listener rests: it once retried in a
  // busy loop, thousands of times in this pause.
  std::this_thread::sleep_for(200ms);
  const size_t failures = server_.AcceptFailures(0);
  // Descriptors and the limit are restored before any ASSERT, so an early return cannot leave the
  // process without descriptors.
  for (int fd : fillers) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_EQ(connected, 0);
  ASSERT_TRUE(failed);
  // Exactly one failure during the 200 ms pause shows the listener did not retry while the step
  // clock stood still.
  EXPECT_EQ(failures, 1u);

  // Once the clock passes the rest, the listener accepts the queued client. The failure count
  // stays 1 because this accept succeeds.
  clock_.Advance(2s);   // past the longest rest
  EXPECT_TRUE(client.Transact(1, ReadPdu(4, 0x1113, 1)));
  EXPECT_EQ(server_.AcceptFailures(0), 1u);
}

}  // namespace
}  // namespace stationsim::test
