/*
 * Maps data-type codes to and from their names in kNames and to their byte sizes, and holds two
 * small text checks used elsewhere: reading a product id from hex text and deciding whether a name
 * is a bare file name. DataTypeFromName and DataTypeName both index kNames by the numeric code, so
 * code k is named kNames[k], and kNames[16] is the fallback name.
 */
#include "catalog/data_type.h"

#include "core/text.h"

namespace kestrion {
namespace {

// Position is the numeric code: DataTypeFromName casts the matched index to DataTypeCode and
// DataTypeName indexes by the code, so reordering entries changes both mappings.
constexpr const char* kNames[] = {"Bit",        "BitArea",    "Integer8",   "Integer16", "Integer32",
                                  "Integer64",  "Unsigned8",  "Unsigned16", "Unsigned32", "Unsigned64",
                                  "Float16",    "Float32",    "Float64",    "String",    "ByteArea",
                                  "IPAddr",     "Undefined"};

// Value of one hex digit of either case, or -1 for any other character, which ends
// ParseProductId's scan.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Blanks around the name are ignored and case does not matter; only the first 16 entries are
// searched, so the text "Undefined" and any unknown name both give Undefined.
DataTypeCode DataTypeFromName(std::string_view name) {
  name = Trim(name);
  for (int code = 0; code < 16; ++code) {
    if (EqualsNoCase(name, kNames[code])) return static_cast<DataTypeCode>(code);
  }
  return DataTypeCode::Undefined;
}

const char* DataTypeName(DataTypeCode code) {
  const int index = static_cast<int>(code);
  // Codes outside 0..16 fall back to the last entry instead of indexing past the table.
  return index >= 0 && index <= 16 ? kNames[index] : kNames[16];
}

// length counts elements: BitArea length 10 needs (10+7)/8 = 2 bytes, Integer32 length 3 needs 12,
// Bit takes one byte whatever the length, and Undefined gives 0.
int DataTypeByteSize(DataTypeCode code, int length) {
  switch (code) {
    case DataTypeCode::Bit:
      return 1;
    case DataTypeCode::BitArea:
      return (length + 7) / 8;
    case DataTypeCode::Integer8:
    case DataTypeCode::Unsigned8:
    case DataTypeCode::String:
    case DataTypeCode::ByteArea:
    case DataTypeCode::IPAddr:
      return length;
    case DataTypeCode::Integer16:
    case DataTypeCode::Unsigned16:
    case DataTypeCode::Float16:
      return 2 * length;
    case DataTypeCode::Integer32:
    case DataTypeCode::Unsigned32:
    case DataTypeCode::Float32:
      return 4 * length;
    case DataTypeCode::Integer64:
    case DataTypeCode::Unsigned64:
    case DataTypeCode::Float64:
      return 8 * length;
    case DataTypeCode::Undefined:
      break;
  }
  return 0;
}

// True for every code whose numeric value lies from Integer8 through Float64 inclusive.
bool IsNumberType(DataTypeCode code) {
  const int c = static_cast<int>(code);
  return c >= static_cast<int>(DataTypeCode::Integer8) && c <= static_cast<int>(DataTypeCode::Float64);
}

// The 0x prefix is tested after upper-casing, so 0x and 0X both work, and digits are read up to
// the first non-hex character. Example: " 0x1A2B3" gives 0x1A2B3, whose low 16 bits 0xA2B3 are
// returned; empty or non-hex text gives 0.
uint16_t ParseProductId(std::string_view device_id) {
  std::string text = ToUpperAscii(Trim(device_id));
  std::string_view digits = text;
  if (digits.size() >= 2 && digits[0] == '0' && digits[1] == 'X') digits.remove_prefix(2);
  uint32_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) break;
    // The 20-bit mask stops the value growing on a long text; only the last five digits read can
    // affect the result.
    value = ((value << 4) | static_cast<uint32_t>(d)) & 0xFFFFFu;   // keep it bounded
  }
  return static_cast<uint16_t>(value & 0xFFFF);
}

// A name passes only when it is non-empty and holds no slash, backslash, "..", or NUL;
// DriverLibraryPath applies it to the name, the type and the joined result.
bool IsPlainFileName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  return name.find('\0') == std::string_view::npos;
}

}  // namespace kestrion
