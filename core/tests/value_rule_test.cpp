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
