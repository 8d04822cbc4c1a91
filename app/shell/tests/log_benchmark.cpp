// Measures the cost of the log path: one WriteLog call from a worker thread
// while a consumer drains, and the handling of a 10,000-entry batch with the
// file on. Prints the figures; asserts nothing.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "shell/log_panel.h"

namespace {

using namespace kestrion;
using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::nanoseconds;

// Fractional microseconds, so sub-microsecond calls keep their decimals.
double Micros(nanoseconds ns) { return duration<double, std::micro>(ns).count(); }

struct CallStats {
  double mean_us;
  double p50_us;
  double p99_us;
  double p999_us;
  double max_us;
};

// Sorts the caller's vector in place and needs at least one sample. A quantile takes index
// floor(q·n), clamped to n−1, e.g. n = 200000 and q = 0.999 give index 199800.
CallStats Summarise(std::vector<nanoseconds>& samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) {
    return Micros(samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]);
  };
  const nanoseconds total = std::accumulate(samples.begin(), samples.end(), nanoseconds(0));
  return {Micros(total) / samples.size(), at(0.50), at(0.99), at(0.999), Micros(samples.back())};
}

// One worker writing at a steady rate (per_second) for the given time while the
// consumer drains every drain_period: the cost seen by a busy driver thread.
void BenchPacedWriteLog(int per_second, std::chrono::milliseconds length,
                        std::chrono::microseconds drain_period) {
  SystemClock clock;
  LogHub hub(clock);
  std::atomic<bool> done{false};
  // Only the consumer thread adds to drained; it is read after join, so no atomic is needed.
  size_t drained = 0;
  std::thread consumer([&] {
    while (!done.load()) {
      drained += hub.TakeAll().size();
      std::this_thread::sleep_for(drain_period);
    }
    drained += hub.TakeAll().size();
  });
  std::vector<nanoseconds> samples;
  // The product is taken in 64 bits before dividing: 10000 × 2000 / 1000 = 20000 calls.
  const int total = static_cast<int>(static_cast<int64_t>(per_second) * length.count() / 1000);
  samples.reserve(total);
  // Ten entries every millisecond-ish tick, as a polling driver would write them.
  const int per_tick = std::max(1, per_second / 1000);
  const auto begin = Clock::now();
  for (int i = 0; i < total; ++i) {
    // The first call of each tick sleeps until begin + tick ms, e.g. i = 30 waits for 3 ms. A late
    // loop does not sleep, so it catches up in a burst.
    if (i % per_tick == 0) {
      std::this_thread::sleep_until(begin + std::chrono::microseconds(1000LL * (i / per_tick)));
    }
    // The message is built outside the timed span, so only WriteLog is measured.
    const std::string message = "Slot 3 read timeout, retry " + std::to_string(i) + " of 3";
    const auto start = Clock::now();
    hub.WriteLog(2, "Driver", message);
    samples.push_back(Clock::now() - start);
  }
  // Set only after the last write; the consumer's final TakeAll after its loop collects what is
  // still queued.
  done = true;
  consumer.join();
  const CallStats stats = Summarise(samples);
  std::printf(
      "WriteLog, paced %d/s for %lld ms, drain every %lld us: mean %.3f us, p50 %.3f us, "
      "p99 %.3f us, p99.9 %.3f us, max %.1f us (%zu drained)\n",
      per_second, static_cast<long long>(length.count()),
      static_cast<long long>(drain_period.count()), stats.mean_us, stats.p50_us, stats.p99_us,
      stats.p999_us, stats.max_us, drained);
}

// producers threads each time every WriteLog call; one consumer takes the
// queue every drain_period, as the window's timer does.
void BenchWriteLog(int producers, int calls_per_thread, std::chrono::microseconds drain_period) {
  SystemClock clock;
  LogHub hub(clock);
  std::atomic<bool> done{false};
  size_t drained = 0;
  std::thread consumer([&] {
    while (!done.load()) {
      drained += hub.TakeAll().size();
      std::this_thread::sleep_for(drain_period);
    }
    drained += hub.TakeAll().size();
  });

  // One vector per producer, so threads never share a sample buffer; they are merged only after
  // every join.
  std::vector<std::vector<nanoseconds>> samples(producers);
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&, p] {
      std::vector<nanoseconds>& mine = samples[p];
      mine.reserve(calls_per_thread);
      const std::string source = "Driver" + std::to_string(p);
      for (int i = 0; i < calls_per_thread; ++i) {
        const std::string message = "Slot 3 read timeout, retry " + std::to_string(i) + " of 3";
        const auto start = Clock::now();
        hub.WriteLog(2, source, message);
        mine.push_back(Clock::now() - start);
      }
    });
  }
  // Producers are joined before done is set, so the consumer's last drain sees every write.
  for (std::thread& t : threads) t.join();
  done = true;
  consumer.join();

  std::vector<nanoseconds> all;
  for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
  const CallStats stats = Summarise(all);
  std::printf(
      "WriteLog, %d producer(s) x %d calls, drain every %lld us: mean %.3f us, p50 %.3f us, "
      "p99 %.3f us, p99.9 %.3f us, max %.1f us (%zu drained)\n",
      producers, calls_per_thread, static_cast<long long>(drain_period.count()), stats.mean_us,
      stats.p50_us, stats.p99_us, stats.p999_us, stats.max_us, drained);
}

void BenchHandleAll(int entries, int runs) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kestrion_logbench_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, hence the writable pattern.data().
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return;
  }
  const std::filesystem::path folder = pattern;
  SystemClock clock;
  LogFile file(clock);
  file.SetProgramFolder(folder);
  // 100 MB keeps the limit well above what one run writes.
  file.SetSizeLimitMb(100);
  LogPanel panel;
  LogRouter router(panel, file);
  LogSwitches switches;  // General and Error to window and file, 1000 rows
  switches.wnd_communication = switches.file_communication = true;

  std::vector<double> millis;
  for (int run = 0; run < runs; ++run) {
    std::vector<LogEntry> batch;
    batch.reserve(entries);
    for (int i = 0; i < entries; ++i) {
      // Levels cycle 0–3, so every category appears in the batch; the batch is built outside the
      // timed span.
      batch.push_back(LogEntry{i % 4, "Driver", "Slot 3 read timeout, retry " + std::to_string(i),
                               clock.Now()});
    }
    const auto start = Clock::now();
    router.HandleAll(batch, switches);
    millis.push_back(duration<double, std::milli>(Clock::now() - start).count());
  }
  std::error_code ec;
  uintmax_t bytes = 0;
  // The error_code form means an unreadable log folder just leaves the byte count at 0 instead of
  // throwing.
  for (const auto& e : std::filesystem::directory_iterator(file.LogFolder(), ec)) {
    bytes += e.file_size();
  }
  std::printf(
      "HandleAll, %d entries, file on, %d runs: first %.2f ms, min %.2f ms, max %.2f ms "
      "(%.3f us per entry at min; %ju bytes written)\n",
      entries, runs, millis.front(), *std::min_element(millis.begin(), millis.end()),
      *std::max_element(millis.begin(), millis.end()),
      *std::min_element(millis.begin(), millis.end()) * 1000.0 / entries, bytes);
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

int main() {
  // 20000 paced calls with a slow 50 ms drain, so the queue grows between takes.
  BenchPacedWriteLog(10000, std::chrono::milliseconds(2000), std::chrono::microseconds(50000));
  BenchWriteLog(1, 200000, std::chrono::microseconds(1000));
  // Same load as the line above, but with a 50 ms drain instead of 1 ms, to show the effect of a
  // deeper queue.
  BenchWriteLog(1, 200000, std::chrono::microseconds(50000));
  // Four threads of 50000 calls match the single-thread total of 200000, so only contention
  // differs.
  BenchWriteLog(4, 50000, std::chrono::microseconds(1000));
  BenchHandleAll(10000, 5);
  return 0;
}
