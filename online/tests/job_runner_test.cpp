/*
 * Checks JobRunner, which runs one job at a time on a worker thread. Start takes a name, a number,
 * a cancellable flag and a body that receives JobControl. A second Start is refused while a job
 * runs, Wait returns the body's result, and Cancel reaches the body only for a job started as
 * cancellable.
 */
#include "online/job_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestrion {
namespace {

TEST(JobRunner, RunsOneJobAtATimeOffTheCallingThread) {
  JobRunner runner;
  std::atomic<bool> release{false};
  std::thread::id worker;
  ASSERT_TRUE(runner.Start("Reading", 1000, false, [&](JobControl& control) {
    worker = std::this_thread::get_id();
    control.SetProgress(1, 2);
    while (!release.load()) std::this_thread::yield();
    return 7;
  }));
  // Refused because the first job is still spinning until release is set.
  EXPECT_FALSE(runner.Start("Second", 1000, false, [](JobControl&) { return 1; }));
  release = true;
  EXPECT_EQ(runner.Wait(), 7);
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_FALSE(runner.Running());
  EXPECT_EQ(runner.Control().Done(), 1);
  EXPECT_TRUE(runner.Start("Again", 0, false, [](JobControl&) { return 3; }));
  EXPECT_EQ(runner.Wait(), 3);
}

TEST(JobRunner, CancelReachesOnlyCancellableJobs) {
  for (bool cancellable : {true, false}) {
    JobRunner runner;
    std::atomic<bool> started{false};
    std::atomic<bool> finish{false};
    runner.Start("Scan", 0, cancellable, [&](JobControl& control) {
      started = true;
      while (!control.CancelRequested() && !finish.load()) std::this_thread::yield();
      return control.CancelRequested() ? 0 : 1;
    });
    while (!started.load()) std::this_thread::yield();
    runner.Cancel();
    // A non-cancellable job never sees CancelRequested, so without finish its loop would not end
    // and Wait would block.
    if (!cancellable) finish = true;
    EXPECT_EQ(runner.Wait(), cancellable ? 0 : 1);
  }
}

}  // namespace
}  // namespace kestrion
