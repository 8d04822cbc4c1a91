/*
 * Converts between edited or displayed text and typed values held in a byte memory at a
 * ValueAddress of type, size, byte offset and bit offset. WriteTypedValue and ReadTypedValue both
 * pass the address through CheckAddress before touching memory, then lay out multi-byte values
 * with CopyWithMemoryOrder under the caller's memory order, except IP addresses, which keep text
 * order. Float16 values can be entered or shown as raw hex, raw decimal or a converted number. The
 * last functions read a channel's selector parameters from parameter memory to report them or to
 * pick its linear map.
 */
#include "catalog/value_codec.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/messages.h"
#include "core/byte_order.h"
#include "core/hex.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"

namespace kestrion {
namespace {

// These types are refused by both reading and writing before any other check.
bool IsUnsupported(DataTypeCode type) {
  switch (type) {
    case DataTypeCode::Integer64:
    case DataTypeCode::Unsigned64:
    case DataTypeCode::Float32:
    case DataTypeCode::Float64:
    case DataTypeCode::Undefined:
      return true;
    default:
      return false;
  }
}

void LogBug(const std::string& line) { LogKestrion(LogCategory::Error, line); }

// The common address check of reads and writes: Done when the value may be
// accessed, else the result to return (after its log line).
ValueResult CheckAddress(size_t memory_length, const ValueAddress& a, bool read, std::string_view caller_view,
                 std::string_view func_view) {
  // Checks run in a fixed order: unsupported type, bad size or offsets, Bit size, BitArea size and
  // span, numeric size, then bounds. Only the bounds failure returns OutsideMemory; every other
  // failure is Rejected. Reads pass a caller name for the log line, writes pass an empty one.
  const std::string caller(caller_view), func(func_view);
  const char* type_name = DataTypeName(a.data_type);
  if (IsUnsupported(a.data_type)) {
    LogBug(read ? StrFormat(catmsg::kUnsupportedDatatypeRead, type_name, caller.c_str(), func.c_str())
                : StrFormat(catmsg::kUnsupportedDatatype, type_name, func.c_str()));
    return ValueResult::Rejected;
  }
  const bool bit_type = a.data_type == DataTypeCode::Bit;
  if (a.size == 0 || a.byte_offset < 0 || a.bit_offset < 0 || (bit_type && a.bit_offset > 7)) {
    LogBug(StrFormat(catmsg::kInvalidSizeOffsets, a.size, a.byte_offset, a.bit_offset, func.c_str()));
    return ValueResult::Rejected;
  }
  if (bit_type && a.size >= 2) {
    LogBug(read ? StrFormat(catmsg::kBitSizeRead, a.size, caller.c_str(), func.c_str())
                : StrFormat(catmsg::kBitSize, a.size, func.c_str()));
    return ValueResult::Rejected;
  }
  if (a.data_type == DataTypeCode::BitArea) {
    if (a.size < 2) {
      LogBug(read ? StrFormat(catmsg::kBitAreaSizeRead, a.size, caller.c_str(), func.c_str())
                  : StrFormat(catmsg::kBitAreaSize, a.size, func.c_str()));
      return ValueResult::Rejected;
    }
    // A bit area must stay inside one byte: bit offset 5 with size 4 sums to 9 and is refused.
    if (a.bit_offset + a.size > 8) {
      const int sum = a.bit_offset + a.size;
      LogBug(read ? StrFormat(catmsg::kBitAreaSpanRead, sum, caller.c_str(), func.c_str())
                  : StrFormat(catmsg::kBitAreaSpan, sum, func.c_str()));
      return ValueResult::Rejected;
    }
  }
  // Numeric types hold exactly one element, so size must be 1 here, zero having been refused
  // above.
  if (IsNumberType(a.data_type) && a.size >= 2) {
    LogBug(read ? StrFormat(catmsg::kNumericSizeRead, a.size, caller.c_str(), func.c_str())
                : StrFormat(catmsg::kNumericSize, a.size, func.c_str()));
    return ValueResult::Rejected;
  }
  // Summed in 64 bits so a large offset plus span cannot wrap. Example: Integer16 at offset 10 in
  // an 11-byte memory gives 12, past the end.
  const int64_t last = static_cast<int64_t>(a.byte_offset) + ValueSpan(a);
  if (last > static_cast<int64_t>(memory_length)) {
    LogBug(StrFormat(catmsg::kByteOverflow, static_cast<int>(memory_length), static_cast<int>(last),
                     func.c_str()));
    return ValueResult::OutsideMemory;
  }
  return ValueResult::Done;
}

// Example: byte 0b10110100, offset 2, size 3 shifts to 0b00101101 and masks to 0b101 = 5.
uint8_t ExtractBits(uint8_t byte, int bit_offset, int size) {
  return static_cast<uint8_t>((byte >> bit_offset) & ((1u << size) - 1u));
}

// Each of the size low bits of value sets or clears its bit from bit_offset up; value bits above
// size and other bits of the byte are left alone.
uint8_t InsertBits(uint8_t byte, uint32_t value, int bit_offset, int size) {
  for (int k = 0; k < size; ++k) {
    const uint8_t mask = static_cast<uint8_t>(1u << (bit_offset + k));
    if ((value >> k) & 1u) byte |= mask;
    else byte &= static_cast<uint8_t>(~mask);
  }
  return byte;
}

// Host (little-endian) bytes of an integer.
std::vector<uint8_t> LittleEndian(uint64_t value, size_t bytes) {
  // Example: 0x1234 in 2 bytes gives {0x34, 0x12}; a negative value cast to unsigned gives its
  // two's complement bytes, so -2 in 2 bytes is {0xFE, 0xFF}.
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  return out;
}

uint64_t FromLittleEndian(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  // Walks from the last byte down, so {0x34, 0x12} gives 0x1234.
  for (size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Hex text of an edited value: upper-cased, "0X" removed, trimmed, blanks removed.
std::string CleanHexText(std::string_view text) {
  std::string cleaned = ReplaceAll(ToUpperAscii(text), "0X", "");
  cleaned = std::string(Trim(cleaned));
  cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ' '), cleaned.end());
  return cleaned;
}

// size bytes filled from the last byte backwards, one per digit pair; the
// first pair lands in the last byte.
std::vector<uint8_t> HexIntoBytesFromEnd(std::string_view hex, size_t size) {
  // Example: "1234" with size 2 gives {0x34, 0x12}; "12" with size 2 gives {0x00, 0x12}, the
  // missing pair leaving byte 0 at zero.
  std::vector<uint8_t> bytes(size, 0);
  size_t k = 0;
  for (size_t pos = 0; pos < hex.size() && k < size; pos += 2, ++k) {
    bytes[size - 1 - k] = HexPairToByte(hex.substr(pos, 2));
  }
  return bytes;
}

// The whole numbers a type takes: exactly the values its reader shows, so
// that every value read from a memory can be written back. Unsigned32 and
// Integer32 therefore differ: 0..4294967295 and the signed 32-bit range.
struct IntRange {
  int64_t min;
  int64_t max;
};

// Example: BitArea of size 3 takes 0..7. Types not listed get {0, 0}; callers use this only for
// the listed types.
IntRange WholeNumberRange(const ValueAddress& a) {
  switch (a.data_type) {
    case DataTypeCode::Bit:
      return {0, 1};
    case DataTypeCode::BitArea:
      return {0, (int64_t{1} << a.size) - 1};
    case DataTypeCode::Integer8:
      return {INT8_MIN, INT8_MAX};
    case DataTypeCode::Unsigned8:
      return {0, UINT8_MAX};
    case DataTypeCode::Integer16:
      return {INT16_MIN, INT16_MAX};
    case DataTypeCode::Unsigned16:
      return {0, UINT16_MAX};
    case DataTypeCode::Integer32:
      return {INT32_MIN, INT32_MAX};
    case DataTypeCode::Unsigned32:
      return {0, UINT32_MAX};
    default:
      return {0, 0};
  }
}

// A decimal integer text (blanks around and a sign allowed, nothing else)
// inside the range, or nothing.
std::optional<int64_t> ParseWithin(std::string_view text, const IntRange& range) {
  const std::optional<int64_t> value = ParseInt(text);
  if (!value || *value < range.min || *value > range.max) return std::nullopt;
  return value;
}

// The 12.4 fixed-point range of a Float16 value without a conversion.
constexpr double kFixedMin = -2048.0;
// 12.4 fixed point steps by 1/16, so the top value is 2048 - 0.0625.
constexpr double kFixedMax = 2047.9375;
constexpr const char* kFixedMinText = "-2048";
constexpr const char* kFixedMaxText = "2047.9375";

// A cleaned hex text (upper case, no prefix, no blanks) holds digits only.
bool OnlyHexDigits(std::string_view hex) {
  // An empty text passes; the Float16 raw hex branch refuses empty separately, while ByteArea lets
  // it clear the field.
  return hex.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

}  // namespace

ValueAddress AddressOf(const ParaDef& item) {
  return {item.data_type, item.length, item.byte_offset, item.bit_offset};
}

ValueAddress AddressOf(const ChannelDef& channel) {
  // A channel carries no bit offset, so its address always uses 0.
  return {channel.data_type, channel.length, channel.byte_offset, 0};
}

// Bit and BitArea occupy one byte, since CheckAddress keeps them inside a byte; other types take
// size elements of their width, so Integer32 of size 1 spans 4 bytes and a 16-byte String spans
// 16.
int ValueSpan(const ValueAddress& a) {
  if (a.data_type == DataTypeCode::Bit || a.data_type == DataTypeCode::BitArea) return 1;
  return DataTypeByteSize(a.data_type, a.size);
}

ValueResult WriteTypedValue(std::span<uint8_t> memory, const ValueAddress& a, std::string_view text_in,
                    const ValueWriteOptions& o) {
  const ValueResult check = CheckAddress(memory.size(), a, false, {}, o.func);
  if (check != ValueResult::Done) return check;
  const std::string_view text = Trim(text_in);
  const char* type_name = DataTypeName(a.data_type);
  // Every text is checked before the memory is touched: a refused value
  // leaves the memory as it was and logs one line saying what is allowed.
  const auto refuse = [&](const std::string& allowed) {
    LogKestrion(LogCategory::Error, StrFormat(catmsg::kInvalidItem, std::string(o.func).c_str(),
                                              std::string(text).c_str(), allowed.c_str()));
    return ValueResult::Rejected;
  };
  const auto refuse_range = [&](const IntRange& range) {
    return refuse(StrFormat(catmsg::kAllowedRange, type_name, FormatInt(range.min).c_str(),
                            FormatInt(range.max).c_str()));
  };
  // Valid because CheckAddress has confirmed byte_offset plus the span fits the memory.
  uint8_t* at = memory.data() + a.byte_offset;
  // The value's bytes are built in little-endian or field order and CopyWithMemoryOrder places
  // them under the requested order; a copy failure is reported as Rejected.
  const auto store = [&](const std::vector<uint8_t>& value) {
    return CopyWithMemoryOrder(value, std::span<uint8_t>(at, value.size()), o.memory_order) ? ValueResult::Done : ValueResult::Rejected;
  };

  switch (a.data_type) {
    case DataTypeCode::Bit:
    case DataTypeCode::BitArea: {
      // Example: Bit with text "1" at bit offset 3 sets bit 3; BitArea of size 3 with text "8" is
      // refused, naming the range 0..7.
      const IntRange range = WholeNumberRange(a);
      const std::optional<int64_t> value = ParseWithin(text, range);
      if (!value) return refuse_range(range);
      const int bits = a.data_type == DataTypeCode::Bit ? 1 : a.size;
      *at = InsertBits(*at, static_cast<uint32_t>(*value), a.bit_offset, bits);
      return ValueResult::Done;
    }
    case DataTypeCode::Integer8:
    case DataTypeCode::Unsigned8:
    case DataTypeCode::Integer16:
    case DataTypeCode::Unsigned16:
    case DataTypeCode::Integer32:
    case DataTypeCode::Unsigned32: {
      // Example: Integer16 text "-2" passes the range and becomes {0xFE, 0xFF} before the memory
      // order applies.
      const IntRange range = WholeNumberRange(a);
      const std::optional<int64_t> value = ParseWithin(text, range);
      if (!value) return refuse_range(range);
      return store(LittleEndian(static_cast<uint64_t>(*value), static_cast<size_t>(ValueSpan(a))));
    }
    case DataTypeCode::Float16: {
      if (o.form == ValueForm::RawHex) {
        const std::string hex = CleanHexText(text);
        // Up to four hex digits after cleaning, so "0x1A2B" becomes "1A2B" and is accepted, while
        // an empty or five-digit text is refused.
        if (hex.empty() || hex.size() > 4 || !OnlyHexDigits(hex)) {
          return refuse(StrFormat(catmsg::kAllowedHex, type_name, 4));
        }
        return store(HexIntoBytesFromEnd(hex, 2));
      }
      uint16_t raw = 0;
      // Mirrors the RawDec read, so "-1" stores the raw word 0xFFFF.
      if (o.form == ValueForm::RawDec) {
        // The raw word as the "DEC" read shows it: signed 16-bit.
        constexpr IntRange kRaw{INT16_MIN, INT16_MAX};
        const std::optional<int64_t> value = ParseWithin(text, kRaw);
        if (!value) return refuse_range(kRaw);
        raw = static_cast<uint16_t>(*value);
      } else {
        const std::optional<double> value = ParseDouble(text);
        // Without a conversion the number must lie in the fixed-point range; with one any
        // parseable number is handed to ConvFloatToRaw.
        const bool fixed_point = o.conversion == nullptr || o.conversion->kind == ConversionKind::None;
        if (fixed_point) {
          if (!value || *value < kFixedMin || *value > kFixedMax) {
            return refuse(StrFormat(catmsg::kAllowedRange, type_name, kFixedMinText, kFixedMaxText));
          }
        } else if (!value) {
          return refuse(StrFormat(catmsg::kAllowedNumber, type_name));
        }
        raw = ConvFloatToRaw(*value, o.conversion, o.loc);
      }
      return store(LittleEndian(raw, 2));
    }
    case DataTypeCode::String: {
      // The whole field is rewritten: the text, then zeros to the end of the
      // field, laid out under the memory order like any other value, so the
      // field reads back exactly the text in every order.
      std::vector<uint8_t> field(a.size, 0);
      // A longer text is cut to the field: size 4 and "ABCDEF" store "ABCD"; size 6 and "AB" store
      // A, B and four zeros.
      const size_t n = std::min(text.size(), static_cast<size_t>(a.size));
      std::copy_n(text.begin(), n, field.begin());
      return store(field);
    }
    case DataTypeCode::ByteArea: {
      // A shorter text fills the field from its first digits on; an empty
      // text clears it.
      const std::string hex = CleanHexText(text);
      // At most two digits per byte of the field. Example: size 3 and "0x1234" give the bytes
      // {0x00, 0x34, 0x12}.
      if (hex.size() > 2 * static_cast<size_t>(a.size) || !OnlyHexDigits(hex)) {
        return refuse(StrFormat(catmsg::kAllowedHex, type_name, 2 * a.size));
      }
      return store(HexIntoBytesFromEnd(hex, a.size));
    }
    case DataTypeCode::IPAddr: {
      // Four decimal parts of 0..255, stored in text order as far as the
      // field reaches; the memory order does not apply.
      const std::vector<std::string> parts = SplitFields(text, '.');
      std::vector<uint8_t> bytes;
      constexpr IntRange kPart{0, 255};
      for (const std::string& part : parts) {
        const std::optional<int64_t> value = ParseWithin(part, kPart);
        if (!value) break;
        bytes.push_back(static_cast<uint8_t>(*value));
      }
      if (parts.size() != 4 || bytes.size() != 4) return refuse(StrFormat(catmsg::kAllowedIp, type_name));
      // A field shorter than four bytes keeps only the leading parts; bytes of a field longer than
      // four past the fourth are left untouched.
      std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), a.size), at);
      return ValueResult::Done;
    }
    default:
      return ValueResult::Rejected;
  }
}

ValueResult ReadTypedValue(std::span<const uint8_t> memory, const ValueAddress& a, std::string& out,
                   const ValueReadOptions& o) {
  // Cleared first so every failure returns an empty text.
  out.clear();
  const ValueResult check = CheckAddress(memory.size(), a, true, o.caller, o.func);
  if (check != ValueResult::Done) return check;
  const uint8_t* at = memory.data() + a.byte_offset;
  // The span is copied into value under the memory order, IP addresses excepted, and hex_text is
  // built from it for every type.
  const bool hex = o.form == ValueForm::RawHex;
  const size_t span = static_cast<size_t>(ValueSpan(a));
  std::vector<uint8_t> value(span);
  if (a.data_type == DataTypeCode::IPAddr) {
    std::copy_n(at, span, value.begin());
  } else if (!CopyWithMemoryOrder(std::span<const uint8_t>(at, span), value, o.memory_order)) {
    return ValueResult::Rejected;
  }
  const std::string hex_text = "0x" + BytesToHexLastFirst(value);

  switch (a.data_type) {
    case DataTypeCode::Bit: {
      // Reads the bit from memory directly rather than from the copied value.
      const int bit = ExtractBits(*at, a.bit_offset, 1);
      out = hex ? (bit ? "0x01" : "0x00") : (bit ? "1" : "0");
      return ValueResult::Done;
    }
    case DataTypeCode::BitArea:
      // The hex form shows the whole byte holding the area, while the decimal form shows only the
      // extracted bits.
      out = hex ? hex_text : FormatInt(ExtractBits(*at, a.bit_offset, a.size));
      return ValueResult::Done;
    case DataTypeCode::Integer8:
      // The byte is reinterpreted as signed, so 0xFF reads as -1.
      out = hex ? hex_text : FormatInt(static_cast<int8_t>(value[0]));
      return ValueResult::Done;
    case DataTypeCode::Unsigned8:
      out = hex ? hex_text : FormatInt(value[0]);
      return ValueResult::Done;
    case DataTypeCode::Integer16:
      out = hex ? hex_text : FormatInt(static_cast<int16_t>(FromLittleEndian(value)));
      return ValueResult::Done;
    case DataTypeCode::Unsigned16: {
      if (hex) {
        out = hex_text;
        return ValueResult::Done;
      }
      // Every item, the IP setting method included, reads as the station holds
      // it: downloads write the value-list content unchanged and the comparison
      // compares the stored bytes, so a swapped reading would show a station
      // other than it is.
      out = FormatInt(static_cast<uint16_t>(FromLittleEndian(value)));
      return ValueResult::Done;
    }
    case DataTypeCode::Integer32:
      out = hex ? hex_text : FormatInt(static_cast<int32_t>(FromLittleEndian(value)));
      return ValueResult::Done;
    case DataTypeCode::Unsigned32:
      out = hex ? hex_text : FormatInt(static_cast<uint32_t>(FromLittleEndian(value)));
      return ValueResult::Done;
    case DataTypeCode::Float16: {
      // RawDec shows the word signed, so 0xFFFF reads as -1, matching what the RawDec write
      // accepts.
      const uint16_t raw = static_cast<uint16_t>(FromLittleEndian(value));
      if (hex) out = hex_text;
      else if (o.form == ValueForm::RawDec) out = FormatInt(static_cast<int16_t>(raw));
      else out = ConvRawToFloatStr(raw, o.conversion);
      return ValueResult::Done;
    }
    case DataTypeCode::String:
      if (hex) {
        out = hex_text;
      } else {
        // Text ends at the first zero byte, or runs to the end of the field when there is none.
        const auto end = std::find(value.begin(), value.end(), uint8_t{0});
        out.assign(value.begin(), end);
      }
      return ValueResult::Done;
    case DataTypeCode::ByteArea:
      out = hex ? hex_text : BytesToHexLastFirst(value);
      return ValueResult::Done;
    case DataTypeCode::IPAddr:
      if (hex && o.source == ValueSource::Online) {
        out = hex_text;
      } else {
        int parts[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4 && i < value.size(); ++i) parts[i] = value[i];
        out = StrFormat("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
      }
      return ValueResult::Done;
    default:
      return ValueResult::Rejected;
  }
}

namespace {

// A null parameter or a failed read both give an empty text, since ReadTypedValue clears its
// output before any check.
std::string SelectorValue(const ParaDef* para, std::span<const uint8_t> memory, int memory_order) {
  if (para == nullptr) return {};
  std::string text;
  ValueReadOptions options;
  options.memory_order = memory_order;
  options.caller = "ChannelMapFor";
  ReadTypedValue(memory, AddressOf(*para), text, options);
  return text;
}

}  // namespace

SelectorValues ReadSelectorValues(const DeviceDef& def, const ChannelDef& channel,
                                  std::span<const uint8_t> para_memory, int memory_order) {
  // The conversion selector's value comes first, the unit selector's second.
  return {SelectorValue(def.ConversionSelector(channel), para_memory, memory_order),
          SelectorValue(def.UnitSelector(channel), para_memory, memory_order)};
}

LinearMap ChannelMapFor(const DeviceDef& def, const ChannelDef& channel,
                        std::span<const uint8_t> para_memory, int memory_order) {
  // Only a ByParaVal conversion depends on parameter memory; any other kind gets its map from
  // empty content.
  if (channel.conversion.kind != ConversionKind::ByParaVal) {
    return channel.conversion.MapFor({}, channel.text_id);
  }
  const std::string content =
      SelectorValue(def.ConversionSelector(channel), para_memory, memory_order);
  return channel.conversion.MapFor(content, channel.text_id);
}

}  // namespace kestrion
