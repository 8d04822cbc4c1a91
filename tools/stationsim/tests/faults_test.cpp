// Fault settings as the command line and the control input spell them.
#include "stationsim/faults.h"

#include <gtest/gtest.h>

namespace stationsim {
namespace {

// The settings below go one after another into the same FaultSwitches, so the checks after the
// loop see their combined effect. The second loop then switches them off again on that same
// object.
TEST(FaultSettings, ParsesEverySetting) {
  FaultSwitches f;
  struct Case {
    const char* name;
    const char* value;
  };
  // Exception values have the form function:first[-last]:code, and addresses may be hex or
  // decimal. A "*" function is stored as 0, and a single address gives first == last, as checked
  // below. "silence" with an empty value counts as on.
  for (const Case& c : std::vector<Case>{{"delay", "150"},
                                         {"silence", ""},
                                         {"drop-after", "3"},
                                         {"refuse", "on"},
                                         {"exception", "4:0x1110-0x1119:6"},
                                         {"exception", "*:100:2"},
                                         {"truncate", "2"},
                                         {"split", "3,7"},
                                         {"split-gap", "40"},
                                         {"stale-tid", "1"},
                                         {"wrong-unit", "true"},
                                         {"wrong-function", "on"},
                                         {"slot-count", "125"}}) {
    // ApplyFaultSetting returns nullopt when it accepts a setting and an error text when it
    // refuses one. gtest streams the message only when the expectation fails, so *e is read only
    // when e holds that text.
    std::optional<std::string> e = ApplyFaultSetting(f, c.name, c.value);
    EXPECT_FALSE(e) << c.name << ": " << *e;
  }
  EXPECT_EQ(f.delay_ms, 150);
  EXPECT_TRUE(f.silence);
  EXPECT_EQ(f.drop_after, 3);
  EXPECT_TRUE(f.refuse);
  ASSERT_EQ(f.exceptions.size(), 2u);
  EXPECT_EQ(f.exceptions[0].function, 4);
  EXPECT_EQ(f.exceptions[0].first, 0x1110);
  EXPECT_EQ(f.exceptions[0].last, 0x1119);
  EXPECT_EQ(f.exceptions[0].code, 6);
  EXPECT_EQ(f.exceptions[1].function, 0);
  EXPECT_EQ(f.exceptions[1].first, 100);
  EXPECT_EQ(f.exceptions[1].last, 100);
  EXPECT_EQ(f.exceptions[1].code, 2);
  EXPECT_EQ(f.truncate, 2);
  EXPECT_EQ(f.split_at, (std::vector<int>{3, 7}));
  EXPECT_EQ(f.split_gap_ms, 40);
  EXPECT_TRUE(f.stale_tid && f.wrong_unit && f.wrong_function);
  EXPECT_EQ(f.slot_count, 125);
  // The description puts silence before the delay and writes exception addresses as four hex
  // digits, so 100 becomes 0x0064. A zero function shows as "*", and the split gap follows the
  // split points in parentheses.
  EXPECT_EQ(DescribeFaults(f),
            "silence, delay 150 ms, drop after 3 requests, refuse connections, exception 6 for fc 4 at "
            "0x1110-0x1119, exception 2 for fc * at 0x0064-0x0064, truncate 2 bytes, split at 3,7 (40 ms), "
            "stale transaction id, wrong unit, wrong function, slot count 125");

  // "off", "0" and "false" turn a switch off. "split off" and "exception clear" empty their lists.
  // A slot count of -1 is accepted here, while -2 is refused in the next test.
  for (const Case& c : std::vector<Case>{{"silence", "off"},
                                         {"refuse", "0"},
                                         {"stale-tid", "false"},
                                         {"split", "off"},
                                         {"exception", "clear"},
                                         {"slot-count", "-1"}}) {
    EXPECT_FALSE(ApplyFaultSetting(f, c.name, c.value)) << c.name;
  }
  EXPECT_FALSE(f.silence || f.refuse || f.stale_tid);
  EXPECT_TRUE(f.split_at.empty() && f.exceptions.empty());
  EXPECT_EQ(f.slot_count, -1);
  // "clear" also resets what the previous loop left set, such as the delay, truncate and wrong
  // unit, because Any() is false right after it.
  EXPECT_FALSE(ApplyFaultSetting(f, "clear", ""));
  EXPECT_FALSE(f.Any());
  EXPECT_EQ(DescribeFaults(f), "none");
}

// Each case starts from a fresh FaultSwitches with only the delay set to 9. A refused value must
// leave that delay as it was and add no exception, split point or silence.
TEST(FaultSettings, RefusesBadValuesAndKeepsTheOldOnes) {
  struct Case {
    const char* name;
    const char* value;
  };
  // Refused are: negative or non-numeric numbers, an empty number and a word other than the on/off
  // spellings. For exceptions: a missing code, a reversed range, code 0, function 200 and address
  // 0x10000, which is past 16 bits. Also refused are split points that do not rise or that start
  // at 0, slot count -2 and an unknown name.
  for (const Case& c : std::vector<Case>{{"delay", "-1"},
                                         {"delay", "abc"},
                                         {"silence", "maybe"},
                                         {"drop-after", ""},
                                         {"exception", "4:0x1110"},
                                         {"exception", "4:0x1119-0x1110:2"},
                                         {"exception", "4:0x1110:0"},
                                         {"exception", "200:1:2"},
                                         {"exception", "4:0x10000:2"},
                                         {"split", "7,3"},
                                         {"split", "0,3"},
                                         {"truncate", "x"},
                                         {"slot-count", "-2"},
                                         {"explode", "on"}}) {
    FaultSwitches f;
    f.delay_ms = 9;
    std::optional<std::string> e = ApplyFaultSetting(f, c.name, c.value);
    EXPECT_TRUE(e) << c.name << " " << c.value;
    EXPECT_EQ(f.delay_ms, 9);
    EXPECT_TRUE(f.exceptions.empty() && f.split_at.empty() && !f.silence);
  }
  // "silence" counts as a switch but "delay" does not, while "delay" is a known setting and an
  // unknown name is not.
  EXPECT_TRUE(IsFaultSwitch("silence"));
  EXPECT_FALSE(IsFaultSwitch("delay"));
  EXPECT_TRUE(IsFaultSetting("delay"));
  EXPECT_FALSE(IsFaultSetting("explode"));
}

}  // namespace
}  // namespace stationsim
