// Modbus requests and replies without their transport framing: "unit + PDU".
// The channel kinds add and remove their framing (MBAP for TCP, CRC for RTU);
// everything here is shared by all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidewire {

// Largest "unit + PDU" of a request or reply.
inline constexpr size_t kMaxUnitPdu = 254;
// Largest data block of one write request (the byte count is one byte).
inline constexpr size_t kMaxWriteData = 246;

namespace fc {
inline constexpr uint8_t kReadCoils = 1;
inline constexpr uint8_t kReadDiscreteInputs = 2;
inline constexpr uint8_t kReadHoldingRegisters = 3;
inline constexpr uint8_t kReadInputRegisters = 4;
inline constexpr uint8_t kWriteSingleCoil = 5;
inline constexpr uint8_t kWriteSingleRegister = 6;
inline constexpr uint8_t kDiagnostics = 8;
inline constexpr uint8_t kWriteMultipleCoils = 15;
inline constexpr uint8_t kWriteMultipleRegisters = 16;
}  // namespace fc

// Diagnostics sub-functions the driver sends.
inline constexpr uint16_t kDiagReturnQuery = 0x0000;
inline constexpr uint16_t kDiagRestartComm = 0x0001;
inline constexpr uint16_t kDiagClearCounters = 0x000A;

// What a reply must look like, by the kind of request that asked for it.
enum class ReplyKind {
  Read,        // function, byte count, exactly byte_count data bytes
  Write,       // at least the function code; no data
  Diagnostic,  // function, sub-function, exactly byte_count data bytes
  Generic,     // at least data_offset + byte_count bytes
};

// The six-byte request header: unit, function, address, quantity or value
// (high bytes first). Returns 6.
size_t PutHeader(uint8_t* out, uint8_t unit, uint8_t function, uint16_t address, uint16_t value);

// Checks reply (unit + PDU) against request (unit + PDU). Returns 1, 0 (a write
// reply without a function code), -8007 another unit, -8000 - code for an
// exception reply, -8009 another function, -8014 too short. On 1, *data_offset
// is where the data bytes begin in reply. generic_offset is the data offset of a
// Generic reply (3 for read-like replies, 4 after an address).
int CheckReply(std::span<const uint8_t> request, std::span<const uint8_t> reply, ReplyKind kind,
               size_t byte_count, size_t generic_offset, size_t* data_offset);

// The engine's text of code, or null when code is not one of the engine's.
const char* ModbusErrorText(int code);

}  // namespace tidewire
