/*
 * Writes log lines to files in a log folder and limits their size and age. LogFile builds a base
 * name from the clock when the folder is set. WriteLine opens the current file in append mode,
 * writes one line, rotates to a numbered file once the size limit is passed, and closes the file
 * again unless a batch is open. Rotation first checks free disk space and turns file logging off
 * when space is low. DeleteOldLogFiles removes aged files from a folder.
 */
#include "shell/log_file.h"

#include <sys/stat.h>

#include <chrono>
#include <system_error>

#include "core/text.h"

namespace kestrion {

namespace {

constexpr uint64_t kBytesPerLimitMegabyte = 1000000;  // the size limit counts decimal megabytes
constexpr uint64_t kBytesPerFreeMegabyte = 1048576;   // free space counts binary megabytes
// Below this many binary megabytes of free space, RotateAfter stops file logging instead of
// starting a new file.
constexpr uint64_t kReserveMegabytes = 1000;
// Numbered files run from _001 to _1000; after that, each rotation forms a new base name from the
// clock.
constexpr int kMaxNumberedFiles = 1000;

}  // namespace

// Returns the bytes available to the process, or nullopt on error; RotateAfter then skips the
// reserve check and rotates.
std::optional<uint64_t> QueryFreeSpace(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::space_info info = std::filesystem::space(path, ec);
  if (ec) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(info.available);
}

std::string LogDateText(const LocalTime& t) {
  return StrFormat("%04d-%02d-%02d", t.tm.tm_year + 1900, t.tm.tm_mon + 1, t.tm.tm_mday);
}

std::string LogTimeText(const LocalTime& t) {
  return StrFormat("%02d:%02d:%02d.%03d", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.milliseconds);
}

LogFile::LogFile(const Clock& clock, FreeSpaceQuery free_space)
    : clock_(clock), free_space_(std::move(free_space)) {}

LogFile::~LogFile() { Close(); }

void LogFile::SetProgramFolder(const std::filesystem::path& program_folder) { SetLogFolder(program_folder / "Log"); }

void LogFile::SetLogFolder(const std::filesystem::path& log_folder) {
  // Closing first makes the next write open a file in the new folder.
  Close();
  log_folder_ = log_folder;
  file_base_ = FormBase();
  current_file_ = file_base_ + ".log";
  std::error_code ec;
  // Only the last folder level is created. If the folder still does not exist, EnsureOpen fails
  // and lines are dropped.
  std::filesystem::create_directory(LogFolder(), ec);  // an existing folder is fine
}

void LogFile::SetSizeLimitMb(int megabytes) { size_limit_mb_ = megabytes; }


// The name is the zero-padded year_month_day_ followed by hours, minutes and seconds, inside the
// log folder and without an extension.
std::string LogFile::FormBase() const {
  const LocalTime t = ToLocalTime(clock_.Now());
  const std::string name =
      StrFormat("%04d_%02d_%02d_%02d%02d%02d", t.tm.tm_year + 1900, t.tm.tm_mon + 1, t.tm.tm_mday,
                t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
  return (LogFolder() / name).string();
}

bool LogFile::EnsureOpen() {
  if (file_ != nullptr) {
    return true;
  }
  // The name stays empty until a folder has been set, so writing before SetLogFolder does nothing.
  if (current_file_.empty()) {
    return false;
  }
  file_ = std::fopen(current_file_.c_str(), "ab");
  if (file_ == nullptr) {
    return false;
  }
  struct stat st {};
  // The size comes from the file itself, so text already in a reopened file counts toward the
  // limit; if fstat fails, the count starts at 0.
  file_size_ = (fstat(fileno(file_), &st) == 0) ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

void LogFile::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void LogFile::Append(std::string_view text) {
  // Adds the byte count that fwrite reports, which can be less than the size asked for.
  file_size_ += std::fwrite(text.data(), 1, text.size(), file_);
}

void LogFile::WriteLine(int category, std::string_view date, std::string_view time,
                        std::string_view source, std::string_view message) {
  if (!file_logging_on_ || !EnsureOpen()) {
    return;
  }
  std::string line;
  line.reserve(date.size() + time.size() + source.size() + message.size() + 16);
  line += std::to_string(category);
  line += ", ";
  line += date;
  line += ", ";
  line += time;
  line += ", ";
  line += source;
  line += ", ";
  line += message;
  line += '\n';
  Append(line);

  // Example: a limit of 5 gives 5,000,000 bytes. The check runs after the write, so a file can end
  // up to one line over the limit.
  const int64_t limit =
      static_cast<int64_t>(size_limit_mb_) * static_cast<int64_t>(kBytesPerLimitMegabyte);
  if (static_cast<int64_t>(file_size_) > limit) {
    RotateAfter(date, time, source);
  }
  // Outside a batch, the file is closed after each line, so every line reopens it.
  if (!in_batch_) {
    Close();
  }
}

void LogFile::RotateAfter(std::string_view date, std::string_view time, std::string_view source) {
  const std::optional<uint64_t> free_bytes =
      free_space_ ? free_space_(log_folder_) : std::nullopt;
  // Example: 943,718,400 free bytes / 1,048,576 = 900, which is under 1000. The note is appended
  // to the current file and file logging is turned off; WriteLine returns at once while it stays
  // off.
  if (free_bytes && *free_bytes / kBytesPerFreeMegabyte < kReserveMegabytes) {
    Append(StrFormat("%d, %.*s, %.*s, %.*s. Reserve space of the disc lacks.\n", 1,
                     static_cast<int>(date.size()), date.data(), static_cast<int>(time.size()),
                     time.data(), static_cast<int>(source.size()), source.data()));
    Close();
    file_logging_on_ = false;
    return;
  }
  Close();
  ++rotation_count_;
  // Example: base B gives B_001.log, then B_002.log, up to B_1000.log, because %03d widens past
  // three digits.
  if (rotation_count_ <= kMaxNumberedFiles) {
    current_file_ = file_base_ + StrFormat("_%03d.log", rotation_count_);
  } else {
    // rotation_count_ is not reset, so every rotation after the thousandth forms a fresh base from
    // the clock.
    file_base_ = FormBase();
    current_file_ = file_base_ + ".log";
  }
}

// While set, WriteLine leaves the file open between lines; EndBatch must follow to close it.
void LogFile::BeginBatch() { in_batch_ = true; }

void LogFile::EndBatch() {
  in_batch_ = false;
  Close();
}

namespace {

bool IsPlainFile(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  // symlink_status does not follow links, so a link is never taken as a plain file and never
  // deleted; a status error also gives false.
  return entry.symlink_status(ec).type() == std::filesystem::file_type::regular && !ec;
}

}  // namespace

int DeleteOldLogFiles(const std::filesystem::path& log_folder, int days, TimePoint now) {
  using std::chrono::seconds;
  // The cutoff is local midnight of now's day, minus the given number of whole days.
  const TimePoint cutoff = LocalMidnight(now) - seconds(static_cast<int64_t>(days) * 86400);
  int deleted = 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(log_folder, ec);
  // A folder that cannot be opened leaves ec set, so the loop never runs and 0 is returned.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    // Any regular file in the folder is a candidate, whatever its name.
    if (!IsPlainFile(entry)) {
      continue;
    }
    std::error_code time_ec;
    const std::filesystem::file_time_type written = entry.last_write_time(time_ec);
    if (time_ec) {
      continue;
    }
    const auto written_sys = std::chrono::file_clock::to_sys(written);
    // Division truncates toward zero, so a file written up to 86,399 seconds after the cutoff
    // gives 0 and is deleted, while one written a full day after gives -1 and is kept. Example:
    // with days 7, files written before midnight six days ago are deleted.
    const int64_t whole_days =
        std::chrono::duration_cast<seconds>(cutoff - written_sys).count() / 86400;
    if (whole_days < 0) {
      continue;
    }
    std::error_code remove_ec;
    const bool removed = std::filesystem::remove(entry.path(), remove_ec);
    if (remove_ec) {
      // The first failed removal ends the scan, and the count so far is returned.
      break;
    }
    if (removed) {
      ++deleted;
    }
  }
  return deleted;
}

}  // namespace kestrion
