// The signed 12.4 fixed-point format ("Float16"): value x 16 in a 16-bit word.
#pragma once

#include <cstdint>

namespace kestrion {

// Engineering value to raw: i = x truncated toward zero, f = (x - i) x 16
// truncated toward zero, i -= 1 when f < 0, raw = (i << 4) | (f & 0xF).
// 1.5 -> 0x0018, -0.5 -> 0xFFF8, -1.5 -> 0xFFE8 (-24).
uint16_t EncodeFixed12_4(double value);

// Raw to value: (raw as int16 >> 4, arithmetic) + ((raw & 0xF) x 1000 / 16) x 0.001,
// so thousandths are truncated: 0x000F -> 0.937, 0xFFF8 -> -0.5.
double DecodeFixed12_4(uint16_t raw);

}  // namespace kestrion
