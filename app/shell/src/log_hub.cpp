#include "shell/log_hub.h"

#include <algorithm>
#include <utility>

namespace kestrion {

namespace {

constexpr size_t kMaxReservedEntries = 16384;

}  // namespace

LogHub::LogHub(const Clock& clock) : clock_(clock) {}

int LogHub::WriteLog(int category, std::string_view source, std::string_view message) {
  if (shutdown_.load(std::memory_order_acquire)) {
    return 1;
  }
  LogEntry entry{category, std::string(source), std::string(message), clock_.Now()};
  bool was_empty = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    was_empty = queue_.empty();
    queue_.push_back(std::move(entry));
  }
  if (was_empty) {
    // Held while the callback runs, so that once SetWakeCallback returns no
    // thread is still inside the previous callback.
    std::lock_guard<std::mutex> lock(wake_mutex_);
    if (wake_) {
      wake_();
    }
  }
  return 0;
}

void LogHub::SetWakeCallback(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(wake_mutex_);
  wake_ = std::move(wake);
}

std::vector<LogEntry> LogHub::TakeAll() {
  // The queue left behind gets the room of the last batch, allocated outside
  // the lock, so that writers seldom grow it while holding the lock.
  std::vector<LogEntry> taken;
  taken.reserve(std::min(last_batch_size_.load(std::memory_order_relaxed), kMaxReservedEntries));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(queue_);
  }
  last_batch_size_.store(taken.size(), std::memory_order_relaxed);
  return taken;
}

void LogHub::SetShutdown(bool shutdown) { shutdown_.store(shutdown, std::memory_order_release); }

}  // namespace kestrion
