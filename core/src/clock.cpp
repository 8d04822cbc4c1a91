/*
 * Splits system clock time points into local calendar fields plus milliseconds, and finds the time
 * point of local midnight on the same day.
 */
#include "core/clock.h"

namespace kestrion {

LocalTime ToLocalTime(TimePoint when) {
  using namespace std::chrono;
  // floor keeps the milliseconds in 0..999 for times before 1970 as well.
  const auto seconds = floor<std::chrono::seconds>(when);
  const std::time_t t = static_cast<std::time_t>(seconds.time_since_epoch().count());
  LocalTime local;
  localtime_r(&t, &local.tm);
  // The remainder after flooring is never negative: -0.25 s floors to -1 s, leaving 750 ms.
  local.milliseconds = static_cast<int>(duration_cast<milliseconds>(when - seconds).count());
  return local;
}

TimePoint LocalMidnight(TimePoint when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(when));
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // -1 lets mktime work out daylight saving for midnight itself instead of reusing the flag of the
  // given time.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace kestrion
