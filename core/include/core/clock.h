// Time as an interface where it matters (log rotation, old-log purge, timers),
// so that tests can set it.
#pragma once

#include <chrono>
#include <ctime>

namespace kestrion {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
};

class SystemClock : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stays where a test puts it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(TimePoint now = {}) : now_(now) {}
  TimePoint Now() const override { return now_; }
  void Set(TimePoint now) { now_ = now; }
  void Advance(std::chrono::system_clock::duration by) { now_ += by; }

 private:
  TimePoint now_;
};

// Broken-down local time of a time point (localtime_r), with milliseconds.
struct LocalTime {
  std::tm tm{};
  int milliseconds = 0;
};
LocalTime ToLocalTime(TimePoint when);

// Local midnight at the start of the day that holds when.
TimePoint LocalMidnight(TimePoint when);

}  // namespace kestrion
