// One running Kestrion per user: an exclusive lock on a file in the runtime
// folder, held for the life of the process. The kernel drops the lock when the
// process ends, so a crashed instance never locks the user out.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/prompter.h"

namespace kestrion {

class SingleInstanceLock {
 public:
  enum class Outcome { Acquired, HeldElsewhere, Unavailable };

  // Tries to take the lock named name. Unavailable (the lock file cannot be
  // created) lets the program run without the guard rather than refusing to start.
  static Outcome TryAcquire(std::string_view name, std::optional<SingleInstanceLock>& lock);

  // $XDG_RUNTIME_DIR, else the temporary folder (with the user id in the name).
  static std::filesystem::path LockPath(std::string_view name);

  SingleInstanceLock(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock& operator=(SingleInstanceLock&&) = delete;
  ~SingleInstanceLock();

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The start-up check: takes the "Kestrion.exe" lock into lock, or shows
// "%s has been executed already." and returns false when another instance holds it.
bool EnsureSingleInstance(std::optional<SingleInstanceLock>& lock, Prompter& prompter);

}  // namespace kestrion
