#include "core/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"

namespace kestrion {
namespace {

FileWriteResult Failure(int error_number) {
  FileWriteResult result;
  result.ok = false;
  result.error_number = error_number;
  result.error_text = SystemErrorText(error_number);
  return result;
}

// The process's file creation mask, read without changing it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
  }
  return 022;
}

// mkstemp creates the file private to the owner; give the new version the mode
// of the file it replaces, or the mode a plain new file would get.
mode_t ModeForReplacement(const std::filesystem::path& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return existing.st_mode & 07777;
  }
  return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

constexpr const char* kTempInfix = ".tmp";
constexpr size_t kTempSuffixLength = 6;   // the XXXXXX that mkstemp fills in

std::string TempPrefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + kTempInfix;
}

bool IsMkstempSuffix(std::string_view suffix) {
  if (suffix.size() != kTempSuffixLength) return false;
  for (const char c : suffix) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

bool OlderThan(const struct stat& info, const struct timespec& moment) {
  if (info.st_mtim.tv_sec != moment.tv_sec) return info.st_mtim.tv_sec < moment.tv_sec;
  return info.st_mtim.tv_nsec < moment.tv_nsec;
}

// A save killed between mkstemp and rename leaves its temporary file behind.
// After a successful save, the stale ones of this file are removed: exactly
// the ".NAME.tmpXXXXXX" pattern, plain files only, and only those last written
// before this save began, so that a save running at the same time keeps its own.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix,
                            const struct timespec& save_began) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kTempSuffixLength || name.substr(0, prefix.size()) != prefix) continue;
    if (!IsMkstempSuffix(name.substr(prefix.size()))) continue;
    struct stat info {};
    if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && OlderThan(info, save_began)) unlinkat(dir_fd, entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string temp_name = (folder / (TempPrefix(path) + "XXXXXX")).string();

  const int fd = mkstemp(temp_name.data());
  if (fd < 0) {
    FileWriteResult result = Failure(errno);
    result.opened = false;
    return result;
  }

  const auto fail = [&](int error_number, bool close_fd) {
    if (close_fd) close(fd);
    unlink(temp_name.c_str());
    return Failure(error_number);
  };

  struct stat created {};
  if (fstat(fd, &created) != 0) return fail(errno, true);
  if (fchmod(fd, ModeForReplacement(path)) != 0) return fail(errno, true);
  if (!WriteAll(fd, bytes)) return fail(errno, true);
  if (fsync(fd) != 0) return fail(errno, true);
  if (close(fd) != 0) return fail(errno, false);
  if (std::rename(temp_name.c_str(), path.c_str()) != 0) return fail(errno, false);
  RemoveStaleTemporaries(folder, TempPrefix(path), created.st_mtim);

  FileWriteResult result;
  result.ok = true;
  return result;
}

}  // namespace kestrion
