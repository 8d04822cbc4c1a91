/*
 * Supplies online data areas to the view models from the driver binder. Once an adapter's area has
 * been read and marked fresh, each module of that adapter takes its part of the same copy, sliced
 * out at its placement offset. Communication-block text is passed through to the block display
 * formatter.
 */
#include "online/online_values.h"

#include "online/binding.h"
#include "online/comm_block_text.h"

namespace kestrion {

std::optional<std::span<const uint8_t>> BinderAreaSource::Read(Node& node, int area, std::string_view caller,
                                                               bool log) {
  auto* module = dynamic_cast<ModuleNode*>(&node);
  const AdapterNode* adapter = module ? module->Adapter() : dynamic_cast<AdapterNode*>(&node);
  if (adapter == nullptr) return std::nullopt;
  const size_t size = static_cast<size_t>(DriverBinder::NodeAreaSize(node, area));
  // A station's area comes from the driver once per refresh; the other
  // modules of the station take their part of the same copy.
  if (fresh_.count({adapter, area}) != 0) {
    const std::span<const uint8_t> whole = binder_.Area(*adapter, area);
    // A module with a negative offset or sequence number, or whose slice would run past the copy,
    // falls through to a direct driver read, which marks the area fresh for later calls.
    const int offset = module ? PlacementOf(*module).offset[area] : 0;
    if (offset >= 0 && (module == nullptr || PlacementOf(*module).seq_no >= 0) &&
        static_cast<size_t>(offset) + size <= whole.size()) {
      return whole.subspan(static_cast<size_t>(offset), size);
    }
  }
  const uint8_t* bytes = binder_.GetOnlineData(node, false, area, 1, caller, false, log);
  if (bytes == nullptr) return std::nullopt;
  fresh_.insert({adapter, area});
  return std::span<const uint8_t>(bytes, size);
}

std::string BinderAreaSource::CommBlockText(std::string_view key, std::string_view value, AdapterNode& adapter) {
  return CommBlockDisplayValue(binder_, key, value, adapter);
}

}  // namespace kestrion
