#include "monitor_loop.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <map>
#include <unordered_map>

#include "log_sink.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TIDEWIRE_TSAN 1
#endif
#if __has_feature(address_sanitizer)
#define TIDEWIRE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TIDEWIRE_TSAN 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TIDEWIRE_ASAN 1
#endif
#if defined(TIDEWIRE_TSAN)
#include <sanitizer/tsan_interface.h>
#endif
#if defined(TIDEWIRE_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tidewire {

namespace {

// A task's stack: the cycle, its log lines and the host's log callback run on it.
#if defined(TIDEWIRE_TSAN) || defined(TIDEWIRE_ASAN)
constexpr size_t kStackBytes = 1024 * 1024;
#else
constexpr size_t kStackBytes = 256 * 1024;
#endif
constexpr int kEventsPerWait = 64;
constexpr unsigned long kTimerSlackNs = 1000000;
const size_t kSteadyLoops = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);

thread_local MonitorLoop::Task* t_current = nullptr;

// Where a suspended stack left off. On x86-64 a switch saves and loads only
// what the calling convention keeps (no signal mask, so no system call); other
// machines use the C library's contexts.
#if defined(__x86_64__)
extern "C" void tidewire_switch_stack(void** save_sp, void* load_sp);
extern "C" void tidewire_stack_start();
asm(R"(
  .text
  .globl tidewire_switch_stack
  .hidden tidewire_switch_stack
  .type tidewire_switch_stack,@function
tidewire_switch_stack:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size tidewire_switch_stack,.-tidewire_switch_stack

  .globl tidewire_stack_start
  .hidden tidewire_stack_start
  .type tidewire_stack_start,@function
tidewire_stack_start:
  movq %r12, %rdi
  callq *%r13
  ud2
  .size tidewire_stack_start,.-tidewire_stack_start
)");

struct StackContext {
  void* sp = nullptr;
};

void SwitchStack(StackContext& from, StackContext& to) { tidewire_switch_stack(&from.sp, to.sp); }

// Makes a context that starts entry(argument) at the top of stack.
void PrepareStack(StackContext& context, void* stack, size_t size, void (*entry)(void*),
                  void* argument) {
  auto* sp = reinterpret_cast<uint64_t*>((reinterpret_cast<uintptr_t>(stack) + size) & ~uintptr_t{15});
  *--sp = reinterpret_cast<uint64_t>(&tidewire_stack_start);  // where the first switch returns to
  *--sp = 0;                                                  // rbp
  *--sp = 0;                                                  // rbx
  *--sp = reinterpret_cast<uint64_t>(argument);               // r12
  *--sp = reinterpret_cast<uint64_t>(entry);                  // r13
  *--sp = 0;                                                  // r14
  *--sp = 0;                                                  // r15
  *--sp = 0x1F80 | (uint64_t{0x037F} << 32);                  // MXCSR and x87 control word
  context.sp = sp;
}
#else
struct StackContext {
  ucontext_t context{};
};

void SwitchStack(StackContext& from, StackContext& to) { swapcontext(&from.context, &to.context); }

void (*g_entry)(void*) = nullptr;

void StartOnStack(unsigned high, unsigned low) {
  g_entry(reinterpret_cast<void*>((static_cast<uintptr_t>(high) << 32) | low));
}

void PrepareStack(StackContext& context, void* stack, size_t size, void (*entry)(void*),
                  void* argument) {
  g_entry = entry;
  getcontext(&context.context);
  context.context.uc_stack.ss_sp = stack;
  context.context.uc_stack.ss_size = size;
  context.context.uc_link = nullptr;
  const auto address = reinterpret_cast<uintptr_t>(argument);
  makecontext(&context.context, reinterpret_cast<void (*)()>(&StartOnStack), 2,
              static_cast<unsigned>(address >> 32), static_cast<unsigned>(address & 0xFFFFFFFFu));
}
#endif

uint32_t EpollEvents(short events) {
  uint32_t out = 0;
  if (events & POLLIN) out |= EPOLLIN | EPOLLRDHUP;
  if (events & POLLOUT) out |= EPOLLOUT;
  return out;
}

short PollEvents(uint32_t events) {
  short out = 0;
  if (events & (EPOLLIN | EPOLLRDHUP)) out |= POLLIN;
  if (events & EPOLLOUT) out |= POLLOUT;
  if (events & EPOLLERR) out |= POLLERR;
  if (events & EPOLLHUP) out |= POLLHUP;
  return out;
}

timespec Timeout(std::chrono::nanoseconds left) {
  if (left.count() < 0) left = std::chrono::nanoseconds(0);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
}

}  // namespace

class MonitorLoop::Task {
 public:
  ~Task() {
    if (stack != nullptr) munmap(stack, kStackBytes);
  }

  enum class State { Ready, Running, Sleeping, SleepingSteady, WaitingDescriptor, Joining, Ended };

  MonitorLoop* loop = nullptr;
  std::function<void()> body;
  State state = State::Ready;
  StackContext context;
  void* stack = nullptr;
  bool wake_pending = false;    // a Wake() came while the task did not sleep
  uint64_t timer_sequence = 0;  // its live timer; heap entries with another number are stale
  bool timed_out = false;
  int waiting_fd = -1;
  uint32_t wanted = 0;
  std::vector<Task*> joiners;   // tasks of the loop waiting for this one to end
  bool ended = false;           // under the loop's mutex
  DeferredLines* deferred = nullptr;  // the task's held log lines while it is suspended
#if defined(TIDEWIRE_TSAN)
  void* tsan_fiber = nullptr;
#endif
};

namespace {

// What the loop knows of a descriptor a task waited on: the edges seen since
// its owner last consumed them.
struct Watch {
  MonitorLoop::Task* task = nullptr;
  uint32_t ready = 0;
};

}  // namespace

// The loop thread's state that the switches need.
struct LoopThread {
  StackContext context;
  std::unordered_map<int, Watch> watches;
#if defined(TIDEWIRE_TSAN)
  void* tsan_fiber = nullptr;
#endif
#if defined(TIDEWIRE_ASAN)
  const void* stack_bottom = nullptr;
  size_t stack_size = 0;
#endif
};
namespace {
thread_local LoopThread* t_loop_thread = nullptr;
}  // namespace

std::shared_ptr<MonitorLoop> MonitorLoop::For(MonoClock& clock) {
  static std::mutex mutex;
  static auto* loops = new std::map<MonoClock*, std::vector<std::weak_ptr<MonitorLoop>>>;
  static unsigned turn = 0;
  // The steady clock's instances are spread over one loop per core, so that a
  // loop that the system keeps waiting delays only its share of them. Another
  // clock (a test's) gets one loop: whoever moves it waits for one sleeper.
  const size_t count = &clock == &SteadyClock() ? kSteadyLoops : 1;
  std::lock_guard lock(mutex);
  std::vector<std::weak_ptr<MonitorLoop>>& slots = (*loops)[&clock];
  slots.resize(count);
  std::weak_ptr<MonitorLoop>& slot = slots[turn++ % count];
  std::shared_ptr<MonitorLoop> loop = slot.lock();
  if (!loop) {
    loop = std::make_shared<MonitorLoop>(clock);
    slot = loop;
  }
  return loop;
}

MonitorLoop::MonitorLoop(MonoClock& clock)
    : clock_(clock), steady_(&clock == &SteadyClock()) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
}

MonitorLoop::~MonitorLoop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    requests_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  clock_.Wake();
  if (thread_.joinable()) thread_.join();
  close(wake_fd_);
  close(epoll_fd_);
}

std::shared_ptr<MonitorLoop::Task> MonitorLoop::Start(std::function<void()> body) {
  if (epoll_fd_ < 0 || wake_fd_ < 0) throw std::system_error(errno, std::generic_category());
  auto task = std::make_shared<Task>();
  task->loop = this;
  task->body = std::move(body);
  task->stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (task->stack == MAP_FAILED) {
    task->stack = nullptr;
    throw std::bad_alloc();
  }
  // The lowest page stays unmapped: an overflow faults instead of writing on.
  mprotect(task->stack, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
  {
    std::lock_guard lock(mutex_);
    started_.push_back(task);
    requests_ = true;
    if (!thread_.joinable()) thread_ = std::thread(&MonitorLoop::Run, this);
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  clock_.Wake();
  return task;
}

void MonitorLoop::Wake(const std::shared_ptr<Task>& task) {
  {
    std::lock_guard lock(mutex_);
    wakes_.push_back(task);
    requests_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  clock_.Wake();
}

void MonitorLoop::Join(const std::shared_ptr<Task>& task) {
  Task* current = t_current;
  if (current != nullptr && current->loop == this) {
    if (current == task.get()) return;  // a task cannot wait for itself
    {
      std::lock_guard lock(mutex_);
      if (task->ended) return;
    }
    task->joiners.push_back(current);
    current->state = Task::State::Joining;
    Suspend(*current);
    return;
  }
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return task->ended; });
}

MonitorLoop::Task* MonitorLoop::Current() { return t_current; }

// ---- Switching ----------------------------------------------------------------

void MonitorLoop::Resume(Task& task) {
  LoopThread& thread = *t_loop_thread;
  t_current = &task;
  DeferredLines* loop_lines = DeferredLines::ExchangeCurrent(task.deferred);
  task.state = Task::State::Running;
#if defined(TIDEWIRE_TSAN)
  __tsan_switch_to_fiber(task.tsan_fiber, 0);
#endif
#if defined(TIDEWIRE_ASAN)
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, task.stack, kStackBytes);
#endif
  SwitchStack(thread.context, task.context);
#if defined(TIDEWIRE_ASAN)
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  task.deferred = DeferredLines::ExchangeCurrent(loop_lines);
  t_current = nullptr;
  if (task.state == Task::State::Ended) Finish(task);
}

void MonitorLoop::Suspend(Task& task) {
  LoopThread& thread = *t_loop_thread;
#if defined(TIDEWIRE_TSAN)
  __tsan_switch_to_fiber(thread.tsan_fiber, 0);
#endif
#if defined(TIDEWIRE_ASAN)
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(task.state == Task::State::Ended ? nullptr : &fake_stack,
                                 thread.stack_bottom, thread.stack_size);
#endif
  SwitchStack(task.context, thread.context);
#if defined(TIDEWIRE_ASAN)
  __sanitizer_finish_switch_fiber(fake_stack, &thread.stack_bottom, &thread.stack_size);
#endif
}

void MonitorLoop::Entry(void* argument) {
  auto* task = static_cast<Task*>(argument);
#if defined(TIDEWIRE_ASAN)
  __sanitizer_finish_switch_fiber(nullptr, &t_loop_thread->stack_bottom, &t_loop_thread->stack_size);
#endif
  try {
    task->body();
  } catch (...) {
    // The body is an instance's monitoring, which catches what it can; nothing
    // may cross back over the switch.
  }
  task->body = nullptr;
  task->state = Task::State::Ended;
  task->loop->Suspend(*task);
}

void MonitorLoop::Finish(Task& task) {
  for (auto it = t_loop_thread->watches.begin(); it != t_loop_thread->watches.end(); ++it) {
    if (it->second.task == &task) it->second.task = nullptr;
  }
#if defined(TIDEWIRE_TSAN)
  __tsan_destroy_fiber(task.tsan_fiber);
  task.tsan_fiber = nullptr;
#endif
  for (Task* joiner : task.joiners) MakeReady(*joiner);
  task.joiners.clear();
  {
    std::lock_guard lock(mutex_);
    task.ended = true;
  }
  ended_.notify_all();
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->get() == &task) {
      tasks_.erase(it);
      break;
    }
  }
}

// ---- The loop ---------------------------------------------------------------------

void MonitorLoop::Run() {
  // Polls may start anywhere in the first millisecond after their moment:
  // the kernel then wakes the loop once for the deadlines that fall together
  // instead of once for each, and a wake-up is what a poll costs most.
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
  LoopThread thread;
  t_loop_thread = &thread;
#if defined(TIDEWIRE_TSAN)
  thread.tsan_fiber = __tsan_get_current_fiber();
#endif
  while (true) {
    bool quit = false;
    {
      std::lock_guard lock(mutex_);
      quit = quit_ && started_.empty() && tasks_.empty();
    }
    if (quit) break;
    TakeRequests();
    FireTimers(steady_timers_, std::chrono::steady_clock::now().time_since_epoch());
    FireTimers(clock_timers_, clock_.Now().time_since_epoch());
    while (!ready_.empty()) {
      std::vector<Task*> batch;
      batch.swap(ready_);
      for (Task* task : batch) Resume(*task);
    }
    WaitForEvents();
  }
  t_loop_thread = nullptr;
}

void MonitorLoop::TakeRequests() {
  std::vector<std::shared_ptr<Task>> started, wakes;
  if (!requests_.exchange(false)) return;
  {
    std::lock_guard lock(mutex_);
    started.swap(started_);
    wakes.swap(wakes_);
  }
  for (auto& task : started) {
    PrepareStack(task->context, task->stack, kStackBytes, &MonitorLoop::Entry, task.get());
#if defined(TIDEWIRE_TSAN)
    task->tsan_fiber = __tsan_create_fiber(0);
#endif
    tasks_.push_back(task);
    MakeReady(*task);
  }
  for (auto& task : wakes) {
    if (task->state == Task::State::Sleeping) {
      MakeReady(*task);
    } else if (task->state != Task::State::Ended) {
      task->wake_pending = true;
    }
  }
}

void MonitorLoop::MakeReady(Task& task) {
  ++task.timer_sequence;  // its timer, if any, no longer counts
  task.state = Task::State::Ready;
  ready_.push_back(&task);
}

void MonitorLoop::AddTimer(TimerHeap& heap, Task& task, std::chrono::nanoseconds at) {
  task.timer_sequence = next_sequence_++;
  task.timed_out = false;
  heap.push({at, task.timer_sequence, &task});
}

void MonitorLoop::FireTimers(TimerHeap& heap, std::chrono::nanoseconds now) {
  while (!heap.empty() && heap.top().at <= now) {
    const Timer timer = heap.top();
    heap.pop();
    if (timer.sequence != timer.task->timer_sequence) continue;
    MakeReady(*timer.task);
    timer.task->timed_out = true;
  }
}

void MonitorLoop::WaitForEvents() {
  if (!ready_.empty()) return;
  using std::chrono::nanoseconds;
  // Every deadline in the steady domain, when the loop's clock is the steady one.
  std::optional<nanoseconds> next;
  if (!steady_timers_.empty()) next = steady_timers_.top().at;
  if (steady_ && !clock_timers_.empty()) {
    next = next ? std::min(*next, clock_timers_.top().at) : clock_timers_.top().at;
  }
  if (!steady_ && descriptor_waits_ == 0 && steady_timers_.empty()) {
    // Another clock (a test's): the loop sleeps on it, so that whoever moves
    // that clock sees the loop's next deadline.
    const MonoClock::TimePoint deadline = clock_timers_.empty()
                                              ? MonoClock::TimePoint::max()
                                              : MonoClock::TimePoint(clock_timers_.top().at);
    clock_.SleepUntil(deadline, [this] { return requests_.load(); });
    return;
  }
  timespec timeout{};
  if (next) timeout = Timeout(*next - std::chrono::steady_clock::now().time_since_epoch());
  epoll_event events[kEventsPerWait];
  const int n = epoll_pwait2(epoll_fd_, events, kEventsPerWait, next ? &timeout : nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == wake_fd_) {
      uint64_t count;
      [[maybe_unused]] const ssize_t r = read(wake_fd_, &count, sizeof count);
      continue;
    }
    const auto it = t_loop_thread->watches.find(fd);
    if (it == t_loop_thread->watches.end()) continue;
    Watch& watch = it->second;
    watch.ready |= events[i].events;
    Task* task = watch.task;
    if (task != nullptr && task->state == Task::State::WaitingDescriptor &&
        task->waiting_fd == fd && (watch.ready & task->wanted) != 0) {
      MakeReady(*task);
    }
  }
}

// ---- Waiting in a task ---------------------------------------------------------------

void MonitorLoop::SleepUntil(MonoClock::TimePoint deadline) {
  Task* task = t_current;
  if (task == nullptr || task->loop != this) {
    clock_.SleepUntil(deadline, [] { return false; });
    return;
  }
  if (task->wake_pending) {
    task->wake_pending = false;
    return;
  }
  if (deadline <= clock_.Now()) return;
  AddTimer(clock_timers_, *task, deadline.time_since_epoch());
  task->state = Task::State::Sleeping;
  Suspend(*task);
  task->wake_pending = false;
}

void MonitorLoop::SleepSteady(Task& task, SteadyTime deadline) {
  if (deadline <= std::chrono::steady_clock::now()) return;
  AddTimer(steady_timers_, task, deadline.time_since_epoch());
  task.state = Task::State::SleepingSteady;
  Suspend(task);
}

int MonitorLoop::WaitDescriptor(Task& task, int fd, short events, SteadyTime deadline,
                                bool drained) {
  auto& watches = t_loop_thread->watches;
  auto it = watches.find(fd);
  if (it == watches.end() || it->second.task != &task) {
    // Edge-triggered for both directions: the task is woken by what changes,
    // and reads or writes until the descriptor would block.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.fd = fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      if (errno != EEXIST || epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &event) != 0) return -errno;
    }
    it = watches.insert_or_assign(fd, Watch{&task, 0}).first;
  }
  const uint32_t wanted = EpollEvents(events) | EPOLLERR | EPOLLHUP;
  if ((it->second.ready & wanted) == 0) {
    // No edge since the last wait, but what came before it may still be
    // unread (a reader that takes a frame in pieces): ask for the level.
    pollfd level{fd, events, 0};
    if (!drained && poll(&level, 1, 0) > 0) return level.revents;

    if (deadline <= std::chrono::steady_clock::now()) return 0;
    task.waiting_fd = fd;
    task.wanted = wanted;
    ++descriptor_waits_;
    AddTimer(steady_timers_, task, deadline.time_since_epoch());
    task.state = Task::State::WaitingDescriptor;
    Suspend(task);
    --descriptor_waits_;
    task.waiting_fd = -1;
    it = watches.find(fd);
    if (task.timed_out || it == watches.end() || (it->second.ready & wanted) == 0) return 0;
  }
  // The edge is used up; errors and hang-ups stay until the descriptor goes.
  const short revents = PollEvents(it->second.ready & wanted);
  it->second.ready &= ~EpollEvents(events);
  return revents;
}

void MonitorLoop::Release(Task& task, int fd) {
  auto& watches = t_loop_thread->watches;
  const auto it = watches.find(fd);
  if (it == watches.end()) return;
  if (it->second.task == &task || it->second.task == nullptr) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    watches.erase(it);
  }
}

// ---- The waiting functions ---------------------------------------------------------------

int WaitForDescriptor(int fd, short events, SteadyTime deadline, bool drained) {
  if (MonitorLoop::Task* task = t_current) {
    return task->loop->WaitDescriptor(*task, fd, events, deadline, drained);
  }
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX)));
    if (n > 0) return p.revents;
    if (n == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

void SleepUntilSteady(SteadyTime deadline) {
  if (MonitorLoop::Task* task = t_current) {
    task->loop->SleepSteady(*task, deadline);
    return;
  }
  std::this_thread::sleep_until(deadline);
}

void ReleaseDescriptor(int fd) {
  if (MonitorLoop::Task* task = t_current) task->loop->Release(*task, fd);
}

}  // namespace tidewire
