// The Modbus messenger without widgets: one hand-made request checked field by
// field, built, sent over a private channel and its response shown in a
// chosen number format; built-in messages read from CSV files. The
// "Modbus communication" window (ui/) and kestrion-cli send are thin fronts on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver_mgr.h"
#include "messenger_texts.h"
#include "modbus_channel.h"

namespace tidewire {

enum class MessengerProtocol { Rtu = 0, Tcp = 1 };  // the protocol list, sorted

// One entry of the function list.
struct MessengerFunction {
  uint8_t code;
  const char* text;
  GenericMode mode;
  bool has_quantity;  // the quantity field is enabled
  bool bit_unit;      // the quantity counts bits
  int max_quantity;   // 0 without a quantity
};
inline constexpr MessengerFunction kMessengerFunctions[] = {
    {1, "01, Read Coils (output bit)", GenericMode::Header, true, true, 2000},
    {2, "02, Read Discrete Inputs (input bit)", GenericMode::Header, true, true, 2000},
    {3, "03, Read Holding Registers (output word)", GenericMode::Header, true, false, 125},
    {4, "04, Read Input Registers (input word)", GenericMode::Header, true, false, 125},
    {5, "05, Write Single Coil (1 bit output)", GenericMode::AddressAndData, false, true, 0},
    {6, "06, Write Single Register (1 word output)", GenericMode::AddressAndData, false, false, 0},
    {8, "08, Diagnostics ", GenericMode::AddressAndData, false, false, 0},
    {15, "15, Write Multiple Coils (output bits)", GenericMode::HeaderCountAndData, true, true, 1968},
    {16, "16, Write Multiple registers (output words)", GenericMode::HeaderCountAndData, true, false, 123},
};
inline constexpr int kMessengerFunctionCount = 9;

// Display formats: the seven of the window, then 32-bit values over two
// registers in the four byte orders (ABCD = the first register's high byte first).
enum class DisplayFormat {
  WordHex, WordUnsigned, WordSigned, Ascii, ByteHex, ByteBit, ByteDec,
  Int32Abcd, Int32Cdab, Int32Badc, Int32Dcba,
  UInt32Abcd, UInt32Cdab, UInt32Badc, UInt32Dcba,
  Float32Abcd, Float32Cdab, Float32Badc, Float32Dcba,
};
inline constexpr int kDisplayFormatCount = 19;
// Names in format order ("wordhex", ..., "float32-dcba"): radio button texts
// of the window and --format values of kestrion-cli send.
extern const char* const kDisplayFormatNames[kDisplayFormatCount];
// The format of a name (without case), or nullopt.
std::optional<DisplayFormat> DisplayFormatByName(std::string_view name);

// Sizes of the window's data areas.
inline constexpr size_t kMessengerReceiveArea = 1448;
inline constexpr size_t kMessengerSendArea = 128;

// The request fields as typed.
struct MessengerForm {
  MessengerProtocol protocol = MessengerProtocol::Tcp;
  std::string ip_address;  // "IP" or "IP:PORT"
  std::string com_port;
  std::string serial_setting = "9600, 8, NOPARITY, 1";
  std::string slave_id;
  int function_index = 3;  // into kMessengerFunctions
  std::string address;
  std::string quantity;
  std::string send_data;
};

enum class MessengerField { ComPort, IpAddress, SlaveId, Address, Quantity, SendData };

// A refused form: the message box text and the field that takes the focus.
struct MessengerRefusal {
  std::string text;
  MessengerField field;
};

// A checked request, ready for the channel.
struct MessengerRequest {
  uint8_t unit = 0;
  uint8_t function = 0;
  uint16_t address = 0;
  uint16_t quantity = 0;   // the header's quantity (modes Header and HeaderCountAndData)
  GenericMode mode = GenericMode::Header;
  std::vector<uint8_t> data;   // as on the wire
  size_t expected_bytes = 0;   // data bytes of the response
  // Where to send it.
  MessengerProtocol protocol = MessengerProtocol::Tcp;
  TcpSetting tcp;
  SerialSetting serial;
};

// Checks the form in the window's order; the request or the first refusal.
struct MessengerCheck {
  std::optional<MessengerRequest> request;
  std::optional<MessengerRefusal> refusal;
};
MessengerCheck BuildMessengerRequest(const MessengerForm& form);

// The response text: the bytes (cut to trim_length when that is above 0) as
// values with value 0 on the right, each preceded by a blank. With swap_word
// ("Swap word", the default of the window and kestrion-cli send) registers show
// as the station holds them (the wire's high byte first); without it the bytes
// of every register show in the order the driver keeps them in its buffers,
// low byte first. The 32-bit formats name their own byte order and ignore it.
std::string FormatResponse(const std::vector<uint8_t>& bytes, DisplayFormat format, bool swap_word, int trim_length);

// A quantity the station counts, written "[HHHH]+k" in the quantity field and
// in the quantity column of a built-in message file: the value of input
// register HHHH (hex, function 4) plus k. "[1110]+1" is the slot count plus one,
// the length of the product-code list (the adapter, then slot 1 to n).
struct CountedQuantity {
  uint16_t count_register = 0;
  int add = 0;
};
std::optional<CountedQuantity> ParseCountedQuantity(std::string_view text);

// Register or coil values as the hex send data of the form (value 0 on the
// right): values in wire order, registers for functions 6, 8 and 16 (0 to
// 0xFFFF, decimal or 0x hex), one 0 or 1 per coil for function 15, 0 or 1 for
// function 5. nullopt for a value that does not fit or a function without data.
std::optional<std::string> SendDataFromValues(int function_index, std::string_view values);

// One line of a built-in message file.
struct BuiltInMessage {
  std::string name;
  int function_index = 0;
  std::string address;
  std::string quantity;
  std::string send_data;
  DisplayFormat format = DisplayFormat::WordHex;
  bool swap_word = true;
  int trim_length = 0;   // 0: not set
};
// The messages of a file's text; lines the window would not list are skipped.
std::vector<BuiltInMessage> ParseBuiltInMessages(std::string_view text);
// Reads a file; nullopt when it cannot be read, with the system's reason in
// reason when given.
std::optional<std::vector<BuiltInMessage>> LoadBuiltInMessages(const std::filesystem::path& file,
                                                               std::string* reason = nullptr);
// The folder of the shipped message files: Tools/BuiltInMsg beside this library.
std::filesystem::path BuiltInMessageFolder();

// The outcome of one send.
struct MessengerResult {
  int code = 0;                 // 1 success, else the failure code
  std::vector<uint8_t> response;  // the response's data bytes on success
  std::string log_line;         // " Success.", " Failed. ..." or " Open connection is failed. ..."
};

// Sends checked requests, each over a channel of its own that is opened,
// used once and closed.
class MessengerSender {
 public:
  // wait: the pause between opening and sending (500 ms in the window).
  MessengerSender(ChannelFactory channels, MonoClock& clock, std::function<void(int ms)> wait);
  MessengerResult Send(const MessengerRequest& request);

 private:
  ChannelFactory channels_;
  MonoClock& clock_;
  std::function<void(int ms)> wait_;
};

// Fills in a counted quantity of the form (ParseCountedQuantity) by reading its
// register with the form's own settings first. Nothing to do or done: nullopt;
// a failed read: its result (log line " Failed. ..." or the open failure).
// A form the checks refuse is left as it is for BuildMessengerRequest to refuse.
std::optional<MessengerResult> ResolveCountedQuantity(MessengerForm& form, MessengerSender& sender);

// The system's channels and clock, with a real 500 ms pause.
MessengerSender SystemMessengerSender();

}  // namespace tidewire
