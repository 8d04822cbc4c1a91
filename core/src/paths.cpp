#include "core/paths.h"

#include <cstdlib>
#include <system_error>

#include "core/text.h"

// Set by the build from the install folders; these are the defaults of a /usr installation.
#ifndef KESTRION_BIN_TO_DATA
#define KESTRION_BIN_TO_DATA "../share/kestrion"
#endif
#ifndef KESTRION_BIN_TO_DRIVERS
#define KESTRION_BIN_TO_DRIVERS "../lib/kestrion"
#endif

namespace kestrion {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path();
}

ProgramLocation LocateProgram(std::string_view kestrion_home, const std::filesystem::path& executable_folder) {
  if (!kestrion_home.empty()) return {std::filesystem::path(kestrion_home), false};
  if (executable_folder.empty()) return {};
  const std::filesystem::path data = (executable_folder / KESTRION_BIN_TO_DATA).lexically_normal();
  std::error_code error;
  if (std::filesystem::is_directory(data / "Products", error)) return {data, true};
  return {executable_folder, false};
}

std::filesystem::path ProgramFolder() {
  const char* home = std::getenv(kProgramFolderEnv);
  return LocateProgram(home == nullptr ? "" : home, ExecutableFolder()).folder;
}

std::filesystem::path InstalledDriverFolder(const std::filesystem::path& executable_folder) {
  return (executable_folder / KESTRION_BIN_TO_DRIVERS).lexically_normal();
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
