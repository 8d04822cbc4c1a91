// Pictures of a report, each file loaded once: the PDF writer embeds one
// image per file however often it is drawn.
#pragma once

#include <QImage>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kestrion::report {

class PictureCache {
 public:
  // The picture, or a null image when the file cannot be loaded. Kept for
  // the next call: for pictures drawn many times (adapter and module pictures).
  QImage Get(const std::filesystem::path& file);

  // The same without keeping it: station pictures are drawn once, and a
  // large project has hundreds of them.
  static QImage LoadOnce(const std::filesystem::path& file);

  // The picture as PNG bytes (for the workbook, which keeps the bytes per
  // file); nullopt when it cannot be loaded.
  std::optional<std::string> Png(const std::filesystem::path& file);

 private:
  std::mutex mutex_;
  std::map<std::string, QImage> images_;
};

}  // namespace kestrion::report
