// The discovery answers of simulated stations: their bytes, the fault
// switches that spoil them, and the responder on real UDP sockets.
#include "stationsim/discovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "core/text.h"
#include "station_fixtures.h"

namespace stationsim::test {
namespace {

// A search datagram the responder must recognise and answer.
const Bytes kSearch = {0xFF, 0xFF, 0xEE, 0xEE, 0x0E, 0x00, 0x00, 0x06, 0x78, 0x00, 0x01, 0x00, 0x00, 0x00, 0xCC, 0xCC};

// An answer is an 8-byte header and a 256-byte body whose first bytes are the station's address.
TEST(DiscoveryAnswerTest, CarriesAddressesMacAndProductCode) {
  const std::optional<DiscoveryIdentity> id = IdentityFor("192.168.10.7", 502, 0x3171);
  ASSERT_TRUE(id);
  const auto answers = DiscoveryAnswers(*id, FaultSwitches{});
  ASSERT_EQ(answers.size(), 1u);
  const Bytes& a = answers[0];
  ASSERT_EQ(a.size(), 8u + 256u);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 8), (Bytes{0xEE, 0xEE, 0xFF, 0xFF, 0x0E, 0x80, 0x01, 0x00}));
  EXPECT_EQ(Bytes(a.begin() + 8, a.begin() + 20), (Bytes{192, 168, 10, 7, 255, 255, 255, 0, 192, 168, 10, 254}));
  // The six MAC bytes are 0x02, the last three address bytes, then port 502 as 0x01F6, high byte
  // first.
  EXPECT_EQ(Bytes(a.begin() + 20, a.begin() + 26), (Bytes{0x02, 168, 10, 7, 0x01, 0xF6}));
  // Body offsets 22 and 23 carry product code 0x3171 low byte first.
  EXPECT_EQ(a[8 + 22], 0x71);  // product code low byte first
  EXPECT_EQ(a[8 + 23], 0x31);
  EXPECT_FALSE(IdentityFor("not-an-address", 502, 1));
  EXPECT_TRUE(IsDiscoveryRequest(kSearch));
  // The first 16 bytes of an answer must not pass as a search, so one responder's answers never
  // draw answers.
  EXPECT_FALSE(IsDiscoveryRequest(Bytes(a.begin(), a.begin() + 16)));
}

TEST(DiscoveryAnswerTest, FaultSwitchesShapeTheAnswers) {
  const DiscoveryIdentity id = *IdentityFor("10.0.0.1", 502, 1);
  struct Case {
    const char* name;
    const char* value;
    size_t count;
    size_t size;
    uint8_t sixth_byte;
  };
  // short-answer 24 cuts the body to 24 bytes, wrong-prefix turns header byte 5 from 0x80 to 0x81,
  // and duplicate-answers 2 sends the answer plus two copies, three in all.
  for (const Case& c : {Case{"short-answer", "24", 1, 8 + 24, 0x80}, Case{"wrong-prefix", "on", 1, 8 + 256, 0x81},
                        Case{"duplicate-answers", "2", 3, 8 + 256, 0x80}}) {
    FaultSwitches faults;
    ASSERT_EQ(ApplyFaultSetting(faults, c.name, c.value), std::nullopt) << c.name;
    EXPECT_TRUE(faults.Any()) << c.name;
    const auto answers = DiscoveryAnswers(id, faults);
    ASSERT_EQ(answers.size(), c.count) << c.name;
    for (const Bytes& a : answers) {
      EXPECT_EQ(a.size(), c.size) << c.name;
      EXPECT_EQ(a[5], c.sixth_byte) << c.name;
    }
  }
  FaultSwitches faults;
  // A body cannot be cut to more than its 256 bytes, and a negative duplicate count is refused.
  EXPECT_NE(ApplyFaultSetting(faults, "short-answer", "257"), std::nullopt);
  EXPECT_NE(ApplyFaultSetting(faults, "duplicate-answers", "-1"), std::nullopt);
}

// A scanning PC: a UDP socket on 127.0.0.1 that broadcasts the search.
class Scanner {
 public:
  Scanner() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  }
  ~Scanner() { close(fd_); }

  void Search(uint16_t port, const Bytes& datagram = kSearch) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
    ASSERT_EQ(sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }

  // Datagrams with their source addresses until the line stays quiet for quiet_ms.
  std::vector<std::pair<std::string, Bytes>> Collect(int quiet_ms = 300) {
    std::vector<std::pair<std::string, Bytes>> got;
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      // Each datagram restarts the quiet_ms wait, so the loop ends only after a quiet spell or a
      // receive error.
      if (poll(&p, 1, quiet_ms) <= 0) return got;
      // 600 bytes hold a whole 264-byte answer; the buffer is cut to the length received.
      Bytes buffer(600);
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) return got;
      buffer.resize(static_cast<size_t>(n));
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      got.emplace_back(text, std::move(buffer));
    }
  }

 private:
  int fd_ = -1;
};

TEST(DiscoveryResponderTest, EveryStationAnswersFromItsOwnAddress) {
  DiscoveryResponder responder;
  // Port 0 lets the responder take a free port, which Port() then gives the scanner.
  ASSERT_EQ(responder.Open(0), std::nullopt);
  std::vector<std::shared_ptr<Station>> stations;
  for (int i = 1; i <= 3; ++i) {
    stations.push_back(MakeStation(StandardConfig()));
    responder.AddStation(stations.back(), *IdentityFor("127.0.0." + std::to_string(i), 1502, 0x3301));
  }
  // Station 3 is silenced before the responder starts, so only two answers may come.
  ASSERT_EQ(stations[2]->ApplyFault("silence", "on"), std::nullopt);
  ASSERT_EQ(responder.Start(), std::nullopt);

  Scanner scanner;
  // A datagram that is not a search gets no answer and is not counted, so Searches() ends at 1.
  scanner.Search(responder.Port(), Bytes{0x01, 0x02, 0x03});  // not a search: no answer
  scanner.Search(responder.Port());
  const auto answers = scanner.Collect();
  // Stopped once the line has stayed quiet, before the answers are checked.
  responder.Stop();

  ASSERT_EQ(answers.size(), 2u);  // the silent station stays silent
  std::set<std::string> sources;
  for (const auto& [source, datagram] : answers) {
    sources.insert(source);
    ASSERT_EQ(datagram.size(), 264u);
    // Each answer's body starts with the address of the station it came from.
    EXPECT_EQ(kestrion::StrFormat("%u.%u.%u.%u", datagram[8], datagram[9], datagram[10], datagram[11]), source);
  }
  EXPECT_EQ(sources, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
  EXPECT_EQ(responder.Searches(), 1u);
}

}  // namespace
}  // namespace stationsim::test
