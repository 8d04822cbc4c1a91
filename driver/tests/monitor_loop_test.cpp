// The monitoring loop: tasks that wait hand the thread to the others, and a
// wait sees data that an earlier read left behind.
#include "monitor_loop.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tidewire {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Pipe {
 public:
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    close(read_);
    close(write_);
  }
  int read_end() const { return read_; }
  int write_end() const { return write_; }

 private:
  int read_ = -1;
  int write_ = -1;
};

// What the tasks did, in order.
class Journal {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(MonitorLoop, TasksTakeTurnsWhileOneWaitsForItsDescriptor) {
  MonitorLoop loop(SteadyClock());
  Pipe pipe;
  Journal journal;
  auto reader = loop.Start([&] {
    journal.Add("reader waits");
    const int ready = WaitForDescriptor(pipe.read_end(), POLLIN, Clock::now() + 5s);
    journal.Add(ready > 0 && (ready & POLLIN) ? "reader woken" : "reader timed out");
  });
  auto writer = loop.Start([&] {
    // On the same thread: the reader's wait must have let this task run.
    SleepUntilSteady(Clock::now() + 20ms);
    journal.Add("writer writes");
    const char byte = 'x';
    EXPECT_EQ(write(pipe.write_end(), &byte, 1), 1);
  });
  loop.Join(writer);
  loop.Join(reader);
  EXPECT_EQ(journal.lines(),
            (std::vector<std::string>{"reader waits", "writer writes", "reader woken"}));
}

TEST(MonitorLoop, AWaitSeesWhatAnEarlierReadLeftUnread) {
  MonitorLoop loop(SteadyClock());
  Pipe pipe;
  const char frame[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(write(pipe.write_end(), frame, sizeof frame), 8);
  std::chrono::milliseconds second_wait{};
  int second_ready = 0;
  auto task = loop.Start([&] {
    char part[8];
    // A serial line reads a reply in pieces: the first two bytes, then the rest.
    ASSERT_GT(WaitForDescriptor(pipe.read_end(), POLLIN, Clock::now() + 1s), 0);
    ASSERT_EQ(read(pipe.read_end(), part, 2), 2);
    const auto start = Clock::now();
    second_ready = WaitForDescriptor(pipe.read_end(), POLLIN, start + 1s);
    second_wait = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  });
  loop.Join(task);
  EXPECT_GT(second_ready, 0);
  EXPECT_LT(second_wait, 500ms);
}

TEST(MonitorLoop, WakeEndsASleepAndJoinFromATaskLetsTheLoopGoOn) {
  MonitorLoop loop(SteadyClock());
  Journal journal;
  auto sleeper = loop.Start([&] {
    loop.SleepUntil(SteadyClock().Now() + 1h);
    journal.Add("sleeper woken");
  });
  auto waker = loop.Start([&] {
    loop.Wake(sleeper);
    // The sleeper ends on this same thread while this task waits for it.
    loop.Join(sleeper);
    journal.Add("waker joined");
  });
  loop.Join(waker);
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"sleeper woken", "waker joined"}));
}

}  // namespace
}  // namespace tidewire
