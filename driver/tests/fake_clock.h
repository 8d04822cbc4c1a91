// A clock that stands still until the test moves it. A monitoring thread that
// sleeps on it wakes when the test advances time past its deadline; RunFor
// steps from deadline to deadline and waits after each step until the thread
// sleeps again, so the monitoring cycle and every reconnect period run at once
// and in a fixed order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

#include "mono_clock.h"

namespace tidewire::test {

class FakeClock : public MonoClock {
 public:
  FakeClock() : now_(TimePoint{} + std::chrono::hours(1)) {}

  TimePoint Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  void SleepUntil(TimePoint deadline, const std::function<bool()>& woken) override {
    std::unique_lock lock(mutex_);
    const auto it = deadlines_.insert(deadline);
    changed_.notify_all();
    wake_.wait(lock, [&] { return now_ >= deadline || woken(); });
    deadlines_.erase(it);
    changed_.notify_all();
  }

  void Wake() override {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }

  // Moves time on without waiting for anyone.
  void Advance(Duration by) {
    std::lock_guard lock(mutex_);
    now_ += by;
    wake_.notify_all();
  }

  // Runs sleepers threads (one per running instance) for the given time.
  // False when they did not settle (a thread that never sleeps again).
  bool RunFor(Duration span, size_t sleepers = 1) {
    const TimePoint until = Now() + span;
    while (true) {
      if (!Settle(sleepers)) return false;
      std::lock_guard lock(mutex_);
      if (now_ >= until) return true;
      now_ = std::min(until, *deadlines_.begin());
      wake_.notify_all();
    }
  }

  // Waits (in real time, a few seconds at most) until sleepers threads sleep
  // with their deadlines still ahead.
  bool Settle(size_t sleepers = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return deadlines_.size() >= sleepers && *deadlines_.begin() > now_;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable changed_;
  TimePoint now_;
  std::multiset<TimePoint> deadlines_;
};

}  // namespace tidewire::test
