// An RGB image in memory and the uncompressed BMP files the pictures are
// stored in. Widget-free: the station pictures of the documentation are
// composed and written without a window system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

class RgbImage {
 public:
  RgbImage() = default;
  // An image of the size filled with one colour.
  RgbImage(int width, int height, Rgb fill = {255, 255, 255});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb colour);
  // Copies source with its top-left corner at (x, y); what falls outside is cut.
  void Draw(const RgbImage& source, int x, int y);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;   // rows top to bottom
};

// Decodes an uncompressed BMP (24 or 32 bits per pixel, rows bottom-up or
// top-down). nullopt for anything else or a truncated file.
std::optional<RgbImage> DecodeBmp(std::string_view bytes);
std::optional<RgbImage> ReadBmp(const std::filesystem::path& path);

// The BMP file of an image: 14-byte file header, 40-byte information header,
// no palette, 24-bit pixels bottom-up, each row padded to 4 bytes.
std::string EncodeBmp24(const RgbImage& image);

}  // namespace kestrion
