/*
 * Checks CommBlockDisplayText, which turns a status item's key and raw text into display text for
 * a language and, for LiveSlots, a slot count. A table of cases covers the formats, and a second
 * test checks that a value too short for its key is logged as an error and returned unchanged.
 */
#include "online/comm_block_text.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace kestrion {
namespace {

// The cases show that keys match regardless of case ("fieldpwrstatus"), that an unknown key passes
// its value through, and that the language sets the date order. For LiveSlots the slot count
// decides how many bits are printed, in groups of eight: 10 gives "11111111 11", 0 gives an empty
// text and 99 stops at 32 bits.
TEST(CommBlockText, DisplayTextsOfTheStatusItems) {
  struct Case {
    const char* key;
    const char* value;
    const char* language;
    std::optional<int> slots;
    const char* expected;
  } cases[] = {
      {"Firmware", "0102", "Eng", {}, "1.02"},
      {"FirmwareDate", "20120315", "Eng", {}, "03/15/2012"},
      {"FirmwareDate", "20120315", "Kor", {}, "2012/03/15"},
      {"MacAddress", "001122334455", "Eng", {}, "55:44:33:22:11:00"},
      {"SubnetMask", "00FFFFFF", "Eng", {}, "255.255.255.0"},
      {"BusStatus", "0082", "Eng", {}, "Communication Fault"},
      {"FieldPwrStatus", "0082", "Eng", {}, "Field power OFF"},
      {"fieldpwrstatus", "0002", "Eng", {}, "Field power ON"},
      {"BusStatus", "0000", "Eng", {}, "Normal"},
      {"WatchdogErr", "8000", "Eng", {}, "Error Watchdog"},
      {"DipSwitch", "0180", "Eng", {}, "Now:00000001. DIP:10000000"},
      {"LiveSlots", "000003FF", "Eng", 10, "11111111 11"},
      {"LiveSlots", "000000FF", "Eng", 8, "11111111"},
      {"LiveSlots", "00000001", "Eng", 0, ""},
      {"LiveSlots", "00000001", "Eng", 99, "10000000 00000000 00000000 00000000"},
      {"IPaddress", "192.168.001.010", "Eng", {}, "192.168.1.10"},
      {"IPaddress", "192.168.1", "Eng", {}, "192.168.1"},
      {"Unknown", "ABCD", "Eng", {}, "ABCD"},
      {"BusStatus", "zz82", "Eng", {}, "Communication Fault"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommBlockDisplayText(c.key, c.value, c.language, c.slots), c.expected) << c.key << " " << c.value;
  }
}

TEST(CommBlockText, ATextTooShortForItsKeyIsLoggedAndKept) {
  // RecordingLog captures the log lines written while it is in scope, so Matching below counts
  // only lines from this call.
  test::RecordingLog log;
  EXPECT_EQ(CommBlockDisplayText("MacAddress", "0011", "Eng", {}), "0011");
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Mismatch xml definition with src. Key: MacAddress. Val: 0011.").size(),
            1u);
}

}  // namespace
}  // namespace kestrion
