/*
 * Pins the rules for converting between text and numbers. The strict parsers return nullopt unless
 * the whole text, trimmed of blanks, is one decimal number in range. The Leading forms read a
 * prefix as atoi and atof do, and give 0 when there is none. The cell tests accept a narrower
 * plain form, and FormatFixed must match printf's fixed notation. The last test repeats the fixed
 * and double cases under a comma-decimal locale to show the C locale's decimal point never leaks
 * in.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kestrion {
namespace {

// The int64 limits mark the exact edge where strict parsing still succeeds and where the leading
// form saturates.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(ParseInt, StrictDecimalWithRangeCheck) {
  struct Case {
    std::string text;
    std::optional<int64_t> expected;
  };
  // The values one past each int64 limit must fail rather than wrap. Inner blanks, a second sign,
  // a fraction, a hex prefix or a trailing letter each fail too.
  const Case cases[] = {
      {"42", 42},
      {" \t-17 \n", -17},
      {"+7", 7},
      {"-0", 0},
      {"007", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseInt(c.text), c.expected);
  }
}

TEST(LeadingInt, FollowsAtoiAndSaturates) {
  struct Case {
    std::string text;
    int64_t expected;
  };
  // Unlike ParseInt, overflow clamps to the nearer limit instead of failing. "- 5" gives 0 because
  // no digit directly follows the sign.
  const Case cases[] = {
      {"  -12abc", -12},
      {"\n\t+5", 5},
      {"3.9", 3},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"99999999999999999999", kMax},
      {"-99999999999999999999", kMin},
      {"-9223372036854775808", kMin},
      {"9223372036854775807", kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(LeadingInt(c.text), c.expected);
  }
}

TEST(ParseDouble, StrictDecimalFiniteOnly) {
  struct Case {
    std::string text;
    std::optional<double> expected;
  };
  // 1e999 overflows a double, so it is refused like nan and inf. Hex floats such as 0x1p3 are
  // refused, and so is an exponent with no digits.
  const Case cases[] = {
      {"1.5", 1.5},
      {" -2 ", -2.0},
      {"3e2", 300.0},
      {"2.5E-1", 0.25},
      {".5", 0.5},
      {"+1.25", 1.25},
      {"1,5", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"1e999", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1e", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"1.5x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseDouble(c.text), c.expected);
  }
}

TEST(LeadingDouble, FollowsAtof) {
  struct Case {
    std::string text;
    double expected;
  };
  // Reading stops at the first character that cannot continue the number: "1,5" gives 1, and
  // ".5.5" gives 0.5.
  const Case cases[] = {
      {"3.25abc", 3.25}, {"  -1e2x", -100.0}, {"1,5", 1.0}, {"abc", 0.0}, {"", 0.0}, {".5.5", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(LeadingDouble(c.text), c.expected);
  }
}

TEST(CellNumberTests, AcceptOnlyPlainDecimalTexts) {
  struct Case {
    std::string text;
    bool integer;
    bool number;
  };
  // Neither test accepts a '+' sign, any blank or an exponent. A lone '-' or '.' has no digit,
  // while "5." still counts as a number.
  const Case cases[] = {
      {"123", true, true},    {"-123", true, true},   {"1.5", false, true},
      {"-0.5", false, true},  {".5", false, true},    {"5.", false, true},
      {"", false, false},     {"-", false, false},    {".", false, false},
      {"1-2", false, false},  {"1.2.3", false, false}, {"+1", false, false},
      {" 1", false, false},   {"1e3", false, false},  {"--1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(IsDecimalInteger(c.text), c.integer);
    EXPECT_EQ(IsDecimalNumber(c.text), c.number);
  }
}

TEST(FormatInt, DecimalText) {
  EXPECT_EQ(FormatInt(0), "0");
  EXPECT_EQ(FormatInt(-5), "-5");
  EXPECT_EQ(FormatInt(kMin), "-9223372036854775808");
  EXPECT_EQ(FormatInt(kMax), "9223372036854775807");
}

struct FixedCase {
  double value;
  int decimals;
  std::string expected;
};

const FixedCase kFixedCases[] = {
    {1.5, 2, "1.50"},
    {3.14159, 3, "3.142"},
    {2.5, 0, "2"},  // ties to even, as printf does with an exact binary tie
    {0.125, 2, "0.12"},
    {-0.5, 0, "-0"},
    {-1234.5678, 1, "-1234.6"},
    {1e20, 1, "100000000000000000000.0"},
    {1.0, -1, "1"},
};

// Shared by both FormatFixed tests so the same table runs under the default locale and under the
// comma locale.
void ExpectFixedCases() {
  for (const FixedCase& c : kFixedCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected);
  }
}

TEST(FormatFixed, PrintfFixedText) { ExpectFixedCases(); }

// Restores the C library's locale when a test has switched it.
class LocaleGuard {
 public:
  // setlocale with nullptr only queries. The name is copied into a string because a later
  // setlocale call may overwrite the buffer the returned pointer refers to.
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(NumbersUnderCommaLocale, DecimalPointStaysADot) {
  LocaleGuard guard;
  bool switched = false;
  // Several names are tried because which locales are installed depends on the machine. A name
  // counts only if its decimal point really is a comma.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr &&
        std::string(std::localeconv()->decimal_point) == ",") {
      switched = true;
      break;
    }
  }
  // Without such a locale the test would prove nothing, so it is skipped rather than passed.
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";

  ExpectFixedCases();
  EXPECT_EQ(ParseDouble("1.5"), 1.5);
  EXPECT_EQ(ParseDouble("1,5"), std::nullopt);
  EXPECT_EQ(LeadingDouble("2.75"), 2.75);
  // Locale-aware atof would read "2,75" as 2.75 here, so the expected 2.0 shows that the comma is
  // never taken as the decimal point.
  EXPECT_EQ(LeadingDouble("2,75"), 2.0);
}

}  // namespace
}  // namespace kestrion
