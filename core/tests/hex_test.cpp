/*
 * Table tests for the hex helpers: reading pairs and 32-bit values, formatting numbers and byte
 * sequences, and cleaning hex typed into cells. The cases show how each helper treats empty text,
 * extra digits, blanks, prefixes and characters that are not hex.
 */
#include "core/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrion {
namespace {

// Digits are weighed from the right by powers of 16 in eight bits, so "1FF" is 256+255 = 511,
// which wraps to 0xFF. Any character that is not hex gives 0xFF, and empty text gives 0.
TEST(HexPairToByte, ReadsDigitsFromTheRightAndWrapsInEightBits) {
  struct Case {
    std::string text;
    uint8_t expected;
  };
  const Case cases[] = {
      {"00", 0x00}, {"0a", 0x0A}, {"A5", 0xA5}, {"fF", 0xFF}, {"7", 0x07},
      {"", 0x00},                                   // nothing to read
      {"1FF", 0xFF}, {"123", 0x23}, {"100", 0x00},  // a third digit weighs 256 == 0
      {"G1", 0xFF}, {"1 ", 0xFF}, {"-1", 0xFF}, {"0x", 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(HexPairToByte(c.text), c.expected);
  }
}

// Values wrap in 32 bits, so "80000000" reads as INT32_MIN. Prefixes, blanks and letters that are
// not hex give -1.
TEST(HexStringToInt, ReadsThirtyTwoBitsAndRejectsNonHex) {
  struct Case {
    std::string text;
    int32_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"1a2B", 0x1A2B},
      {"7FFFFFFF", INT32_MAX},
      {"80000000", INT32_MIN},
      {"100000001", 1},  // a ninth digit falls out of 32 bits
      {"12G", -1},
      {"0x10", -1},
      {" 10", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(HexStringToInt(c.text), c.expected);
  }
}

// Pads with zeros up to width and never cuts digits; a width of zero or less gives the shortest
// form, "0" for zero.
TEST(IntToHex, UpperCasePaddedButNeverCut) {
  struct Case {
    uint32_t value;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {0, 0, "0"},         {0, 4, "0000"},          {0xAB, 4, "00AB"},
      {0x12345, 2, "12345"}, {0xDEADBEEF, 8, "DEADBEEF"}, {0xF, -3, "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(IntToHex(c.value, c.width), c.expected);
  }
}

// Bytes go out from last to first. A group of g puts a blank after every g bytes except the final
// one, and 0 means no blanks, so group 3 gives "04AB02 01".
TEST(BytesToHexLastFirst, LastByteFirstWithBlanksBetweenGroups) {
  const std::vector<uint8_t> four = {0x01, 0x02, 0xAB, 0x04};
  struct Case {
    std::vector<uint8_t> bytes;
    int group;
    std::string expected;
  };
  const Case cases[] = {
      {{}, 0, ""},
      {{}, 2, ""},
      {four, 0, "04AB0201"},
      {four, 1, "04 AB 02 01"},
      {four, 2, "04AB 0201"},
      {four, 3, "04AB02 01"},
      {four, 4, "04AB0201"},  // no blank after the final byte
      {{0x0f}, 1, "0F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.group) + " -> " + c.expected);
    EXPECT_EQ(BytesToHexLastFirst(c.bytes, c.group), c.expected);
  }
}

TEST(BytesToHex, InOrderWithSeparatorBetween) {
  const std::vector<uint8_t> bytes = {0x00, 0x7F, 0xA0};
  EXPECT_EQ(BytesToHex(bytes), "007FA0");
  EXPECT_EQ(BytesToHex(bytes, " "), "00 7F A0");
  EXPECT_EQ(BytesToHex(bytes, ", "), "00, 7F, A0");
  EXPECT_EQ(BytesToHex(std::vector<uint8_t>{}, " "), "");
}

// Blanks and tabs are skipped anywhere, and the remaining digits are taken in pairs. An odd count
// or a character that is not hex gives nullopt, while empty text gives an empty vector.
TEST(ParseHexBytes, PairsInOrderBlanksIgnored) {
  struct Case {
    std::string text;
    std::optional<std::vector<uint8_t>> expected;
  };
  const Case cases[] = {
      {"0A1B", std::vector<uint8_t>{0x0A, 0x1B}},
      {"0a 1b\tFF", std::vector<uint8_t>{0x0A, 0x1B, 0xFF}},
      {" 0 A ", std::vector<uint8_t>{0x0A}},
      {"", std::vector<uint8_t>{}},
      {"0A1", std::nullopt},
      {"0G", std::nullopt},
      {"0x0A", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseHexBytes(c.text), c.expected);
  }
}

// Surrounding blanks and one 0x or 0X are allowed, and so are leading zeros past eight digits. A
// value above UINT32_MAX, a blank inside the digits or a second prefix gives nullopt.
TEST(ParseHexNumber, OptionalPrefixAndBlanksNoOverflow) {
  struct Case {
    std::string text;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"0x3540", 0x3540},       {"3540", 0x3540},         {" 0X3540\t", 0x3540},
      {"ffffffff", UINT32_MAX}, {"0000000001234", 0x1234}, {"100000000", std::nullopt},
      {"", std::nullopt},       {"0x", std::nullopt},     {"12 34", std::nullopt},
      {"-1", std::nullopt},     {"0x0x1", std::nullopt},  {"12h", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseHexNumber(c.text), c.expected);
  }
}

// Strips one 0x prefix and single blanks, then uppercases. A positive digits value demands exactly
// that many digits, and 0 accepts any count. A doubled blank or a character that is not hex fails.
TEST(NormalizeHexInput, CleansEditedCells) {
  struct Case {
    std::string text;
    int digits;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"0xab cd", 4, "ABCD"},
      {"0X1f", 2, "1F"},
      {"1f", 0, "1F"},
      {"a b c", 0, "ABC"},
      {"ab  cd", 0, std::nullopt},  // doubled blank
      {"abc", 4, std::nullopt},     // wrong digit count
      {"abcde", 4, std::nullopt},
      {"12G4", 0, std::nullopt},
      {"x12", 0, std::nullopt},
      {"-12", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" digits " + std::to_string(c.digits));
    EXPECT_EQ(NormalizeHexInput(c.text, c.digits), c.expected);
  }
}

}  // namespace
}  // namespace kestrion
