/*
 * Checks the process-wide log sink. Each entry goes to the LogWriter installed last, and each call
 * returns that writer's result. With no writer installed a call returns 1 and the entry is lost.
 * RecordingWriter stores entries under a mutex and returns a fixed result. The fixture uninstalls
 * after every test so no stack writer stays installed past its test.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace kestrion {
namespace {

class RecordingWriter : public LogWriter {
 public:
  struct Entry {
    int category;
    std::string source;
    std::string message;
    bool operator==(const Entry&) const = default;
  };

  explicit RecordingWriter(int result) : result_(result) {}
  // Records a copy of the entry and returns the result fixed at construction, which WriteLog and
  // LogKestrion are expected to hand back unchanged.
  int WriteLog(int category, std::string_view source, std::string_view message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    entries.push_back({category, std::string(source), std::string(message)});
    return result_;
  }

  std::vector<Entry> entries;

 private:
  int result_;
  std::mutex mutex_;
};

// Leaves no writer installed whatever the test did.
class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { InstallLogWriter(nullptr); }
};

TEST_F(LogTest, DroppedWithoutWriter) {
  InstallLogWriter(nullptr);
  EXPECT_EQ(WriteLog(1, "x", "y"), 1);
  EXPECT_EQ(LogKestrion(LogCategory::Error, "lost"), 1);
}

TEST_F(LogTest, EntriesReachTheInstalledWriterUntilUninstalled) {
  RecordingWriter writer(0);
  InstallLogWriter(&writer);
  EXPECT_EQ(LogKestrion(LogCategory::CommunicationError, "timeout"), 0);
  EXPECT_EQ(WriteLog(LogCategory::Developer, "Driver", "frame"), 0);
  EXPECT_EQ(WriteLog(7, "Other", ""), 0);

  InstallLogWriter(nullptr);
  EXPECT_EQ(LogKestrion(LogCategory::General, "after"), 1);

  // LogKestrion logs under the source "Kestrion", and the categories arrive as plain numbers:
  // CommunicationError as 3 and Developer as 4. The "after" entry is absent because it was written
  // once no writer was installed.
  const std::vector<RecordingWriter::Entry> expected = {
      {3, "Kestrion", "timeout"}, {4, "Driver", "frame"}, {7, "Other", ""}};
  EXPECT_EQ(writer.entries, expected);
}

TEST_F(LogTest, WriterResultIsPassedOn) {
  RecordingWriter closing(1);
  InstallLogWriter(&closing);
  EXPECT_EQ(LogKestrion(LogCategory::General, "late"), 1);
  EXPECT_EQ(closing.entries.size(), 1u);

  RecordingWriter next(0);
  InstallLogWriter(&next);
  EXPECT_EQ(LogKestrion(LogCategory::General, "now"), 0);
  // Installing a second writer replaces the first, so closing keeps its single entry.
  EXPECT_EQ(closing.entries.size(), 1u);
  EXPECT_EQ(next.entries.size(), 1u);
}

}  // namespace
}  // namespace kestrion
