// Writing the workbook model as an .xlsx file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "report/workbook.h"

namespace kestrion::report {

// PNG bytes of a picture file; nullopt when it cannot be loaded (the picture
// is then left out).
using PngConverter = std::function<std::optional<std::string>(const std::filesystem::path&)>;

struct XlsxResult {
  bool ok = false;
  std::string error;
};

// Writes into a temporary file beside the target and renames it into place,
// so that a failed write leaves no half-written workbook.
XlsxResult WriteXlsx(const Workbook& workbook, const std::filesystem::path& file, const PngConverter& to_png);

}  // namespace kestrion::report
