// Stations on a Modbus RTU pseudo-terminal line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "line_client.h"
#include "station_fixtures.h"
#include "stationsim/command_line.h"
#include "stationsim/rtu_line.h"

namespace stationsim::test {
namespace {

// Modbus RTU sends the CRC low byte first, so 0xCDC5 appears on the line as C5 CD after the
// request.
TEST(RtuCrcTest, MatchesPublishedFrames) {
  EXPECT_EQ(RtuCrc(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xCDC5);
  EXPECT_EQ(RtuCrc(Bytes{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), 0x8776);
  EXPECT_EQ(RtuCrc(Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x01}), 0xCA31);
}

// Three stations, all with StandardConfig, sit on one line at nodes 1, 2 and 5, each with its unit
// set to its node. The client opens the slave side of the line's pseudo-terminal only after
// Start() succeeds.
class RtuLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t node : {1, 2, 5}) {
      StationConfig config = StandardConfig();
      config.unit = node;
      stations_.push_back(MakeStation(config));
      // AddStation returns nullopt on success and an error otherwise. ASSERT stops SetUp on the
      // first refusal.
      ASSERT_EQ(line_.AddStation(stations_.back(), node), std::nullopt);
    }
    // SlavePath() names the terminal the client opens on the next line, so Start must come first.
    ASSERT_EQ(line_.Start(), std::nullopt);
    client_ = std::make_unique<LineClient>(line_.SlavePath());
  }
  // FC3 of the product code register.
  Bytes ProductCode(uint8_t node) { return client_->Ask(Framed({node, 0x03, 0x10, 0x02, 0x00, 0x01})); }

  // Declared before stations_ and client_, so it is destroyed after them.
  RtuLine line_;
  std::vector<std::shared_ptr<Station>> stations_;
  std::unique_ptr<LineClient> client_;
};

TEST_F(RtuLineTest, EachNodeAnswersItsOwnRequestsOnly) {
  // rfind with position 0 only matches at the start, so this checks that the path begins with
  // "/dev/pts/".
  EXPECT_EQ(line_.SlavePath().rfind("/dev/pts/", 0), 0u);
  for (uint8_t node : {1, 2, 5}) {
    const Bytes reply = ProductCode(node);
    EXPECT_EQ(reply, Framed({node, 0x03, 0x02, 0x33, 0x01})) << int(node);
    // The probe of a serial scan: FC4 of the same register.
    EXPECT_EQ(client_->Ask(Framed({node, 0x04, 0x10, 0x02, 0x00, 0x01})), Framed({node, 0x04, 0x02, 0x33, 0x01}))
        << int(node);
  }
  // Nodes without a station, including 247, the highest node AddStation accepts, get no reply at
  // all, and Ask returns empty.
  for (uint8_t node : {3, 4, 6, 247}) EXPECT_TRUE(ProductCode(node).empty()) << int(node);
  // Each of nodes 1 and 2 counts only the FC3 and FC4 requests addressed to it. Requests for other
  // nodes on the same line are not server messages for them.
  EXPECT_EQ(stations_[0]->Counters().server_messages, 2);
  EXPECT_EQ(stations_[1]->Counters().server_messages, 2);
}

TEST_F(RtuLineTest, ExceptionsWritesAndBroadcast) {
  // Illegal address: an exception frame of five bytes.
  EXPECT_EQ(client_->Ask(Framed({2, 0x04, 0xF0, 0x00, 0x00, 0x7D})), Framed({2, 0x84, 0x02}));
  // Write two registers of the adapter's parameters.
  EXPECT_EQ(client_->Ask(Framed({5, 0x10, 0x28, 0x11, 0x00, 0x02, 0x04, 0xAA, 0xBB, 0xCC, 0xDD})),
            Framed({5, 0x10, 0x28, 0x11, 0x00, 0x02}));
  // Parameters are kept in buffer byte order (low byte of each register first).
  EXPECT_EQ(stations_[2]->Parameters(0), (Bytes{0xBB, 0xAA, 0xDD, 0xCC}));
  // Node 1 still holds its defaults, so the write to node 5 reached only that station.
  EXPECT_EQ(stations_[0]->Parameters(0), (Bytes{0x01, 0x00, 0xE8, 0x03}));
  // A broadcast is executed by every station and answered by none.
  EXPECT_TRUE(client_->Ask(Framed({0, 0x10, 0x28, 0x11, 0x00, 0x02, 0x04, 1, 2, 3, 4})).empty());
  // The broadcast writes the registers 0x0102 and 0x0304 to node 0. Each station stores them low
  // byte first, which gives {2, 1, 4, 3}.
  for (const auto& s : stations_) EXPECT_EQ(s->Parameters(0), (Bytes{2, 1, 4, 3}));
}

TEST_F(RtuLineTest, CorruptedRequestsAreIgnored) {
  Bytes request = Framed({1, 0x03, 0x10, 0x02, 0x00, 0x01});
  // Flipping the top bit of the last CRC byte makes the CRC fail while the frame keeps its length.
  request.back() ^= 0x80;
  EXPECT_TRUE(client_->Ask(request).empty());
  // The line counts the frame and drops it before any station sees it, so station 1's bus_messages
  // stays 0.
  EXPECT_EQ(line_.CrcErrors(), 1u);
  EXPECT_EQ(stations_[0]->Counters().bus_messages, 0);
  // Proves that the bad frame left no partial input behind.
  EXPECT_FALSE(ProductCode(1).empty());  // the line recovers at the next frame
}

// Faults belong to single stations: node 2 answers with a wrong CRC, node 5 is silent, and node 1
// has no fault.
TEST_F(RtuLineTest, FaultSwitchesPerNode) {
  ASSERT_EQ(stations_[1]->ApplyFault("bad-crc", "on"), std::nullopt);
  ASSERT_EQ(stations_[2]->ApplyFault("silence", "on"), std::nullopt);
  const Bytes bad = ProductCode(2);
  // Seven bytes are unit, function, byte count, two data bytes and two CRC bytes. Only the CRC
  // differs from a normal reply.
  ASSERT_EQ(bad.size(), 7u);
  EXPECT_EQ(Bytes(bad.begin(), bad.begin() + 5), (Bytes{2, 0x03, 0x02, 0x33, 0x01}));
  EXPECT_FALSE(CrcHolds(bad));
  EXPECT_TRUE(ProductCode(5).empty());
  EXPECT_TRUE(CrcHolds(ProductCode(1)));
  // The delay is set while node 5 is still silent. Once silence is off, its reply must take at
  // least 80 ms.
  ASSERT_EQ(stations_[2]->ApplyFault("delay", "80"), std::nullopt);
  ASSERT_EQ(stations_[2]->ApplyFault("silence", "off"), std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(CrcHolds(ProductCode(5)));
  // Only a lower bound is checked, so a slow machine cannot fail this line.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

TEST(RtuLineSetupTest, RefusesBadOrTakenNodes) {
  RtuLine line;
  auto station = MakeStation(StandardConfig());
  EXPECT_EQ(line.AddStation(station, 1), std::nullopt);
  // Node 1 is already taken, so a second station there is refused.
  EXPECT_NE(line.AddStation(MakeStation(StandardConfig()), 1), std::nullopt);
  // Node 0 is the broadcast address used above, and node 248 is past 247. Both are refused.
  EXPECT_NE(line.AddStation(MakeStation(StandardConfig()), 0), std::nullopt);
  EXPECT_NE(line.AddStation(MakeStation(StandardConfig()), 248), std::nullopt);
}

// ParseCommandLine turns the flags into one station plan. RtuNodes then gives count consecutive
// nodes from unit: 4, 5 and 6 here.
TEST(RtuCommandLineTest, NodesOfAPlan) {
  std::string error;
  auto cl = ParseCommandLine({"--rtu", "--adapter", "ZX-3179", "--unit", "4", "--count", "3", "--bad-crc"}, &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->rtu);
  EXPECT_TRUE(cl->stations[0].faults.bad_crc);
  EXPECT_EQ(RtuNodes(cl->stations[0], &error), (std::vector<uint8_t>{4, 5, 6}));
  StationPlan plan;
  // A default plan yields the single node 1.
  EXPECT_EQ(RtuNodes(plan, &error), (std::vector<uint8_t>{1}));
  plan.unit = 246;
  plan.count = 3;
  // 246 with count 3 would need nodes up to 248, so RtuNodes returns no nodes and sets an error.
  EXPECT_TRUE(RtuNodes(plan, &error).empty());
  EXPECT_FALSE(error.empty());
  plan.unit = 0;
  plan.count = 1;
  // Unit 0 is refused even with a count of 1.
  EXPECT_TRUE(RtuNodes(plan, &error).empty());
}

}  // namespace
}  // namespace stationsim::test
