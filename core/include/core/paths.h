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

// KESTRION_HOME when set and not empty, else the executable's folder.
std::filesystem::path ProgramFolder();

// folder/name when it exists; otherwise the one entry of folder whose name
// equals name without regard to case; nullopt when there is none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

}  // namespace kestrion
