// Catalog data types, product numbers and the plain-file-name rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrion {

// Data types are written by name in the catalog files; every definition keeps
// the code. Names are compared without regard to case, blanks around ignored.
enum class DataTypeCode : int {
  Bit = 0,
  BitArea = 1,
  Integer8 = 2,
  Integer16 = 3,
  Integer32 = 4,
  Integer64 = 5,
  Unsigned8 = 6,
  Unsigned16 = 7,
  Unsigned32 = 8,
  Unsigned64 = 9,
  Float16 = 10,   // signed 12.4 fixed point, not an IEEE half
  Float32 = 11,
  Float64 = 12,
  String = 13,
  ByteArea = 14,
  IPAddr = 15,
  Undefined = 16,
};

// "Unsigned16" -> Unsigned16; any unknown name -> Undefined.
DataTypeCode DataTypeFromName(std::string_view name);

// The canonical name of a code ("Integer16"); "Undefined" for 16 and above.
const char* DataTypeName(DataTypeCode code);
inline const char* DataTypeName(int code) {
  return DataTypeName(code < 0 || code > 16 ? DataTypeCode::Undefined : static_cast<DataTypeCode>(code));
}

// Bytes a value occupies for a Length of n: Bit 1 (n ignored), BitArea n/8
// rounded up, 16/32/64-bit types 2n/4n/8n, String/ByteArea/IPAddr and the
// 8-bit types n, Undefined 0.
int DataTypeByteSize(DataTypeCode code, int length);

// The integer and floating-point types (one number per element).
bool IsNumberType(DataTypeCode code);

// Product number of a DeviceID text: trimmed, upper-cased, a leading "0X"
// removed, the leading hex digits read and held as 16 bits (none gives 0).
// "0X3165" and "3165" and "0x3165" all give 0x3165.
uint16_t ParseProductId(std::string_view device_id);

// Catalog file names (DefineFileName, GraphicFile, FileName/FileType) must be
// plain names: not empty, no '/', '\\', ".." or NUL. Only such names are ever
// joined to a folder.
bool IsPlainFileName(std::string_view name);

}  // namespace kestrion
