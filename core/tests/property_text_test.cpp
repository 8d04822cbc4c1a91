/*
 * Tests how property texts are split and built. A text is a head, a tab and a rest; only the first
 * tab separates, and the rest keeps any later tabs. The file also checks that an address with a
 * port overrides the first catalog channel field, and which address and port texts count as valid
 * endpoints.
 */
#include "core/property_text.h"

#include <gtest/gtest.h>

#include "core/value_rule.h"

namespace kestrion {
namespace {

TEST(PropertyText, SplitsAtTheFirstTabOnly) {
  const PropertyParts parts = SplitPropertyText("TCP\t10.0.0.1,502\tx");
  EXPECT_EQ(parts.head, "TCP");
  EXPECT_EQ(parts.rest, "10.0.0.1,502\tx");
  const PropertyParts bare = SplitPropertyText("Offline");
  EXPECT_EQ(bare.head, "Offline");
  EXPECT_TRUE(bare.rest.empty());
}

TEST(PropertyText, ComposedTextsSplitBackIntoTheirParts) {
  const std::string device = FormatDeviceProperty(250, "0x3140", "7");
  EXPECT_EQ(device, "250\t0x3140,7");
  EXPECT_EQ(SplitPropertyText(device).rest, "0x3140,7");
  EXPECT_EQ(FormatChannelProperty("RS485", "3,9600,8,NOPARITY,1,500"), "RS485\t3,9600,8,NOPARITY,1,500");
}

TEST(PropertyText, AnAddressPortReplacesTheCatalogPort) {
  struct Case {
    const char* address;
    const char* expected;
  } cases[] = {
      {"192.168.1.10", "192.168.1.10,502,1000,4322,5,10,0"},
      {" 192.168.1.10:1502 ", "192.168.1.10,1502,1000,4322,5,10,0"},
      {"127.0.0.2:65535", "127.0.0.2,65535,1000,4322,5,10,0"},
  };
  for (const Case& c : cases) {
    // The address is trimmed and placed first. A port after the colon replaces the catalog's first
    // field, 502, while the other fields are kept in order.
    EXPECT_EQ(NetworkChannelParameters(c.address, "502,1000,4322,5,10,0"), c.expected) << c.address;
  }
}

TEST(PropertyText, EndpointTextsWithAndWithoutPort) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"192.168.1.10", true}, {"192.168.1.10:1502", true}, {"192.168.1.10:0", false},
      {"192.168.1.10:65536", false}, {"192.168.1.10:", false}, {"192.168.1.10:x1", false},
      {"192.168.1:502", false}, {":502", false},
  };
  // Ports 0 and 65536 fall outside 1 to 65535. A colon must be followed by digits, and an address
  // with only three parts is refused even with a valid port.
  for (const Case& c : cases) EXPECT_EQ(IsValidIpEndpointText(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace kestrion
