/*
 * Runs one job at a time on a worker thread, resetting the shared control counters, the cancel
 * flag and the result before each start. Start refuses while a job is running, Cancel only flags
 * cancellable jobs, and Wait joins the thread and returns the job's result.
 */
#include "online/job_runner.h"

namespace kestrion {

JobRunner::~JobRunner() { Wait(); }

bool JobRunner::Start(std::string title, int expected_ms, bool cancellable, Job job) {
  if (running_.load()) return false;
  if (worker_.joinable()) worker_.join();
  title_ = std::move(title);
  expected_ms_ = expected_ms;
  cancellable_ = cancellable;
  control_.done_ = 0;
  control_.total_ = 0;
  control_.cancel_ = false;
  result_ = 0;
  running_ = true;
  worker_ = std::thread([this, job = std::move(job)] {
    result_ = job(control_);
    running_ = false;
  });
  return true;
}

void JobRunner::Cancel() {
  if (cancellable_) control_.cancel_ = true;
}

int JobRunner::Wait() {
  if (worker_.joinable()) worker_.join();
  return result_.load();
}

}  // namespace kestrion
