// Modbus RTU replies (CRC frames) as the engine receives them.
#include "wire_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tidewire::fuzz::RunOneExchange(tidewire::fuzz::Framing::Rtu, data, size);
  return 0;
}
