/*
 * Reads a whole file into a string through POSIX calls. A failure comes back as a FileReadResult
 * holding errno and a message that joins the failing step, the path and the system error text.
 */
#include "core/read_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"

namespace kestrion {
namespace {

FileReadResult Failure(const char* step, const std::filesystem::path& path, int error_number) {
  FileReadResult result;
  result.error_number = error_number;
  result.error_text = std::string(step) + " " + path.string() + ": " + SystemErrorText(error_number);
  return result;
}

// Closes the descriptor on every way out.
struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

}  // namespace

FileReadResult ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  // bytes is cleared up front, so every failure leaves it empty.
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open", path, errno);
  FdCloser closer{fd};

  struct stat info {};
  if (fstat(fd, &info) != 0) return Failure("cannot read", path, errno);
  // open succeeds on a directory, so a directory is refused here with EISDIR.
  if (S_ISDIR(info.st_mode)) return Failure("cannot read", path, EISDIR);
  // The size only reserves memory; reading runs to end of file, so a file that grows or reports no
  // size is still read in full.
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));

  char buffer[64 * 1024];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // An interrupted read is retried. Any other error saves errno before further calls can
      // change it and drops the partial content.
      if (errno == EINTR) continue;
      const int saved = errno;
      bytes.clear();
      return Failure("cannot read", path, saved);
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  FileReadResult result;
  result.ok = true;
  return result;
}

}  // namespace kestrion
