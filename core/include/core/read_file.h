// Reading a whole file into memory with the reason of any failure.
#pragma once

#include <filesystem>
#include <string>

namespace kestrion {

struct FileReadResult {
  bool ok = false;
  int error_number = 0;    // errno of the step that failed, 0 on success
  std::string error_text;  // "cannot open|read PATH: reason"
};

// Reads the file's bytes. A folder, a device that fails mid-read or a medium
// that vanished is an ordinary failure here, never an exception.
FileReadResult ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

}  // namespace kestrion
