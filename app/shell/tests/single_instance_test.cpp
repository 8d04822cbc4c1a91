/*
 * Checks that only one instance runs at a time: a second EnsureSingleInstance call is refused with
 * an error prompt, and a lock held by a process killed without cleanup can be taken again. The
 * fixture points XDG_RUNTIME_DIR at a fresh temporary folder for each test so the lock files land
 * there, and restores the previous value afterwards.
 */
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "shell/messages.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Records whether the variable was set at all, so TearDown can unset it instead of leaving it
    // pointing at the removed temporary folder.
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  test::TempFolder folder_;
  std::optional<std::string> saved_;
};

TEST_F(SingleInstanceTest, SecondStartIsRefusedWithTheMessage) {
  ScriptedPrompter prompter;
  std::optional<SingleInstanceLock> first, second;
  ASSERT_TRUE(EnsureSingleInstance(first, prompter));
  EXPECT_TRUE(first.has_value());
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(SingleInstanceLock::LockPath("Kestrion.exe"), folder_.path() / "Kestrion.exe.lock");

  EXPECT_FALSE(EnsureSingleInstance(second, prompter));
  EXPECT_FALSE(second.has_value());
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Kestrion has been executed already.");
  EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Error);

  // Destroying the lock releases it, so the next call succeeds.
  first.reset();   // the first instance ends
  EXPECT_TRUE(EnsureSingleInstance(second, prompter));
}

TEST_F(SingleInstanceTest, KilledInstanceDoesNotLockTheUserOut) {
  int ready[2];
  // The pipe makes the parent wait until the child has tried for the lock; without it the
  // HeldElsewhere check could run before the child holds anything.
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::optional<SingleInstanceLock> lock;
    bool taken = SingleInstanceLock::TryAcquire("Kestrion.exe", lock) == SingleInstanceLock::Outcome::Acquired;
    char byte = taken ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    pause();   // until killed
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);

  std::optional<SingleInstanceLock> lock;
  EXPECT_EQ(SingleInstanceLock::TryAcquire("Kestrion.exe", lock), SingleInstanceLock::Outcome::HeldElsewhere);
  // SIGKILL skips the child's destructors, and waitpid ensures it has ended before the retry,
  // which must still succeed.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(SingleInstanceLock::TryAcquire("Kestrion.exe", lock), SingleInstanceLock::Outcome::Acquired);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace kestrion
