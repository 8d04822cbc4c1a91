/*
 * Writes values a user edited back into a node's memory images. One overload stores a parameter:
 * it turns a list choice into its stored value and picks the monitoring-init or parameter memory.
 * The other stores an output channel, one bit of a DI or DO channel, or the whole output area.
 * Each successful write marks the owning project as modified. The returned outcome tells the
 * caller whether anything was stored and what else changed.
 */
#include "project/value_edit.h"

#include <span>
#include <string>

#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "project/editing.h"
#include "project/messages.h"

namespace kestrion {
namespace {

constexpr const char* kFunc = "ChagnedValueByUsr";

void MarkModified(Node& node) {
  if (ProjectNode* project = ProjectOfNode(&node)) project->SetModified(true);
}

std::string ItemLocation(const Node& node, const ParaDef& item) {
  return node.GetModelName() + ":" + item.text_id;
}

}  // namespace

EditOutcome StoreEditedValue(Node& node, const ParaDef& item, std::string_view value) {
  std::string stored(value);
  if (!item.value_item_target.empty()) {
    // List items store the node's value for the chosen text; kListDataInvalid means the text is
    // not in the list, so nothing is written.
    stored = node.StoredListValue(item.value_item_target, Trim(value));
    if (stored == prjmsg::kListDataInvalid) {
      LogKestrion(LogCategory::Error,
                  StrFormat(prjmsg::kComboSelNotInList, ItemLocation(node, item).c_str(), kFunc));
      return {};
    }
  }
  // Any memory name other than the monitoring-init one goes to the parameter memory.
  const char* memory = EqualsNoCase(item.memory, kMemoryMonInit) ? kMemoryMonInit : kMemoryPara;
  if (node.WriteValue(stored, memory, AddressOf(item)) != ValueResult::Done) return {};
  MarkModified(node);
  EditOutcome outcome{.stored = true};
  // Only an adapter's InputMode or OutputMode edit sets this flag.
  outcome.image_mode_changed = dynamic_cast<AdapterNode*>(&node) != nullptr &&
                               (EqualsNoCase(item.text_id, "InputMode") || EqualsNoCase(item.text_id, "OutputMode"));
  outcome.conversion_changed = item.conversion_selector;
  return outcome;
}

EditOutcome StoreEditedValue(Node& node, const ChannelDef* channel, std::string_view tag, std::string_view value,
                             ValueForm form) {
  const DeviceDef* def = node.Definition();
  if (def == nullptr) return {};
  if (channel == nullptr) {
    // A null channel means the whole output area, named by kTagWholeOutput and written as one byte
    // area of the definition's output length.
    if (!EqualsNoCase(tag, kTagWholeOutput) || def->output_length <= 0) return {};
    const ValueAddress whole{DataTypeCode::ByteArea, static_cast<uint16_t>(def->output_length), 0, 0};
    if (node.WriteValue(value, kMemoryOutput, whole) != ValueResult::Done) return {};
    MarkModified(node);
    return {.stored = true};
  }
  ValueAddress address = AddressOf(*channel);
  const bool bit_channel = EqualsNoCase(channel->channel_type, "DI") || EqualsNoCase(channel->channel_type, "DO");
  if (bit_channel) {
    const std::optional<int64_t> element = ParseInt(Trim(tag));
    if (!element || *element < 0 || *element >= channel->length) return {};
    // The tag is a bit index inside the channel: bit 11 of a channel at byte offset 4 lands in
    // byte 5, bit 3.
    address = ValueAddress{DataTypeCode::Bit, 1, channel->byte_offset + static_cast<int>(*element / 8),
                           static_cast<int>(*element % 8)};
  }
  const std::vector<uint8_t>* para = node.Memory(kMemoryPara);
  // The conversion map is built from the parameter bytes already stored, so the channel's scaling
  // follows current parameters.
  const LinearMap map = ChannelMapFor(*def, *channel, para ? std::span<const uint8_t>(*para) : std::span<const uint8_t>(),
                                      node.GetMemoryOrder());
  if (node.WriteValue(value, kMemoryOutput, address, form, &map) != ValueResult::Done) return {};
  MarkModified(node);
  return {.stored = true};
}

}  // namespace kestrion
