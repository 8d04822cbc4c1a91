// The program folder and file lookups inside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrion {

// Environment setting that overrides the program folder (tests, packaging).
inline constexpr const char* kProgramFolderEnv = "KESTRION_HOME";

// Folder of the running executable (/proc/self/exe).
std::filesystem::path ExecutableFolder();

// Where a run finds the shipped data. KESTRION_HOME, when set and not empty,
// names a portable program folder. Otherwise an executable in an
// installation's bin folder, with the installation's shared data beside it
// (<bin>/../share/kestrion/Products), reads those data and is "installed";
// any other executable's folder is a portable program folder (the build's dist/).
struct ProgramLocation {
  std::filesystem::path folder;
  bool installed = false;
};
ProgramLocation LocateProgram(std::string_view kestrion_home, const std::filesystem::path& executable_folder);

// The program folder of this process: LocateProgram(KESTRION_HOME, ExecutableFolder()).folder.
std::filesystem::path ProgramFolder();

// An installation's folder of communication driver libraries, from its bin folder.
std::filesystem::path InstalledDriverFolder(const std::filesystem::path& executable_folder);

// folder/name when it exists; otherwise the one entry of folder whose name
// equals name without regard to case; nullopt when there is none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

}  // namespace kestrion
