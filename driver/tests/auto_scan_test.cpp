// The automatic scan: the search datagram and its answers, the serial probe
// sweep, and the slot reads, against scripted datagrams and stations reached
// in this process on a fake clock.
#include "auto_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <thread>

#include "core/text.h"
#include "driver_instance.h"
#include "fake_clock.h"
#include "in_process_transport.h"
#include "messages.h"
#include "station_fixture.h"

namespace tidewire::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

stationsim::StationConfig StationWithCodes(uint16_t adapter, std::vector<uint16_t> modules) {
  stationsim::StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = adapter;
  c.live_inputs = false;
  for (uint16_t code : modules) {
    c.modules.push_back(SimModule("M", "SDI", "A", 1, 8, 0, 0));
    c.modules.back().product_code = code;
  }
  return c;
}

// A creation failure is recorded as a test failure with the error text, but the call still
// returns, so the caller gets a null pointer in that case.
std::shared_ptr<stationsim::Station> MakeSimStation(const stationsim::StationConfig& config) {
  std::string error;
  auto station = stationsim::Station::Create(config, &error);
  EXPECT_TRUE(station) << error;
  return station;
}

// An answer datagram: header, then the payload's addresses, MAC and product
// code; payload_bytes cuts the payload.
Bytes Answer(std::array<uint8_t, 4> ip, std::array<uint8_t, 6> mac, uint16_t product, size_t payload_bytes = 256,
             uint8_t sixth = 0x80) {
  // Eight header bytes. sixth replaces the byte at index 5, and SearchAnswersAndTheirParsing
  // passes 0x81 to get an answer the scan rejects for its prefix.
  Bytes d = {0xEE, 0xEE, 0xFF, 0xFF, 0x0E, sixth, 0x01, 0x00};
  Bytes payload(256, 0);
  // Payload layout: bytes 0-3 hold the IP address, 4-7 the mask, 8-11 the gateway, 12-17 the MAC,
  // and 22-23 the product code, low byte first; the rest stays zero.
  std::copy(ip.begin(), ip.end(), payload.begin());
  // Byte 7 is left zero, so the mask is always 255.255.255.0.
  payload[4] = payload[5] = payload[6] = 255;
  std::copy(ip.begin(), ip.begin() + 3, payload.begin() + 8);
  payload[11] = 1;
  std::copy(mac.begin(), mac.end(), payload.begin() + 12);
  payload[22] = static_cast<uint8_t>(product & 0xFF);
  payload[23] = static_cast<uint8_t>(product >> 8);
  // Cutting happens after the fields are written, so a short payload loses its tail. 23 bytes
  // drops the product code's high byte and gives a 31-byte datagram, which the scan logs as too
  // short; 24 keeps the whole code and is accepted.
  payload.resize(payload_bytes);
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// Datagrams that arrive at given times after the search; time passes on the
// fake clock as the scan waits.
class ScriptedDiscovery : public DiscoveryLink {
 public:
  // at counts from the moment the search datagram is sent, not from construction.
  struct Arrival {
    std::chrono::milliseconds at;
    std::string source;
    Bytes datagram;
  };
  // open_result is what Open returns; a negative code lets a test make the open fail.
  ScriptedDiscovery(FakeClock& clock, std::vector<Arrival> arrivals, int open_result = 1)
      : clock_(clock), arrivals_(arrivals.begin(), arrivals.end()), open_result_(open_result) {}

  // Records the endpoints the scan asked for, so tests can check the local and broadcast addresses
  // and ports.
  int Open(const std::string& local, int local_port, const std::string& broadcast, int port) override {
    opened = kestrion::StrFormat("%s:%d -> %s:%d", local.c_str(), local_port, broadcast.c_str(), port);
    return open_result_;
  }
  int Send(std::span<const uint8_t> datagram) override {
    sent.emplace_back(datagram.begin(), datagram.end());
    // Arrival times are measured from this send; a second Send would restart them.
    start_ = clock_.Now();
    return static_cast<int>(datagram.size());
  }
  // Hands out at most one arrival per call, in list order, and moves the fake clock instead of
  // waiting.
  int Receive(uint8_t* buffer, size_t size, int timeout_ms, std::string* source) override {
    const auto deadline = clock_.Now() + std::chrono::milliseconds(timeout_ms);
    // When nothing is left, or the next arrival falls after this call's deadline, the clock jumps
    // to the deadline and the call times out. With 3000 ms of listening, an arrival at 4000 ms is
    // never delivered.
    if (arrivals_.empty() || start_ + arrivals_.front().at > deadline) {
      clock_.Advance(deadline - clock_.Now());
      return code::kTimeout;
    }
    const Arrival a = arrivals_.front();
    arrivals_.pop_front();
    // The clock only moves forward: an arrival that is already due is delivered at the current
    // time.
    if (start_ + a.at > clock_.Now()) clock_.Advance(start_ + a.at - clock_.Now());
    // A datagram longer than the scan's buffer is cut to the buffer size.
    const size_t n = std::min(size, a.datagram.size());
    std::copy_n(a.datagram.begin(), n, buffer);
    *source = a.source;
    return static_cast<int>(n);
  }
  void Close() override { closed = true; }
  std::string ErrorText(int code) const override { return TcpErrorText(code); }

  // These are public so tests can inspect what the scan opened, sent and closed.
  std::string opened;
  std::vector<Bytes> sent;
  bool closed = false;

 private:
  FakeClock& clock_;
  std::deque<Arrival> arrivals_;
  int open_result_;
  // Stays zero until Send, so arrival times are only meaningful once the search has gone out.
  MonoClock::TimePoint start_{};
};

// Network stations by address, serial lines by COM port; anything else
// refuses to open.
class ScanFixture : public ::testing::Test {
 protected:
  // The key is the address alone, so a request on any port reaches this station. The link is
  // returned so a test can cut it.
  std::shared_ptr<InProcessLink> Host(const std::string& address, const stationsim::StationConfig& config) {
    auto link = std::make_shared<InProcessLink>();
    link->AddStation(MakeSimStation(config));
    hosts_[address] = link;
    return link;
  }
  // Starts with no stations; SerialScanTest::Stations adds them.
  std::shared_ptr<InProcessLink> Line(int com_port) {
    auto link = std::make_shared<InProcessLink>();
    lines_[com_port] = link;
    return link;
  }

  // Pauses advance the fake clock rather than sleep. With no discovery link, the discovery factory
  // yields null.
  ScanEnvironment Environment(std::shared_ptr<DiscoveryLink> discovery = nullptr) {
    ScanEnvironment env;
    env.clock = &clock_;
    env.pause = [this](std::chrono::milliseconds span) { clock_.Advance(span); };
    // Each call builds a fresh wrapper around the same shared link.
    env.discovery = [discovery]() -> std::unique_ptr<DiscoveryLink> {
      if (!discovery) return nullptr;
      // The scan owns its link; the test keeps looking at the same object.
      struct Borrowed : DiscoveryLink {
        explicit Borrowed(std::shared_ptr<DiscoveryLink> l) : link(std::move(l)) {}
        int Open(const std::string& a, int b, const std::string& c, int d) override { return link->Open(a, b, c, d); }
        int Send(std::span<const uint8_t> d) override { return link->Send(d); }
        int Receive(uint8_t* b, size_t s, int t, std::string* src) override { return link->Receive(b, s, t, src); }
        void Close() override { link->Close(); }
        std::string ErrorText(int c) const override { return link->ErrorText(c); }
        std::shared_ptr<DiscoveryLink> link;
      };
      return std::make_unique<Borrowed>(discovery);
    };
    // Slot reads may open channels from several threads, so the request list and the map lookups
    // are done under mutex_.
    env.channels = [this](const ChannelRequest& request, LogFn log,
                          MonoClock& clock) -> std::unique_ptr<ModbusChannel> {
      std::lock_guard lock(mutex_);
      // Records each request as "COMn" when it has no device address, else as "address:port". This
      // lets tests check which port each slot read used.
      requests_.push_back(request.tcp.device_address.empty()
                              ? kestrion::StrFormat("COM%d", request.serial.com_port)
                              : kestrion::StrFormat("%s:%d", request.tcp.device_address.c_str(), request.tcp.port));
      // Anything not registered goes to nowhere_, whose channel cannot open.
      std::shared_ptr<InProcessLink> link = nowhere_;
      if (IsSerialBus(request.bus)) {
        if (auto it = lines_.find(request.serial.com_port); it != lines_.end()) link = it->second;
      } else if (auto it = hosts_.find(request.tcp.device_address); it != hosts_.end()) {
        link = it->second;
      }
      // The channel is built on the chosen link with the scan's logger and clock.
      return InProcessChannels(link)(request, std::move(log), clock);
    };
    // Moved from the default 502 so records show ":1502" in their addresses; several tests rely on
    // this value.
    env.network.modbus_port = 1502;
    return env;
  }

  std::optional<std::vector<ScanRecord>> Run(BusType bus, int listen_ms, const std::string& parameters,
                                             const ScanEnvironment& env) {
    return RunAutoScan(bus, listen_ms, parameters, "10.0.0.99", env,
                       [this](int category, const std::string& line) {
                         // The logger can be called from concurrent slot reads.
                         std::lock_guard lock(mutex_);
                         lines_log_.push_back(kestrion::StrFormat("%d %s", category, line.c_str()));
                       });
  }
  bool Logged(const std::string& line) const {
    return std::find(lines_log_.begin(), lines_log_.end(), line) != lines_log_.end();
  }
  // Dumps the collected log only when the test has failed.
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& line : lines_log_) std::cerr << "  log " << line << "\n";
    }
  }

  FakeClock clock_;
  std::mutex mutex_;
  // hosts_ is keyed by device address, lines_ by COM port.
  std::map<std::string, std::shared_ptr<InProcessLink>> hosts_;
  std::map<int, std::shared_ptr<InProcessLink>> lines_;
  // Cut at construction, so every channel routed here fails to open, as COM299 does in
  // PortsKeepTheirFullNumberAndMissingPortsAreSkipped.
  std::shared_ptr<InProcessLink> nowhere_ = [] {
    auto link = std::make_shared<InProcessLink>();
    link->Cut();
    return link;
  }();
  std::vector<std::string> requests_;
  std::vector<std::string> lines_log_;
};

TEST_F(ScanFixture, SearchAnswersAndTheirParsing) {
  Host("10.0.0.5", StationWithCodes(0x3171, {0x1204, 0x2216}));
  Host("10.0.0.6", StationWithCodes(0x3140, {}));
  const std::array<uint8_t, 6> mac5 = {0x00, 0x1a, 0xbc, 0x0d, 0xef, 0x05};
  auto discovery = std::make_shared<ScriptedDiscovery>(
      clock_, std::vector<ScriptedDiscovery::Arrival>{
                  {10ms, "10.0.0.5", Answer({10, 0, 0, 5}, mac5, 0x3171)},
                  {20ms, "10.0.0.7", Answer({10, 0, 0, 7}, {1, 2, 3, 4, 5, 7}, 0x3171, 256, 0x81)},  // wrong prefix
                  {30ms, "10.0.0.8", Answer({10, 0, 0, 8}, {1, 2, 3, 4, 5, 8}, 0x3171, 23)},  // too short
                  {40ms, "10.0.0.5", Answer({10, 0, 0, 5}, mac5, 0x3171)},                    // the same MAC again
                  {50ms, "192.168.1.6", Answer({10, 0, 0, 6}, {1, 2, 3, 4, 5, 6}, 0x3140, 24)},  // shortest, other source
                  {4000ms, "10.0.0.9", Answer({10, 0, 0, 9}, {1, 2, 3, 4, 5, 9}, 0x3140)},  // after the listening time
              });
  const auto start = clock_.Now();
  const auto records = Run(BusType::Tcp, 3000, "", Environment(discovery));

  ASSERT_EQ(discovery->sent.size(), 1u);
  EXPECT_EQ(discovery->sent[0], (Bytes{0xFF, 0xFF, 0xEE, 0xEE, 0x0E, 0x00, 0x00, 0x06, 0x78, 0x00, 0x01, 0x00,
                                       0x00, 0x00, 0xCC, 0xCC}));
  EXPECT_EQ(discovery->opened, "10.0.0.99:6012 -> 255.255.255.255:8000");
  EXPECT_TRUE(discovery->closed);
  EXPECT_EQ(clock_.Now() - start, 3000ms + 2 * 100ms);  // the listening time, then each slot read's pause
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  const ScanRecord& a = (*records)[0];
  EXPECT_EQ(a.product_code, 0x3171);
  EXPECT_EQ(a.address, "10.0.0.5:1502");  // the fixture's moved Modbus port
  // The mask and gateway come from the payload bytes that Answer writes.
  EXPECT_EQ(a.mask, "255.255.255.0");
  EXPECT_EQ(a.gateway, "10.0.0.1");
  // The MAC is written in upper-case hex, separated by colons.
  EXPECT_EQ(a.mac, "00:1A:BC:0D:EF:05");
  // Network records leave text empty; serial records put the line settings there.
  EXPECT_EQ(a.text, "");
  EXPECT_EQ(a.modules, (std::vector<uint16_t>{0x1204, 0x2216}));
  const ScanRecord& b = (*records)[1];
  EXPECT_EQ(b.address, "10.0.0.6:1502");  // the payload's address, not the sender's
  EXPECT_EQ(b.product_code, 0x3140);
  EXPECT_EQ(b.gateway, "10.0.0.1");
  // Even the 24-byte payload holds the full MAC and product code.
  EXPECT_EQ(b.mac, "01:02:03:04:05:06");
  EXPECT_TRUE(b.modules.empty());
  // 31 is the whole datagram: 8 header bytes plus the 23-byte payload.
  EXPECT_TRUE(Logged("1 [Scan] Answer is too short and is ignored. Size: 31. From: 10.0.0.8. Func: ScanTCPNA"));
  EXPECT_TRUE(Logged("1 [Scan] Answer from 192.168.1.6 names the IP address 10.0.0.6; the named address is used. "
                     "Func: ScanTCPNA"));
  // The slot reads go to the Modbus port of the answers' addresses.
  EXPECT_EQ(requests_, (std::vector<std::string>{"10.0.0.5:1502", "10.0.0.6:1502"}));
}

// An adapter made from a record must reach the station where the scan did.
TEST_F(ScanFixture, AddressesNameTheModbusPortOnlyWhenItIsMoved) {
  // The same station serves both passes, since hosts_ ignores the port.
  Host("10.0.0.5", StationWithCodes(0x3140, {0x1204}));
  for (const auto& [port, address] : {std::pair{502, "10.0.0.5"}, std::pair{15020, "10.0.0.5:15020"}}) {
    // Each pass needs its own scripted link, because delivered arrivals are consumed.
    auto discovery = std::make_shared<ScriptedDiscovery>(
        clock_, std::vector<ScriptedDiscovery::Arrival>{{10ms, "10.0.0.5", Answer({10, 0, 0, 5}, {2, 0, 0, 0, 0, 5}, 0x3140)}});
    ScanEnvironment env = Environment(discovery);
    // With the default 502 the address is bare; any other port is appended.
    env.network.modbus_port = port;
    const auto records = Run(BusType::Tcp, 100, "", env);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().address, address);
    EXPECT_EQ(records->front().modules, (std::vector<uint16_t>{0x1204}));
  }
}

// With no answers, the only time spent is the listen and the only log line is the warning.
TEST_F(ScanFixture, SilentListenWarnsAndGivesAnEmptyList) {
  auto discovery = std::make_shared<ScriptedDiscovery>(clock_, std::vector<ScriptedDiscovery::Arrival>{});
  const auto start = clock_.Now();
  const auto records = Run(BusType::Tcp, 3000, "", Environment(discovery));
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  // No slot reads run, so no 100 ms pauses are added.
  EXPECT_EQ(clock_.Now() - start, 3000ms);
  EXPECT_EQ(lines_log_, (std::vector<std::string>{
                            "1 [Warning] Scan result is none. You must first set IP address of network adapters. "
                            "Func: ScanTCPNA"}));
}

TEST_F(ScanFixture, NetworkFailuresAreLoggedAndTheListHoldsWhatWasFound) {
  // Open failure: an empty list.
  auto refused = std::make_shared<ScriptedDiscovery>(clock_, std::vector<ScriptedDiscovery::Arrival>{}, -10048);
  // A UDP scan goes through the same discovery path.
  auto records = Run(BusType::Udp, 3000, "", Environment(refused));
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  EXPECT_TRUE(Logged("0 Open connection is failed. Because Ethernet Error. Code: -10048. Desc: Address already in "
                     "use. Func: ScanTCPNA"));
  // No discovery link at all: null.
  EXPECT_FALSE(Run(BusType::Tcp, 3000, "", Environment(nullptr)));
  EXPECT_TRUE(Logged("0 Out of Memory! Cannot open channel. Please, check PC resource. Func: ScanTCPNA"));

  // Answers from a station that refuses Modbus TCP and from one that claims 200 slots.
  lines_log_.clear();
  Host("10.0.0.2", StationWithCodes(0x3140, {0x1204}))->Cut();
  auto liar = MakeSimStation(StationWithCodes(0x3140, {0x1204}));
  // The assertion stops the test unless ApplyFault returns nullopt.
  ASSERT_EQ(liar->ApplyFault("slot-count", "200"), std::nullopt);
  // Added by hand rather than through Host, because the fault has to be applied to the station
  // first.
  hosts_["10.0.0.3"] = std::make_shared<InProcessLink>();
  hosts_["10.0.0.3"]->AddStation(liar);
  auto discovery = std::make_shared<ScriptedDiscovery>(
      clock_, std::vector<ScriptedDiscovery::Arrival>{
                  {5ms, "10.0.0.2", Answer({10, 0, 0, 2}, {1, 1, 1, 1, 1, 2}, 0x3140)},
                  {6ms, "10.0.0.3", Answer({10, 0, 0, 3}, {1, 1, 1, 1, 1, 3}, 0x3140)},
              });
  records = Run(BusType::Tcp, 1000, "", Environment(discovery));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // Failed slot reads leave a record with no modules instead of dropping the record.
  EXPECT_TRUE((*records)[0].modules.empty());
  EXPECT_TRUE((*records)[1].modules.empty());
  // Only these two lines are logged; neither failure adds a warning.
  EXPECT_EQ(lines_log_, (std::vector<std::string>{
                            "0  Cannot open connection. NA: 10.0.0.2. ErrCode: -10061. Desc: Ethernet Error. Code: "
                            "-10061. Desc: Connection is refused.",
                            "0  Slot count from online is invalid. NA: 10.0.0.3. Value: 200. Allowed: 124. Func: "
                            "ScanIOs."}));
}

// 300 distinct answers arrive, one per millisecond, all inside the 1000 ms listen; only the first
// kMaxScanAnswers are kept.
TEST_F(ScanFixture, AtMost256AdaptersAreKept) {
  std::vector<ScriptedDiscovery::Arrival> arrivals;
  for (int i = 0; i < 300; ++i) {
    const auto hi = static_cast<uint8_t>(i >> 8), lo = static_cast<uint8_t>(i & 0xFF);
    arrivals.push_back({std::chrono::milliseconds(i), kestrion::StrFormat("10.1.%d.%d", hi, lo),
                        Answer({10, 1, hi, lo}, {2, 0, 0, 0, hi, lo}, 0x3140)});
  }
  // None of these addresses is registered, so their slot reads go to nowhere_ and fail; the
  // records still stay.
  auto discovery = std::make_shared<ScriptedDiscovery>(clock_, arrivals);
  ScanEnvironment env = Environment(discovery);
  const auto records = Run(BusType::Tcp, 1000, "", env);
  ASSERT_TRUE(records);
  EXPECT_EQ(records->size(), kMaxScanAnswers);
  EXPECT_EQ(records->back().address, "10.1.0.255:1502");
  // The overflow message is logged once, not once per dropped answer.
  EXPECT_EQ(std::count(lines_log_.begin(), lines_log_.end(),
                       "1 [Scan] More than 256 adapters answered; the others are not listed. Func: ScanTCPNA"),
            1);
}

class SerialScanTest : public ScanFixture {
 protected:
  // Stations at the given nodes of COM port; counts the probes they see.
  void Stations(int com_port, std::vector<uint8_t> nodes) {
    auto link = Line(com_port);
    for (uint8_t node : nodes) {
      // Each station's product code is 0x3300 plus its node, so node 2 reports 3302. Each holds
      // one module, 0x1204.
      stationsim::StationConfig config = StationWithCodes(static_cast<uint16_t>(0x3300 + node), {0x1204});
      config.unit = node;
      link->AddStation(MakeSimStation(config), node);
    }
    link->OnRequest([this, com_port](std::span<const uint8_t> request) {
      // A request counts as a probe only when its function byte is 4 and the next two bytes are
      // 0x10, 0x02. The slot reads at 0x1110 and 0x1113 do not match. request[0] is the node that
      // gets recorded.
      if (request.size() >= 4 && request[1] == 0x04 && request[2] == 0x10 && request[3] == 0x02) {
        std::lock_guard lock(mutex_);
        // The hook may run on the scan's threads, so probes_ is filled under mutex_.
        probes_.push_back(kestrion::StrFormat("COM%d/%d", com_port, request[0]));
      }
    });
  }
  std::vector<std::string> probes_;
};

TEST_F(SerialScanTest, Rs485ProbesEveryNodeAndRs232cStopsAtTheFirstAnswer) {
  struct Case {
    BusType bus;
    std::vector<uint8_t> stations;
    std::vector<std::string> probes;
    std::vector<std::string> found;  // "port node code"
  };
  // Rs485 and Rs422 probe every node from 1 to 3 and list each one that answers. Rs232c stops
  // after the first answer, so with stations at 2 and 3, node 3 is never probed.
  const Case cases[] = {
      {BusType::Rs485, {1, 2, 3}, {"COM3/1", "COM3/2", "COM3/3"}, {"3 1 3301", "3 2 3302", "3 3 3303"}},
      {BusType::Rs422, {2}, {"COM3/1", "COM3/2", "COM3/3"}, {"3 2 3302"}},
      {BusType::Rs232c, {2, 3}, {"COM3/1", "COM3/2"}, {"3 2 3302"}},
  };
  for (const Case& c : cases) {
    // Stations re-creates the line for COM3 in each case; clearing first drops the previous case's
    // link.
    lines_.clear();
    probes_.clear();
    Stations(3, c.stations);
    const auto start = clock_.Now();
    // Ports 3 to 3, nodes 1 to 3, then the line settings; the records carry the settings without
    // the spaces.
    const auto records = Run(c.bus, 0, "3,3:1,3: 9600 , 8, NOPARITY ,1", Environment());
    ASSERT_TRUE(records) << static_cast<int>(c.bus);
    EXPECT_EQ(probes_, c.probes) << static_cast<int>(c.bus);
    std::vector<std::string> found;
    for (const ScanRecord& r : *records) {
      // Serial records put the port in address and the node in mask.
      found.push_back(kestrion::StrFormat("%s %s %04X", r.address.c_str(), r.mask.c_str(), r.product_code));
      EXPECT_EQ(r.text, "9600,8,NOPARITY,1");
      EXPECT_EQ(r.mac, "9600,8,NOPARITY,1");
      EXPECT_EQ(r.gateway, "");
      EXPECT_EQ(r.modules, (std::vector<uint16_t>{0x1204}));
    }
    EXPECT_EQ(found, c.found) << static_cast<int>(c.bus);
    // 50 ms after every probe, 100 ms before every slot list.
    EXPECT_EQ(clock_.Now() - start, c.probes.size() * 50ms + c.found.size() * 100ms) << static_cast<int>(c.bus);
  }
}

// Ports 299 and 300, node 7 only. 299 has no line, so its open fails and the sweep goes on to 300.
TEST_F(SerialScanTest, PortsKeepTheirFullNumberAndMissingPortsAreSkipped) {
  Stations(300, {7});
  const auto records = Run(BusType::Rs232c, 0, "299,300:7,7:19200,8,EVENPARITY,2", Environment());
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  // The port number is written in full, three digits here.
  EXPECT_EQ((*records)[0].address, "300");
  EXPECT_EQ((*records)[0].mask, "7");
  EXPECT_EQ((*records)[0].mac, "19200,8,EVENPARITY,2");
  EXPECT_TRUE(Logged("0 [Scan] Open connection is failed. Port: 299. Func: ScanSerialNA"));
  // Three channel requests: one on COM299, then two on COM300.
  EXPECT_EQ(requests_, (std::vector<std::string>{"COM299", "COM300", "COM300"}));
}

// Each text either lacks one of the three colon-separated parts or holds a non-number. Each makes
// the scan fail with nullopt and log only the bug line that quotes the text.
TEST_F(SerialScanTest, MalformedParametersAndEmptyLines) {
  for (const char* text : {"1,1:1,3", "1:1,3:9600,8,NOPARITY,1", "1,x:1,3:9600,8,NOPARITY,1"}) {
    lines_log_.clear();
    EXPECT_FALSE(Run(BusType::Rs485, 0, text, Environment())) << text;
    EXPECT_EQ(lines_log_, (std::vector<std::string>{kestrion::StrFormat(
                              "0 [Bug] Parameter count of communication does not 3. Contact the dealer. CommPara: %s.",
                              text)}));
  }
  lines_log_.clear();
  Stations(1, {});
  const auto records = Run(BusType::Rs485, 0, "1,1:1,2:9600,8,NOPARITY,1", Environment());
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  EXPECT_EQ(lines_log_, (std::vector<std::string>{"1 [Warning] Scan result is none. Func: ScanSerialNA"}));
}

// 40 answers arrive at 1 to 40 ms. Station i holds i % 5 modules, so records in answer order must
// show (index + 1) % 5 modules.
TEST_F(ScanFixture, SlotReadsRunConcurrentlyUpToTheBoundInTheirOrder) {
  std::vector<ScriptedDiscovery::Arrival> arrivals;
  std::atomic<int> open_now{0}, most{0};
  std::vector<std::shared_ptr<stationsim::Station>> stations;
  for (uint8_t i = 1; i <= 40; ++i) {
    const std::string address = kestrion::StrFormat("10.2.0.%d", i);
    auto link = Host(address, StationWithCodes(0x3140, std::vector<uint16_t>(i % 5, 0x1204)));
    arrivals.push_back({std::chrono::milliseconds(i), address, Answer({10, 2, 0, i}, {2, 2, 2, 2, 2, i}, 0x3140)});
  }
  auto discovery = std::make_shared<ScriptedDiscovery>(clock_, arrivals);
  ScanEnvironment env = Environment(discovery);
  // Real pauses here: what is measured is how many stations are read at once.
  env.pause = [&](std::chrono::milliseconds span) {
    // Only the 100 ms pauses are measured, one before each slot list; other pauses advance the
    // fake clock.
    if (span != 100ms) return clock_.Advance(span);
    // open_now counts pauses in progress; the 20 ms sleep keeps them overlapping long enough for
    // concurrency to show.
    const int now = ++open_now;
    int seen = most.load();
    // Raises most to now unless another thread has already stored a higher value. A failed
    // exchange reloads seen, and the loop ends once now is not above it.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(20ms);
    --open_now;
  };
  const auto records = Run(BusType::Tcp, 100, "", env);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 40u);
  for (size_t i = 0; i < records->size(); ++i) EXPECT_EQ((*records)[i].modules.size(), (i + 1) % 5) << i;
  // A value above 1 shows the reads overlap; 16 is the expected upper bound.
  EXPECT_GT(most.load(), 1);
  EXPECT_LE(most.load(), 16);
  // One station's reads: the slot count, then its product codes.
  const auto log = hosts_["10.2.0.4"]->StationFor(0)->RequestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].function, 4);
  EXPECT_EQ(log[0].address, 0x1110);
  EXPECT_EQ(log[0].quantity, 1);
  EXPECT_EQ(log[1].address, 0x1113);
  EXPECT_EQ(log[1].quantity, 5);
}

// Empty text gives the defaults, and the empty broadcast means the host interface's own. Spaces
// after ';' are accepted, and local=0 is kept even though modbus=0 is not.
TEST(ScanNetworkTest, EnvironmentTextMovesPortsAndBroadcast) {
  const ScanNetwork fixed = ParseScanNetwork("");
  EXPECT_EQ(fixed.modbus_port, 502);
  EXPECT_EQ(fixed.discovery_port, 8000);
  EXPECT_EQ(fixed.local_port, 6012);
  EXPECT_EQ(fixed.broadcast, "");  // the host interface's own
  const ScanNetwork moved = ParseScanNetwork("modbus=15020; discovery=18000;local=0;broadcast=127.255.255.255");
  EXPECT_EQ(moved.modbus_port, 15020);
  EXPECT_EQ(moved.discovery_port, 18000);
  EXPECT_EQ(moved.local_port, 0);
  EXPECT_EQ(moved.broadcast, "127.255.255.255");
  // Each bad value falls back to its default. Port 0 for modbus, 70000 above the port range, a
  // non-number, a broadcast that is not an address and a key without '=' are all rejected or
  // ignored.
  const ScanNetwork bad = ParseScanNetwork("modbus=0;discovery=70000;local=x;broadcast=nowhere;junk");
  EXPECT_EQ(bad.modbus_port, 502);
  EXPECT_EQ(bad.discovery_port, 8000);
  EXPECT_EQ(bad.local_port, 6012);
  EXPECT_EQ(bad.broadcast, "");
}

TEST(ScanNetworkTest, TheBroadcastGoesToTheHostInterfacesNetwork) {
  struct Case {
    uint32_t address, mask;
    const char* broadcast;
  };
  const Case cases[] = {
      {0xC0A80A07, 0xFFFFFF00, "192.168.10.255"},
      {0x0A000063, 0xFF000000, "10.255.255.255"},
      {0xAC100105, 0xFFFFF000, "172.16.15.255"},
      {0x7F000001, 0xFF000000, "127.255.255.255"},
      {0xC0A80A07, 0xFFFFFFFF, "192.168.10.7"},
  };
  for (const Case& c : cases) EXPECT_EQ(BroadcastAddress(c.address, c.mask), c.broadcast);
  // Every machine has loopback; the others fall back to every network.
  EXPECT_EQ(BroadcastAddressOf("127.0.0.1"), "127.255.255.255");
  // Empty, unspecified, unknown and unparsable addresses all fall back to 255.255.255.255.
  EXPECT_EQ(BroadcastAddressOf(""), "255.255.255.255");
  EXPECT_EQ(BroadcastAddressOf("0.0.0.0"), "255.255.255.255");
  EXPECT_EQ(BroadcastAddressOf("192.0.2.77"), "255.255.255.255");  // held by no interface here
  EXPECT_EQ(BroadcastAddressOf("not an address"), "255.255.255.255");
}

TEST(ScanNetworkTest, TheParameterTextNamesTheModbusPort) {
  // Spaces around the key and value are allowed. Zero, values above 65535, trailing junk and a
  // serial parameter text all give nullopt.
  EXPECT_EQ(ScanModbusPort("modbus=1502"), 1502);
  EXPECT_EQ(ScanModbusPort(" modbus = 15020 "), 15020);
  EXPECT_EQ(ScanModbusPort(""), std::nullopt);
  EXPECT_EQ(ScanModbusPort("modbus=0"), std::nullopt);
  EXPECT_EQ(ScanModbusPort("modbus=70000"), std::nullopt);
  EXPECT_EQ(ScanModbusPort("modbus=15x"), std::nullopt);
  EXPECT_EQ(ScanModbusPort("1,1:1,32:9600, 8, NOPARITY, 1"), std::nullopt);
}

TEST_F(ScanFixture, ALoopbackScanBroadcastsOnLoopbackAndReadsSlotsOnTheNamedPort) {
  Host("127.0.0.11", StationWithCodes(0x3140, {0x1204}));
  auto discovery = std::make_shared<ScriptedDiscovery>(
      clock_, std::vector<ScriptedDiscovery::Arrival>{
                  {10ms, "127.0.0.11", Answer({127, 0, 0, 11}, {2, 0, 0, 0, 0, 11}, 0x3140)},
              });
  ScanEnvironment env = Environment(discovery);
  env.network.modbus_port = 502;  // as users get it; the parameter text moves it
  const auto records = RunAutoScan(BusType::Tcp, 1000, "modbus=1502", "127.0.0.1", env, [](int, const std::string&) {});
  EXPECT_EQ(discovery->opened, "127.0.0.1:6012 -> 127.255.255.255:8000");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].address, "127.0.0.11:1502");
  EXPECT_EQ((*records)[0].modules, (std::vector<uint16_t>{0x1204}));
  EXPECT_EQ(requests_, (std::vector<std::string>{"127.0.0.11:1502"}));
}

// Comm types 5 and -1 are each rejected at once, with one bug line each.
TEST(ScanInstanceTest, AnotherChannelTypeIsRefused) {
  std::vector<std::string> lines;
  // The callback captures nothing, so it reaches lines through this static pointer.
  static std::vector<std::string>* sink = nullptr;
  sink = &lines;
  LogSink::SetCallback([](int category, const char*, const char* line) {
    sink->push_back(kestrion::StrFormat("%d %s", category, line));
  });
  LogSink::SetSwitches(true, true, true, true);
  {
    // Scoped so the instance is destroyed while the callback still collects, before the exact
    // comparison of lines below.
    DriverInstance instance;
    EXPECT_FALSE(instance.StartAutoScan(5, 100, "", ""));
    EXPECT_FALSE(instance.StartAutoScan(-1, 100, "", ""));
  }
  // Removed before lines goes out of scope, so later logging cannot reach a dead vector.
  LogSink::SetCallback(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"0 [Bug] Invalid Comm Type. enCommType: 5. Func: DASF_StartAutoScan",
                                             "0 [Bug] Invalid Comm Type. enCommType: -1. Func: DASF_StartAutoScan"}));
}

}  // namespace
}  // namespace tidewire::test
