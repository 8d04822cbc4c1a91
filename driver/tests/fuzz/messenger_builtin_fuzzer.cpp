// Built-in message files of the Modbus messenger: every listed message is
// checked as the window would fill its request, and the input's bytes are
// shown in every display format.
#include <string_view>
#include <vector>

#include "messenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tidewire;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const BuiltInMessage& m : ParseBuiltInMessages(text)) {
    MessengerForm form;
    form.ip_address = "127.0.0.1";
    form.slave_id = "1";
    form.function_index = m.function_index;
    form.address = m.address;
    form.quantity = m.quantity;
    form.send_data = m.send_data;
    const MessengerCheck check = BuildMessengerRequest(form);
    if (check.request && check.request->data.size() > kMessengerSendArea) __builtin_trap();
    const std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, kMessengerReceiveArea));
    (void)FormatResponse(bytes, m.format, m.swap_word, m.trim_length);
  }
  return 0;
}
