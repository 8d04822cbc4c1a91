// Every text the online layer shows or logs, verbatim, so that code and tests
// use the same literals. Format placeholders follow printf.
#pragma once

namespace kestrion::onlmsg {

// Binding.
inline constexpr const char* kNoInstance = "[Error Code: %d] Cannot create comm. driver instance. May be out of memory. Func: %s";
// The messenger library's file name and type are kept as two parts; OpenModbusMessenger looks for
// this file in the program folder, and kDriverFileRefused prints such a pair as "%s.%s", which for
// these two gives Tidewire.dll.
inline constexpr const char* kMessengerDriverName = "Tidewire";
inline constexpr const char* kMessengerDriverType = "dll";
// Goes with onlcode::kCannotFindDriver (-1021), the line LoadLibrary writes before returning null;
// the placeholders are the code, the library file and the calling function, in that order.
inline constexpr const char* kCannotFindDriver = "[Error Code: %d] Cannot find Communication driver. File: %s. Func: %s";
// The project form of kNoInstance: the extra %s names the project whose shared line instance could
// not be made, and kNoInstanceAdapter does the same with the adapter's label.
inline constexpr const char* kNoInstanceProject =
    "[Error Code: %d] Cannot create comm. driver instance. May be out of memory. Project: %s. Func: %s";
inline constexpr const char* kNoInstanceAdapter =
    "[Error Code: %d] Cannot create comm. driver instance. May be out of memory. NA: %s. Func: %s";
// Success lines carry no error code, unlike the refusals around them: kDriverLoaded fills two %s
// and kDriverAssigned one.
inline constexpr const char* kDriverLoaded = "Device driver for %s is loaded successfully. %s";
inline constexpr const char* kDriverAssigned = "Device driver info is assigned successfully. %s";
// A warning rather than an error; it matches by name onlcode::kDriverNotDefined (-3500), which
// lies outside the -10xx range of the other codes.
inline constexpr const char* kDriverNotDefined =
    "[Warning: %d] Comm. driver don't be defined. So, some functions don't be supported. NA: %s. Func: %s";
inline constexpr const char* kNoOnlineFunctions = "Communication does not support online functions. NA: %s. Func: %s";
// Texts starting with "[Bug]" have no code placeholder, so they print as plain lines.
inline constexpr const char* kInvalidProjectHandle = "[Bug] Invalid NA's project tree handle.";
inline constexpr const char* kMultiDropIdNull = "[Bug] MultiDropCommDrvID is NULL";
inline constexpr const char* kSetDriverChannelFailed = "[Bug] SetDriverChannel is failed";
// Matches onlcode::kNoSetModuleList (-1025); like the other "Cannot find ... function" texts it
// takes code, adapter label and caller.
inline constexpr const char* kNoSetModuleList =
    "[Error Code: %d] Cannot find drvSetModuleList function. Contact the dealer. NA: %s. Func: %s";
// The library's missing entry point (logged beside -1021).
inline constexpr const char* kMissingEntryPoint = "Function %s is not exported. File: %s.";
// The two %s before the dot are the file's name and type, printed together as one file name.
inline constexpr const char* kDriverFileRefused = "Driver file name is not a plain file name. File: %s.%s. Func: %s";

// Online data.
inline constexpr const char* kNoDriverFunc = "[Bug] Cannot find Communication driver. Func: %s";
inline constexpr const char* kCommOffsetNegative = "[Error Code: %d] Cannot get online data because CommOffset <= 0. Func: %s";
inline constexpr const char* kSeqNoNegative = "[Bug] Cannot get online data because iCommSeqNo < 0. Func: %s";
inline constexpr const char* kRxOffsetNegative = "[Bug] Cannot get online data because iCommRxOffset < 0. Func: %s";
inline constexpr const char* kAreaBufferNull =
    "[Error Code: %d] Cannot get online data because m_pOnlinValTotal is null. Func: %s";
// This and the monitoring form differ only in naming monitoring, so the log tells a single read
// from a failing poll at the project's Communication Interval; the detail comes from the driver's
// own lines, which DriverLogCallback forwards.
inline constexpr const char* kDrvReadFailed = "drvRead is failed. See below log in detail.";
inline constexpr const char* kDrvReadFailedMonitoring = "drvRead is failed during monitoring. See below log in detail.";
inline constexpr const char* kBadSourceType = "[Bug] This function cannot the source type. Src Type: %d. Func: %s";
// The text states its own precondition: a length of zero or less must be caught before the call,
// so this line means a caller reached the write without that check.
inline constexpr const char* kTxLengthZero = "[Bug] Tx Length <= 0. Must be check before call this function. Func: %s";
inline constexpr const char* kDrvWriteFailed = "drvWriteByte is failed. See below log in detail.";

// Wrappers.
inline constexpr const char* kNoOnlineCommunication = "The network adapter does not support online communication. %s.";
// The adapter form puts the adapter's label in brackets at the start; the project form has no
// placeholder, since the project's shared instance is started with one drvStartComm.
inline constexpr const char* kStartFailedAdapter = "[%s] Start monitoring is failed. See below log in detail.";
inline constexpr const char* kStartFailedProject = "Start monitoring is failed. See below log in detail.";
inline constexpr const char* kStopFailed = "drvStopComm is failed. See below log in detail.";
inline constexpr const char* kGetIOConfigFailed = "drvGetIOConfig is failed. See below log in detail.";
inline constexpr const char* kNoFreeGetIOConfig =
    "[Error Code: %d] Cannot find drvFreeGetIOConfig function. Contact the dealer. NA: %s. Func: %s";
// ShowAddressMap logs this line with onlcode::kNoShowAddresMap (-1023), shows kNoShowAddresMapBox,
// and then returns 0.
inline constexpr const char* kNoShowAddresMapLog =
    "[Error Code: %d] The network adapter does not support address map function. NA: %s. Func: %s";
inline constexpr const char* kNoShowAddresMapBox = "The network adapter does not support address map. NA: %s.";
inline constexpr const char* kNoGetAddresMap =
    "[Error Code: %d] Cannot find drvGetAddresMap function. Contact the dealer. NA: %s. Func: %s";
inline constexpr const char* kNoFreeGetAddresMap =
    "[Error Code: %d] Cannot find drvFreeGetAddresMap function. Contact the dealer. NA: %s. Func: %s";
inline constexpr const char* kNoSendSpecialCmd =
    "[Error Code: %d] Cannot find drvSendSpecialCmd function. Contact the dealer. NA: %s. Func: %s";

// Monitoring.
inline constexpr const char* kSameCommLog = "Network adapter during monitring have same communication properties. NA: %s.";
inline constexpr const char* kSameCommBox =
    "Network adapter having same communication properties is monitoring.\nSee below log in detail.";
inline constexpr const char* kOfflineInvalid =
    "Offline configuration is invalid. Please correct problems according to next dialog.";
inline constexpr const char* kCheckingConfiguration = "Checking configuration before project monitoring...";
inline constexpr const char* kOnlineDifferent =
    "Offline and online configuration is different. Please correct problems according to next dialog.";
inline constexpr const char* kCommunicationFail = "Communication fail";
// Both take the project's name; kAskStop quotes it in single quotes inside a yes/no question.
inline constexpr const char* kMonitoringStarted = "Project monitoring is started. Project: %s.";
inline constexpr const char* kMonitoringStopped = "Project monitoring is stopped. Project: %s.";
inline constexpr const char* kAskStop = "Do you stop '%s' project monitoring?";
// Matches onlcode::kNoActiveView (-1012).
inline constexpr const char* kNoActiveView = "[Error Code: %d] Cannot get active view. Func: %s";
// Its Key and Val slots take a CommBlock item's key and its hexadecimal value text, the pair
// CommBlockDisplayText works on.
inline constexpr const char* kCommBlockMismatch = "[Bug] Mismatch xml definition with src. Key: %s. Val: %s. Func:%s";

// CommBlock display texts.
inline constexpr const char* kBusStandby = "Standby";
inline constexpr const char* kBusCommFault = "Communication Fault";
inline constexpr const char* kBusConfigFailed = "Configuration Failed";
inline constexpr const char* kBusNoExpansion = "No Expansion Slot";
inline constexpr const char* kBusNormal = "Normal";
inline constexpr const char* kFieldPowerOff = "Field power OFF";
inline constexpr const char* kFieldPowerOn = "Field power ON";
inline constexpr const char* kWatchdogError = "Error Watchdog";
inline constexpr const char* kWatchdogNoError = "No Error";


// Automatic scan.
inline constexpr const char* kScanBusNoOnlineLog = "[Error Code: %d] Bus type does not support online. Bus type: %s. Func: %s";
inline constexpr const char* kScanBusNoOnlineBox = "The bus type does not support online. Bus type: %s.";
inline constexpr const char* kScanDriverNameEmpty = "[Bug] Communication driver name is empty. Func: %s";
inline constexpr const char* kScanOffline = "[Bug] Communication type is offline. %s";
// Range checks of the scan dialog; kScanValueRange takes the low and then the high bound, so
// bounds 1 and 10 print "between 1 and 10".
inline constexpr const char* kScanNodeRange = "Min. value of node address must be below than max. value.";
inline constexpr const char* kScanModbusPort =
    "The Modbus port must be a number from 1 to 65535 (502 for the stations' own port). Port: %d.";
inline constexpr const char* kScanPortRange = "Min. value of COM port must be below than max. value.";
inline constexpr const char* kScanTimeLimit = "Port or node out of range and scan time is limited in 30 seconds.";
// A worked case: 10 node addresses times 10 COM ports times 300 gives 30000 ms, exactly the 30
// seconds kScanTimeLimit names; an eleventh port gives 33000 ms, over it.
inline constexpr const char* kScanTimeFormula = "Scan time (milisec.)= Node range * Port range* 300.";
inline constexpr const char* kScanValueRange = "Please enter an integer between %d and %d.";
inline constexpr const char* kScanBusy = "Automatic Scanning...";
inline constexpr const char* kScanSucceeded = "Auto scan is successfully completed.";
inline constexpr const char* kScanNothing = "Scanned NA does not exist.";
inline constexpr const char* kScanUnknownProduct = "Unknown product detected. XML file does not exist.";
inline constexpr const char* kScanFailed = "Auto scan is failed. Please see the below log in detail.";
inline constexpr const char* kScanEmptyList = "Empty list. Please go to exit.";
// The driver name follows the colon with no space.
inline constexpr const char* kScanStarting = "Starting auto scan. Device driver:%s.";
inline constexpr const char* kScanNoInstance =
    "[Error Code: %d] Cannot create comm. driver instance. May be out of memory. Func: %s";
inline constexpr const char* kScanNoList = "[Error Code: %d] Auto scan is failed. See below log in detail. Func: %s.";
// Takes the code (onlcode::kNoScanFunction), the missing function's name, the library file and the
// caller; it differs from the binding texts by naming the function through a placeholder.
inline constexpr const char* kScanNoFunction =
    "[Error Code: %d] Cannot find %s function. Contact the dealer. File: %s. Func: %s";
inline constexpr const char* kScanCompleted = "Auto scan is successfully completed!";
inline constexpr const char* kScanBusMismatch =
    "Network adapter having mismatch bus type exists same communication bus. Model: %s.";
inline constexpr const char* kScanResultNull = "[Bug] Auto scan result pointer is null. %s";
inline constexpr const char* kScanUndefined = "Undefined";
// The slot number is zero-padded to two digits: slot 3 prints "03: " and then the module's text.
inline constexpr const char* kScanModuleRow = "%02d: %s";
// Compare with offline.
inline constexpr const char* kInvalidCompareTarget = "[Bug] Invalid compare target. Target:%s. Func: %s.";
inline constexpr const char* kCompareObjectNull = "[Bug] Compare object pointer is null. Func: %s.";
// Two forms of one lookup failure: this one reports the sequence number, the next the address
// position.
inline constexpr const char* kNoIOUsrByIndexSeq = "[Bug] Cannot find IO Usr Obj by index. OnIOSeq:%d. Func: %s.";
inline constexpr const char* kNoIOUsrByIndexPos = "[Bug] Cannot find IO Usr Obj by index. iAddrPos:%d. Func: %s.";
inline constexpr const char* kInvalidArgumentTarget = "[Bug] Invalid argument. Target: %s. Func: %s.";
inline constexpr const char* kSourceNull = "[Bug] Source pointer is NULL. Func: %s.";
// The parameter-check family sets the rules for an item's place: a bit has size 1, a BitArea more
// than 1 with size plus bit offset below 8, other types size 1 unless ByteArea, BitArea or String;
// a 3-bit area at bit offset 6 reports 9.
inline constexpr const char* kInvalidParameter =
    "[Bug] Invalid function parameter. wSize:%d, iByteOffset:%d, iBitOffset:%d. Func: %s.";
inline constexpr const char* kBitSizeNotOne =
    "[Bug] Invalid function parameter. Size must be 1 if Datatype is bit. Size:%d. Func: %s.";
inline constexpr const char* kBitAreaTooSmall =
    "[Bug] Invalid function parameter. Size must be greater than 1 if Datatype is BitArea. Size:%d. Func: %s.";
inline constexpr const char* kBitAreaTooWide =
    "[Bug] Invalid function parameter. Size+BitOffset must be less than 8 if Datatype is BitArea. "
    "Size+BitOffset:%d. Func: %s.";
inline constexpr const char* kSizeNotOne =
    "[Bug] Invalid function parameter. Size must be 1 if Datatype is not BitArea or ByteArea or String. Size:%d. "
    "Func: %s.";
// An item whose place lies outside the project's or the station's bytes.
inline constexpr const char* kNotComparable =
    "Item cannot be compared because it lies outside the values. Item: %s, ByteOffset: %d, Size: %d, "
    "Offline size: %d, Online size: %d. Func: %s.";
// Verdict texts for a CompareEntry's result: product and existence verdicts at the configuration
// level, kMismatchValue for a differing parameter item.
inline constexpr const char* kMismatchProduct = "Mismatch product";
inline constexpr const char* kUnknownProduct = "Unknown product";
inline constexpr const char* kNonExistOffline = "Non-exist offline";
inline constexpr const char* kNonExistOnline = "Non-exist online";
inline constexpr const char* kMismatchValue = "Mismatch value";
inline constexpr const char* kNotExisting = "X";
inline constexpr const char* kSelectScope = "Select a scope to compare.";
inline constexpr const char* kComparing = "Comparing ...";
// A scope text fills the %s of kCompareEqualText or kCompareDifferentText: kScopeConfiguration
// gives "Comparison completed." and, on the next line, "Configuration is equal."
inline constexpr const char* kScopeWithParameters = "Configuration and parameters are";
inline constexpr const char* kScopeConfiguration = "Configuration is";
inline constexpr const char* kCompareEqualText = "Comparison completed.\n%s equal.";
inline constexpr const char* kCompareDifferentText = "Comparison completed.\n%s different.";
inline constexpr const char* kCompareFailedText = "Comparison failed. See below log in detail.";
// Placeholders are the code, the reason text and the caller.
inline constexpr const char* kCompareFailedLog = "[Error Code: %d] %s. Func: %s.";

// Download, upload, reset, copy to project.
inline constexpr const char* kViewCannotHandle = "[Bug] Selected view cannot handle %s. Selected View: %d. Func: %s.";
inline constexpr const char* kTargetAndModules = "%s and IO modules";
inline constexpr const char* kChoiceCaption = "Select a target for %s";
inline constexpr const char* kChoiceWithModules = "%s NA && IOs";
inline constexpr const char* kChoiceSelected = "%s target module";
// The "Cannot" texts refuse an operation on a target whose part has size zero; the "Ignore" texts
// below name the target, and the monitoring form marks a download skipped during monitoring.
inline constexpr const char* kCannotDownloadPara = "Cannot download because target parameter size is zero.";
inline constexpr const char* kCannotDownloadIO = "Cannot download because target IO size is zero.";
inline constexpr const char* kCannotDownloadOutput = "Cannot download because target output size is zero.";
inline constexpr const char* kCannotUploadPara = "Cannot upload because target parameter size is zero.";
inline constexpr const char* kCannotUploadIO = "Cannot upload because target IO size is zero.";
inline constexpr const char* kCannotResetPara = "Cannot reset because target parameter size is zero.";
inline constexpr const char* kCannotCopyPara = "Cannot copy (Online => Project) because target parameter size is zero.";
inline constexpr const char* kCannotCopyIO = "Cannot copy (Online => Project) because target IO output size is zero.";
inline constexpr const char* kCannotCopyOutput = "Cannot copy (Online => Project) because target output size is zero.";
inline constexpr const char* kCannotCommunicate = "This %s can not Comunicate at the selected NA in the left pane! ";
inline constexpr const char* kIgnoreDownloadPara = "Ignore download. Parameter size is zero. Target: %s.";
inline constexpr const char* kIgnoreDownloadParaMonitoring =
    "Ignore download during monitoring. Parameter size is zero. Target: %s.";
inline constexpr const char* kIgnoreDownloadOutput = "Ignore download. Output size is zero. Target: %s.";
inline constexpr const char* kIgnoreCopyOutput = "Ignore copy (Online => Project). Output size is zero. Target: %s.";
// Progress texts: kDownloading takes what is written and the target, kUploading and kCopying what
// is read and the kind of selection.
inline constexpr const char* kDownloading = "Downloading %s. Target: %s.";
inline constexpr const char* kUploading = "Uploading %s of selected %s.";
inline constexpr const char* kResetting = "Reset parameters to factory default. Target: %s.";
inline constexpr const char* kCopying = "Copy (Online => Project) %s of selected %s.";
inline constexpr const char* kAskReset = "Do you reset selected %s parameters to factory default?";
// Completed and failed texts take the source first and the target second.
inline constexpr const char* kDownloadCompleted = "Download is completed. Source: %s. Target. %s";
// While monitoring the driver queues the writes and logs their outcome itself.
inline constexpr const char* kDownloadRequested = "Download is requested. Source: %s. Target. %s";
inline constexpr const char* kDownloadFailed = "Download is failed. See below log in detail. Source: %s. Target. %s.";
// For a download whose write went through while the upload after it failed.
inline constexpr const char* kDownloadNoReadBack =
    "Download is completed. But upload is fail. See below log in detail. Source: %s. Target. %s";
inline constexpr const char* kUploadCompleted = "Upload is completed. Source: %s. Target. %s";
inline constexpr const char* kUploadFailed = "Upload is failed. See below log in detail. Source: %s. Target. %s.";
inline constexpr const char* kResetCompleted = "Reset is completed. Source: %s. Target. %s";
inline constexpr const char* kResetFailed = "Reset is failed. See below log in detail. Source: %s. Target. %s.";
inline constexpr const char* kCopyCompleted = "Copy (Online => Project) is completed. Source: %s. Target. %s";
inline constexpr const char* kCopyFailed =
    "Copy (Online => Project) is failed. See below log in detail. Source: %s. Target. %s.";
// Added to a failed write's message: where it stopped and what stays written.
inline constexpr const char* kFailedTargetNothingWritten = "\nFailed target: %s. Nothing was written.";
inline constexpr const char* kFailedTargetWrittenBefore =
    "\nFailed target: %s. Written before it (kept in the station): %s.";
inline constexpr const char* kCopyLengthZero = "[Bug] Copy Length <= 0. Must be check before call this function. Func: %s";
inline constexpr const char* kCopyingAfterScan = "Copying %s of online to project...";
inline constexpr const char* kCopyStarting = "Starting!. Copy online values to project. NA: %s. Func: %s.";
// One text per part that could not be read while copying online values to the project; each takes
// the adapter's label and the caller.
inline constexpr const char* kNoCommInitOnline = "Cannot get NA's CommInit info from online. NA: %s. Func: %s.";
inline constexpr const char* kNoParametersOnline = "Cannot get NA's parameters info from online. NA: %s. Func: %s.";
inline constexpr const char* kNoOutputOnline = "Cannot get NA's output info from online. NA: %s. Func: %s.";
// The process image and parameters tabs.
inline constexpr const char* kCannotGetOnline =
    "[Error Code: %d] Cannot get online value. See below log in detail. Func: %s.";

// The plain form with no placeholder, unlike kNoOnlineCommunication above.
inline constexpr const char* kNoOnlineSupport = "The network adapter does not support online communication.";

}  // namespace kestrion::onlmsg

namespace kestrion::onlcode {
// Negative codes that fill the [Error Code: %d] slots of the texts above; the same value can stand
// for more than one name.
inline constexpr int kCannotGetSetting = -1017;
inline constexpr int kCannotGetOnline = -1048;
inline constexpr int kNoActiveView = -1012;
inline constexpr int kCannotFindDriver = -1021;
inline constexpr int kNoInstance = -1022;
// Logged with kNoShowAddresMapLog before ShowAddressMap returns 0.
inline constexpr int kNoShowAddresMap = -1023;
inline constexpr int kNoGetAddresMap = -1024;
inline constexpr int kNoSetModuleList = -1025;
inline constexpr int kNoFreeGetAddresMap = -1029;
inline constexpr int kScanFailed = -1028;
inline constexpr int kNoScanFunction = -1024;  // the scan's form of the missing-function code
inline constexpr int kBusNoOnline = -1042;
inline constexpr int kNoFreeGetIOConfig = -1030;
inline constexpr int kCommOffsetNegative = -1031;
inline constexpr int kRxOffsetNegative = -1032;
inline constexpr int kAreaBufferNull = -1033;
inline constexpr int kDriverNotDefined = -3500;
// A log code, not a result: kestrion::kCompareFailed in compare.h is 0, the failed result of
// CompareOffline; the namespaces keep the two apart.
inline constexpr int kCompareFailed = -1034;
}  // namespace kestrion::onlcode
