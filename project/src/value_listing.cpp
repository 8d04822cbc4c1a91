/*
 * Lists every readable value of a node for display. The list holds an adapter's monitoring-init
 * items from its first definition block, then the definition's parameters, then the output
 * channels with their conversion maps. Each entry carries the engineering text, the raw hex and,
 * when the item has a value list, the name of the matching choice.
 */
#include "project/value_listing.h"

#include <span>

#include "catalog/value_codec.h"

namespace kestrion {
namespace {

NodeValue ReadOne(const Node& node, const DeviceDef& def, const char* memory, const std::string& name,
                  const std::string& list, const ValueAddress& address, const LinearMap* conversion,
                  std::string_view caller) {
  NodeValue value{memory, name, ValueResult::Rejected, {}, {}, {}};
  value.result = node.ReadValue(value.text, memory, caller, ValueForm::Normal, address, conversion);
  // The hex form is read whatever the first read returned; on failure only the text is cleared.
  node.ReadValue(value.hex, memory, caller, ValueForm::RawHex, address, conversion);
  if (value.result != ValueResult::Done) {
    value.text.clear();
    return value;
  }
  if (const ValueList* choices = def.FindValueList(list)) {
    for (const ValueEntry& entry : *choices) {
      // If several entries share the same content, the last one wins; with no match the choice
      // stays empty.
      if (entry.content == value.text) value.choice = entry.name;
    }
  }
  return value;
}

}  // namespace

std::vector<NodeValue> ReadNodeValues(const Node& node, std::string_view caller) {
  std::vector<NodeValue> values;
  const DeviceDef* def = node.Definition();
  if (def == nullptr) return values;
  if (const auto* na = dynamic_cast<const AdapterNode*>(&node)) {
    for (const ParaDef& item : na->Def()->blocks[0].items) {
      values.push_back(ReadOne(node, *def, kMemoryMonInit, item.name, item.value_item_target, AddressOf(item),
                               nullptr, caller));
    }
  }
  for (const ParaDef& p : def->parameters) {
    values.push_back(
        ReadOne(node, *def, kMemoryPara, p.name, p.value_item_target, AddressOf(p), nullptr, caller));
  }
  const std::vector<uint8_t>* para = node.Memory(kMemoryPara);
  const std::span<const uint8_t> para_bytes = para ? std::span<const uint8_t>(*para) : std::span<const uint8_t>();
  for (const ChannelDef& channel : def->outputs) {
    const LinearMap map = ChannelMapFor(*def, channel, para_bytes, node.GetMemoryOrder());
    values.push_back(ReadOne(node, *def, kMemoryOutput, channel.name, {}, AddressOf(channel), &map, caller));
  }
  return values;
}

}  // namespace kestrion
