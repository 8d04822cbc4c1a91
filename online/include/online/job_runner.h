// Long online operations off the user-interface thread: one job at a time, on
// a worker thread, with progress and a cancel request. The front-end shows a
// progress dialog as the runner's view and polls it; the job itself never
// touches widgets.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestrion {

// What a running job sees: it reports progress and looks at the cancel request
// between its steps.
class JobControl {
 public:
  // Progress of 0..total steps (total 0: unknown, the view shows elapsed time).
  void SetProgress(int done, int total) {
    done_ = done;
    total_ = total;
  }
  bool CancelRequested() const { return cancel_.load(); }

  int Done() const { return done_.load(); }
  int Total() const { return total_.load(); }

 private:
  friend class JobRunner;
  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
  std::atomic<bool> cancel_{false};
};

class JobRunner {
 public:
  using Job = std::function<int(JobControl&)>;

  JobRunner() = default;
  ~JobRunner();   // waits for a running job
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Starts the job on the worker thread; false while another job runs.
  // cancellable says whether the view may offer Cancel.
  bool Start(std::string title, int expected_ms, bool cancellable, Job job);
  bool Running() const { return running_.load(); }
  // Asks the job to stop at its next step (only when it is cancellable).
  void Cancel();
  // Waits for the job and returns its result (0 when none ran).
  int Wait();

  const std::string& Title() const { return title_; }
  int ExpectedMs() const { return expected_ms_; }
  bool Cancellable() const { return cancellable_; }
  const JobControl& Control() const { return control_; }

 private:
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<int> result_{0};
  JobControl control_;
  std::string title_;
  int expected_ms_ = 0;
  bool cancellable_ = false;
};

}  // namespace kestrion
