#include "core/euckr.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrion {
namespace {

// UTF-8 texts EUC-KR holds, with their EUC-KR bytes.
TEST(EucKr, ConvertsBothWays) {
  struct Case {
    std::string utf8;
    std::string euckr;
  };
  const Case cases[] = {
      {"", ""},
      {"Slot 1 <A&B>", "Slot 1 <A&B>"},
      {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "\xC7\xD1\xB1\xB9\xBE\xEE"},  // 한국어
      {"I/O \xEB\xAA\xA8\xEB\x93\x88", "I/O \xB8\xF0\xB5\xE2"},                // I/O 모듈
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToEucKr(c.utf8), c.euckr);
    EXPECT_EQ(EucKrToUtf8(c.euckr), c.utf8);
  }
}

TEST(EucKr, CharactersOutsideEucKrBecomeReferences) {
  struct Case {
    std::string utf8;
    std::string euckr;
  };
  const Case cases[] = {
      {"\xF0\x9F\x98\x80", "&#128512;"},                  // emoji
      {"a\xF0\x9F\x98\x80" "b", "a&#128512;b"},
      {"\xEB\x98\xA0", "&#46624;"},                       // a syllable KS X 1001 lacks
      {"\xED\x95\x9C\xC3\xA9\xED\x95\x9C", "\xC7\xD1&#233;\xC7\xD1"},      // 한é한
      {"\xE2\x82\xAC", "\xA2\xE6"},                       // the euro sign is in EUC-KR
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81", "&#128512;&#128513;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.euckr);
    EXPECT_EQ(Utf8ToEucKr(c.utf8), c.euckr);
  }
}

TEST(EucKr, RejectsMalformedUtf8) {
  const std::string cases[] = {
      "\xC3",              // cut short
      "ab\xC0\x80",        // overlong NUL
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
      "\x80",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(Utf8ToEucKr(text), std::nullopt);
  }
}

TEST(EucKr, RejectsMalformedEucKr) {
  const std::string cases[] = {
      "\xC7",            // lead byte without its second byte
      "ok\xC7\x20",
      "\xFF\xFF",
      "\xC9\xA1",        // user-defined area, no Unicode mapping
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    EXPECT_EQ(EucKrToUtf8(bytes), std::nullopt);
  }
}

TEST(EucKr, LongTextCrossesConversionBuffers) {
  std::string utf8;
  std::string euckr;
  for (int i = 0; i < 5000; ++i) {
    utf8 += "\xED\x95\x9C" "x\xF0\x9F\x98\x80";
    euckr += "\xC7\xD1" "x&#128512;";
  }
  EXPECT_EQ(Utf8ToEucKr(utf8), euckr);
}

}  // namespace
}  // namespace kestrion
