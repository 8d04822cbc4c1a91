// The threads that monitor. One loop thread serves every running instance of
// a clock: each instance's monitoring runs as a task on a stack of its own
// and keeps the plain, blocking shape of its cycle. Where the cycle would
// block — a socket or serial port not ready, the line's silence, the sleep
// until the next tick — the task hands the thread back to the loop, which
// waits for all of them at once (one epoll set, one timer heap) and resumes
// whichever is due. A poll therefore costs its sends and receives, and no
// thread wake-up per instance.
//
// The waiting functions below work on any thread: on a loop task they yield,
// elsewhere (the one-shot operations on the caller's thread) they block.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "mono_clock.h"

namespace tidewire {

using SteadyTime = std::chrono::steady_clock::time_point;

// Waits until fd reports one of events (POLLIN, POLLOUT) or deadline passes:
// the events seen (poll's revents, >0), 0 when it timed out, or -errno.
// drained: the caller's last read found fd empty, so only what arrives from
// now on can make it ready (saves asking fd for its state first).
int WaitForDescriptor(int fd, short events, SteadyTime deadline, bool drained = false);
// Waits until deadline on the steady clock.
void SleepUntilSteady(SteadyTime deadline);
// Called before fd, once waited on, is closed (its number may be reused).
void ReleaseDescriptor(int fd);

class MonitorLoop {
 public:
  class Task;

  // The loop serving the instances of clock; made on first use and ended
  // (its thread joined) when the last holder lets go.
  static std::shared_ptr<MonitorLoop> For(MonoClock& clock);

  explicit MonitorLoop(MonoClock& clock);
  ~MonitorLoop();
  MonitorLoop(const MonitorLoop&) = delete;
  MonitorLoop& operator=(const MonitorLoop&) = delete;

  // Runs body as a task of the loop; the task ends when body returns.
  std::shared_ptr<Task> Start(std::function<void()> body);
  // Ends a sleep of task early (SleepUntil returns); a task that does not
  // sleep returns from its next SleepUntil at once.
  void Wake(const std::shared_ptr<Task>& task);
  // Returns once task has ended. From another task of the loop, that task
  // waits (the loop goes on); from any other thread the caller blocks.
  void Join(const std::shared_ptr<Task>& task);

  // The task running on this thread; null outside a loop task.
  static Task* Current();
  // In a task: sleeps until deadline on the loop's clock, or a Wake().
  void SleepUntil(MonoClock::TimePoint deadline);

 private:
  friend int WaitForDescriptor(int, short, SteadyTime, bool);
  friend void SleepUntilSteady(SteadyTime);
  friend void ReleaseDescriptor(int);

  struct Timer {
    std::chrono::nanoseconds at;  // since the epoch of its clock
    uint64_t sequence;
    Task* task;
    bool operator>(const Timer& other) const { return at > other.at; }
  };
  using TimerHeap = std::priority_queue<Timer, std::vector<Timer>, std::greater<>>;

  void Run();
  // Where a task's stack begins: runs the body, then leaves for good.
  static void Entry(void* task);
  void TakeRequests();
  void FireTimers(TimerHeap& heap, std::chrono::nanoseconds now);
  void WaitForEvents();
  void Resume(Task& task);
  void Finish(Task& task);
  // In a task: gives the thread back to the loop until the task is resumed.
  void Suspend(Task& task);
  void AddTimer(TimerHeap& heap, Task& task, std::chrono::nanoseconds at);
  int WaitDescriptor(Task& task, int fd, short events, SteadyTime deadline, bool drained);
  void SleepSteady(Task& task, SteadyTime deadline);
  void Release(Task& task, int fd);
  void MakeReady(Task& task);

  MonoClock& clock_;
  const bool steady_;  // the clock is the steady clock: one time domain
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::thread thread_;

  // Shared with other threads.
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<std::shared_ptr<Task>> started_;  // not yet taken in by the loop
  std::vector<std::shared_ptr<Task>> wakes_;
  bool quit_ = false;
  std::atomic<bool> requests_{false};  // started_, wakes_ or quit_ wait for the loop

  // The loop thread's own.
  std::vector<std::shared_ptr<Task>> tasks_;
  std::vector<Task*> ready_;
  TimerHeap clock_timers_;   // sleeps on the loop's clock
  TimerHeap steady_timers_;  // descriptor deadlines and line silences
  uint64_t next_sequence_ = 1;
  int descriptor_waits_ = 0;
};

}  // namespace tidewire
