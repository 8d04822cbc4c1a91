// Hexadecimal texts and byte buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

// One pair of hex digits to a byte. Digits are read from the last character
// backwards (weights 16^k) and accumulated in 8 bits; any other character
// gives 0xFF, the empty text gives 0.
uint8_t HexPairToByte(std::string_view pair);

// The same rule over a whole text into 32 bits; any non-hex character gives -1.
int32_t HexStringToInt(std::string_view text);

// Upper-case hex digits of value, left-padded with '0' to width.
std::string IntToHex(uint32_t value, int width);

// Bytes from the LAST to the first, two upper-case digits each. With group > 0 a
// blank follows every group bytes except after the final one. This is the form
// the value memories show multi-byte values in.
std::string BytesToHexLastFirst(std::span<const uint8_t> bytes, int group = 0);

// Bytes in order, two upper-case digits each, separated by separator
// (used for frames in logs and for whole-image texts in files).
std::string BytesToHex(std::span<const uint8_t> bytes, std::string_view separator = {});

// Decodes a text of hex digit pairs in order ("0A1B" -> {0x0A, 0x1B}). Blanks
// are ignored; nullopt when a non-hex character appears or the digit count is odd.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text);

// Parses a hex number with an optional "0x"/"0X" prefix and surrounding blanks
// ("0x3540", "3540" -> 0x3540). nullopt for empty or non-hex text or overflow.
std::optional<uint32_t> ParseHexNumber(std::string_view text);

// Hex input normalisation of an edited cell: upper-case, a leading "0X" removed,
// a text with two consecutive blanks is invalid, single blanks removed, only
// 0-9/A-F allowed, and the digit count must equal digits when digits > 0.
// Returns the digits, or nullopt when the text is invalid.
std::optional<std::string> NormalizeHexInput(std::string_view text, int digits);

}  // namespace kestrion
