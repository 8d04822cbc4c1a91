/*
 * Loads report pictures with QImage, either keeping each file's image in a mutex-guarded map or
 * loading it afresh, and re-encodes a picture as PNG bytes.
 */
#include "picture_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

namespace kestrion::report {

QImage PictureCache::Get(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  // try_emplace adds a null image on the first call for a path and loads it under the lock; a
  // failed load stays null and is not retried.
  auto [it, inserted] = images_.try_emplace(file.string());
  if (inserted) it->second.load(QString::fromStdString(file.string()));
  return it->second;
}

QImage PictureCache::LoadOnce(const std::filesystem::path& file) {
  return QImage(QString::fromStdString(file.string()));
}

std::optional<std::string> PictureCache::Png(const std::filesystem::path& file) {
  const QImage image = LoadOnce(file);
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Light compression: the workbook's zip compresses the pictures once more.
  constexpr int kPngQuality = 80;
  if (!image.save(&buffer, "PNG", kPngQuality)) return std::nullopt;
  return bytes.toStdString();
}

}  // namespace kestrion::report
