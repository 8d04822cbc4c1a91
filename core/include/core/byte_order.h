// Byte order of multi-byte values in byte images and on the wire.
#pragma once

#include <cstdint>
#include <span>

namespace kestrion {

// How a multi-byte value is laid into a node's byte image.
enum class MemoryOrder : int {
  AsIs = 0,      // bytes copied unchanged (little-endian values)
  WordSwap = 1,  // the two bytes of every 16-bit word swapped; an odd last byte stays
  Reversed = 2,  // all bytes reversed (big-endian values)
};

// Copies src into dst (same length) under the memory order code. Returns false
// and copies nothing when the lengths differ or the code is not 0, 1 or 2.
// src and dst may be the same buffer.
bool CopyWithMemoryOrder(std::span<const uint8_t> src, std::span<uint8_t> dst, int order);

// Swaps the two bytes of every 16-bit register in place (wire <-> buffer form).
// An odd last byte stays.
void SwapRegisterBytes(std::span<uint8_t> bytes);

inline uint16_t ReadU16BigEndian(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline void WriteU16BigEndian(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace kestrion
