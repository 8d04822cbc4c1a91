#include "report/document.h"

#include <cstdlib>
#include <fstream>

namespace kestrion::report {
namespace {

uint32_t LittleEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Larger pictures than this are not station or product pictures; refusing
// them keeps a damaged header from asking a renderer for gigabytes.
constexpr int kMaxPictureSide = 32768;

}  // namespace

std::optional<uint32_t> ShadeColour(Shade shade) {
  switch (shade) {
    case Shade::White: return 0xFFFFFF;
    case Shade::Grey: return 0xE0E0E0;
    case Shade::Yellow: return 0xFFFFC0;
    case Shade::None: break;
  }
  return std::nullopt;
}

std::optional<PictureSize> ReadBmpSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[26] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  if (header[0] != 'B' || header[1] != 'M') return std::nullopt;
  const uint32_t info_size = LittleEndian(header + 14, 4);
  int64_t width = 0;
  int64_t height = 0;
  if (info_size == 12) {  // the old OS/2 header with 16-bit sides
    width = LittleEndian(header + 18, 2);
    height = LittleEndian(header + 20, 2);
  } else if (info_size >= 40) {
    width = static_cast<int32_t>(LittleEndian(header + 18, 4));
    height = std::llabs(static_cast<int32_t>(LittleEndian(header + 22, 4)));  // negative: top-down rows
  } else {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace kestrion::report
