// The BMP writer's bytes, and reading what other programs write.
#include <gtest/gtest.h>

#include <QImage>

#include "exports/bitmap.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// Reads four bytes at the offset as a little-endian unsigned value; the caller must keep at + 3
// inside the string. The top byte is widened to uint32_t before the 24-bit shift so a byte of 0x80
// or more does not shift into the sign bit of an int.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

TEST(Bitmap, HeaderOfA420By120PictureNamesItsSizeAndLayout) {
  const std::string bytes = EncodeBmp24(RgbImage(420, 120));
  // Each row is 420 × 3 = 1260 bytes, already a multiple of 4, so no padding is added; 120 rows
  // give 151200 bytes, plus the 54 header bytes.
  ASSERT_EQ(bytes.size(), 151254u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(U32(bytes, 2), 151254u);   // file size
  EXPECT_EQ(U32(bytes, 6), 0u);        // reserved words
  EXPECT_EQ(U32(bytes, 10), 54u);      // pixel data offset: no palette
  // Offset 14 holds the size of the info header, 18 the width and 22 the height.
  EXPECT_EQ(U32(bytes, 14), 40u);
  EXPECT_EQ(U32(bytes, 18), 420u);
  EXPECT_EQ(U32(bytes, 22), 120u);     // positive height: bottom-up rows
  // Bits per pixel is a 16-bit field; checking its low byte is enough because 24 fits in one byte.
  EXPECT_EQ(bytes[28], 24);
  EXPECT_EQ(U32(bytes, 30), 0u);       // uncompressed
}

TEST(Bitmap, RowsArePaddedAndBottomUpAsAnotherDecoderReadsThem) {
  // 3 pixels of 3 bytes need one padding byte per row; every pixel differs.
  RgbImage image(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) image.Set(x, y, {uint8_t(10 + x), uint8_t(100 + y), uint8_t(200 + x + y)});
  }
  const std::string bytes = EncodeBmp24(image);
  // A 9-byte row is padded to 12 bytes, and two rows after the 54-byte header give 78 bytes.
  EXPECT_EQ(bytes.size(), 54u + 2 * 12);
  // The first stored row is the bottom one, blue-green-red per pixel.
  EXPECT_EQ(static_cast<uint8_t>(bytes[54]), 201);
  // The bottom row is y = 1, and its pixel at x = 0 is red 10, green 101, blue 201, so it is
  // stored as 201, 101, 10.
  EXPECT_EQ(static_cast<uint8_t>(bytes[55]), 101);
  EXPECT_EQ(static_cast<uint8_t>(bytes[56]), 10);
  QImage decoded;
  // An independent decoder must read the same padding and row order, so the layout is checked
  // beyond the header bytes alone.
  ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"));
  ASSERT_EQ(decoded.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // QImage row 0 is the top row, so a match at every pixel shows the rows were stored
      // bottom-up.
      EXPECT_EQ(decoded.pixel(x, y), qRgb(10 + x, 100 + y, 200 + x + y)) << x << "," << y;
    }
  }
}

TEST(Bitmap, ReadsWhatQtWritesAndRefusesOtherData) {
  test::TempFolder folder;
  QImage source(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y) {
    // Red goes up to 160 and green up to 180, so every channel fits in a byte.
    for (int x = 0; x < 5; ++x) source.setPixel(x, y, qRgb(x * 40, y * 90, 7));
  }
  const std::filesystem::path file = folder.path() / "five.bmp";
  // The file is written by Qt's own BMP encoder, so ReadBmp is checked on a layout it did not
  // produce.
  ASSERT_TRUE(source.save(QString::fromStdString(file.string()), "BMP"));
  const std::optional<RgbImage> read = ReadBmp(file);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->Width(), 5);
  ASSERT_EQ(read->Height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(read->At(x, y), (Rgb{uint8_t(x * 40), uint8_t(y * 90), 7}));
  }

  const std::string good = EncodeBmp24(RgbImage(4, 4));
  // Dropping the last byte leaves a header that promises more pixel bytes than the data holds.
  EXPECT_FALSE(DecodeBmp(good.substr(0, good.size() - 1)).has_value());   // truncated pixels
  EXPECT_FALSE(DecodeBmp("GIF89a").has_value());
  // A missing file gives an empty optional, not an exception.
  EXPECT_FALSE(ReadBmp(folder.path() / "missing.bmp").has_value());
}

}  // namespace
}  // namespace kestrion
