// Replacing a file so that a failure never destroys the previous version.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrion {

struct FileWriteResult {
  bool ok = false;
  int error_number = 0;     // errno of the step that failed, 0 on success
  std::string error_text;   // the system's text for it
  bool opened = true;       // false when the temporary file could not even be created
};

// Writes bytes to a temporary file ".NAME.tmpXXXXXX" in the target's folder,
// flushes it to disk and renames it over path. On any failure the temporary
// file is removed and the previous file at path is left exactly as it was.
// After a success, temporaries of the same file that a killed save left
// behind (written before this save began) are removed.
FileWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kestrion
