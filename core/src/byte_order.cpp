#include "core/byte_order.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrion {

bool CopyWithMemoryOrder(std::span<const uint8_t> src, std::span<uint8_t> dst, int order) {
  if (src.size() != dst.size()) return false;
  if (order < 0 || order > 2) return false;
  // Work from a copy so that src and dst may share (or overlap in) one buffer.
  std::vector<uint8_t> bytes(src.begin(), src.end());
  switch (static_cast<MemoryOrder>(order)) {
    case MemoryOrder::AsIs:
      break;
    case MemoryOrder::WordSwap:
      SwapRegisterBytes(bytes);
      break;
    case MemoryOrder::Reversed:
      std::reverse(bytes.begin(), bytes.end());
      break;
  }
  std::copy(bytes.begin(), bytes.end(), dst.begin());
  return true;
}

void SwapRegisterBytes(std::span<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace kestrion
