// The platform file of a communication driver named in the catalog.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrion {

// FileName/FileType of a catalog CommDriver entry to the library to load from
// the program folder. FileType "dll" (any case) names the platform's shared
// library "lib<name in lower case>.so" ("Tidewire"/"dll" -> libtidewire.so);
// any other type gives "<name>.<type>". Only plain names are accepted
// (IsPlainFileName); anything else, or an empty name, gives nullopt.
std::optional<std::filesystem::path> DriverLibraryPath(const std::filesystem::path& program_folder,
                                                       std::string_view file_name,
                                                       std::string_view file_type);

}  // namespace kestrion
