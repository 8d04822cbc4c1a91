/*
 * Builds the six-byte start of a request and checks a reply (unit + PDU) against the request that
 * asked for it. The check goes from unit to function code to a length rule chosen by ReplyKind,
 * and on success it reports where the data bytes begin. It also looks up the engine's text for an
 * error code.
 */
#include "modbus_pdu.h"

#include "core/byte_order.h"
#include "messages.h"

namespace tidewire {

size_t PutHeader(uint8_t* out, uint8_t unit, uint8_t function, uint16_t address, uint16_t value) {
  out[0] = unit;
  out[1] = function;
  kestrion::WriteU16BigEndian(out + 2, address);
  kestrion::WriteU16BigEndian(out + 4, value);
  return 6;
}

int CheckReply(std::span<const uint8_t> request, std::span<const uint8_t> reply, ReplyKind kind,
               size_t byte_count, size_t generic_offset, size_t* data_offset) {
  // A Write reply shorter than two bytes fails here before the empty check, so an empty Write
  // reply gets this code rather than the short-reply code.
  if (kind == ReplyKind::Write && reply.size() < 2) return code::kFailed;
  if (reply.empty()) return code::kShortReply;
  if (reply[0] != request[0]) return code::kUnitMismatch;
  if (reply.size() < 2) return code::kShortReply;
  if (reply[1] != request[1]) {
    if (reply[1] > 0x80) {
      if (reply.size() < 3) return code::kShortReply;
      // An exception reply carries its code in the third byte: unit, 0x83, 0x02 gives -8000 - 2 =
      // -8002.
      return -8000 - reply[2];
    }
    return code::kFunctionMismatch;
  }
  size_t offset = 0;
  switch (kind) {
    case ReplyKind::Read:
      offset = 3;
      // Read replies must match exactly: two registers give byte_count 4, so the reply must be 3 +
      // 4 = 7 bytes.
      if (reply.size() != offset + byte_count) return code::kShortReply;
      break;
    case ReplyKind::Diagnostic:
      offset = 4;
      if (reply.size() != offset + byte_count) return code::kShortReply;
      break;
    case ReplyKind::Generic:
      offset = generic_offset;
      if (reply.size() < offset + byte_count) return code::kShortReply;
      break;
    case ReplyKind::Write:
      break;
  }
  *data_offset = offset;
  return code::kOk;
}

const char* ModbusErrorText(int code) { return text::FindText(text::kModbusTable, code); }

}  // namespace tidewire
