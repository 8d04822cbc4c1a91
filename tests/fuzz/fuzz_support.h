// Helpers of the file-reader fuzz targets: a quiet log, a scratch folder per
// process and the shipped catalog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrion {
class Catalog;
}

namespace kestrion::fuzz {

// Installs a log writer that drops every entry (once per process).
void QuietLog();

// A folder of this process under the temp folder, created once.
const std::filesystem::path& ScratchFolder();

// Writes bytes to ScratchFolder()/relative (folders created) and returns the path.
std::filesystem::path WriteScratch(const std::filesystem::path& relative, std::string_view bytes);

std::string ReadFile(const std::filesystem::path& path);

// The shipped data folder (the program folder's data) and its catalog, loaded once.
const std::filesystem::path& ShippedData();
const Catalog& ShippedCatalog();

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kestrion::fuzz
