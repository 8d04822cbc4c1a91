/*
 * Holds RGB pixels in memory and converts them to and from BMP files. DecodeBmp checks the headers
 * and accepts only uncompressed 24-bit or 32-bit pixels within the size limit. It then fills an
 * RgbImage row by row, flipping bottom-up files, and ReadBmp feeds it a whole file. EncodeBmp24
 * does the reverse, writing a 54-byte header and bottom-up 24-bit rows padded to four bytes.
 * RgbImage clips every access, so Draw can place a picture partly outside the target.
 */
#include "exports/bitmap.h"

#include <fstream>
#include <iterator>

namespace kestrion {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;   // BI_RGB
constexpr uint32_t kBitFields = 3;      // BI_BITFIELDS, as 32-bit files often say
// Largest width or height the decoder accepts, 32768.
constexpr int kMaxSide = 1 << 15;

// Little-endian reads. Callers keep at + 3 inside b, which DecodeBmp ensures by requiring both
// headers (54 bytes) before it reads any field.
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// Rows are padded to a multiple of four bytes: width 5 at 3 bytes per pixel gives 15, rounded up
// to 16.
size_t RowStride(int width, int bytes_per_pixel) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bytes_per_pixel) + 3) & ~size_t{3};
}

}  // namespace

// A non-positive width or height makes an empty 0 by 0 image.
RgbImage::RgbImage(int width, int height, Rgb fill)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

// Outside the image, the default Rgb value is returned.
Rgb RgbImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// Writes outside the image are dropped, and this is what clips Draw.
void RgbImage::Set(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
}

void RgbImage::Draw(const RgbImage& source, int x, int y) {
  for (int sy = 0; sy < source.height_; ++sy) {
    for (int sx = 0; sx < source.width_; ++sx) Set(x + sx, y + sy, source.At(sx, sy));
  }
}

std::optional<RgbImage> DecodeBmp(std::string_view bytes) {
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const uint32_t data_offset = U32(bytes, 10);
  const uint32_t header_size = U32(bytes, 14);
  if (header_size < kInfoHeaderSize) return std::nullopt;   // old OS/2 headers are not used here
  const int32_t width = static_cast<int32_t>(U32(bytes, 18));
  const int32_t signed_height = static_cast<int32_t>(U32(bytes, 22));
  const uint16_t bits = U16(bytes, 28);
  const uint32_t compression = U32(bytes, 30);
  // A positive height stores the last row first, while a negative one means the rows run top-down.
  const bool bottom_up = signed_height > 0;
  // Computed in 64 bits so that negating the smallest 32-bit value still fits.
  const int64_t height = bottom_up ? signed_height : -static_cast<int64_t>(signed_height);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (!(bits == 24 && compression == kUncompressed) &&
      !(bits == 32 && (compression == kUncompressed || compression == kBitFields))) {
    return std::nullopt;
  }
  // Pixel bytes are read as blue, green, red, and a 32-bit pixel's fourth byte is skipped.
  const int bytes_per_pixel = bits / 8;
  const size_t stride = RowStride(width, bytes_per_pixel);
  // data_offset is compared first so the subtraction cannot wrap. After that, every padded row
  // must lie inside the bytes.
  if (data_offset > bytes.size() || bytes.size() - data_offset < stride * static_cast<size_t>(height)) {
    return std::nullopt;
  }
  RgbImage image(width, static_cast<int>(height));
  for (int64_t row = 0; row < height; ++row) {
    const size_t start = data_offset + stride * static_cast<size_t>(row);
    // Example: in a bottom-up file of height 3, stored row 0 becomes y 2.
    const int y = static_cast<int>(bottom_up ? height - 1 - row : row);
    for (int x = 0; x < width; ++x) {
      const size_t p = start + static_cast<size_t>(x) * static_cast<size_t>(bytes_per_pixel);
      image.Set(x, y, {static_cast<uint8_t>(bytes[p + 2]), static_cast<uint8_t>(bytes[p + 1]),
                       static_cast<uint8_t>(bytes[p])});
    }
  }
  return image;
}

std::optional<RgbImage> ReadBmp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The whole file is read into memory before decoding.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeBmp(bytes);
}

std::string EncodeBmp24(const RgbImage& image) {
  const size_t stride = RowStride(image.Width(), 3);
  const size_t pixel_bytes = stride * static_cast<size_t>(image.Height());
  const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize);
  std::string out;
  out.reserve(offset + pixel_bytes);
  out += "BM";
  // The file size is the 54 header bytes plus the padded pixel rows.
  PutU32(out, static_cast<uint32_t>(offset + pixel_bytes));
  PutU16(out, 0);
  PutU16(out, 0);
  PutU32(out, offset);
  PutU32(out, static_cast<uint32_t>(kInfoHeaderSize));
  PutU32(out, static_cast<uint32_t>(image.Width()));
  PutU32(out, static_cast<uint32_t>(image.Height()));   // positive: bottom-up
  PutU16(out, 1);                                      // planes
  PutU16(out, 24);
  PutU32(out, kUncompressed);
  PutU32(out, static_cast<uint32_t>(pixel_bytes));
  PutU32(out, 0);   // resolution is not known
  PutU32(out, 0);
  PutU32(out, 0);   // no palette
  PutU32(out, 0);
  // Rows are written bottom-up, matching the positive height in the header.
  for (int y = image.Height() - 1; y >= 0; --y) {
    const size_t row_start = out.size();
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.At(x, y);
      out.push_back(static_cast<char>(c.b));
      out.push_back(static_cast<char>(c.g));
      out.push_back(static_cast<char>(c.r));
    }
    // Pads the row to the stride: width 5 writes 15 bytes, then one zero.
    out.append(stride - (out.size() - row_start), '\0');
  }
  return out;
}

}  // namespace kestrion
