/*
 * Builds and applies channel value conversions. AssignConvInfo parses a channel's conversion text,
 * either "Linear:x1,x2,y1,y2" or "ByParaVal:a,b", into its ChannelConversion; for ByParaVal it
 * fills per-content rules and units from the value lists of the selector parameters. MapFor then
 * picks the linear map for the current selector content, and ConvRawToFloatStr and ConvFloatToRaw
 * convert between a 16-bit raw word and a display value through that map, or through a fixed-point
 * encoding when no map applies. UnitText and ValueUnit choose the unit string shown beside a
 * value.
 */
#include "catalog/conversion.h"

#include <algorithm>
#include <cmath>

#include "catalog/definitions.h"
#include "catalog/messages.h"
#include "core/fixed_point.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"

namespace kestrion {
namespace {

// Function names passed into the log messages so each error names the step that raised it.
constexpr const char* kFuncChangeRule = "ChangeConvValRuleByPara";
constexpr const char* kFuncAssignVal = "AssignConvValByPara";
constexpr const char* kFuncAssignUnit = "AssignConvUnitByPara";
constexpr const char* kFuncAssignInfo = "AssignConvInfo";
constexpr const char* kFuncReverse = "ConvFloatToRaw";

void LogBug(const std::string& line) { LogKestrion(LogCategory::Error, line); }

// "Type:a,b,c" -> type and argument fields. No colon: the whole text is the type.
struct ConvText {
  std::string type;
  std::vector<std::string> args;
  // True only when the text after the colon is non-empty after trimming; callers check it before
  // indexing args.
  bool has_args = false;
};

ConvText SplitConversion(std::string_view text) {
  ConvText out;
  // Without a colon, substr(0, npos) takes the whole text as the type.
  const size_t colon = text.find(':');
  out.type = std::string(Trim(text.substr(0, colon)));
  if (colon != std::string_view::npos) {
    const std::string_view rest = Trim(text.substr(colon + 1));
    out.has_args = !rest.empty();
    out.args = SplitFields(rest, ',');
  }
  return out;
}

// The cast to uint16_t is modular, so "-1" keys as 65535 and 65537 as 1.
uint16_t ContentKey(std::string_view content) {
  return static_cast<uint16_t>(LeadingInt(Trim(content)));
}

// Truncates toward zero after moving the value away from zero by a tiny
// relative amount, so that results the decimal input meant exactly (0.3 / 0.1)
// are not lost to binary rounding (2.9999999999999996).
double TruncateNudged(double value, double scale) {
  // With scale 1 the nudge is 1e-9, so 2.9999999999999996 becomes 3.000000001 and truncates to 3.
  // copysign makes negatives nudge downward.
  const double nudge = 1e-9 * std::max(1.0, std::fabs(scale));
  return std::trunc(value + std::copysign(nudge, value));
}

uint16_t LimitToInt16(double value, std::string_view loc) {
  // Out-of-range values are logged and clamped. The int16_t cast then keeps the two's-complement
  // bits, so -1 returns 0xFFFF.
  if (value > 32767.0 || value < -32768.0) {
    LogKestrion(LogCategory::Error,
                StrFormat(catmsg::kConvLimited, FormatFixed(value, 2).c_str(), std::string(loc).c_str(),
                          kFuncReverse));
    value = std::clamp(value, -32768.0, 32767.0);
  }
  return static_cast<uint16_t>(static_cast<int16_t>(value));
}

}  // namespace

// Non-selector kinds return base unchanged. For ByParaVal the rule keyed by the selector content
// overrides the coordinates and resolution. When the content is empty or unknown, an error is
// logged and base is used, which holds content "0"'s Linear rule if one was given.
LinearMap ChannelConversion::MapFor(std::string_view selector_content, std::string_view loc) const {
  if (kind != ConversionKind::ByParaVal) {
    LinearMap map = base;
    map.kind = kind;
    return map;
  }
  LinearMap map = base;
  map.kind = ConversionKind::ByParaVal;
  const std::string loc_text(loc);
  if (Trim(selector_content).empty()) {
    LogBug(StrFormat(catmsg::kChangedContentEmpty, loc_text.c_str(), kFuncChangeRule));
    return map;
  }
  auto it = rules.find(ContentKey(selector_content));
  if (it == rules.end()) {
    LogBug(StrFormat(catmsg::kChangedContentMissing, loc_text.c_str(), kFuncChangeRule));
    return map;
  }
  const ConversionRule& rule = it->second;
  map.x1 = rule.x1;
  map.x2 = rule.x2;
  map.y1 = rule.y1;
  map.y2 = rule.y2;
  map.resolution = rule.resolution;
  return map;
}

// A rule unit found through ca wins over the units entry found through cb. Either can be absent,
// giving an empty string.
std::string ChannelConversion::UnitFor(std::string_view ca, std::string_view cb) const {
  std::string u1, u2;
  if (!Trim(ca).empty()) {
    auto it = rules.find(ContentKey(ca));
    if (it != rules.end()) u1 = it->second.unit;
  }
  if (!Trim(cb).empty()) {
    auto it = units.find(std::string(Trim(cb)));
    if (it != units.end()) u2 = it->second;
  }
  return !u1.empty() ? u1 : u2;
}

// Resolution needs five fields (resolution, x1, x2, y1, y2) and Linear needs four, with resolution
// set to 1. A later entry with the same key overwrites the earlier one. Returns 1 when stored and
// 0 after logging.
int ChannelConversion::AssignConvValByPara(std::string_view content, std::string_view conversion,
                                           std::string_view unit, std::string_view loc) {
  const std::string loc_text(loc);
  if (Trim(content).empty() || Trim(conversion).empty()) {
    LogBug(StrFormat(catmsg::kEmptyContent, loc_text.c_str(), kFuncAssignVal));
    return 0;
  }
  const ConvText conv = SplitConversion(conversion);
  ConversionRule rule;
  rule.unit = std::string(unit);
  if (EqualsNoCase(conv.type, "Resolution") && conv.has_args && conv.args.size() >= 5) {
    rule.resolution = LeadingDouble(conv.args[0]);
    rule.x1 = LeadingDouble(conv.args[1]);
    rule.x2 = LeadingDouble(conv.args[2]);
    rule.y1 = LeadingDouble(conv.args[3]);
    rule.y2 = LeadingDouble(conv.args[4]);
  } else if (EqualsNoCase(conv.type, "Linear") && conv.has_args && conv.args.size() >= 4) {
    rule.resolution = 1.0;
    rule.x1 = LeadingDouble(conv.args[0]);
    rule.x2 = LeadingDouble(conv.args[1]);
    rule.y1 = LeadingDouble(conv.args[2]);
    rule.y2 = LeadingDouble(conv.args[3]);
    // Only the exact trimmed text "0" also seeds base, which serves as MapFor's fallback.
    if (Trim(content) == "0") {
      base.x1 = rule.x1;
      base.x2 = rule.x2;
      base.y1 = rule.y1;
      base.y2 = rule.y2;
      base.resolution = rule.resolution;
    }
  } else {
    LogBug(StrFormat(catmsg::kUndefinedContent, loc_text.c_str(), kFuncAssignVal));
    return 0;
  }
  rules[ContentKey(content)] = std::move(rule);
  return 1;
}

int ChannelConversion::AssignConvUnitByPara(std::string_view content, std::string_view unit,
                                            std::string_view loc) {
  if (Trim(content).empty()) {
    LogBug(StrFormat(catmsg::kEmptyContent, std::string(loc).c_str(), kFuncAssignUnit));
    return 0;
  }
  // Units are keyed by trimmed text, not by the numeric key that rules use, so "3" and "03" are
  // different entries here.
  units[std::string(Trim(content))] = std::string(unit);
  return 1;
}

// Returns 2 when there is no conversion text, 1 on success and 0 on failure. A Linear text with
// too few fields fails without logging and without changing kind.
int AssignConvInfo(ChannelDef& channel, DeviceDef& def) {
  ChannelConversion& conv = channel.conversion;
  const std::string& text = channel.conversion_text;
  const std::string& loc = def.id;
  if (Trim(text).empty()) return 2;
  const ConvText parsed = SplitConversion(text);

  if (EqualsNoCase(parsed.type, "Linear")) {
    if (!parsed.has_args || parsed.args.size() < 4) return 0;
    conv.kind = ConversionKind::Linear;
    conv.base.kind = ConversionKind::Linear;
    conv.base.x1 = LeadingDouble(parsed.args[0]);
    conv.base.x2 = LeadingDouble(parsed.args[1]);
    conv.base.y1 = LeadingDouble(parsed.args[2]);
    conv.base.y2 = LeadingDouble(parsed.args[3]);
    return 1;
  }

  if (EqualsNoCase(parsed.type, "ByParaVal")) {
    conv.kind = ConversionKind::ByParaVal;
    conv.base.kind = ConversionKind::ByParaVal;
    // a is the parameter index whose items carry the value rules; b is an optional parameter index
    // for units. Missing fields read as 0.
    const int64_t a = parsed.args.empty() ? 0 : LeadingInt(parsed.args[0]);
    const int64_t b = parsed.args.size() > 1 ? LeadingInt(parsed.args[1]) : 0;
    const auto fail = [&](const char* format) {
      LogBug(StrFormat(format, loc.c_str(), kFuncAssignInfo));
      conv.kind = ConversionKind::Invalid;
      conv.base.kind = ConversionKind::Invalid;
      return 0;
    };
    // a must lie in 1..65535. Every failure below resets both kinds to Invalid through fail.
    if (a <= 0 || a > 0xFFFF) return fail(catmsg::kInvalidParaIndex);

    const auto list_of = [&](const ParaDef* para) -> const ValueList* {
      if (para == nullptr || para->value_item_target.empty()) return nullptr;
      return def.FindValueList(para->value_item_target);
    };
    ParaDef* para_a = def.FindParaByIdx(static_cast<int>(a));
    const ValueList* list_a = list_of(para_a);
    if (list_a == nullptr) return fail(catmsg::kUndefinedParaOrItems);
    if (list_a->empty()) return fail(catmsg::kUndefinedItems);
    ParaDef* para_b = nullptr;
    const ValueList* list_b = nullptr;
    if (b > 0) {
      // An index above 0xFFFF is treated as an unknown parameter.
      para_b = b > 0xFFFF ? nullptr : def.FindParaByIdx(static_cast<int>(b));
      list_b = list_of(para_b);
      if (list_b == nullptr) return fail(catmsg::kUndefinedParaOrItems);
      if (list_b->empty()) return fail(catmsg::kUndefinedItems);
    }

    // Selectors and flags are set only after both lists are validated, so a failed call marks no
    // parameter as a selector.
    conv.conversion_selector = static_cast<int>(a);
    conv.unit_selector = para_b ? static_cast<int>(b) : 0;
    para_a->conversion_selector = true;
    if (para_b) para_b->conversion_selector = true;
    def.has_conversion = true;
    // Per-entry results are ignored; malformed entries are logged and simply left without a rule.
    for (const ValueEntry& entry : *list_a) {
      conv.AssignConvValByPara(entry.content, entry.conversion, entry.unit, channel.text_id);
    }
    if (list_b) {
      for (const ValueEntry& entry : *list_b) {
        conv.AssignConvUnitByPara(entry.content, entry.unit, channel.text_id);
      }
    }
    return 1;
  }

  LogBug(StrFormat(catmsg::kInvalidConvType, text.c_str(), loc.c_str(), kFuncAssignInfo));
  return 0;
}

std::string ConvRawToFloatStr(uint16_t raw, const LinearMap* map) {
  if (map == nullptr || map->kind == ConversionKind::None) {
    return FormatFixed(DecodeFixed12_4(raw), 2);
  }
  if (map->kind == ConversionKind::Invalid) return {};
  const double r = static_cast<int16_t>(raw);
  // Raw is read as signed, so 0xFFFF is -1. Example: x1=0, x2=1000, y1=0, y2=100 and raw 250 give
  // 25.00, while raw 1001 or a zero-width range gives "N/A".
  if (r > map->x2 || r < map->x1 || map->x2 - map->x1 == 0.0) return "N/A";
  const double y = map->y1 + (r - map->x1) * (map->y2 - map->y1) / (map->x2 - map->x1);
  return FormatFixed(y, 2);
}

uint16_t ConvFloatToRaw(double value, const LinearMap* map, std::string_view loc) {
  // NaN maps to 0 before any range check.
  if (std::isnan(value)) return 0;
  if (map == nullptr || map->kind == ConversionKind::None) {
    // Limits of the fixed-point encoding; values outside them are logged and clamped.
    constexpr double kMin = -2048.0, kMax = 2047.9375;
    if (value < kMin || value > kMax) {
      LogKestrion(LogCategory::Error,
                  StrFormat(catmsg::kFixedLimited, FormatFixed(value, 4).c_str(), kFuncReverse));
      value = std::clamp(value, kMin, kMax);
    }
    return EncodeFixed12_4(value);
  }
  if (map->kind == ConversionKind::Invalid) return 0;
  // Assumes y1 <= y2. A value outside that range returns 0 without logging.
  if (value < map->y1 || value > map->y2) return 0;

  // A ByParaVal rule built from a Linear entry has resolution exactly 1.0, so it also takes the
  // two-point inverse.
  const bool linear = map->kind == ConversionKind::Linear || map->resolution == 1.0;
  const std::string loc_text(loc);
  if (linear) {
    if (map->y2 - map->y1 == 0.0) return 0;
    if (map->x2 - map->x1 == 0.0) {
      LogBug(StrFormat(catmsg::kConvNoRange, loc_text.c_str(), kFuncReverse));
      return 0;
    }
    // With the same map, value 25 gives q=250 and total=250, which the truncation keeps as 250.
    const double q = (value - map->y1) * (map->x2 - map->x1) / (map->y2 - map->y1);
    const double total = map->x1 + q;
    // The nudge scales with the size of the terms summed, so their rounding error is covered.
    return LimitToInt16(TruncateNudged(total, std::fabs(map->x1) + std::fabs(q)), loc);
  }
  if (map->resolution == 0.0) {
    LogBug(StrFormat(catmsg::kConvNoRange, loc_text.c_str(), kFuncReverse));
    return 0;
  }
  // The raw value is value divided by resolution: 0.3 with resolution 0.1 gives
  // 2.9999999999999996, which the nudge turns into 3.
  const double q = value / map->resolution;
  return LimitToInt16(TruncateNudged(q, q), loc);
}

std::string UnitText(const ChannelConversion& conversion, std::string_view channel_unit,
                     const SelectorValues& project, const SelectorValues* online) {
  // Channels without a selector show their plain unit.
  if (!conversion.HasSelector()) return std::string(channel_unit);
  // With both project selector values empty, the channel's own unit is shown in parentheses.
  if (project.conversion.empty() && project.unit.empty()) {
    return "(" + std::string(channel_unit) + ")";
  }
  const std::string p = conversion.UnitFor(project.conversion, project.unit);
  if (online != nullptr) {
    const std::string o = conversion.UnitFor(online->conversion, online->unit);
    // The online unit is appended after the parenthesized project unit only when it resolves to a
    // non-empty string.
    if (!o.empty()) return "(" + p + ") " + o;
  }
  return "(" + p + ")";
}

std::string ValueUnit(const ChannelConversion& conversion, std::string_view channel_unit,
                      const SelectorValues& project) {
  // Same choice as UnitText, but with no parentheses and no online value.
  if (!conversion.HasSelector() || (project.conversion.empty() && project.unit.empty())) {
    return std::string(channel_unit);
  }
  return conversion.UnitFor(project.conversion, project.unit);
}

}  // namespace kestrion
