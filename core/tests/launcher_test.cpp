// Starting programs without a shell: the argument list arrives unchanged,
// a program that cannot run is reported with its errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/launcher.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

TEST(ProcessLauncher, PassesTheArgumentsAsTheyAreInTheWorkingFolder) {
  test::TempFolder folder;
  ProcessLauncher launcher;
  // A shell would expand the $ and split at the blank; exec must not.
  const LaunchResult result =
      launcher.Start("/bin/sh", {"-c", "printf '%s|' \"$0\" \"$PWD\" > out.txt", "PROJECT*a b/$HOME.xml"}, folder.path());
  ASSERT_TRUE(result.started);
  for (int i = 0; i < 200 && folder.Read("out.txt").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(folder.Read("out.txt"), "PROJECT*a b/$HOME.xml|" + folder.path().string() + "|");
}

TEST(ProcessLauncher, AProgramThatCannotRunIsReportedWithItsErrno) {
  test::TempFolder folder;
  ProcessLauncher launcher;
  const LaunchResult missing = launcher.Start(folder.path() / "pagewright", {"NA*x.xml"}, folder.path());
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.api_code, ENOENT);
  const LaunchResult no_folder = launcher.Start("/bin/true", {}, folder.path() / "gone");
  EXPECT_FALSE(no_folder.started);
  EXPECT_EQ(no_folder.api_code, ENOENT);
}

}  // namespace
}  // namespace kestrion
