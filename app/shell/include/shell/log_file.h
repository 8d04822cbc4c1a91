// The log file: one line per entry, rotation at the size limit, disk-space check.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace kestrion {

// Free bytes of the volume holding path; nullopt when the query fails (then
// the disk counts as sufficient).
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path&)>;
std::optional<uint64_t> QueryFreeSpace(const std::filesystem::path& path);

// Text forms used in the file and in the window.
std::string LogDateText(const LocalTime& t);  // "2026-12-13"
std::string LogTimeText(const LocalTime& t);  // "14:05:09.042"

class LogFile {
 public:
  explicit LogFile(const Clock& clock, FreeSpaceQuery free_space = QueryFreeSpace);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Forms the file base "<folder>/Log/YYYY_MM_DD_hhmmss" from the clock, makes
  // "<base>.log" the current file and creates the Log folder (one level).
  void SetProgramFolder(const std::filesystem::path& program_folder);
  // The same with the Log folder named directly (installed, it lies in the
  // user's state folder, whose parent the caller creates).
  void SetLogFolder(const std::filesystem::path& log_folder);
  void SetSizeLimitMb(int megabytes);

  // Writes "category, date, time, source, message" as one line, then rotates
  // when the file grew beyond the limit. Does nothing once file logging is off.
  // A file that cannot be opened loses this line only.
  void WriteLine(int category, std::string_view date, std::string_view time,
                 std::string_view source, std::string_view message);

  // A batch keeps the file open across many lines; EndBatch closes it, so the
  // lines are on disk when the batch ends. Without a batch each line opens and
  // closes the file.
  void BeginBatch();
  void EndBatch();

  const std::filesystem::path& CurrentFile() const { return current_file_; }
  const std::filesystem::path& LogFolder() const { return log_folder_; }
  bool FileLoggingOn() const { return file_logging_on_; }
  int RotationCount() const { return rotation_count_; }

 private:
  bool EnsureOpen();
  void Close();
  void Append(std::string_view text);  // to the open file, counting its size
  void RotateAfter(std::string_view date, std::string_view time, std::string_view source);
  std::string FormBase() const;

  const Clock& clock_;
  FreeSpaceQuery free_space_;
  std::filesystem::path log_folder_;
  std::string file_base_;
  std::filesystem::path current_file_;
  std::FILE* file_ = nullptr;
  uint64_t file_size_ = 0;  // size of the open file: its size when opened plus what was written
  bool in_batch_ = false;
  int rotation_count_ = 0;
  bool file_logging_on_ = true;
  int size_limit_mb_ = 1;
};

// Deletes the plain files of log_folder that were last written before local
// midnight (days - 1) days ago: whole days = (cutoff - mtime) / 86400 truncated
// toward zero with cutoff = local midnight of now minus days x 86400; a file goes
// when that is 0 or more. Stops at the first file that cannot be deleted.
// Returns the number of files deleted.
int DeleteOldLogFiles(const std::filesystem::path& log_folder, int days, TimePoint now);

}  // namespace kestrion
