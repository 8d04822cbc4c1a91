// Finding definitions by product number, as scanning and comparing do.
#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog_fixture.h"
#include "core/prompter.h"

namespace kestrion {
namespace {

using test::Edit;

class LookupTest : public ::testing::Test {
 protected:
  // prompter_ is declared before catalog_, so the pointer handed over refers to an object that is
  // already constructed.
  LookupTest() : catalog_(&prompter_) {
    // A second, two-bus adapter (ZN-3165: ModbusTCP and POWERLINK) before the
    // placeholder, and an RTU adapter sharing the TCP adapter's number.
    std::string two_bus = Edit(test::AdapterXml(), R"(ID="ZN-9001" DeviceID="0x9001" Category="NA" BusType="ModbusTCP" BusNum="1")",
                               R"(ID="ZN-3165" DeviceID="0x3165" Category="NA" BusType="ModbusTCP" BusNum="2" BusType1="POWERLINK")");
    two_bus = Edit(two_bus, "<FactorySetting", R"(<CommDriver2 CommType="Offline" FileName="" FileType="" CommParas=""/>
      <FactorySetting)");
    folder_.Put("NA/ZN-3165.xml", two_bus);
    // Same two-bus layout under number 0x3166, used to show a two-bus adapter whose types do not
    // match.
    folder_.Put("NA/ZN-3166.xml", Edit(two_bus, R"(ID="ZN-3165" DeviceID="0x3165")", R"(ID="ZN-3166" DeviceID="0x3166")"));
    folder_.Put("NA/ZN-9002.xml", Edit(test::AdapterXml(), R"(ID="ZN-9001" DeviceID="0x9001" Category="NA" BusType="ModbusTCP")",
                                       R"(ID="ZN-9002" DeviceID="0x9002" Category="NA" BusType="ModbusRTU")"));
    // The second group holds the placeholder and an RTU adapter. The placeholder's name and the
    // group's icon 2 are what unmatched lookups return.
    folder_.Put("listNA.xml", R"(<CouplerList>
  <Group Category="T_GRP_NA" IconIdx="1">
    <NA TextId="T_ZN9001" Available="true" BusType="ModbusTCP" DefineFileName="ZN-9001.xml"/>
    <NA TextId="T_ZN9001" Available="true" BusType="ModbusTCP" DefineFileName="ZN-3165.xml"/>
    <NA TextId="T_ZN9001" Available="true" BusType="ModbusTCP" DefineFileName="ZN-3166.xml"/>
  </Group>
  <Group Category="T_GRP_NA" IconIdx="2">
    <NA TextId="T_NAxxxx" Available="true" BusType="ModbusTCP" DefineFileName="T_NAxxxx.xml"/>
    <NA TextId="T_ZN9001" Available="true" BusType="ModbusRTU" DefineFileName="ZN-9002.xml"/>
  </Group>
</CouplerList>)");
    EXPECT_EQ(catalog_.LoadAll(folder_.program(), "Eng"), 1);
  }

  test::CatalogFolder folder_;
  test::RecordingLog log_;
  ScriptedPrompter prompter_;
  Catalog catalog_;
};

TEST_F(LookupTest, AdaptersByProductNumberAndBusType) {
  // Five adapters: three from the first group, then the placeholder and the RTU one.
  ASSERT_EQ(catalog_.Adapters().size(), 5u);
  // Bus types come from the list entries, each once and in order of first appearance. POWERLINK
  // does not appear because it is declared only inside the file.
  EXPECT_EQ(catalog_.BusTypes(), (std::vector<std::string>{"ModbusTCP", "ModbusRTU"}));

  // The module type and the bus type both match regardless of case. icon_index comes from the
  // adapter's group.
  ProductLookup found = catalog_.FindDefByProductNumber("NA", "modbustcp", 0x9001, "Scan", true);
  ASSERT_NE(found.na, nullptr);
  EXPECT_EQ(found.na->id, "ZN-9001");
  EXPECT_EQ(found.icon_index, 1);
  EXPECT_FALSE(found.bus_mismatch);

  // A multi-bus adapter matches on its further bus type.
  found = catalog_.FindDefByProductNumber("na", "POWERLINK", 0x3165, "Scan", true);
  ASSERT_NE(found.na, nullptr);
  EXPECT_EQ(found.na->id, "ZN-3165");
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_TRUE(log_.Matching(LogCategory::Error, "Cannot find").empty());
}

TEST_F(LookupTest, SingleBusMismatchGivesNoneWithNameAndIcon) {
  // Number 0x9001 exists only as a TCP adapter, so asking for RTU gives no definition but flags
  // the mismatch. It still returns the name and icon, and logs no error.
  const ProductLookup found = catalog_.FindDefByProductNumber("NA", "ModbusRTU", 0x9001, "Scan", true);
  EXPECT_EQ(found.na, nullptr);
  EXPECT_TRUE(found.bus_mismatch);
  EXPECT_EQ(found.name, "ZN-9001");
  EXPECT_EQ(found.icon_index, 1);
  EXPECT_TRUE(log_.Matching(LogCategory::Error, "Cannot find").empty());
}

TEST_F(LookupTest, UnknownOrUnmatchedAdapterGivesThePlaceholder) {
  // A two-bus adapter whose types do not match is passed over, like an unknown number.
  for (uint16_t product : {uint16_t{0x3166}, uint16_t{0x7777}}) {
    SCOPED_TRACE(product);
    prompter_.shown.clear();
    // The last argument true lets a failed lookup raise a prompt; the placeholder is then returned
    // in place of a definition.
    const ProductLookup found = catalog_.FindDefByProductNumber("NA", "RS232C", product, "AutoScan", true);
    ASSERT_NE(found.na, nullptr);
    EXPECT_EQ(found.na->product_id, 0);
    EXPECT_EQ(found.name, "ZN-xxxx");
    EXPECT_EQ(found.icon_index, 2);
    EXPECT_FALSE(found.bus_mismatch);
    ASSERT_EQ(prompter_.Texts().size(), 1u);
    EXPECT_EQ(prompter_.Texts()[0], "Cannot find NA having " + std::to_string(product) + " product ID. Error Code: -1044.");
  }
  // The log shows the number in decimal: 0x7777 is 30583.
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -1044] Cannot find NA having 30583 product ID. Func: AutoScan").size(), 1u);
}

TEST_F(LookupTest, ModulesByProductNumber) {
  // Module lookups ignore the bus type argument.
  ProductLookup found = catalog_.FindDefByProductNumber("IO", "", 0x3104, "Scan", true);
  ASSERT_NE(found.io, nullptr);
  EXPECT_EQ(found.name, "ZA-3104");
  EXPECT_EQ(found.icon_index, 3);

  // With the last argument false, the failure is only logged, with no prompt; 0x1234 is 4660.
  found = catalog_.FindDefByProductNumber("IO", "", 0x1234, "Scan", false);
  EXPECT_EQ(found.def(), nullptr);
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -1045] Cannot find IO having 4660 product ID. Func: Scan").size(), 1u);

  // An unknown module type logs -1046 and, with true, prompts once.
  found = catalog_.FindDefByProductNumber("XX", "", 0x3104, "Scan", true);
  EXPECT_EQ(found.def(), nullptr);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -1046] Invalid sModType. Func: Scan").size(), 1u);
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"Invalid sModType. Error Code: -1046."}));

  // With the family letter of the Category (compared with regard to case).
  EXPECT_NE(catalog_.FindIODefByProductNumber("S", 0x4102, "Scan", false).io, nullptr);
  EXPECT_EQ(catalog_.FindIODefByProductNumber("s", 0x4102, "Scan", false).io, nullptr);
  EXPECT_EQ(catalog_.FindIODefByProductNumber("R", 0x4102, "Scan", false).io, nullptr);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "Cannot find IO having 16642 product ID").size(), 2u);

  // The compare lookup logs -1047 with the decimal number: 0x3104 is 12548.
  EXPECT_NE(catalog_.FindIODefForCompare(0x3104, "S", "CompareOffline"), nullptr);
  EXPECT_EQ(catalog_.FindIODefForCompare(0x3104, "R", "CompareOffline"), nullptr);
  EXPECT_EQ(log_.Matching(LogCategory::Error,
                          "[Error Code: -1047] Cannot find IO definition object. Product ID: 12548. Func: CompareOffline.")
                .size(),
            1u);
}

TEST_F(LookupTest, ByModelText) {
  // Model lookup covers modules and adapters alike, ignores case and returns null for unknown
  // text.
  const DeviceDef* def = catalog_.FindByModel("za-4102");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->Kind(), DefKind::IO);
  def = catalog_.FindByModel("ZN-3165");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->Kind(), DefKind::NA);
  EXPECT_EQ(catalog_.FindByModel("nothing"), nullptr);
}

}  // namespace
}  // namespace kestrion
