#include "mono_clock.h"

#include <condition_variable>
#include <mutex>

namespace tidewire {
namespace {

class SteadyMonoClock : public MonoClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  void SleepUntil(TimePoint deadline, const std::function<bool()>& woken) override {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, deadline, woken);
  }

  void Wake() override {
    // Taking the lock orders the caller's change of what woken() reads before
    // a sleeper's next check.
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace

MonoClock& SteadyClock() {
  // Never destroyed: monitoring threads may still sleep while the library unloads.
  static SteadyMonoClock* clock = new SteadyMonoClock;
  return *clock;
}

}  // namespace tidewire
