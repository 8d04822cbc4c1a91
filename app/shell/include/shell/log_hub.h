// The queue behind WriteLog: any thread writes, the user-interface thread drains.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/log.h"

namespace kestrion {

// One entry as written. The time is taken when WriteLog is called, so a busy
// window never shifts the time stamps.
struct LogEntry {
  int category = 0;
  std::string source;
  std::string message;
  TimePoint when;
};

class LogHub : public LogWriter {
 public:
  explicit LogHub(const Clock& clock);

  // Copies the strings, stamps the time and queues the entry. Returns 0 when
  // queued, 1 when dropped because the shutdown flag is set. No formatting and
  // no input or output happen here.
  int WriteLog(int category, std::string_view source, std::string_view message) override;

  // Called by the thread whose entry made the queue non-empty; the consumer uses
  // it to schedule one drain for a whole burst. Must be cheap and thread-safe,
  // and must not write log entries itself. Once SetWakeCallback returns, no
  // thread is still running the previous callback (an owner can clear it in its
  // destructor and be sure it is not called afterwards).
  void SetWakeCallback(std::function<void()> wake);

  // Takes every queued entry, in the order they were queued.
  std::vector<LogEntry> TakeAll();

  // From the confirmed close on, entries are dropped; cleared when the close is cancelled.
  void SetShutdown(bool shutdown);
  bool IsShutdown() const { return shutdown_.load(std::memory_order_acquire); }

 private:
  const Clock& clock_;
  std::atomic<bool> shutdown_{false};
  std::mutex mutex_;
  std::vector<LogEntry> queue_;
  std::atomic<size_t> last_batch_size_{0};  // room given to the queue after a TakeAll
  std::mutex wake_mutex_;                   // guards wake_ and is held while it runs
  std::function<void()> wake_;
};

}  // namespace kestrion
