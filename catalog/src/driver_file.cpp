/*
 * Builds the path of a driver library inside the program folder from a trimmed file name and type,
 * returning nothing when either part or the joined name is not a plain file name.
 */
#include "catalog/driver_file.h"

#include "catalog/data_type.h"
#include "core/paths.h"
#include "core/text.h"

namespace kestrion {

std::optional<std::filesystem::path> DriverLibraryPath(const std::filesystem::path& program_folder,
                                                       std::string_view file_name_in,
                                                       std::string_view file_type_in) {
  const std::string_view file_name = Trim(file_name_in);
  const std::string_view file_type = Trim(file_type_in);
  if (!IsPlainFileName(file_name) || !IsPlainFileName(file_type)) return std::nullopt;
  // Type "dll" in any case becomes a shared-object name, so "Foo" gives "libfoo.so"; other types
  // join as name.type.
  const std::string name = EqualsNoCase(file_type, "dll")
                               ? "lib" + ToLowerAscii(file_name) + ".so"
                               : std::string(file_name) + "." + std::string(file_type);
  if (!IsPlainFileName(name)) return std::nullopt;
  if (auto found = FindFileNoCase(program_folder, name)) return *found;
  return program_folder / name;
}

}  // namespace kestrion
