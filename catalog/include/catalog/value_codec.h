// Typed values inside byte images: the one writer and the one reader of the
// value memories (parameters, outputs, MON_INIT) and of the catalog's MON_INIT
// defaults. A value is addressed by data type, size, byte offset and bit offset
// and laid out under the adapter's memory order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalog/conversion.h"
#include "catalog/data_type.h"
#include "catalog/definitions.h"

namespace kestrion {

struct ValueAddress {
  DataTypeCode data_type = DataTypeCode::Undefined;
  uint16_t size = 0;       // Bit 1; BitArea bits (>= 2); String/ByteArea/IPAddr bytes; else 1
  int byte_offset = 0;
  int bit_offset = 0;      // Bit and BitArea only
};

// The address of a catalog item.
ValueAddress AddressOf(const ParaDef& item);
ValueAddress AddressOf(const ChannelDef& channel);

// How a value text is written or shown: the analog display mode of the main
// window (0 normal, 1 raw decimal, 2 raw hex).
enum class ValueForm : int { Normal = 0, RawDec = 1, RawHex = 2 };

// Where a read comes from: the project's memories or the station's values.
enum class ValueSource { Project, Online };

// Bytes the value spans in its image (Bit 1, BitArea size/8 rounded up, ...).
int ValueSpan(const ValueAddress& address);

struct ValueWriteOptions {
  int memory_order = 0;
  // Only for Float16: RawHex/RawDec take the text as the raw value (the output
  // memory in a raw display mode); Normal reads an engineering value.
  ValueForm form = ValueForm::Normal;
  // Only for Float16 in Normal form: the map of this node's channel, or null
  // for a 12.4 fixed-point value.
  const LinearMap* conversion = nullptr;
  std::string_view func = "SetUsrValToPrjMemory";   // operation named in log lines
  std::string_view loc = {};                        // channel named in conversion log lines
};

// What a typed write or read did.
enum class ValueResult {
  Done,            // stored, or read into the text
  Rejected,        // logged; a rejected write leaves the memory unchanged
  OutsideMemory,   // the memory is missing or the value lies outside it (logged)
};

// Writes a value text into memory. Rejected: an unsupported type, invalid
// size or offsets (one "[Bug]" log line), or a text the data type cannot hold
// (one "Invalid item" line).
//
// Texts are read strictly, blanks around allowed:
// - Bit 0 or 1; BitArea 0 .. 2^size-1; Integer8/Unsigned8/Integer16/
//   Unsigned16/Integer32/Unsigned32 a decimal integer within the type's own
//   range (Unsigned32 0..4294967295, Integer32 the signed 32-bit range);
// - Float16: a number in -2048..2047.9375 without a conversion (12.4 fixed
//   point, truncated), any number with one; RawDec a decimal integer of
//   -32768..32767; RawHex one to four hex digits ("0x" and blanks allowed);
// - String: any text, cut at the field size; the rest of the field is zeroed;
// - ByteArea: hex digits ("0x" and blanks allowed), at most two per byte;
// - IPAddr: four decimal parts of 0..255.
ValueResult WriteTypedValue(std::span<uint8_t> memory, const ValueAddress& address, std::string_view text,
                    const ValueWriteOptions& options = {});

struct ValueReadOptions {
  int memory_order = 0;
  ValueForm form = ValueForm::Normal;   // "HEX" = RawHex, "DEC" = RawDec
  ValueSource source = ValueSource::Project;
  // Only for Float16 in Normal form: the map of the node's channel, or null.
  const LinearMap* conversion = nullptr;
  std::string_view caller = {};
  std::string_view func = "GetUsrValFromPrjMemory";
  // Online reads: the row key "model:parameter ID". Values read the same for
  // every key (as the station holds them).
  std::string_view item_key = {};
};

// Reads a value as text into out (emptied first).
ValueResult ReadTypedValue(std::span<const uint8_t> memory, const ValueAddress& address, std::string& out,
                   const ValueReadOptions& options = {});

// The selector values of a channel as a node holds them: read from that
// node's parameter bytes (its "PARA" memory, or the parameter part of the
// station's online values) under the node's memory order. Empty texts for
// selectors the channel does not have.
SelectorValues ReadSelectorValues(const DeviceDef& def, const ChannelDef& channel,
                                  std::span<const uint8_t> para_memory, int memory_order);

// The conversion map of a channel for one node, chosen on every call from the
// node's own selector value; nothing is remembered between calls, so modules
// of one definition never see each other's range.
LinearMap ChannelMapFor(const DeviceDef& def, const ChannelDef& channel,
                        std::span<const uint8_t> para_memory, int memory_order);

}  // namespace kestrion
