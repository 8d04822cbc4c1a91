/*
 * Keeps one running copy per user by holding an exclusive flock on a lock file for the life of a
 * SingleInstanceLock.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/text.h"
#include "shell/messages.h"

namespace kestrion {

std::filesystem::path SingleInstanceLock::LockPath(std::string_view name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is per user, while the shared temp folder needs the user id in the file
  // name.
  if (runtime && *runtime) return std::filesystem::path(runtime) / (std::string(name) + ".lock");
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / (std::string(name) + "." + std::to_string(getuid()) + ".lock");
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire(std::string_view name,
                                                           std::optional<SingleInstanceLock>& lock) {
  // Resetting first releases any lock the optional already holds.
  lock.reset();
  const std::string path = LockPath(name).string();
  // O_NOFOLLOW refuses a symlink at the path, and mode 0600 keeps a new file private to the user.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Outcome::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK means another process holds the lock; any other failure is Unavailable.
    return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
  }
  lock.emplace(SingleInstanceLock(fd));
  return Outcome::Acquired;
}

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept : fd_(other.fd_) {
  // -1 marks the moved-from object, so only one destructor closes the descriptor.
  other.fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);   // closing the descriptor releases the lock
}

bool EnsureSingleInstance(std::optional<SingleInstanceLock>& lock, Prompter& prompter) {
  // Only a lock held elsewhere stops startup; when locking is unavailable, the program runs
  // without a lock.
  if (SingleInstanceLock::TryAcquire(msg::kInstanceName, lock) != SingleInstanceLock::Outcome::HeldElsewhere) {
    return true;
  }
  prompter.ShowMessage(StrFormat(msg::kAlreadyRunning, msg::kProgramName), PromptIcon::Error);
  return false;
}

}  // namespace kestrion
