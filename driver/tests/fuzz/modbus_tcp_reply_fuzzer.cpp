// Modbus TCP replies (MBAP frames) as the engine receives them.
#include "wire_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tidewire::fuzz::RunOneExchange(tidewire::fuzz::Framing::Tcp, data, size);
  return 0;
}
