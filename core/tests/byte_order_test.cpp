/*
 * Table tests for CopyWithMemoryOrder, SwapRegisterBytes, the big-endian 16-bit helpers and the
 * 12.4 fixed-point codec, which counts sixteenths. The cases show order 0 copying as is, order 1
 * swapping each byte pair and order 2 reversing the whole buffer. Any other order, or a
 * destination of a different length, is refused with the destination left untouched.
 */
#include "core/byte_order.h"
#include "core/fixed_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrion {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(CopyWithMemoryOrder, LaysBytesOutPerOrderCode) {
  struct Case {
    Bytes src;
    int order;
    Bytes expected;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
      {{1, 2, 3, 4, 5}, 1, {2, 1, 4, 3, 5}},  // odd last byte stays
      {{1, 2, 3, 4}, 1, {2, 1, 4, 3}},
      {{1, 2, 3, 4, 5}, 2, {5, 4, 3, 2, 1}},
      {{9}, 1, {9}},
      {{}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order) + " size " + std::to_string(c.src.size()));
    // Filling with 0xEE makes any byte left unwritten show up.
    Bytes dst(c.src.size(), 0xEE);
    ASSERT_TRUE(CopyWithMemoryOrder(c.src, dst, c.order));
    EXPECT_EQ(dst, c.expected);

    // The same buffer as source and destination.
    Bytes in_place = c.src;
    // The source is also the destination, so the swap and the reversal must work in place.
    ASSERT_TRUE(CopyWithMemoryOrder(in_place, in_place, c.order));
    EXPECT_EQ(in_place, c.expected);
  }
}

TEST(CopyWithMemoryOrder, RefusesBadOrderOrLengthAndCopiesNothing) {
  const Bytes src = {1, 2, 3, 4};
  struct Case {
    size_t dst_size;
    int order;
  };
  // Orders 3 and -1 are invalid. Destination sizes 3 and 5 differ from the source's 4 even when
  // the order is valid.
  const Case cases[] = {{4, 3}, {4, -1}, {3, 0}, {5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dst " + std::to_string(c.dst_size) + " order " + std::to_string(c.order));
    Bytes dst(c.dst_size, 0xEE);
    EXPECT_FALSE(CopyWithMemoryOrder(src, dst, c.order));
    EXPECT_EQ(dst, Bytes(c.dst_size, 0xEE));
  }
}

TEST(SwapRegisterBytes, SwapsEveryWordOddLastByteStays) {
  Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9A};
  SwapRegisterBytes(bytes);
  EXPECT_EQ(bytes, (Bytes{0x34, 0x12, 0x78, 0x56, 0x9A}));
  Bytes empty;
  SwapRegisterBytes(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(BigEndianWords, HighByteFirst) {
  uint8_t buffer[2] = {};
  WriteU16BigEndian(buffer, 0xA1B2);
  EXPECT_EQ(buffer[0], 0xA1);
  EXPECT_EQ(buffer[1], 0xB2);
  EXPECT_EQ(ReadU16BigEndian(buffer), 0xA1B2);
}

// Encodes value*16 truncated toward zero as a two's-complement word. For example, 1.99 gives
// 31.84, so 31 = 0x001F; -1.5 gives -24 = 0xFFE8; -2.25 gives -36 = 0xFFDC; 0.03 gives 0.48, so 0.
TEST(Fixed12_4, EncodesTruncatingTowardZeroWithBorrow) {
  struct Case {
    double value;
    uint16_t raw;
  };
  const Case cases[] = {
      {0.0, 0x0000},     {1.5, 0x0018},     {-0.5, 0xFFF8},   {-1.5, 0xFFE8},
      {-1.0, 0xFFF0},    {-0.0625, 0xFFFF}, {0.03, 0x0000},   {1.99, 0x001F},
      {2047.9375, 0x7FFF}, {-2048.0, 0x8000}, {-2.25, 0xFFDC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    EXPECT_EQ(EncodeFixed12_4(c.value), c.raw);
  }
}

// 0x000F is 15/16 = 0.9375, expected as 0.937, and 0x7FFF is 32767/16 = 2047.9375, expected as
// 2047.937.
TEST(Fixed12_4, DecodesWithTruncatedThousandths) {
  struct Case {
    uint16_t raw;
    double value;
  };
  const Case cases[] = {
      {0x0000, 0.0},    {0x000F, 0.937},  {0xFFF8, -0.5},     {0x0018, 1.5},
      {0xFFE8, -1.5},   {0xFFFF, -0.063}, {0x7FFF, 2047.937}, {0x8000, -2048.0},
      {0x0001, 0.062},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.raw));
    EXPECT_NEAR(DecodeFixed12_4(c.raw), c.value, 1e-9);
  }
}

TEST(Fixed12_4, EverySixteenthSurvivesARoundTrip) {
  // A step of 0x11 gives 3856 words across the whole range. Each exact multiple of 1/16 must
  // encode back to the same word.
  for (int raw = 0; raw <= 0xFFFF; raw += 0x11) {
    const auto word = static_cast<uint16_t>(raw);
    const double exact = static_cast<int16_t>(word) / 16.0;
    SCOPED_TRACE(exact);
    EXPECT_EQ(EncodeFixed12_4(exact), word);
  }
}

}  // namespace
}  // namespace kestrion
