// The driver's monotonic time: what the monitoring ticks and the reconnect
// timers measure. The library runs on the steady clock; tests give an instance
// a clock of their own and drive the monitoring cycle and every reconnect
// period without waiting.
#pragma once

#include <chrono>
#include <functional>

namespace tidewire {

class MonoClock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~MonoClock() = default;
  virtual TimePoint Now() const = 0;
  // Blocks until deadline has passed on this clock, or until woken() holds
  // after a Wake() (woken is also checked first).
  virtual void SleepUntil(TimePoint deadline, const std::function<bool()>& woken) = 0;
  // Makes every sleeper check its woken() again.
  virtual void Wake() = 0;
};

// The steady clock of the process (shared by every instance).
MonoClock& SteadyClock();

}  // namespace tidewire
