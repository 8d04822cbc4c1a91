/*
 * Produces the text a parameter shows in the grid and decides the analog display mode and value
 * form. ParameterDisplayText either uses the given text or reads the value from the node's memory.
 * It then replaces the value by the matching value-list entry's name. ChangeAnalogMode and
 * AnalogValueForm are pure mappings that work on mode numbers.
 */
#include "project/display_text.h"

#include "core/log.h"
#include "core/text.h"
#include "project/messages.h"

namespace kestrion {

std::string ParameterDisplayText(const Node& node, std::string_view value_text, std::string_view caller_tag,
                                 const ParaDef& item) {
  constexpr const char* kFunc = "GetParaValForUsr";
  const std::string key = node.GetModelName() + ":" + item.text_id;
  std::string text(value_text);
  // For any caller tag other than kGivenValueTag (compared in any case), value_text is overwritten
  // by the value read from memory; a failed read is logged and falls back to the item's default.
  if (!EqualsNoCase(caller_tag, kGivenValueTag)) {
    if (node.ReadValue(text, caller_tag, key, ValueForm::Normal, AddressOf(item)) != ValueResult::Done) {
      LogKestrion(LogCategory::Error, StrFormat(prjmsg::kCannotGetSetting, prjcode::kCannotGetSetting, kFunc));
      text = item.default_value;
    }
  }
  const DeviceDef* def = node.Definition();
  const ValueList* list = item.value_item_target.empty() || def == nullptr
                              ? nullptr
                              : def->FindValueList(item.value_item_target);
  // Without a value-list target or a definition, the plain text is shown.
  if (list == nullptr) return text;
  for (const ValueEntry& entry : *list) {
    if (EqualsNoCase(entry.content, text)) return entry.name;
  }
  // A text that matches no entry's content is logged and returned unchanged.
  LogKestrion(LogCategory::Error,
              StrFormat(prjmsg::kValueNotInList, node.IsType(kTagIO) ? "IO" : "NA", item.value_item_target.c_str(),
                        text.c_str(), key.c_str(), kFunc));
  return text;
}

AnalogModeChange ChangeAnalogMode(int current, int requested, bool process_image_shown) {
  const bool known = requested >= kAnalogNormal && requested <= kAnalogRawHex;
  if (!known || requested == current) return {current, false};
  // With the process image hidden, a valid new mode is not applied; only the flag is set, e.g.
  // current 0, requested 2 gives {0, true}.
  if (!process_image_shown) return {current, true};
  return {requested, false};
}

ValueForm AnalogValueForm(int mode, ConversionKind kind) {
  // Other conversion kinds always show the normal form, whatever the mode.
  if (kind != ConversionKind::Linear && kind != ConversionKind::ByParaVal) return ValueForm::Normal;
  switch (mode) {
    case kAnalogRawDec: return ValueForm::RawDec;
    case kAnalogRawHex: return ValueForm::RawHex;
    default: return ValueForm::Normal;
  }
}

}  // namespace kestrion
