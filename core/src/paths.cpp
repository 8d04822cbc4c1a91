#include "core/paths.h"

#include <cstdlib>
#include <system_error>

#include "core/text.h"

namespace kestrion {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path();
}

std::filesystem::path ProgramFolder() {
  const char* home = std::getenv(kProgramFolderEnv);
  if (home != nullptr && *home != '\0') return home;
  return ExecutableFolder();
}

std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name) {
  // Only a plain entry name of folder: names often come from data files, and
  // none of them may reach outside the folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::error_code error;
  const std::filesystem::path exact = folder / std::string(name);
  if (std::filesystem::exists(exact, error)) return exact;

  // Several entries may differ from name only in case; take the first in byte
  // order so that the answer does not depend on the directory's order.
  std::optional<std::filesystem::path> found;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::filesystem::path entry_name = it->path().filename();
    if (!EqualsNoCase(entry_name.native(), name)) continue;
    if (!found || entry_name.native() < found->filename().native()) found = it->path();
  }
  return found;
}

}  // namespace kestrion
