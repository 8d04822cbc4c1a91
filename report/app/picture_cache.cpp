#include "picture_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

namespace kestrion::report {

QImage PictureCache::Get(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = images_.try_emplace(file.string());
  if (inserted) it->second.load(QString::fromStdString(file.string()));
  return it->second;
}

std::optional<std::string> PictureCache::Png(const std::filesystem::path& file) {
  const QImage image = Get(file);
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes.toStdString();
}

}  // namespace kestrion::report
