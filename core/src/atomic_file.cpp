#include "core/atomic_file.h"

#include <cerrno>
#include <cstdio>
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

}  // namespace

FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string temp_name =
      (folder / ("." + path.filename().string() + ".tmpXXXXXX")).string();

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

  if (fchmod(fd, ModeForReplacement(path)) != 0) return fail(errno, true);
  if (!WriteAll(fd, bytes)) return fail(errno, true);
  if (fsync(fd) != 0) return fail(errno, true);
  if (close(fd) != 0) return fail(errno, false);
  if (std::rename(temp_name.c_str(), path.c_str()) != 0) return fail(errno, false);

  FileWriteResult result;
  result.ok = true;
  return result;
}

}  // namespace kestrion
