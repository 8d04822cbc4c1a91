// Every text the driver logs or reports, verbatim, and its result codes.
// Code and tests use these literals; nothing else in the driver spells a message.
//
// Instance lines get the "[channel]" prefix from the instance's log, so the texts
// below never carry it themselves. "%s " at the start of a device message is the
// device label (empty on network buses, so those messages begin with a blank).
#pragma once

#include <cstddef>

namespace tidewire {

// ---- Result codes -----------------------------------------------------------
namespace code {
// Apart from kReconnectNotNeeded, these two are the only non-negative results. Every other code in
// this namespace is negative.
inline constexpr int kOk = 1;
inline constexpr int kFailed = 0;

// Driver operations.
inline constexpr int kDeviceNotResponding = -7004;
// The texts of this group live in text::kDriverTable, not in the manager table.
inline constexpr int kNotSupported = -7005;
inline constexpr int kRunning = -7007;
inline constexpr int kStopped = -7008;

// Driver manager.
inline constexpr int kInvalidDevice = -7101;
// The -7101 to -7107 group forms text::kManagerTable. DriverMgr::ErrorText checks that table
// before any channel, so these codes keep their text whatever channel is in use.
inline constexpr int kNoInstance = -7102;
inline constexpr int kOutOfMemory = -7103;
inline constexpr int kWriteNotAllowed = -7104;
inline constexpr int kBufferTooSmall = -7105;
inline constexpr int kModuleListInvalid = -7106;
inline constexpr int kPingFailed = -7107;

// Modbus engine.
inline constexpr int kIllegalFunction = -8001;
// Codes of this group are the keys of text::kModbusTable; the list has gaps in its numbering.
inline constexpr int kIllegalDataAddress = -8002;
inline constexpr int kIllegalDataValue = -8003;
inline constexpr int kAdapterFailure = -8004;
inline constexpr int kAcknowledge = -8005;
inline constexpr int kAdapterBusy = -8006;
inline constexpr int kUnitMismatch = -8007;
inline constexpr int kFunctionMismatch = -8009;
inline constexpr int kCommunicationException = -8013;
inline constexpr int kShortReply = -8014;
// Listed after -8014 but numbered -8010. Lookup is by value, so its place in the list does not
// matter.
inline constexpr int kCrcFailed = -8010;

// Socket layer.
inline constexpr int kReconnectNotNeeded = 3;
// These codes are the keys of text::kSocketTable together with the negated system errors.
inline constexpr int kInvalidParameter = -9101;
inline constexpr int kGeneralSocketError = -9102;
inline constexpr int kTimeout = -9103;
inline constexpr int kNotConnected = -9104;
inline constexpr int kAdapterSocketInvalid = -9105;
inline constexpr int kLocalAddressInvalid = -9106;
inline constexpr int kHostSocketInvalid = -9107;
inline constexpr int kDeviceAddressInvalid = -9108;
inline constexpr int kNoDelimiter = -9109;
inline constexpr int kShortRead = -9110;
inline constexpr int kReconnectFailed = -9111;
inline constexpr int kConstructionException = -9112;
inline constexpr int kUnsupportedVersion = -9113;
inline constexpr int kConstructionParameters = -9114;
inline constexpr int kCommTestFailed = -9115;

// Negated system socket errors this layer reports itself.
inline constexpr int kConnectionTimedOut = -10060;
// Both numbers are also keys of text::kSocketTable, so their text comes from there like any other
// negated system error.
inline constexpr int kConnectionRefused = -10061;

// Serial port layer and serial channel (the same numbers as some socket codes;
// the text always comes from the channel in use).
namespace serial {
// -9100 has no entry in text::kSerialTable; its text is text::kCannotOpenPort, a whole line of its
// own.
inline constexpr int kCannotOpenPort = -9100;
// Shares -9102 with the socket layer's kGeneralSocketError. The serial table gives "Function
// parameter is invalid." where the socket table gives "General socket error.".
inline constexpr int kInvalidParameter = -9102;
inline constexpr int kWriteTimeout = -9105;
inline constexpr int kWriteError = -9110;
inline constexpr int kReadError = -9111;
// Shares -9112 with the socket layer's kConstructionException, and the two have different texts in
// the two tables.
inline constexpr int kReconnectFailed = -9112;
inline constexpr int kPortNotOpened = -9114;
// -9119 appears only in the serial table, so it is not the same failure as the socket layer's
// kTimeout (-9103).
inline constexpr int kReadTimeout = -9119;
}  // namespace serial
}  // namespace code

// ---- Log lines ----------------------------------------------------------------
namespace msg {

// Channel property.
inline constexpr char kInvalidBusType[] = "Invalid BusType. Contact the dealer. BusType: %s.";
// The %s receives the raw parameter text, and the expected count is part of the literal, not a
// format field.
inline constexpr char kTcpParamCount[] =
    "Parameter count of TcpCommSetting does not 7. Contact the dealer. CommPara: %s.";
inline constexpr char kSerialParamCount[] =
    "Parameter count of SerialCommSetting does not 6. Contact the dealer. CommPara: %s.";
// A numeric field that is not a number (setting name, field number 1.., text, default).
inline constexpr char kNotANumber[] =
    "%s field %d is not a number. Contact the dealer. Value: %s. Default: %d.";
// These three names fill the first %s of kNotANumber. Example: "TcpCommSetting field 3 is not a
// number. Contact the dealer. Value: x. Default: 0.".
inline constexpr char kTcpCommSetting[] = "TcpCommSetting";
inline constexpr char kSerialCommSetting[] = "SerialCommSetting";
inline constexpr char kDeviceProperty[] = "Device property";

// Device property.
inline constexpr char kInvalidDeviceParam[] =
    "Invalid device parameter. Contact the dealer. Property: %s.";
// Has no format fields and is logged as it stands.
inline constexpr char kEmptyCommId[] = "device Communication id is empty. Contact the dealer.";

// Instance and devices.
inline constexpr char kInstanceLine[] = "[%s]%s";          // channel name, message
// The form DriverMgr::DeviceLabel builds on serial buses. Port 3 and node 5 give "[Port:3,
// Node:5]".
inline constexpr char kSerialDeviceLabel[] = "[Port:%d, Node:%d]";
inline constexpr char kStateStopped[] = "Stopped";
inline constexpr char kStateRunning[] = "Running";
inline constexpr char kStateRunFailed[] = "RunFailed";
inline constexpr char kInstanceRemoved[] = "Communication channel instance is removed.";
// Starts with a blank and takes no arguments. After the instance prefix it reads "[name] Cannot
// search device instance in DASF_RemovedDevice.".
inline constexpr char kCannotSearchDevice[] = " Cannot search device instance in DASF_RemovedDevice.";
// The first %s is the label and the second the device name. On a network bus the empty label
// leaves the line starting with two blanks: "  Device instance is removed. Name: ...".
inline constexpr char kDeviceRemoved[] = "%s Device instance is removed. Name: %s.";
inline constexpr char kDeviceNotExist[] = " The device does not exist. Call function: %s.";
// Differs from kExceptionNoInstance only by its leading blank. Both take the function name.
inline constexpr char kException[] = " Exception is happened in %s function.";
inline constexpr char kExceptionNoInstance[] = "Exception is happened in %s function.";
// Takes the function name at the end, with no closing period.
inline constexpr char kOutOfMemoryChannel[] =
    "Out of Memory! Cannot open channel. Please, check PC resource. Func: %s";

// Start and stop.
inline constexpr char kNoOnlineFunctionsFunc[] =
    "%s Communication drive does not supprt online functions. Func: %s";
// The same words as kNoOnlineFunctionsFunc, but without the label and the function.
inline constexpr char kNoOnlineFunctions[] = "Communication drive does not supprt online functions";
// The fields are the address text, then two integers given in milliseconds and seconds.
inline constexpr char kCommSettingNet[] =
    " Comm. Setting. IP:%s, Timeout:%d ms, Reconnect period:%d sec.";
// The closing %s takes a text such as kSerialSettingText produces.
inline constexpr char kCommSettingSerial[] = " Comm. Setting. Port:%d, Timeout:%d ms, %s.";
// Four comma-separated fields: three integers and, third, a text.
inline constexpr char kSerialSettingText[] = "%d,%d,%s,%d";
// A refused module list: "%s" the device label, then the reason.
inline constexpr char kModuleListRefused[] = "%s %s %s Func: DASF_SetModuleList.";
// Texts for the reason part of kModuleListRefused. The two ordinal forms are formatted first with
// their slot and ordinal numbers.
inline constexpr char kModuleListMissing[] = "No entries were given.";
// Example: "The module in slot 2 has the ordinal 0.", one of the two refusals SetModuleList
// documents with -7106 (ordinals that are not positive).
inline constexpr char kOrdinalInvalid[] = "The module in slot %d has the ordinal %d.";
// The other documented refusal: a collision, reported once with the shared ordinal.
inline constexpr char kOrdinalTwice[] = "Two modules have the ordinal %d.";
// The first %s is a device path and the second the parity text.
inline constexpr char kPtyParityDropped[] =
    "Warning. %s is a pseudo-terminal and cannot hold the parity %s. It is used without parity.";
// Has no format fields.
inline constexpr char kNotFromMonitorCallback[] =
    "The operation cannot be called from the log callback of the instance's monitoring thread.";
inline constexpr char kChannelOpened[] = " ★ Communication channel is opened successfully";
inline constexpr char kChannelOpenFailed[] = " ★ Communication channel open is failed.";
// kChannelOpenFailed itself starts with a blank, so the joined line begins with two blanks: "  ★
// Communication channel open is failed. <text>".
inline constexpr char kChannelOpenFailedLine[] = " %s %s";  // kChannelOpenFailed, error text
inline constexpr char kChannelClosed[] = " ★ Communication channel is closed successfully";
// With a serial label: "[Port:1, Node:2] Device is not response.". On a network bus the empty
// label leaves a single leading blank.
inline constexpr char kDeviceNotResponseLine[] = "%s %s";  // device label, -7004 text
inline constexpr char kTryReconnectingDevice[] = "%s Try reconnecting...";

// One-shot device operations.
inline constexpr char kErrorFunc[] = "%s. Func: %s";
// kErrorFunc with a leading label; each %s is a text and nothing else is formatted.
inline constexpr char kLabelErrorFunc[] = "%s %s. Func: %s";
// There is no separator between the reason text and "Func:", so any full stop has to come from the
// reason itself.
inline constexpr char kOpenFailed[] = "%s Open connection is failed. Because %s Func: %s";
// Pairs a result code with its text, then adds nothing after the description.
inline constexpr char kCannotReadIOConfig[] = "%s Cannot read. GetIOConfig. ErrCode: %d. Desc: %s";
inline constexpr char kDiagCmdFail[] = "%s DiagCmd is fail. ErrCode: %d. ErrDesc: %s";
// Src is an integer; the function name closes the line.
inline constexpr char kUnsupportSource[] = "%s Unsupport argument. Src: %d. Func: %s";
// Has no format fields.
inline constexpr char kCommInitDuringMonitoring[] = "Cannot CommInit data during monitoring.";
inline constexpr char kWriteNotRunning[] =
    "%s Cannot write because communication with the device does not run.";
// The caller's buffer is smaller than the data (device label, area, given, needed, op).
inline constexpr char kBufferTooSmallLine[] =
    "%s Buffer is too small. Src: %d. Size: %d. Needed: %d. Func: %s";

// Register map and device operations.
inline constexpr char kCommInitOnlyAdapter[] =
    "%s CommInit support only network adapter. lModID: %d Func: %s";
// The label and the function name are its only fields.
inline constexpr char kCommBlockListUndefined[] = "%s CommInit block list does not defined. Func: %s";
// Key is a text and is followed by the code-and-text pair.
inline constexpr char kCannotReadCommInit[] = "%s Cannot read. CommInit. Key: %s. ErrCode: %d. Desc: %s";
inline constexpr char kCannotWriteCommInit[] =
    "%s Cannot write. CommInit. Key: %s. ErrCode: %d. Desc: %s";
// The member names inside the literal are fixed text; only the label and the function are
// formatted.
inline constexpr char kNoAdapterParas[] =
    "%s Unsupport argument. lModID: COMM_NA_IOS. m_wParaSize<=0. Func: %s";
inline constexpr char kWriteParasAll[] = "%s Unsupport argument. lModID: COMM_NA_IOS. Func: %s";
// Differs from the next line only in naming a size instead of a slot number.
inline constexpr char kCannotReadParas[] = "%s Cannot read. Parameters. Size: %d. ErrCode: %d. Desc: %s";
inline constexpr char kCannotReadParasSlot[] =
    "%s Cannot read. Parameters. Slot No: %d. ErrCode: %d. Desc: %s";
// The target is fixed as NA here, while the following line takes the IO target as an integer.
inline constexpr char kCannotWriteParasNA[] =
    "%s Cannot write. Parameters. Target: NA. ErrCode: %d. Desc: %s";
inline constexpr char kCannotWriteParasIO[] =
    "%s Cannot write. Parameters. Target IO: %d. ErrCode: %d. Desc: %s";
// Like kNoOwnOutputs; both take only a label and a function name.
inline constexpr char kNoOwnInputs[] = "%s Unsupport argument. lModID: COMM_NA. m_wIOSizeIn<=0. Func: %s";
inline constexpr char kNoOwnOutputs[] =
    "%s Unsupport argument. lModID: COMM_NA. m_wIOSizeOut<=0. Func: %s";
// The size is an integer and the target is fixed as NA.
inline constexpr char kCannotReadInputNA[] =
    "%s Cannot read. Input Size: %d. Target: NA. ErrCode: %d. Desc: %s";
inline constexpr char kCannotReadInputSlot[] = "%s Cannot read. Input. Slot No: %d. ErrCode: %d. Desc: %s";
inline constexpr char kCannotReadOutputSlot[] =
    "%s Cannot read. Output. Slot No: %d. ErrCode: %d. Desc: %s";
inline constexpr char kCannotWriteOutputNA[] = "%s Cannot write. Output. Target: NA. ErrCode: %d. Desc: %s";
inline constexpr char kCannotWriteOutputIO[] =
    "%s Cannot write. Output. Target IO: %d. ErrCode: %d. Desc: %s";
// The "[Bug]" lines report argument checks and take the label and the function name, plus a type
// value in the second.
inline constexpr char kNullChannel[] = "%s [Bug] Invalid function parameter. pModbus == NULL. Func: %s.";
inline constexpr char kBugInvalidType[] = "%s [Bug] Invalid function parameter. Type: %d. Func: %s.";
// Key is a text. The input and output forms differ only in the word naming the image.
inline constexpr char kCannotReadInputMode[] =
    "%s Cannot read. Input ImgMode. Key: %s. ErrCode: %d. Desc: %s";
inline constexpr char kCannotReadOutputMode[] =
    "%s Cannot read. Output ImgMode. Key: %s. ErrCode: %d. Desc: %s";
// The value is the integer as read; the function name is last.
inline constexpr char kBadInputMode[] = "%s [Bug] InputImgMode from online is invalid. Value: %d. Func: %s.";
inline constexpr char kBadOutputMode[] =
    "%s [Bug] OutputImgMode from online is invalid. Value: %d. Func: %s.";
// Old and New take integers, with no blank after the colon, unlike the other lines.
inline constexpr char kInputModeChanged[] = "%s Input image mode is changed. Old:%d. New:%d. Func: %s.";
inline constexpr char kOutputModeChanged[] = "%s Output image mode is changed. Old:%d. New:%d. Func: %s.";
// A station that reports more slots than a station can have.
inline constexpr char kSlotCountInvalid[] =
    "%s Slot count from online is invalid. Value: %d. Func: %s.";
// A queued parameter write larger than the module's parameter area.
inline constexpr char kWriteTooLong[] = "%s Write data is too long. Size: %d. Allowed: %d. Func: %s.";
// The block text goes in verbatim after "Block:".
inline constexpr char kInvalidInitCommBlock[] = "%s Invalid Init-CommBlock. Contact the dealer. Block: %s.";
// The priority text goes in verbatim. The output form differs only in its first word.
inline constexpr char kInvalidInputPriority[] =
    "%s Invalid input address map priority character. Contact the dealer. AddrMapPriority: %s.";
inline constexpr char kInvalidOutputPriority[] =
    "%s Invalid output address map priority character. Contact the dealer. AddrMapPriority: %s.";
// The mode is an integer; input and output have separate lines.
inline constexpr char kInvalidInputImageMode[] = "%s Invalid input image mode. Contact the dealer. mode: %d.";
inline constexpr char kInvalidOutputImageMode[] =
    "%s Invalid output image mode. Contact the dealer. mode: %d.";

// Monitoring.
inline constexpr char kInputMonitoringFail[] = "%s Cannot read. Input Monitoring. ErrCode: %d. Desc: %s";
// Output counterpart of kInputMonitoringFail, with the same code-and-text pair.
inline constexpr char kOutputMonitoringFail[] = "%s Cannot read. Output Monitoring. ErrCode: %d. Desc: %s";
// Carries no label; the device name is its only field.
inline constexpr char kWriteDiscarded[] =
    "Cannot write because communication with the device does not run. Device name: %s.";
// kRestored starts with a blank, so a label joined to it through this line is followed by exactly
// one space, and an empty label leaves one leading blank.
inline constexpr char kRestoredLine[] = "%s%s";
inline constexpr char kRestored[] = " ★ Communication be restored to NORMAL status from disconnection!";
// Has no format fields.
inline constexpr char kChannelConnected[] = " ★ channel is connected with deivce";
inline constexpr char kChannelCannotCommunicate[] =
    " Channel cannot communicate with device due to below cause. Will reconnecting...";
// The host text is the only field, and the unstable form has the same shape.
inline constexpr char kPingSuccess[] = " Ping test: Success. host: %s";
inline constexpr char kPingUnstable[] = " Ping test: Network is unstable. host: %s";
// Takes only an error code, since there is no host to name.
inline constexpr char kPingNoAddress[] = " Ping test: Failed. Host address is null. Error Code:%d.";
// The host comes first, then the integer code.
inline constexpr char kPingFailedLine[] =
    " Ping test: Failed. Check network environment. host: %s. Error Code:%d.";
// The host text and then an integer code, as in kPingFailedLine.
inline constexpr char kPingUnavailable[] =
    " Ping test is unavailable. Cound not load ICMPDLL. host: %s. Error Code:%d.";

// Image modes.
inline constexpr const char* kInputModeText[] = {
    " #0 Status(1word) + Uncompressed Input Processing Data",
    " #1 Status(1word) +Compressed Input Processing Data",
    " #2 Uncompressed Input Processing Data without Status",
    " #3 Compressed Input Processing Data without Status",
};
// Entry n describes mode n (each text begins " #n"). The input table has 4 entries and the output
// table 2, so an index must be checked against these bounds before use.
inline constexpr const char* kOutputModeText[] = {
    " #0 Uncompressed Output Processing Data",
    " #1 Compressed Output Processing Data",
};
// Carries the same leading blank as the mode texts.
inline constexpr char kUnknownMode[] = " Unknown.";

// The address map window.
inline constexpr char kAddressMapTitle[] = "Address Map";
// Five headers. The first column's cells are formatted with kAddressMapSlotRow.
inline constexpr const char* kAddressMapColumns[] = {"Slot# / Model", "Input Word", "Input Bit",
                                                     "Output Word", "Output Bit"};
// %02d pads the slot to two digits: slot 3 with model "X" gives "03: X".
inline constexpr char kAddressMapSlotRow[] = "%02d: %s";
// Has no format fields.
inline constexpr char kAddressMapNote[] = "* Address value will be changed depending on project value.";

// Channel lines; the channel's log adds " [name] " in front.
inline constexpr char kChannelLine[] = " [%s] %s";
// The channel name comes first, then the message. With kTcpChannelName and kChannelTryReconnecting
// it reads " [ModbusTCP] Channel. Try reconnecting...".
inline constexpr char kBugInvalidAddress[] = "[Bug] Invalid Address. Func: %s";
inline constexpr char kChannelTryReconnecting[] = "Channel. Try reconnecting...";

// Socket error line of a network channel.
inline constexpr char kEthernetErrorLine[] = "%s Code: %d. Desc: %s";
// Fills the first %s of kEthernetErrorLine: "Ethernet Error. Code: -10061. Desc: Connection is
// refused.".
inline constexpr char kEthernetError[] = "Ethernet Error.";

// Names used in the lines above.
inline constexpr char kTcpChannelName[] = "ModbusTCP";
// These names fill the Func fields of channel lines.
inline constexpr char kTcpOpenConnection[] = "CModbusTCP::OpenConnection";
inline constexpr char kSerialChannelName[] = "ModbusSerial";
inline constexpr char kSerialTxGetRxData[] = "ModbusSerial::TxGetRxData";
inline constexpr char kSerialTxCheckResult[] = "ModbusSerial::TxCheckResult";

// Serial channel lines.
inline constexpr char kWriteFailed[] = "[Error] Write failed. ErrCode: %d. TxLen: %d. Func: %s";
// Same shape as kWriteFailed: a code, a length and a function name such as kSerialTxGetRxData.
inline constexpr char kReadFailed[] = "[Error] Read failed. ErrCode: %d. RxLen: %d. Func: %s";
inline constexpr char kSerialErrorLine[] = "%s Code: %d. Desc: %s";
// Through kSerialErrorLine: "Serial Error. Code: -9119. Desc: Read timeout.".
inline constexpr char kSerialError[] = "Serial Error.";
// Has no format fields.
inline constexpr char kOneAndHalfStopBits[] =
    "SerialCommSetting: 1.5 stop bits are not supported, one stop bit is used.";
// The COM number is an integer and the refused path a text.
inline constexpr char kComPortRefused[] = "COM%d: device path %s is refused (not a device under /dev).";

// Automatic scan.
inline constexpr char kInvalidCommType[] = "[Bug] Invalid Comm Type. enCommType: %d. Func: %s";
// Like kOpenFailed but without a label, so the reason is the first field.
inline constexpr char kScanOpenFailed[] = "Open connection is failed. Because %s Func: %s";
// The reason is followed by ". Func:", so a reason ending in a period shows two.
inline constexpr char kCannotScanNetwork[] = "Cannot scan network adapter. Because %s. Func: %s";
// Both broadcast lines take only the function name.
inline constexpr char kWriteBroadcastFailed[] = "WriteBroadCast is failed. Func: %s";
inline constexpr char kReadBroadcastFailed[] = "ReadBroadCast is failed. Func: %s";
inline constexpr char kScanNoneNetwork[] =
    "[Warning] Scan result is none. You must first set IP address of network adapters. Func: %s";
// The general form of the empty-result warning, without the network hint of kScanNoneNetwork.
inline constexpr char kScanNone[] = "[Warning] Scan result is none. Func: %s";
// The count 3 is part of the literal; the %s is the raw parameter text.
inline constexpr char kScanParamCount[] =
    "[Bug] Parameter count of communication does not 3. Contact the dealer. CommPara: %s.";
// The port is an integer and the function name closes the line.
inline constexpr char kScanPortOpenFailed[] = "[Scan] Open connection is failed. Port: %d. Func: %s";
// The size is an integer and the sender a text.
inline constexpr char kScanAnswerTooShort[] =
    "[Scan] Answer is too short and is ignored. Size: %d. From: %s. Func: %s";
// Two address texts: first the sender, then the address it named.
inline constexpr char kScanAnswerOtherAddress[] =
    "[Scan] Answer from %s names the IP address %s; the named address is used. Func: %s";
// The integer is the limit on listed adapters, and the function name follows.
inline constexpr char kScanTooManyAnswers[] =
    "[Scan] More than %d adapters answered; the others are not listed. Func: %s";
// Leading blank, then the adapter text and the code-and-text pair.
inline constexpr char kScanIosOpenFailed[] = " Cannot open connection. NA: %s. ErrCode: %d. Desc: %s";
// Same form as kScanIosOpenFailed with a different action.
inline constexpr char kScanIosSlotCountFailed[] = " Cannot read. Slot total number. NA: %s. ErrCode: %d. Desc: %s";
inline constexpr char kScanIosSlotInfoFailed[] =
    " Cannot read. Slot Information. Slot No: %d. ErrCode: %d. Desc: %s";
// Value and Allowed are integers, with the adapter text before them.
inline constexpr char kScanIosSlotCountInvalid[] =
    " Slot count from online is invalid. NA: %s. Value: %d. Allowed: %d. Func: %s.";
// Six bytes as two-digit upper-case hex joined by colons: bytes 0, 26, 255, 1, 2, 3 give
// "00:1A:FF:01:02:03".
inline constexpr char kScanMacText[] = "%02X:%02X:%02X:%02X:%02X:%02X";
// Four decimal fields without padding, joined by dots.
inline constexpr char kScanDottedQuad[] = "%d.%d.%d.%d";

}  // namespace msg

// ---- Error texts ----------------------------------------------------------------
namespace text {

// Driver operations (DASF_GetErrStr).
inline constexpr char kDeviceNotResponding[] = "Device is not response.";
// The texts of kDriverTable.
inline constexpr char kNotSupported[] = "Not supported function";
inline constexpr char kRunning[] = "The operation does not work during RUNNING";
inline constexpr char kStopped[] = "The operation does not work during STOP";
// Has no closing period, unlike kUndefinedNoChannel, which DriverMgr::ErrorText returns when it
// has no channel and the bus is neither network nor serial.
inline constexpr char kUndefinedDriver[] = "Undefined Error happens";

// Driver manager.
inline constexpr char kInvalidDevice[] = "Device index argument is invalid.";
// The manager texts below make up kManagerTable.
inline constexpr char kNoInstance[] = "Driver instance is not created or Loader is not started.";
inline constexpr char kOutOfMemory[] = "Out of Memory.";
inline constexpr char kWriteNotAllowed[] = "The tag's write does not allowed.";
inline constexpr char kBufferTooSmall[] = "Buffer size does not cover the data.";
inline constexpr char kModuleListInvalid[] = "Module list is invalid.";
inline constexpr char kPingFailed[] = "Ping test is fail. Check if network environment is normal.";
inline constexpr char kUndefinedNoChannel[] = "Undefined Error happens.";

// Modbus engine.
inline constexpr char kIllegalFunction[] = "[Modbus] Illegal function code.";
// Every Modbus engine text begins with "[Modbus]".
inline constexpr char kIllegalDataAddress[] =
    "[Modbus] Illegal data address. Check if data address or quantity is valid.";
inline constexpr char kIllegalDataValue[] = "[Modbus] Illegal data value. Check if send data is valid.";
inline constexpr char kAdapterFailure[] = "[Modbus] Network adapter failure.";
inline constexpr char kAcknowledge[] =
    "[Modbus] Network adapter has accepted the request and is processing.";
inline constexpr char kAdapterBusy[] = "[Modbus] Network adapter busy.";
inline constexpr char kUnitMismatch[] = "[Modbus] Node address mismatches.";
inline constexpr char kFunctionMismatch[] = "[Modbus] Function code mismatches.";
inline constexpr char kCommunicationException[] = "[Modbus] Exception happens during communication.";
inline constexpr char kShortReply[] = "[Modbus] Received data length is small.";
inline constexpr char kCrcFailed[] = "[Modbus] CRC check failed.";

// Socket layer.
inline constexpr char kHostAddressInvalid[] = "Host Address is invalid.";
// The text of the socket layer's unknown case.
inline constexpr char kUndefinedSocket[] = "Undefined.";

// One code with its text. Every table below is an unsorted array searched from its start.
struct CodeText {
  int code;
  const char* text;
};

// Four entries, one for each driver operation code above.
inline constexpr CodeText kDriverTable[] = {
    {code::kDeviceNotResponding, kDeviceNotResponding},
    {code::kNotSupported, kNotSupported},
    {code::kRunning, kRunning},
    {code::kStopped, kStopped},
};

// The entries are not in numeric order, which is harmless because the codes are distinct and the
// search compares values.
inline constexpr CodeText kManagerTable[] = {
    {code::kInvalidDevice, kInvalidDevice},     {code::kNoInstance, kNoInstance},
    {code::kOutOfMemory, kOutOfMemory},         {code::kWriteNotAllowed, kWriteNotAllowed},
    {code::kBufferTooSmall, kBufferTooSmall},   {code::kPingFailed, kPingFailed},
    {code::kModuleListInvalid, kModuleListInvalid},
};

// Eleven entries covering every Modbus engine code in code::.
inline constexpr CodeText kModbusTable[] = {
    {code::kIllegalFunction, kIllegalFunction},
    {code::kIllegalDataAddress, kIllegalDataAddress},
    {code::kIllegalDataValue, kIllegalDataValue},
    {code::kAdapterFailure, kAdapterFailure},
    {code::kAcknowledge, kAcknowledge},
    {code::kAdapterBusy, kAdapterBusy},
    {code::kUnitMismatch, kUnitMismatch},
    {code::kFunctionMismatch, kFunctionMismatch},
    {code::kCommunicationException, kCommunicationException},
    {code::kShortReply, kShortReply},
    {code::kCrcFailed, kCrcFailed},
};

// Serial port layer and serial channel; -9100 is a whole line of its own.
inline constexpr char kCannotOpenPort[] = "Cannot open port.";
// Keys overlap the socket table with other meanings: -9105 is "Write timeout." here but "Adapter
// Socket is invalid." there. The table used depends on the channel or bus type.
inline constexpr CodeText kSerialTable[] = {
    {3, "Warning. Reconnection does not need"},
    {-9102, "Function parameter is invalid."},
    {-9103, "Cannot create OVERLAPPED structure's hEvent."},
    {-9104, "IO Write is failed without pending."},
    {-9105, "Write timeout."},
    {-9106, "Error in IO Event handle."},
    {-9107, "IO Read is failed without pending."},
    {-9108, "Read error from port."},
    {-9110, "Error in WriteFile function."},
    {-9111, "Error in ReadFile function."},
    {-9112, "Reconection failed, but will retry..."},
    {-9113, "Assigned Buffer is not enough than readed."},
    {-9114, "Port is not opened."},
    {-9119, "Read timeout."},
};

// Codes of the socket layer and the negated system socket errors (Windows Sockets
// numbering; socket_errors.cpp maps errno and resolver errors onto these numbers).
inline constexpr CodeText kSocketTable[] = {
    {3, "Warning. Reconnection does not need"},
    {-9101, "Function parameter is invalid."},
    {-9102, "General socket error."},
    {-9103, "Operation timeout."},
    {-9104, "Not connected. Operation is failed."},
    {-9105, "Adapter Socket is invalid."},
    {-9106, "Adapter Address is invalid."},
    {-9107, "Host Socket is invalid."},
    {-9108, kHostAddressInvalid},
    {-9109, "Rx data does not has the delimeter."},
    {-9110, "Read. But data is less wanted length."},
    {-9111, "Reconection failed, but will retry..."},
    {-9112, "Exception is happened construction"},
    {-9113, "Unsupport WAS version"},
    {-9114, "Construction parameters error"},
    {-9115, "Open success. But CommTest is failed. Check the channel/device setting or network"},
    {-10004, "Interrupted function call."},
    {-10009, "File handle is not valid."},
    {-10013, "Permission denied."},
    {-10014, "Bad address."},
    {-10022, "Invalid argument."},
    {-10024, "Too many open files."},
    {-10035, "Resource temporarily unavailable."},
    {-10036, "Operation now in progress."},
    {-10037, "Operation already in progress."},
    {-10038, "Socket operation on nonsocket."},
    {-10039, "Destination address required."},
    {-10040, "Message too long."},
    {-10041, "Protocol wrong type for socket."},
    {-10042, "Bad protocol option."},
    {-10043, "Protocol not supported."},
    {-10044, "Socket type not supported."},
    {-10045, "Operation not supported."},
    {-10046, "Protocol family not supported."},
    {-10047, "Address family not supported by protocol family."},
    {-10048, "Address already in use."},
    {-10049, "Cannot assign requested address. Check network."},
    {-10050, "Network is down."},
    {-10051, "Network is unreachable."},
    {-10052, "Network dropped connection on reset."},
    {-10053, "Software caused connection abort."},
    {-10054, "Connection reset by peer."},
    {-10055, "No buffer space available."},
    {-10056, "Socket is already connected."},
    {-10057, "Socket is not connected."},
    {-10058, "Cannot send after socket shutdown."},
    {-10059, "Too many references."},
    {-10060, "Connection timed out."},
    {-10061, "Connection is refused."},
    {-10062, "Cannot translate name."},
    {-10063, "Name too long."},
    {-10064, "Host is down."},
    {-10065, "No route to host."},
    {-10066, "Directory not empty."},
    {-10067, "Too many processes"},
    {-10068, "User quota exceeded."},
    {-10069, "Disk quota exceeded."},
    {-10070, "Stale file handle reference"},
    {-10071, "Item is remote."},
    {-10091, "Network subsystem is unavailable."},
    {-10092, "Winsock.dll version out of range."},
    {-10093, "Successful WSAStartup not yet performed."},
    {-10101, "Graceful shutdown in progress."},
    {-10102, "No more results."},
    {-10110, "No more results."},
    {-10103, "Call has been canceled."},
    {-10104, "Procedure call table is invalid."},
    {-10105, "Service provider is invalid."},
    {-10106, "Service provider failed to initialize."},
    {-10107, "System call failure."},
    {-10108, "Service not found."},
    {-10109, "Class type not found."},
    {-10111, "Call was canceled."},
    {-10112, "Database query was refused."},
    {-11001, "Host not found."},
    {-11002, "Nonauthoritative host not found."},
    {-11003, "This is a nonrecoverable error."},
    {-11004, "Valid name, no data record of requested type."},
};

// The text of code in table, or null.
inline const char* FindText(const CodeText* begin, const CodeText* end, int code) {
  // Linear scan from begin, where the first matching entry wins. An empty range returns null at
  // once.
  for (const CodeText* it = begin; it != end; ++it) {
    if (it->code == code) return it->text;
  }
  // Null for an unknown code; DriverMgr::ErrorText then moves on to its next source.
  return nullptr;
}
// N is deduced from the array type, so the end pointer is exact. A pointer argument does not match
// this overload.
template <size_t N>
const char* FindText(const CodeText (&table)[N], int code) {
  return FindText(table, table + N, code);
}

}  // namespace text

}  // namespace tidewire
