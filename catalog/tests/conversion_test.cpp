// Channel conversions: forward, reverse, units, and per-node ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "catalog_fixture.h"

namespace kestrion {
namespace {

using test::RecordingLog;

// Sets every LinearMap field explicitly. resolution defaults to 1.0, and only the ByParaVal maps
// below pass another value.
LinearMap Map(ConversionKind kind, double x1, double x2, double y1, double y2, double resolution = 1.0) {
  LinearMap map;
  map.kind = kind;
  map.x1 = x1;
  map.x2 = x2;
  map.y1 = y1;
  map.y2 = y2;
  map.resolution = resolution;
  return map;
}

TEST(Conversion, RawToDisplayText) {
  const LinearMap volts = Map(ConversionKind::Linear, 0, 32000, 0, 10);
  const LinearMap flat = Map(ConversionKind::Linear, 0, 0, 0, 10);
  const LinearMap offset = Map(ConversionKind::ByParaVal, -16000, 16000, -10, 10, 0.1);
  const LinearMap invalid = Map(ConversionKind::Invalid, 0, 1, 0, 1);
  struct Case {
    uint16_t raw;
    const LinearMap* map;
    const char* text;
  };
  // Raw values map linearly from x1..x2 onto y1..y2 and are shown with two decimals. 16000 on
  // 0..32000 to 0..10 gives 5.00, and -8000 on -16000..16000 to -10..10 gives -10 + 8000 × 20 /
  // 32000 = -5.00. A raw value outside x1..x2, or a map with x1 equal to x2, gives "N/A", while
  // 32000 itself still maps. With no map, the word is a signed count of sixteenths: 40 gives 2.50,
  // and 0xFFE8 is -24, giving -1.50. An Invalid map gives an empty text.
  const Case cases[] = {
      {16000, &volts, "5.00"},
      {static_cast<uint16_t>(-1), &volts, "N/A"},
      {32001, &volts, "N/A"},
      {32000, &volts, "10.00"},
      {100, &flat, "N/A"},
      {40, nullptr, "2.50"},
      {0xFFE8, nullptr, "-1.50"},
      {static_cast<uint16_t>(-8000), &offset, "-5.00"},
      {5, &invalid, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvRawToFloatStr(c.raw, c.map), c.text) << c.raw;
  }
}

TEST(Conversion, EngineeringToRaw) {
  const LinearMap eight = Map(ConversionKind::Linear, 0, 32768, 0, 8);
  const LinearMap volts = Map(ConversionKind::Linear, 0, 32000, 0, 10);
  const LinearMap tenths = Map(ConversionKind::ByParaVal, 0, 1000, 0, 100, 0.1);
  const LinearMap by_para_linear = Map(ConversionKind::ByParaVal, 0, 27648, 0, 10, 1.0);
  const LinearMap bipolar = Map(ConversionKind::Linear, -32000, 32000, -10, 10);
  struct Case {
    double value;
    const LinearMap* map;
    int16_t raw;
  };
  // The reverse mapping: 2.5 on 0..8 to 0..32768 gives 2.5 × 4096 = 10240. Values outside y1..y2
  // give 0 rather than a limit (8.5, -0.1, 100.5), while the top end 10.0 is still accepted.
  // Results are symmetric about zero: 0.29 V gives 928 and -0.29 V gives -928. With no map the
  // value becomes sixteenths, so 1.5 gives 24.
  const Case cases[] = {
      {2.5, &eight, 10240},   {8.5, &eight, 0},        {-0.1, &eight, 0},
      {0.29, &volts, 928},    {5.0, &volts, 16000},    {12.34, &tenths, 123},
      {0.3, &tenths, 3},      {100.5, &tenths, 0},     {10.0, &by_para_linear, 27648},
      {-2.5, &bipolar, -8000}, {-0.29, &bipolar, -928}, {1.5, nullptr, 0x18},
      {-1.5, nullptr, -24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int16_t>(ConvFloatToRaw(c.value, c.map)), c.raw) << c.value;
  }
}

TEST(Conversion, ReverseMapThatCannotDivideOrOverflowsIsLogged) {
  RecordingLog log;
  const LinearMap no_raw_range = Map(ConversionKind::Linear, 100, 100, 0, 10);
  const LinearMap no_resolution = Map(ConversionKind::ByParaVal, 0, 100, 0, 10, 0.0);
  const LinearMap wide = Map(ConversionKind::Linear, 0, 65535, 0, 10);
  // Each call here logs one entry, five in all; the fifth, for -5000, is not checked by its text.
  // A zero raw range and a zero ByParaVal resolution log the same message and return 0. 10 on
  // 0..65535 would be 65535, over the signed 16-bit limit, so it is cut to 32767. With no map,
  // 5000 × 16 = 80000 is limited to 0x7FFF and -5000 to 0x8000. Loc appears only when a location
  // is passed.
  EXPECT_EQ(ConvFloatToRaw(5, &no_raw_range, "T_CH0"), 0);
  EXPECT_EQ(ConvFloatToRaw(5, &no_resolution, "T_CH0"), 0);
  EXPECT_EQ(static_cast<int16_t>(ConvFloatToRaw(10, &wide, "T_CH0")), 32767);
  EXPECT_EQ(ConvFloatToRaw(5000, nullptr), 0x7FFF);
  EXPECT_EQ(ConvFloatToRaw(-5000, nullptr), 0x8000);
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].message, "[Bug] Raw range or resolution of conversion is zero. Loc: T_CH0. Func: ConvFloatToRaw.");
  EXPECT_EQ(entries[1].message, entries[0].message);
  EXPECT_EQ(entries[2].message,
            "Converted value is out of the 16-bit range and limited. Value: 65535.00. Loc: T_CH0. Func: ConvFloatToRaw.");
  EXPECT_EQ(entries[3].message, "Value is out of the Float16 range and limited. Value: 5000.0000. Func: ConvFloatToRaw.");
}

// Conversion texts resolved against a small definition.
class AssignConvTest : public ::testing::Test {
 protected:
  // Parameter 1 lists VL_RANGE, parameter 2 names no value list, and parameter 3 names VL_EMPTY,
  // which exists but has no entries, so ByParaVal indices 1, 2 and 3 each reach a different case.
  // In VL_RANGE only contents "0" and "1" are usable: content "2" has an unknown conversion form,
  // and the fourth entry's content is blank.
  AssignConvTest() {
    ParaDef range;
    range.text_id = "T_RANGE";
    range.value_item_target = "VL_RANGE";
    ParaDef free;
    free.text_id = "T_FREE";
    ParaDef empty_list;
    empty_list.value_item_target = "VL_EMPTY";
    def_.parameters = {range, free, empty_list};
    def_.id = "ZA-3104";
    def_.value_lists["VL_RANGE"] = {
        {"T_A", "0", "", "Linear:0,27648,0,10", "V"},
        {"T_B", "1", "", "Resolution:0.01,0,2000,0,20", "mA"},
        {"T_C", "2", "", "Cubic:1,2", "X"},
        {"T_D", " ", "", "Linear:0,1,0,1", ""},
    };
    def_.value_lists["VL_EMPTY"] = {};
  }
  ChannelDef Channel(const char* conversion) {
    ChannelDef channel;
    channel.text_id = "T_CH0";
    channel.conversion_text = conversion;
    return channel;
  }
  RecordingLog log_;
  IODef def_;
};

TEST_F(AssignConvTest, ResolvesEachForm) {
  ChannelDef none = Channel("");
  // An empty text returns 2 with no conversion, a Linear text with too few numbers returns 0
  // without logging, and a fifth Linear number is ignored.
  EXPECT_EQ(AssignConvInfo(none, def_), 2);
  EXPECT_EQ(none.conversion.kind, ConversionKind::None);

  ChannelDef short_linear = Channel("Linear:0,10");
  EXPECT_EQ(AssignConvInfo(short_linear, def_), 0);
  EXPECT_EQ(short_linear.conversion.kind, ConversionKind::None);
  EXPECT_TRUE(log_.Entries().empty());

  ChannelDef linear = Channel("Linear:0,32000,0,10,99");
  EXPECT_EQ(AssignConvInfo(linear, def_), 1);
  EXPECT_EQ(linear.conversion.kind, ConversionKind::Linear);
  EXPECT_EQ(linear.conversion.base.x2, 32000);

  ChannelDef by_para = Channel("ByParaVal:1");
  // ByParaVal with one index sets no unit selector (0) and marks both parameter 1 and the
  // definition; rules keeps only the two usable VL_RANGE entries, keyed by content.
  EXPECT_EQ(AssignConvInfo(by_para, def_), 1);
  EXPECT_EQ(by_para.conversion.conversion_selector, 1);
  EXPECT_EQ(by_para.conversion.unit_selector, 0);
  EXPECT_TRUE(def_.FindParaByIdx(1)->conversion_selector);
  EXPECT_TRUE(def_.has_conversion);
  // Content "0" gives the map before any parameter value was read.
  EXPECT_EQ(by_para.conversion.base.x2, 27648);
  EXPECT_EQ(ConvRawToFloatStr(27648, &by_para.conversion.base), "10.00");
  ASSERT_EQ(by_para.conversion.rules.size(), 2u);
  EXPECT_EQ(by_para.conversion.rules.at(1).resolution, 0.01);
  // The two faulty entries were logged.
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Bug] Undefined content info of parameter. Loc: T_CH0. Func: AssignConvValByPara.").size(), 1u);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Bug] Empty content or conversion info of parameter. Loc: T_CH0. Func: AssignConvValByPara.").size(), 1u);
}

TEST_F(AssignConvTest, FaultyTextsAreLoggedAndLeaveTheChannelInvalid) {
  struct Case {
    const char* conversion;
    int result;
    ConversionKind kind;
    const char* line;
  };
  // Parameter indices are 1-based: 0 is rejected, 2 has no value list, 9 is past the three
  // parameters, 3's list is empty, and a unit selector pointing at 3 fails the whole text. These
  // cases leave the kind Invalid with result 0, while an unknown form name leaves it None.
  const Case cases[] = {
      {"ByParaVal:0,0", 0, ConversionKind::Invalid, "[Bug] Invalid parameter index in XML. Loc:ZA-3104. Func: AssignConvInfo."},
      {"ByParaVal:2", 0, ConversionKind::Invalid,
       "[Bug] Undefined paramter or value items of parameter index in XML. Loc:ZA-3104. Func: AssignConvInfo."},
      {"ByParaVal:9", 0, ConversionKind::Invalid,
       "[Bug] Undefined paramter or value items of parameter index in XML. Loc:ZA-3104. Func: AssignConvInfo."},
      {"ByParaVal:3", 0, ConversionKind::Invalid, "[Bug] Undefined items of parameter index in XML. Loc:ZA-3104. Func: AssignConvInfo."},
      {"ByParaVal:1,3", 0, ConversionKind::Invalid, "[Bug] Undefined items of parameter index in XML. Loc:ZA-3104. Func: AssignConvInfo."},
      {"Square:1,2", 0, ConversionKind::None,
       "[Bug] Invalid conversion type index in XML. Conv: Square:1,2. Loc: ZA-3104. Func: AssignConvInfo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conversion);
    // A fresh RecordingLog per case, so the one-entry check sees only that case's message.
    RecordingLog log;
    ChannelDef channel = Channel(c.conversion);
    EXPECT_EQ(AssignConvInfo(channel, def_), c.result);
    EXPECT_EQ(channel.conversion.kind, c.kind);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, c.line);
    if (c.kind == ConversionKind::Invalid) {
      // An Invalid conversion still hands out a map, but that map turns any raw value into an
      // empty text and any value into raw 0.
      const LinearMap map = channel.conversion.MapFor("0", channel.text_id);
      EXPECT_EQ(ConvRawToFloatStr(100, &map), "");
      EXPECT_EQ(ConvFloatToRaw(1.0, &map), 0);
    }
  }
}

TEST_F(AssignConvTest, SelectorValueChoosesTheRule) {
  ChannelDef channel = Channel("ByParaVal:1");
  ASSERT_EQ(AssignConvInfo(channel, def_), 1);
  const ChannelConversion& conv = channel.conversion;
  // Content "1" picks the Resolution entry spanning raw 0..2000 for 0..20 at 0.01, so raw 1000
  // shows 10.00 and 12.34 writes 1234.
  LinearMap map = conv.MapFor("1", "T_CH0");
  EXPECT_EQ(ConvRawToFloatStr(1000, &map), "10.00");
  EXPECT_EQ(ConvFloatToRaw(12.34, &map), 1234);
  // Empty and unknown selector values fall back to the base map, logged.
  RecordingLog log;
  map = conv.MapFor("", "T_CH0");
  EXPECT_EQ(map.x2, 27648);
  map = conv.MapFor("7", "T_CH0");
  EXPECT_EQ(map.x2, 27648);
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0].message, "[Bug] Changed content of parameter is empty. Loc: T_CH0. Func: ChangeConvValRuleByPara.");
  EXPECT_EQ(log.Entries()[1].message, "[Bug] Cannot find changed content in mapConvByPara. Loc: T_CH0. Func: ChangeConvValRuleByPara.");
}

TEST(Conversion, UnitTexts) {
  ChannelConversion none;
  EXPECT_EQ(UnitText(none, "mA", {}, nullptr), "mA");

  ChannelConversion by_para;
  by_para.kind = ConversionKind::ByParaVal;
  by_para.conversion_selector = 1;
  by_para.unit_selector = 2;
  // Rule 0 has no unit and rule 1 has mA, while the unit selector's entries give V for 0 and uA
  // for 1.
  ASSERT_EQ(by_para.AssignConvValByPara("0", "Linear:0,1,0,1", "", "T_CH0"), 1);
  ASSERT_EQ(by_para.AssignConvValByPara("1", "Linear:0,1,0,1", "mA", "T_CH0"), 1);
  ASSERT_EQ(by_para.AssignConvUnitByPara("0", "V", "T_CH0"), 1);
  ASSERT_EQ(by_para.AssignConvUnitByPara("1", "uA", "T_CH0"), 1);
  // Rule 0 has no unit, so the unit selector's decides.
  EXPECT_EQ(UnitText(by_para, "V", {"0", "0"}, nullptr), "(V)");
  // A rule with its own unit wins over the unit selector, so content 1 gives (mA).
  EXPECT_EQ(UnitText(by_para, "V", {"1", "0"}, nullptr), "(mA)");
  const SelectorValues online{"0", "1"};
  // Online selector values append the unit they resolve to after the offline one, here uA for unit
  // value 1. Values that match no entry append nothing, and empty offline values fall back to the
  // channel's own unit.
  EXPECT_EQ(UnitText(by_para, "V", {"0", "0"}, &online), "(V) uA");
  const SelectorValues unknown_online{"5", "5"};
  EXPECT_EQ(UnitText(by_para, "V", {"0", "0"}, &unknown_online), "(V)");
  EXPECT_EQ(UnitText(by_para, "Volt", {"", ""}, nullptr), "(Volt)");
}

// Two modules of one definition with different ranges, shown and written in turn.
TEST(Conversion, ModulesOfOneDefinitionKeepTheirOwnRange) {
  test::CatalogFolder folder;
  RecordingLog log;
  Catalog catalog;
  ASSERT_EQ(catalog.LoadAll(folder.program(), "Eng"), 1);
  const IODef* def = catalog.FindIODefById("ZA-4102");
  ASSERT_NE(def, nullptr);
  const ChannelDef& channel = def->outputs[0];
  const ChannelDef& fixed = def->outputs[1];
  constexpr int kOrder = 1;

  // Node A: range 0 (0..10 V); node B: range 1 (4..20 mA at 0.001), unit selector 1.
  std::vector<uint8_t> para_a = def->DefaultParaBytes(), para_b = def->DefaultParaBytes();
  ASSERT_EQ(para_a.size(), 2u);
  // Node B sets parameter 1 to content 1 and parameter 2 to 1 in its own copy of the default
  // bytes, while node A keeps both at 0.
  ASSERT_EQ(WriteTypedValue(para_b, AddressOf(*def->FindParaByIdx(1)), "1"), ValueResult::Done);
  ASSERT_EQ(WriteTypedValue(para_b, AddressOf(*def->FindParaByIdx(2)), "1"), ValueResult::Done);
  std::vector<uint8_t> out_a(def->output_length), out_b(def->output_length);

  const auto write = [&](std::vector<uint8_t>& para, std::vector<uint8_t>& out, const ChannelDef& ch, const char* text) {
    // The map is chosen from this node's parameter bytes on every call, so nothing carries over
    // between nodes.
    const LinearMap map = ChannelMapFor(*def, ch, para, kOrder);
    ValueWriteOptions options;
    options.memory_order = kOrder;
    options.conversion = &map;
    return WriteTypedValue(out, AddressOf(ch), text, options);
  };
  const auto show = [&](std::vector<uint8_t>& para, std::vector<uint8_t>& out, const ChannelDef& ch) {
    const LinearMap map = ChannelMapFor(*def, ch, para, kOrder);
    ValueReadOptions options;
    options.memory_order = kOrder;
    options.conversion = &map;
    std::string text;
    EXPECT_EQ(ReadTypedValue(out, AddressOf(ch), text, options), ValueResult::Done);
    return text;
  };

  // For A, 5 on 0..32000 to 0..10 gives 16000; for B, 12 at 0.001 per step gives 12000.
  ASSERT_EQ(write(para_a, out_a, channel, "5"), ValueResult::Done);
  ASSERT_EQ(write(para_b, out_b, channel, "12"), ValueResult::Done);
  // Stored word-swapped (memory order 1): high byte first.
  EXPECT_EQ((out_a[0] << 8) | out_a[1], 16000);
  EXPECT_EQ((out_b[0] << 8) | out_b[1], 12000);
  // Reading twice shows that reading changes neither node's map.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(show(para_a, out_a, channel), "5.00");
    EXPECT_EQ(show(para_b, out_b, channel), "12.00");
  }
  // Writing B again does not change what A shows or how A is written.
  ASSERT_EQ(write(para_b, out_b, channel, "20"), ValueResult::Done);
  ASSERT_EQ(write(para_a, out_a, channel, "2.5"), ValueResult::Done);
  EXPECT_EQ((out_a[0] << 8) | out_a[1], 8000);
  EXPECT_EQ((out_b[0] << 8) | out_b[1], 20000);
  EXPECT_EQ(show(para_a, out_a, channel), "2.50");
  EXPECT_EQ(show(para_b, out_b, channel), "20.00");
  // Outside the chosen range nothing sensible exists: 0.
  ASSERT_EQ(write(para_a, out_a, channel, "12"), ValueResult::Done);
  EXPECT_EQ(show(para_a, out_a, channel), "0.00");

  // The fixed Linear channel is the same for both.
  ASSERT_EQ(write(para_b, out_b, fixed, "10"), ValueResult::Done);
  EXPECT_EQ(show(para_b, out_b, fixed), "10.00");

  // Units follow each node's selectors.
  EXPECT_EQ(UnitText(channel.conversion, channel.unit, ReadSelectorValues(*def, channel, para_a, kOrder), nullptr), "(V)");
  // B's range entry 1 has no unit, so its unit selector value 1 decides and gives uA, whereas A's
  // entry 0 carries V itself.
  EXPECT_EQ(UnitText(channel.conversion, channel.unit, ReadSelectorValues(*def, channel, para_b, kOrder), nullptr), "(uA)");
  const SelectorValues online_b = ReadSelectorValues(*def, channel, para_b, kOrder);
  EXPECT_EQ(UnitText(channel.conversion, channel.unit, ReadSelectorValues(*def, channel, para_a, kOrder), &online_b), "(V) uA");
  // A channel without ByParaVal shows its unit bare, without parentheses.
  EXPECT_EQ(UnitText(fixed.conversion, fixed.unit, {}, nullptr), "V");

  // No entry logged anywhere in the test may be a [Bug] or an error-code message.
  for (const auto& e : log.Entries()) {
    EXPECT_EQ(e.message.find("[Bug]"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find("[Error Code"), std::string::npos) << e.message;
  }
}

}  // namespace
}  // namespace kestrion
