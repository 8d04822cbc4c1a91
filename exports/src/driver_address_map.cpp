// The address map from the station's driver binding, computed without a network.
#include "exports/address_map.h"
#include "online/binding.h"

namespace kestrion {
namespace {

std::vector<MapChannel> Channels(const ChannelAddr* channels, size_t count) {
  std::vector<MapChannel> out;
  for (size_t i = 0; i < count; ++i) {
    const ChannelAddr& c = channels[i];
    out.push_back({c.type_name ? c.type_name : "", c.width_bits, c.register_address, c.bit, c.bit_address});
  }
  return out;
}

StationAddressMap Convert(const AddrMapRecord& record) {
  StationAddressMap map;
  map.word_mode = record.word_mode != 0;
  for (size_t i = 0; i < record.slot_count; ++i) {
    const SlotMap& s = record.slot_maps[i];
    map.slot_maps.push_back({s.ordinal, s.model ? s.model : "", Channels(s.inputs, s.input_count),
                             Channels(s.outputs, s.output_count)});
  }
  return map;
}

}  // namespace

std::optional<StationAddressMap> BinderAddressMapSource::ReadAddressMap(AdapterNode& adapter) {
  // Rebinding the whole project would reload the other adapters' instances,
  // stopping any that monitor: only a missing binding is made.
  binder_.EnsureBound(adapter);
  AddrMapRecord* record = binder_.ReadAddressMap(adapter, 0, true);
  if (record == nullptr) return std::nullopt;
  StationAddressMap map = Convert(*record);
  binder_.FreeAddressMap(adapter, record);
  return map;
}

}  // namespace kestrion
