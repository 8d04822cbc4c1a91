// Every text of the Modbus messenger window and its log line, verbatim. Code
// and tests use these literals.
#pragma once

namespace tidewire {

namespace msgr {
// Texts are compared verbatim by code and tests, so changing a literal changes what both expect.
inline constexpr char kWindowTitle[] = "Modbus communication";
inline constexpr char kCommunicationSetup[] = "Communication Setup";
inline constexpr char kProtocol[] = "Protocol";
inline constexpr char kProtocolRtu[] = "Modbus RTU";
inline constexpr char kProtocolTcp[] = "Modbus TCP";
inline constexpr char kIpAddress[] = "IP Address";
inline constexpr char kComPort[] = "COM Port";
inline constexpr char kBuiltInMessages[] = "Built-In Messages";
inline constexpr char kRequest[] = "Request";
inline constexpr char kSlaveId[] = "Slave ID (Dec)";
inline constexpr char kFunction[] = "Function (Dec)";
inline constexpr char kAddress[] = "Address (Hex)";
inline constexpr char kQuantity[] = "Quantity (Dec)";
inline constexpr char kUnitWord[] = "Word";
inline constexpr char kUnitBit[] = "Bit";
inline constexpr char kSendData[] = "Send Data (Hex, 0 on the right)";
inline constexpr char kSend[] = "Send";
inline constexpr char kResponse[] = "Response (0 on the right)";
inline constexpr char kSwapWord[] = "Swap word";
inline constexpr char kTrimLength[] = "Trim Length";
inline constexpr char kTrimUnit[] = "byte";
inline constexpr char kLog[] = "Log";
inline constexpr char kExit[] = "Exit";
// This is the same text as MessengerForm's default serial_setting; the two must stay equal.
inline constexpr char kDefaultSerialSetting[] = "9600, 8, NOPARITY, 1";
// The hint describes how the send data field is read: hex digits rightmost byte first, with
// registers byte-swapped on the way out.
inline constexpr char kHint[] =
    "Hex data are read with the rightmost byte first (value 0 on the right); an odd number of digits gets a "
    "leading 0. Register data are sent with each register's bytes swapped (\"12345678\" to two registers writes "
    "5678 to the first, 1234 to the second). For function 15 the data are a number whose lowest bit is coil 0.";
// The labels of the serial settings window keep their trailing " :" as part of the text.
inline constexpr char kSerialWindowTitle[] = "Serial Communication Setting";
inline constexpr char kBaudRate[] = "Baud Rate :";
inline constexpr char kDataBits[] = "Data Bits :";
inline constexpr char kParity[] = "Parity :";
inline constexpr char kStopBits[] = "Stop Bits :";
// Built-in message files are CSV; ParseBuiltInMessages reads their text.
inline constexpr char kFileFilter[] = "Built-In Message Files (*.csv)";
// A relative folder; BuiltInMessageFolder places it beside the library.
inline constexpr char kBuiltInFolder[] = "Tools/BuiltInMsg";

// Validation, in the order the checks run.
inline constexpr char kFillComPort[] = "Fill in a COM Port.";
// The checks run in the order listed in this group; BuildMessengerRequest stops at the first
// refusal, so an empty address is reported before a bad slave ID.
inline constexpr char kComPortInteger[] = "COM Port value must be integer.";
inline constexpr char kBadIpAddress[] = "Input a IP Address or Check IP Address format.";
inline constexpr char kFillSlaveId[] = "Fill in a Slave ID.";
inline constexpr char kFillAddress[] = "Fill in a Address.";
inline constexpr char kFillQuantity[] = "Fill in a quantity.";
inline constexpr char kSlaveIdInteger[] = "Slave ID value must be integer.";
inline constexpr char kSlaveIdNegative[] = "Slave ID must be greater than 0.";
// The %d is a placeholder filled with the limit when the refusal is built.
inline constexpr char kSlaveIdTooLarge[] = "Slave ID must be less than %d.";
inline constexpr char kAddressHex[] = "Check if address is valid hex format.";
// A hex address of 10000 or more does not fit the request's 16-bit address field.
inline constexpr char kAddressTooLarge[] = "Address must be less than 10000 (hex).";
inline constexpr char kQuantityInteger[] = "Quantity value must be integer.";
inline constexpr char kQuantityTooSmall[] = "Quantity must be greater than 1.";
// The %d is replaced by the selected function's limit.
inline constexpr char kQuantityTooLarge[] = "Quantity must be less than %d.";
inline constexpr char kFc5Length[] = "The length of send data must have 4 character.";
// For function 5, only the two coil values FF00 and 0000 pass.
inline constexpr char kFc5Value[] = "The send data of 5 function must have 'FF00' or '0000'";
inline constexpr char kDataMismatch[] = "The length of send data mismatches quantity value.";
inline constexpr char kDataHex[] = "Check if send data is valid hex format.";
// The %d is replaced by the allowed length of the send data.
inline constexpr char kDataTooLong[] = "The length of send data must be less than %d character.";
inline constexpr char kCannotOpenFile[] = "Cannot open the file. Check if the file exists or using.";

// The log line of a send.
inline constexpr char kOpenFailed[] = " Open connection is failed. Because %s.";
inline constexpr char kSuccess[] = " Success.";
// The %s takes the failure's text; MessengerResult::log_line holds one of these three forms.
inline constexpr char kFailed[] = " Failed. %s";
}  // namespace msgr

}  // namespace tidewire
