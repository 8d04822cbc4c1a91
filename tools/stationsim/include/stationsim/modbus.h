// Modbus function codes, exception codes and limits as the simulated stations
// use them. This is the simulator's own protocol vocabulary, kept apart from the
// driver's so that the two can check each other.
#pragma once

#include <cstdint>

namespace stationsim {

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

// Sub-functions of function 8 that the stations serve.
namespace diag {
inline constexpr uint16_t kReturnQueryData = 0x0000;
inline constexpr uint16_t kRestartCommunications = 0x0001;
inline constexpr uint16_t kClearCounters = 0x000A;
inline constexpr uint16_t kBusMessageCount = 0x000B;
inline constexpr uint16_t kBusCommErrorCount = 0x000C;
inline constexpr uint16_t kExceptionErrorCount = 0x000D;
inline constexpr uint16_t kServerMessageCount = 0x000E;
inline constexpr uint16_t kServerNoResponseCount = 0x000F;
}  // namespace diag

namespace exc {
inline constexpr uint8_t kIllegalFunction = 1;
inline constexpr uint8_t kIllegalDataAddress = 2;
inline constexpr uint8_t kIllegalDataValue = 3;
inline constexpr uint8_t kServerFailure = 4;
inline constexpr uint8_t kAcknowledge = 5;
inline constexpr uint8_t kServerBusy = 6;
}  // namespace exc

// Quantities one request may carry.
inline constexpr uint16_t kMaxReadBits = 2000;
inline constexpr uint16_t kMaxReadRegisters = 125;
inline constexpr uint16_t kMaxWriteCoils = 1968;
inline constexpr uint16_t kMaxWriteRegisters = 123;

// Largest protocol data unit (function code included).
inline constexpr int kMaxPduBytes = 253;

}  // namespace stationsim
