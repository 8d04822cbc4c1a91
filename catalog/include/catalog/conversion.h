// Conversions of analog channels between raw 16-bit values and engineering
// values, and the unit texts shown beside them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kestrion {

enum class ConversionKind : int {
  None = 0,       // raw value is a 12.4 fixed-point number
  Linear = 1,     // fixed linear map
  ByParaVal = 2,  // map chosen by the value of a parameter
  Invalid = 3,    // a conversion text that could not be resolved
};

// One linear map: raw range x1..x2 onto engineering range y1..y2, with the
// resolution the reverse map divides by when it is not 1.0.
struct LinearMap {
  ConversionKind kind = ConversionKind::None;
  double x1 = 1.0, x2 = 1.0, y1 = 1.0, y2 = 1.0;
  double resolution = 0.0;
};

// One choice of a conversion selector's value list.
struct ConversionRule {
  double resolution = 1.0;
  double x1 = 1.0, x2 = 1.0, y1 = 1.0, y2 = 1.0;
  std::string unit;
};

// The conversion of one channel as the catalog defines it. Nothing here
// changes after loading: the map for a node is chosen on every call from that
// node's selector value (MapFor), so modules of one definition never share a
// "current" map.
struct ChannelConversion {
  ConversionKind kind = ConversionKind::None;
  // Fixed map (Linear), or for ByParaVal the map of the rule with Content "0"
  // (used when no selector value is at hand).
  LinearMap base;
  int conversion_selector = 0;   // 1-based parameter index, 0 none
  int unit_selector = 0;         // 1-based parameter index, 0 none
  std::map<uint16_t, ConversionRule> rules;   // by Content of the selector's value list
  std::map<std::string, std::string> units;   // unit selector Content -> unit

  bool HasSelector() const { return conversion_selector > 0 || unit_selector > 0; }

  // The map for a selector value (the Content text read from a node's memory).
  // Linear and None give base; Invalid gives kind Invalid. ByParaVal: an empty
  // text logs "[Bug] Changed content of parameter is empty..." and gives base;
  // a text without rule logs "[Bug] Cannot find changed content in
  // mapConvByPara..." and gives base. loc names the channel in those lines.
  LinearMap MapFor(std::string_view selector_content, std::string_view loc) const;

  // Unit rule of a conversion selector Content (ca) and a unit selector Content
  // (cb): the rule's unit when not empty, else the unit map's entry, else "".
  std::string UnitFor(std::string_view ca, std::string_view cb) const;

  // Loading steps (used by the loader and by tests that build definitions).
  // Adds the rule of one value entry; 1 added, 0 logged and skipped.
  int AssignConvValByPara(std::string_view content, std::string_view conversion,
                          std::string_view unit, std::string_view loc);
  // Adds one unit-map entry; 1 added, 0 logged and skipped.
  int AssignConvUnitByPara(std::string_view content, std::string_view unit, std::string_view loc);
};

// Display text of a raw value: no map or kind None: the 12.4 value "%2.2f";
// Linear/ByParaVal: "N/A" outside x1..x2 or when x2 == x1, else the mapped
// value "%2.2f"; Invalid: "".
std::string ConvRawToFloatStr(uint16_t raw, const LinearMap* map);

// Reverse map of an engineering value to the raw 16-bit value.
// No map / None: 12.4 fixed point (values outside -2048..2047.9375 clamped and
// logged). Linear, and ByParaVal with resolution 1.0: y1 <= v <= y2 required
// (else 0); q = (v - y1)(x2 - x1)/(y2 - y1), raw = x1 + q truncated toward zero
// after a tiny relative nudge away from zero, so that 0.29 on 0..32000 <-> 0..10
// gives 928. ByParaVal with another resolution r: v / r the same way.
// x2 == x1 or r == 0 gives 0 with one log line; results outside -32768..32767
// are clamped with a log line. Invalid gives 0. loc names the channel.
uint16_t ConvFloatToRaw(double value, const LinearMap* map, std::string_view loc = {});

// Unit text of a channel (GetUnit): a channel with no selector shows its own
// unit; otherwise "(p)" or "(p) o" from the project selector values (ua, ub)
// and, when given, the online ones; "(unit)" when both project values are empty.
struct SelectorValues {
  std::string conversion;   // Content of the conversion selector, "" when none
  std::string unit;         // Content of the unit selector, "" when none
};
std::string UnitText(const ChannelConversion& conversion, std::string_view channel_unit,
                     const SelectorValues& project, const SelectorValues* online);

// The unit a value converted with the project's selector values is in, bare
// ("mA", not "(mA)"): the unit of the selected range, or the channel's own
// unit when it has no selector or none is set.
std::string ValueUnit(const ChannelConversion& conversion, std::string_view channel_unit,
                      const SelectorValues& project);

}  // namespace kestrion
