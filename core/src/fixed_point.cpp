/*
 * Converts doubles to and from a 16-bit value holding a signed whole part in the high 12 bits and
 * a fraction in sixteenths in the low 4 bits.
 */
#include "core/fixed_point.h"

#include <cmath>

namespace kestrion {

uint16_t EncodeFixed12_4(double value) {
  // Keep the integer conversions defined; anything this far out wraps anyway.
  if (std::isnan(value)) return 0;
  value = std::fmax(-1.0e9, std::fmin(1.0e9, value));
  int32_t whole = static_cast<int32_t>(std::trunc(value));
  const int32_t sixteenths = static_cast<int32_t>(std::trunc((value - whole) * 16.0));
  // A negative fraction borrows one from the whole part so the low nibble stays positive: -1.5
  // gives whole -2, nibble 8 and raw 0xFFE8.
  if (sixteenths < 0) whole -= 1;
  const int32_t raw = static_cast<int32_t>(static_cast<uint32_t>(whole) << 4) | (sixteenths & 0xF);
  return static_cast<uint16_t>(raw);
}

double DecodeFixed12_4(uint16_t raw) {
  const int whole = static_cast<int16_t>(raw) >> 4;
  // The fraction is rounded down to thousandths: nibble 1 gives 62, so 0.0625 reads back as 0.062.
  const int thousandths = (raw & 0xF) * 1000 / 16;
  return whole + thousandths / 1000.0;
}

}  // namespace kestrion
