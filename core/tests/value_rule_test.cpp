/*
 * Tests value rules written as "type,min,max". Type 1 is an integer, 2 a float and 3 an IPv4
 * address, and type 4 is a hex text whose digit count is the second field. ValueRuleHint builds
 * the message shown for a rule, and ValueRuleAccepts checks an entered text against it. A rule
 * with fewer than three fields yields no hint and accepts nothing. An unknown or missing type
 * gives " Invalid definition" and also accepts nothing.
 */
#include "core/value_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrion {
namespace {

TEST(ValueRuleHint, TextPerRule) {
  struct Case {
    std::string rule;
    std::string hint;
  };
  // Bounds appear in the hint exactly as written after trimming, so "2.50" and "1e3" are not
  // reformatted. An empty bound drops that side of the range, and fields past the third are
  // ignored. The address rule ignores its bounds.
  const Case cases[] = {
      {"1,100,10000", " Integer. Must be 100 ~ 10000."},
      {" 1 , -5 , 5 ", " Integer. Must be -5 ~ 5."},
      {"1,0,", " Integer. Must be >= 0."},
      {"1,,99", " Integer. Must be <= 99."},
      {"1,,", " Must be Integer."},
      {"2,-1.5,2.50", " Float. Must be -1.5 ~ 2.50."},
      {"2,0.1,", " Float. Must be >= 0.1."},
      {"2,,1e3", " Float. Must be <= 1e3."},
      {"2,,", " Must be Float."},
      {"3,,", " Must be IP Address format."},
      {"3,1,2", " Must be IP Address format."},
      {"4,8,", " Must be HEX format and length 8."},
      {"4, 2 ,", " Must be HEX format and length 2."},
      {"5,1,2", " Invalid definition"},
      {"x,1,2", " Invalid definition"},
      {",1,2", " Invalid definition"},
      {"1,2,3,4", " Integer. Must be 2 ~ 3."},
      {"", ""},
      {"   ", ""},
      {"1,2", ""},
      {"1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.rule + "\"");
    EXPECT_EQ(ValueRuleHint(c.rule), c.hint);
  }
}

TEST(IsValidIpv4Text, AcceptsUsableUnicastAddresses) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Each of the four parts must be one to three decimal digits no greater than 255, so "001"
  // passes and "0004" fails. Blanks are trimmed only at the ends. A first part of 0 or 224 is
  // refused.
  const Case cases[] = {
      {"192.168.0.1", true},
      {" 10.0.0.1\t", true},
      {"1.0.0.0", true},
      {"223.255.255.255", true},
      {"001.002.003.004", true},
      {"0.0.0.0", false},
      {"0.1.2.3", false},
      {"224.0.0.1", false},
      {"1.2.3.256", false},
      {"1.256.3.4", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1..2.3", false},
      {".1.2.3", false},
      {"1.2.3.", false},
      {"1.2.3.0004", false},
      {"1.2.3.a", false},
      {"1.2.3.-4", false},
      {"1.2 .3.4", false},
      {"", false},
      {"...", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(IsValidIpv4Text(c.text), c.valid);
  }
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

TEST(ValueRuleAccepts, EnteredTextPerRule) {
  struct Case {
    std::string rule;
    std::string text;
    bool accepted;
  };
  // Integer texts beyond the int64 range are refused rather than clamped. For hex, a 0x prefix is
  // allowed and does not count toward the length, so "0x0a1f" has four digits. A length of 0
  // accepts nothing, not even an empty text.
  const Case cases[] = {
      // integers: bounds inclusive, open when empty, no fractions or words
      {"1,0,1", "1", true},
      {"1,0,1", "0", true},
      {"1,0,1", "2", false},
      {"1,0,1", "-1", false},
      {"1,0,1", "1.0", false},
      {"1,0,1", "", false},
      {"1,-32768,32767", " -32768 ", true},
      {"1,-32768,32767", "32768", false},
      {"1,0,", "99999999", true},
      {"1,,5", "-7", true},
      {"1,0,32000", "1e3", false},
      {"1,0,32000", "99999999999999999999999", false},
      // floats: the engineering range of an analog channel
      {"2,0.00,10.00", "10", true},
      {"2,0.00,10.00", "10.01", false},
      {"2,-10.00,10.00", "-9.5", true},
      {"2,-10.00,10.00", "-10.5", false},
      {"2,,", "123.25", true},
      {"2,,", "1.2.3", false},
      {"2,,", "abc", false},
      // IPv4 addresses
      {"3,,", "192.168.1.10", true},
      {"3,,", "0.0.0.0", false},
      {"3,,", "192.168.1", false},
      {"3,,", "256.1.1.1", false},
      // hex with an exact digit count
      {"4,4,", "0A1F", true},
      {"4,4,", "0x0a1f", true},
      {"4,4,", "A1F", false},
      {"4,4,", "0A1F0", false},
      {"4,4,", "0G1F", false},
      {"4,2,", "FF", true},
      {"4,0,", "", false},
      // rules that allow no entry
      {"", "1", false},
      {"1,2", "1", false},
      {"7,0,1", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.rule + "\" <- \"" + c.text + "\"");
    EXPECT_EQ(ValueRuleAccepts(c.rule, c.text), c.accepted);
  }
}

}  // namespace
}  // namespace kestrion
