/*
 * Tests the byte-string helpers. Case folding changes only ASCII letters and leaves every other
 * byte alone. Trim and SplitFields strip blanks, and ReplaceAll makes one left-to-right pass.
 * StrFormat formats printf-style into a string of any length, and SystemErrorText gives the C
 * library's message for an errno.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kestrion {
namespace {

TEST(NoCase, ComparesAsciiLettersOnlyWithoutCase) {
  struct Case {
    std::string a;
    std::string b;
    int order;  // sign of CompareNoCase(a, b)
  };
  // '[' (0x5B) lies between 'Z' and 'a', so folding must map letters only for '[' to stay before
  // '{' (0x7B). The two-byte texts differ only in their second byte, where 0xA4 is above 0x84, so
  // the first sorts later.
  const Case cases[] = {
      {"LogOption", "logoption", 0},
      {"", "", 0},
      {"abc", "ABD", -1},
      {"abd", "ABC", 1},
      {"ab", "ABC", -1},  // a prefix sorts first
      {"ABC", "ab", 1},
      {"[", "{", -1},  // '[' < '{', but folding letters must not shift others
      {"\xC3\xA4", "\xC3\x84", 1},  // non-ASCII bytes are compared as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.a + "\" vs \"" + c.b + "\"");
    const int got = CompareNoCase(c.a, c.b);
    // Only the sign of CompareNoCase is fixed, so the result is reduced to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.order);
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.order == 0);
  }
}

TEST(NoCase, StartsWith) {
  EXPECT_TRUE(StartsWithNoCase("Kestrion.xml", "KESTRION"));
  EXPECT_TRUE(StartsWithNoCase("abc", ""));
  EXPECT_FALSE(StartsWithNoCase("ab", "abc"));
  EXPECT_FALSE(StartsWithNoCase("xabc", "abc"));
}

TEST(CaseMapping, TouchesAsciiLettersOnly) {
  // The trailing multi-byte sequences are non-ASCII and must come back unchanged.
  EXPECT_EQ(ToUpperAscii("abz-AZ 09 \xED\x95\x9C"), "ABZ-AZ 09 \xED\x95\x9C");
  EXPECT_EQ(ToLowerAscii("ABZ-az @[ \xC3\x84"), "abz-az @[ \xC3\x84");
}

TEST(Trim, RemovesBlanksAtBothEnds) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"  a b \t\r\n", "a b"}, {"\v\fx\f", "x"}, {"", ""}, {" \t\n ", ""}, {"x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(Trim(c.text), c.expected);
  }
}

TEST(SplitFields, KeepsEmptyFieldsAndTrimsEach) {
  using Fields = std::vector<std::string>;
  struct Case {
    std::string text;
    Fields expected;
  };
  // The text is split at every separator, so n separators give n + 1 fields, and an empty text
  // still yields one empty field. Each field is trimmed on its own.
  const Case cases[] = {
      {",a,,", {"", "a", "", ""}},
      {"", {""}},
      {" 1 , 100 ,\t10000 ", {"1", "100", "10000"}},
      {"abc", {"abc"}},
      {",", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(SplitFields(c.text, ','), c.expected);
  }
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    std::string text, from, to, expected;
  };
  // In "aaa" the first match covers two letters and the search resumes after it, leaving one 'a'.
  // An empty search text changes nothing rather than matching everywhere.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "b", "", "ac"},
      {"a", "a", "aa", "aa"},  // the replacement is not searched again
      {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + ": " + c.from + " -> " + c.to);
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected);
  }
}

TEST(StrFormat, FormatsAnyLength) {
  EXPECT_EQ(StrFormat("%s=%d (%u, %x) %%", "Slot", -3, 7u, 255u), "Slot=-3 (7, ff) %");
  EXPECT_EQ(StrFormat("%s", ""), "");
  const std::string long_text(5000, 'k');
  // A 5000-character argument checks that the result is not cut at any fixed buffer size.
  EXPECT_EQ(StrFormat("<%s>", long_text.c_str()), "<" + long_text + ">");
}

TEST(SystemErrorText, SystemTextCutTo255) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  // An unknown errno is expected to give a text that still contains the number, and no text may be
  // longer than 255 bytes.
  const std::string unknown = SystemErrorText(987654);
  EXPECT_NE(unknown.find("987654"), std::string::npos);
  EXPECT_LE(unknown.size(), 255u);
}

}  // namespace
}  // namespace kestrion
