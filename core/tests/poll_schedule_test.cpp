// The strict poll count the monitoring benchmarks report.
#include "testing/poll_schedule.h"

#include <gtest/gtest.h>

namespace kestrion::test {
namespace {

// Polls are expected every 100 ms. A poll counts as on time when it is within 10 ms of its
// scheduled instant.
constexpr int64_t kPeriod = 100'000;   // microseconds
constexpr int64_t kTolerance = 10'000;

// Polls at begin + offsets.
std::vector<int64_t> At(std::initializer_list<int64_t> offsets) {
  std::vector<int64_t> t;
  // Offsets are added to 1 000 000, the begin time used below.
  for (int64_t o : offsets) t.push_back(1'000'000 + o);
  return t;
}

TEST(PollSchedule, EveryScheduledInstantCountsAgainstTheStationsOwnSchedule) {
  const int64_t begin = 1'000'000;
  const int64_t end = begin + 449'000;   // instants at 0, 100, 200, 300, 400 ms after the first poll
  struct Case {
    const char* what;
    std::vector<int64_t> polls;
    int64_t scheduled, seen, on_time;
  };
  // Drifting 4 ms a poll puts the fourth and fifth polls 12 and 16 ms late, beyond the 10 ms
  // tolerance, which leaves 3 on time. In the shifted case the poll at -30 ms lies before begin,
  // so the poll at 20 ms fixes the instants 20, 120, 220, 320 and 420 ms.
  const Case cases[] = {
      {"on schedule", At({0, 100'000, 200'000, 300'000, 400'000}), 5, 5, 5},
      {"one poll missing", At({0, 100'000, 300'000, 400'000}), 5, 4, 4},
      {"drifting 4 ms a poll", At({0, 104'000, 208'000, 312'000, 416'000}), 5, 5, 3},
      {"late once by 11 ms", At({0, 111'000, 200'000, 300'000, 400'000}), 5, 5, 4},
      {"schedule fixed by the first poll in the window", At({-30'000, 20'000, 120'000, 220'000, 320'000, 420'000}),
       5, 5, 5},
      {"silent", {}, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScheduleCounts counts = CountAgainstSchedule({c.polls}, begin, end, kPeriod, kTolerance);
    EXPECT_EQ(counts.scheduled, c.scheduled);
    EXPECT_EQ(counts.seen, c.seen);
    EXPECT_EQ(counts.on_time, c.on_time);
  }
  // Stations are counted each on their own schedule.
  const ScheduleCounts two =
      CountAgainstSchedule({At({0, 100'000, 200'000, 300'000, 400'000}), At({50'000, 150'000, 250'000, 350'000})},
                           begin, end, kPeriod, kTolerance);
  // The second station starts at 50 ms, so its instants at 50, 150, 250 and 350 ms fit before end,
  // but 450 ms does not. That gives 5 + 4 = 9 scheduled. Every poll lands exactly on its instant,
  // hence the median of 0.
  EXPECT_EQ(two.scheduled, 9);
  EXPECT_EQ(two.on_time, 9);
  EXPECT_EQ(two.median_us, 0);
}

}  // namespace
}  // namespace kestrion::test
