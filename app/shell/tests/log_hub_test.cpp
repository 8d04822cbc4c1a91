/*
 * Tests LogHub, the queue between code that writes log entries and a consumer that drains it with
 * TakeAll. WriteLog stamps each entry with the injected clock and keeps its own copies of the
 * strings. It returns 0 when the entry is queued and 1 when it is dropped during shutdown. The
 * wake callback fires only when the queue goes from empty to non-empty. The last two tests use
 * real threads: one checks that clearing the callback waits for a running call, the other that
 * concurrent writers and a draining consumer lose nothing and keep each thread's order.
 */
#include "shell/log_hub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace kestrion {
namespace {

using std::chrono::milliseconds;

TEST(LogHubTest, QueuesCopiesWithTheTimeOfTheCall) {
  // A ManualClock fixes the stamp so `when` can be compared exactly.
  ManualClock clock(TimePoint(std::chrono::seconds(1'000'000)));
  LogHub hub(clock);
  std::string source = "Driver";
  std::string message = "first";
  EXPECT_EQ(hub.WriteLog(2, source, message), 0);
  // Changing the caller's strings after the call shows that the hub stored copies.
  source = "XXXXXX";
  message = "XXXXX";
  clock.Advance(milliseconds(250));
  EXPECT_EQ(hub.WriteLog(4, "Kestrion", "second"), 0);

  const std::vector<LogEntry> taken = hub.TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].category, 2);
  EXPECT_EQ(taken[0].source, "Driver");
  EXPECT_EQ(taken[0].message, "first");
  EXPECT_EQ(taken[0].when, TimePoint(std::chrono::seconds(1'000'000)));
  EXPECT_EQ(taken[1].category, 4);
  EXPECT_EQ(taken[1].message, "second");
  EXPECT_EQ(taken[1].when, TimePoint(std::chrono::seconds(1'000'000)) + milliseconds(250));
  EXPECT_TRUE(hub.TakeAll().empty());
}

TEST(LogHubTest, WakesOnlyWhenTheQueueBecomesNonEmpty) {
  SystemClock clock;
  LogHub hub(clock);
  int wakes = 0;
  hub.SetWakeCallback([&] { ++wakes; });
  hub.WriteLog(1, "a", "1");
  hub.WriteLog(1, "a", "2");
  hub.WriteLog(1, "a", "3");
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(hub.TakeAll().size(), 3u);
  // TakeAll emptied the queue, so this write wakes again.
  hub.WriteLog(1, "a", "4");
  EXPECT_EQ(wakes, 2);

  // An empty function clears the callback; later writes still queue but call nothing.
  hub.SetWakeCallback({});
  hub.TakeAll();
  hub.WriteLog(1, "a", "5");
  EXPECT_EQ(wakes, 2);
}

TEST(LogHubTest, ShutdownDropsEntriesUntilCleared) {
  SystemClock clock;
  LogHub hub(clock);
  int wakes = 0;
  hub.SetWakeCallback([&] { ++wakes; });

  hub.SetShutdown(true);
  EXPECT_TRUE(hub.IsShutdown());
  // While shut down, WriteLog returns 1, stores nothing and does not wake.
  EXPECT_EQ(hub.WriteLog(0, "Kestrion", "dropped"), 1);
  EXPECT_TRUE(hub.TakeAll().empty());
  EXPECT_EQ(wakes, 0);

  // Clearing the flag restores normal queuing and waking.
  hub.SetShutdown(false);
  EXPECT_EQ(hub.WriteLog(0, "Kestrion", "kept"), 0);
  const std::vector<LogEntry> taken = hub.TakeAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].message, "kept");
  EXPECT_EQ(wakes, 1);
}

TEST(LogHubTest, ClearingTheWakeCallbackWaitsForARunningCall) {
  SystemClock clock;
  LogHub hub(clock);
  std::atomic<bool> in_callback{false};
  std::atomic<bool> release{false};
  hub.SetWakeCallback([&] {
    in_callback = true;
    while (!release) std::this_thread::yield();
  });
  // The writer stays inside the callback until release is set; the main thread waits for
  // in_callback so the clearer starts only during that call.
  std::thread writer([&] { hub.WriteLog(1, "w", "m"); });
  while (!in_callback) std::this_thread::yield();

  std::atomic<bool> cleared{false};
  std::thread clearer([&] {
    hub.SetWakeCallback({});
    cleared = true;
  });
  // 50 ms gives SetWakeCallback time to return if it did not wait; cleared still being false shows
  // that it blocked.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(cleared) << "the callback was replaced while still running";
  release = true;
  clearer.join();
  writer.join();
  EXPECT_TRUE(cleared);
}

// Long enough to live on the heap, so a torn copy would show.
std::string ThreadMessage(int thread, int seq) {
  return "thread " + std::to_string(thread) + " entry " + std::to_string(seq) +
         " of a message long enough to be allocated";
}

// Many writers and a consumer draining at the same time: every entry arrives
// once, whole, and in its thread's order.
TEST(LogHubTest, ConcurrentWritersLoseNothingAndKeepTheirOrder) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  SystemClock clock;
  LogHub hub(clock);
  std::atomic<int> wakes{0};
  hub.SetWakeCallback([&] { wakes.fetch_add(1, std::memory_order_relaxed); });

  std::vector<LogEntry> taken;
  std::atomic<bool> writers_done{false};
  std::thread consumer([&] {
    // The consumer drains while the writers run, then once more after they finish to catch entries
    // queued after its last pass.
    while (!writers_done.load()) {
      for (LogEntry& e : hub.TakeAll()) taken.push_back(std::move(e));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (LogEntry& e : hub.TakeAll()) taken.push_back(std::move(e));
  });

  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&hub, t] {
      const std::string source = "thread-" + std::to_string(t);
      for (int i = 0; i < kPerThread; ++i) {
        // ASSERT_EQ in this lambda returns only from the lambda, but gtest still records the
        // failure.
        ASSERT_EQ(hub.WriteLog(1 + (i % 3), source, ThreadMessage(t, i)), 0);
      }
    });
  }
  for (std::thread& w : writers) w.join();
  writers_done = true;
  consumer.join();

  ASSERT_EQ(taken.size(), static_cast<size_t>(kThreads * kPerThread));
  // next[t] counts the entries seen from thread t, so each message must carry its thread's next
  // sequence number; interleaving between threads is allowed.
  std::vector<int> next(kThreads, 0);
  for (const LogEntry& e : taken) {
    int t = -1;
    ASSERT_EQ(std::sscanf(e.source.c_str(), "thread-%d", &t), 1) << e.source;
    ASSERT_TRUE(t >= 0 && t < kThreads) << e.source;
    const int seq = next[t]++;
    ASSERT_EQ(e.message, ThreadMessage(t, seq)) << "from " << e.source;
    ASSERT_EQ(e.category, 1 + (seq % 3));
  }
  // Only a lower bound is checked, because how often the queue empties depends on timing.
  EXPECT_GE(wakes.load(), 1);
}

}  // namespace
}  // namespace kestrion
