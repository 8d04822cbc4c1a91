/*
 * Tests the log file writer and the old-file cleanup against a real scratch folder under a fixed
 * POSIX time zone. A ManualClock drives LogFile, which names each file after local time and writes
 * comma-separated lines, while LogRouter sends the same entry to a LogPanel and to the file so
 * their timestamps can be compared. The rotation tests inject a free-space query that records the
 * folder it is asked about and returns a chosen byte count. Each rotation test runs twice: once
 * writing line by line, and once between BeginBatch and EndBatch. DeleteOldLogFiles is checked by
 * setting file modification times around local midnight.
 */
#include "shell/log_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log_test_support.h"
#include "shell/log_panel.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedTimeZone;
using testing_support::TempFolder;
using testing_support::UtcTime;

// One mebibyte (1024 × 1024), so the free-space cases can state the 1000 MiB boundary and one byte
// below it exactly.
constexpr uint64_t kMiB = 1048576;

// Collects only the direct entries of the folder, without recursing, into a set so that
// comparisons do not depend on directory order.
std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// Turns on every window and file switch so an entry of any category reaches both the panel and the
// file; the other LogSwitches fields keep their defaults.
LogSwitches EverythingOn() {
  LogSwitches s;
  s.wnd_general = s.wnd_error = s.wnd_communication = s.wnd_developer = true;
  s.file_general = s.file_error = s.file_communication = s.file_developer = true;
  return s;
}

// ---- Line format and local time -------------------------------------------

struct LineCase {
  // The zone is a POSIX TZ string, where XST-9 means nine hours ahead of UTC; file_name and line
  // are what LogFile must produce for `when` in that zone.
  const char* zone;
  TimePoint when;
  int category;
  const char* source;
  const char* message;
  const char* file_name;
  const char* line;
};

// Each case checks the file name and the written line. In XST-10, 14:05:09 UTC becomes 00:05:09 on
// the 14th, so both the name and the line move to the next day. In XST+5, the date goes back
// across the year boundary to 2027-01-01. Milliseconds are padded to three digits (7 becomes
// .007), and an embedded newline in a message is written unchanged.
TEST(LogFileLineTest, LineAndFileNameUseLocalTime) {
  const LineCase cases[] = {
      {"UTC0", UtcTime(2026, 12, 13, 14, 5, 9, 42), 1, "Kestrion", "Started",
       "2026_12_13_140509.log", "1, 2026-12-13, 14:05:09.042, Kestrion, Started\n"},
      {"XST-9", UtcTime(2026, 12, 13, 14, 5, 9, 42), 0, "Driver", "Timeout",
       "2026_12_13_230509.log", "0, 2026-12-13, 23:05:09.042, Driver, Timeout\n"},
      {"XST-10", UtcTime(2026, 12, 13, 14, 5, 9, 42), 3, "Link", "CRC error",
       "2026_12_14_000509.log", "3, 2026-12-14, 00:05:09.042, Link, CRC error\n"},
      {"XST+5", UtcTime(2027, 1, 2, 3, 4, 5, 7), 4, "Dev", "two\nlines", "2027_01_01_220405.log",
       "4, 2027-01-01, 22:04:05.007, Dev, two\nlines\n"},
      {"UTC0", UtcTime(2027, 1, 2, 3, 4, 5, 999), 2, "", "", "2027_01_02_030405.log",
       "2, 2027-01-02, 03:04:05.999, , \n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.line);
    // The zone is set before the file and router are built, so both format in it; the destructor
    // restores TZ at the end of each iteration.
    ScopedTimeZone zone(c.zone);
    TempFolder folder;
    ManualClock clock(c.when);
    LogFile file(clock);
    file.SetProgramFolder(folder.path());
    // The file is already named before anything is written: the local date and time as
    // YYYY_MM_DD_HHMMSS.log, inside a Log subfolder of the program folder.
    EXPECT_EQ(file.CurrentFile(), folder.path() / "Log" / c.file_name);
    LogPanel panel;
    LogRouter router(panel, file);

    router.Handle(LogEntry{c.category, c.source, c.message, c.when}, EverythingOn());

    EXPECT_EQ(ReadFile(file.CurrentFile()), c.line);
    // This mirrors the router's tab choice: 0 goes to Error, 1 to General, 4 to Developer, and the
    // other categories used here (2 and 3) to Communication.
    const LogTab tab = c.category == 0   ? LogTab::Error
                       : c.category == 1 ? LogTab::General
                       : c.category == 4 ? LogTab::Developer
                                         : LogTab::Communication;
    ASSERT_EQ(panel.Rows(tab).size(), 1u);
    const LogRow& row = panel.Rows(tab).front();
    // The panel row's date and time, joined by ", ", must occur in the file line, which shows that
    // the window and the file use the same local timestamp.
    EXPECT_NE(std::string(c.line).find(row.date + ", " + row.time + ", "), std::string::npos)
        << row.date << " " << row.time;
  }
}

// WriteLine takes a date and time already formatted and joins category, date, time, source and
// message with ", ". A Log folder that already exists must not stop the write.
TEST(LogFileLineTest, ExistingLogFolderIsUsed) {
  ScopedTimeZone zone("UTC0");
  TempFolder folder;
  fs::create_directory(folder.path() / "Log");
  ManualClock clock(UtcTime(2026, 12, 13, 14, 5, 9));
  LogFile file(clock);
  file.SetProgramFolder(folder.path());
  file.WriteLine(1, "d", "t", "s", "m");
  EXPECT_EQ(ReadFile(folder.path() / "Log" / "2026_12_13_140509.log"), "1, d, t, s, m\n");
}

// ---- Rotation ---------------------------------------------------------------

class LogFileRotationTest : public ::testing::TestWithParam<bool> {
 protected:
  // Members are built in declaration order, so the zone, folder, clock, queried_ and free_bytes_
  // all exist before file_ captures them in its query.
  ScopedTimeZone zone_{"UTC0"};
  TempFolder folder_;
  ManualClock clock_{UtcTime(2026, 12, 13, 14, 5, 9)};
  std::vector<fs::path> queried_;
  // Free space reported by the injected query. 5000 MiB is far above the 1000 MiB reserve; a test
  // may set it to nullopt to stand for a failed query.
  std::optional<uint64_t> free_bytes_ = 5000 * kMiB;
  // Each free-space query appends the asked-about path to queried_ and answers with whatever
  // free_bytes_ holds at that moment.
  LogFile file_{clock_, [this](const fs::path& p) {
                  queried_.push_back(p);
                  return free_bytes_;
                }};

  // Setting the program folder here gives CurrentFile a path before any test body runs.
  void SetUp() override { file_.SetProgramFolder(folder_.path()); }
  fs::path LogPath(const std::string& name) const { return folder_.path() / "Log" / name; }
};

// Exactly 100 bytes per line, so the limit is crossed by a known line.
std::string Line100(int n) {
  std::string message = "line " + std::to_string(n) + " ";
  message.resize(100 - std::string("1, D, T, S, \n").size(), 'x');
  return message;
}

TEST_P(LogFileRotationTest, LineCrossingTheLimitStaysInTheFirstFile) {
  const bool batch = GetParam();
  file_.SetSizeLimitMb(1);
  const fs::path first = file_.CurrentFile();
  if (batch) file_.BeginBatch();
  for (int n = 1; n <= 10002; ++n) {
    file_.WriteLine(1, "D", "T", "S", Line100(n));
    if (n == 10000) {
      EXPECT_EQ(file_.RotationCount(), 0) << "1,000,000 bytes is not above the limit";
    }
  }
  if (batch) file_.EndBatch();

  const std::string first_text = ReadFile(first);
  EXPECT_EQ(first_text.size(), 1000100u);
  EXPECT_EQ(first_text.substr(first_text.size() - 100), "1, D, T, S, " + Line100(10001) + "\n");
  EXPECT_EQ(ReadFile(LogPath("2026_12_13_140509_001.log")), "1, D, T, S, " + Line100(10002) + "\n");
  EXPECT_EQ(file_.CurrentFile(), LogPath("2026_12_13_140509_001.log"));
  EXPECT_EQ(file_.RotationCount(), 1);
  // The volume asked about is the one the log is written to.
  EXPECT_EQ(queried_, std::vector<fs::path>{folder_.path() / "Log"});
}

// A limit of 0 makes every line rotate; after _1000 each rotation starts a new base.
TEST_P(LogFileRotationTest, AfterAThousandNumberedFilesANewBaseIsFormed) {
  const bool batch = GetParam();
  file_.SetSizeLimitMb(0);
  free_bytes_ = std::nullopt;  // a failed query counts as enough space
  if (batch) file_.BeginBatch();
  for (int n = 1; n <= 1000; ++n) file_.WriteLine(1, "D", "T", "S", std::to_string(n));
  EXPECT_EQ(file_.CurrentFile(), LogPath("2026_12_13_140509_1000.log"));
  clock_.Advance(std::chrono::hours(1));
  file_.WriteLine(1, "D", "T", "S", "1001");
  EXPECT_EQ(file_.CurrentFile(), LogPath("2026_12_13_150509.log"));
  file_.WriteLine(1, "D", "T", "S", "1002");
  if (batch) file_.EndBatch();

  EXPECT_EQ(file_.RotationCount(), 1002);
  EXPECT_EQ(ReadFile(LogPath("2026_12_13_140509.log")), "1, D, T, S, 1\n");
  EXPECT_EQ(ReadFile(LogPath("2026_12_13_140509_001.log")), "1, D, T, S, 2\n");
  EXPECT_EQ(ReadFile(LogPath("2026_12_13_140509_999.log")), "1, D, T, S, 1000\n");
  EXPECT_EQ(ReadFile(LogPath("2026_12_13_140509_1000.log")), "1, D, T, S, 1001\n");
  EXPECT_EQ(ReadFile(LogPath("2026_12_13_150509.log")), "1, D, T, S, 1002\n");
  EXPECT_EQ(FileNames(folder_.path() / "Log").size(), 1002u);
  // Running out of suffixes and a failed free-space query both leave file logging on.
  EXPECT_TRUE(file_.FileLoggingOn());
}

// ::testing::Bool() runs each rotation test with false and true; the generator labels the two runs
// Single and Batch.
INSTANTIATE_TEST_SUITE_P(SingleAndBatch, LogFileRotationTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Batch" : "Single";
                         });

struct FreeSpaceCase {
  const char* name;
  std::optional<uint64_t> free_bytes;
  // Whether this free-space answer should end file logging.
  bool short_of_space;
};

// The first line is just over 1,000,000 bytes, so writing it triggers rotation and the free-space
// answer decides what happens next. Below 1000 MiB, a notice line is added to the first file. The
// notice uses the first line's date, time and source with category 1. After that, file logging
// stops, both later lines are lost even after EndBatch, and no _001 file is created. At 1000 MiB,
// or when the query fails, both later lines go to _001.
TEST(LogFileFreeSpaceTest, ReserveLineEndsFileLoggingWhenTheDiskIsShort) {
  const FreeSpaceCase cases[] = {
      {"500 MiB", 500 * kMiB, true},
      {"just under 1000 MiB", 1000 * kMiB - 1, true},
      {"1000 MiB", 1000 * kMiB, false},
      {"query failed", std::nullopt, false},
  };
  // The 1,000,001-byte message alone exceeds the 1,000,000-byte limit.
  const std::string big(1000001, 'b');
  for (const FreeSpaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTimeZone zone("UTC0");
    TempFolder folder;
    ManualClock clock(UtcTime(2026, 12, 13, 14, 5, 9));
    // This query ignores the path and returns the case's answer.
    LogFile file(clock, [&](const fs::path&) { return c.free_bytes; });
    file.SetProgramFolder(folder.path());
    file.SetSizeLimitMb(1);
    const fs::path first = file.CurrentFile();

    file.BeginBatch();
    file.WriteLine(0, "2026-12-13", "14:05:09.042", "Big", big);
    file.WriteLine(1, "2026-12-13", "14:05:09.043", "Small", "after");
    file.EndBatch();
    file.WriteLine(1, "2026-12-13", "14:05:09.044", "Small", "later");

    const std::string big_line = "0, 2026-12-13, 14:05:09.042, Big, " + big + "\n";
    if (c.short_of_space) {
      EXPECT_EQ(ReadFile(first),
                big_line + "1, 2026-12-13, 14:05:09.042, Big. Reserve space of the disc lacks.\n");
      EXPECT_FALSE(file.FileLoggingOn());
      EXPECT_EQ(FileNames(folder.path() / "Log"), std::set<std::string>{"2026_12_13_140509.log"});
    } else {
      EXPECT_EQ(ReadFile(first), big_line);
      EXPECT_TRUE(file.FileLoggingOn());
      EXPECT_EQ(ReadFile(folder.path() / "Log" / "2026_12_13_140509_001.log"),
                "1, 2026-12-13, 14:05:09.043, Small, after\n"
                "1, 2026-12-13, 14:05:09.044, Small, later\n");
    }
  }
}

// The window keeps working when the file cannot be opened; only that line is lost.
TEST(LogFileOpenTest, UnopenableFileLosesOnlyItsLine) {
  ScopedTimeZone zone("UTC0");
  TempFolder folder;
  ManualClock clock(UtcTime(2026, 12, 13, 14, 5, 9));
  LogFile file(clock);
  file.SetProgramFolder(folder.path());
  LogPanel panel;
  LogRouter router(panel, file);
  // A folder at the exact file path makes opening the file fail.
  fs::create_directory(file.CurrentFile());  // a folder where the file should be

  // HandleAll and Handle are both tried, so neither route lets a failed open stop the window rows.
  // The defaults of LogSwitches{} send category 1 to both the window and the file, as the later
  // "kept" line shows.
  router.HandleAll({LogEntry{1, "A", "lost", clock.Now()}}, LogSwitches{});
  router.Handle(LogEntry{1, "A", "lost too", clock.Now()}, LogSwitches{});
  ASSERT_EQ(panel.Rows(LogTab::General).size(), 2u);
  // Rows are newest first, so the front row is the second entry.
  EXPECT_EQ(panel.Rows(LogTab::General).front().message, "lost too");
  // A failed open is not treated like a short disk: file logging stays on.
  EXPECT_TRUE(file.FileLoggingOn());

  // With the folder removed, the same path opens, and only the third entry is in the file.
  fs::remove(file.CurrentFile());
  router.Handle(LogEntry{1, "A", "kept", clock.Now()}, LogSwitches{});
  EXPECT_EQ(ReadFile(file.CurrentFile()), "1, 2026-12-13, 14:05:09.000, A, kept\n");
}

// ---- Old files ----------------------------------------------------------------

struct AgeCase {
  const char* name;
  std::chrono::seconds from_midnight;  // last write time relative to today's local midnight
  // Expected outcome for a file written at that time.
  bool deleted;
};

// With 14 days kept and now at 10:00 local on the 13th, the cut-off is local midnight 13 days
// earlier. A file written at that instant stays, and one written a second earlier is deleted. Age
// is counted in local calendar days, not 24-hour spans from now, so "14 days ago 23h" is deleted
// even though it is under 14 × 24 hours old. Running the cases in two zones checks that midnight
// is local.
TEST(DeleteOldLogFilesTest, DeletesFilesOfTheDaysBeforeTheKeptOnes) {
  using std::chrono::days;
  using std::chrono::hours;
  using std::chrono::seconds;
  const AgeCase cases[] = {
      {"today", hours(9), false},
      {"13 days ago 23h", -days(13) + hours(23), false},
      {"13 days ago 0h", -days(13), false},
      {"13 days ago 0h less 1 s", -days(13) - seconds(1), true},
      {"14 days ago 23h", -days(14) + hours(23), true},
      {"14 days ago 0h", -days(14), true},
      {"15 days ago 0h less 1 s", -days(15) - seconds(1), true},
      {"200 days ago", -days(200), true},
  };
  // Local midnight differs from UTC midnight in the second zone.
  const std::pair<const char*, hours> zones[] = {{"UTC0", hours(0)}, {"XST-9", hours(9)}};
  for (const auto& [zone_name, utc_offset] : zones) {
    SCOPED_TRACE(zone_name);
    ScopedTimeZone zone(zone_name);
    TempFolder folder;
    // 10:00 local on 2026-12-13.
    const TimePoint midnight = UtcTime(2026, 12, 13) - utc_offset;
    const TimePoint now = midnight + hours(10);
    const auto set_written = [](const fs::path& p, TimePoint when) {
      // file_clock::from_sys converts the system time into the filesystem clock, so the stored
      // modification time is exactly the intended instant.
      fs::last_write_time(p, std::chrono::file_clock::from_sys(when));
    };
    for (const AgeCase& c : cases) {
      // Each case is a file named after itself, so the surviving names can be compared with the
      // case names directly.
      std::ofstream(folder.path() / c.name) << "x";
      set_written(folder.path() / c.name, midnight + c.from_midnight);
    }
    // A subfolder and the file inside it, both 300 days old, must both survive the cleanup.
    fs::create_directory(folder.path() / "sub");
    std::ofstream(folder.path() / "sub" / "inner.log") << "x";
    set_written(folder.path() / "sub" / "inner.log", midnight - days(300));
    set_written(folder.path() / "sub", midnight - days(300));

    std::set<std::string> expected_left = {"sub"};
    int expected_deleted = 0;
    for (const AgeCase& c : cases) {
      if (c.deleted) {
        ++expected_deleted;
      } else {
        expected_left.insert(c.name);
      }
    }
    // The return value is the number of files deleted.
    EXPECT_EQ(DeleteOldLogFiles(folder.path(), 14, now), expected_deleted);
    EXPECT_EQ(FileNames(folder.path()), expected_left);
    EXPECT_TRUE(fs::exists(folder.path() / "sub" / "inner.log"));
  }
}

// A folder that does not exist is not an error; nothing is deleted and 0 is returned.
TEST(DeleteOldLogFilesTest, MissingFolderDeletesNothing) {
  TempFolder folder;
  EXPECT_EQ(DeleteOldLogFiles(folder.path() / "absent", 14, UtcTime(2026, 12, 13)), 0);
}

}  // namespace
}  // namespace kestrion
