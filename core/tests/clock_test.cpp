/*
 * Tests ToLocalTime, LocalMidnight and ManualClock with time zones set through TZ in POSIX rule
 * form, so results do not depend on the machine's zone files. The cases include an instant just
 * before the epoch and both daylight-saving changes in central Europe.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kestrion {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Sets TZ (POSIX rules, no time zone files needed) and restores it afterwards.
class TimeZone {
 public:
  // tzset makes the C library reread TZ. The destructor restores the old value, or unsets TZ if
  // there was none. Both calls change the whole process.
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// One hour ahead of UTC (POSIX writes the sign reversed). Daylight time runs from the last Sunday
// of March at the default 02:00 to the last Sunday of October at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TimePoint At(int64_t unix_seconds, int64_t millis = 0) {
  return TimePoint(seconds(unix_seconds)) + milliseconds(millis);
}

TEST(ToLocalTime, BrokenDownLocalTimeWithMilliseconds) {
  struct Case {
    const char* tz;
    TimePoint when;
    int year, month, day, hour, minute, second, millis, isdst;
  };
  // KST-9 is UTC+9, so 1700000000 (22:13:20 UTC on 14 November) reads as 07:13:20 on the 15th.
  // At(0, -1) is one millisecond before the epoch and must give 999 milliseconds in the previous
  // second, not -1.
  const Case cases[] = {
      {"KST-9", At(1700000000, 123), 2023, 11, 15, 7, 13, 20, 123, 0},
      {"UTC0", At(0, -1), 1969, 12, 31, 23, 59, 59, 999, 0},
      {kCentralEurope, At(1711879200, 5), 2024, 3, 31, 12, 0, 0, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    TimeZone zone(c.tz);
    const LocalTime local = ToLocalTime(c.when);
    EXPECT_EQ(local.tm.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm.tm_mon + 1, c.month);
    EXPECT_EQ(local.tm.tm_mday, c.day);
    EXPECT_EQ(local.tm.tm_hour, c.hour);
    EXPECT_EQ(local.tm.tm_min, c.minute);
    EXPECT_EQ(local.tm.tm_sec, c.second);
    EXPECT_EQ(local.milliseconds, c.millis);
    EXPECT_EQ(local.tm.tm_isdst, c.isdst);
  }
}

TEST(LocalMidnight, StartOfTheLocalDayAcrossDaylightSavingChanges) {
  struct Case {
    const char* tz;
    TimePoint when;
    TimePoint midnight;
  };
  // For KST, 1699974000 is 15:00 UTC, which is local midnight, 7h13m20s before 1700000000. The
  // spring-forward day puts midnight 11 hours before noon (39600 s), and the fall-back day puts it
  // 13 hours before noon (46800 s).
  const Case cases[] = {
      {"KST-9", At(1700000000, 999), At(1699974000)},
      {"KST-9", At(1699974000), At(1699974000)},       // midnight itself
      {"KST-9", At(1699973999), At(1699887600)},       // one second before
      {kCentralEurope, At(1711879200), At(1711839600)},  // spring forward: noon CEST, midnight CET
      {kCentralEurope, At(1730026800), At(1729980000)},  // fall back: noon CET, midnight CEST
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " +
                 std::to_string(std::chrono::system_clock::to_time_t(c.when)));
    TimeZone zone(c.tz);
    EXPECT_EQ(LocalMidnight(c.when), c.midnight);
  }
}

// The clock moves only on Advance or Set, and Set may move it backwards.
TEST(ManualClock, StaysWhereSet) {
  ManualClock clock(At(100));
  clock.Advance(seconds(5));
  EXPECT_EQ(clock.Now(), At(105));
  clock.Set(At(7));
  EXPECT_EQ(clock.Now(), At(7));
}

}  // namespace
}  // namespace kestrion
