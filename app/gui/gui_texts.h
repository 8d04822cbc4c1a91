// Captions and labels of the editing dialogs and the Validation Result window.
// Messages with rules behind them live in the project library's messages.
#pragma once

namespace kestrion::guitext {

// Validation Result window.
inline constexpr const char* kValidationCaption = "Validation Result";
inline constexpr const char* kValidationTarget = "Target:";
inline constexpr const char* kValidationResult = "Result:";
inline constexpr const char* kValidationList = "CheckValidation";
inline constexpr const char* kValidationColumns[3] = {"Module/Error Category", "Error#", "Error & Measure"};
inline constexpr int kValidationColumnWidths[3] = {220, 50, 370};
inline constexpr const char* kValidationSelected = "Selected";
inline constexpr const char* kValidationHelp = "Error Message Help";
inline constexpr const char* kValidationHelpPage = "ValidationErrCode.htm";
inline constexpr const char* kTargetUndefined = "Undefined";
inline constexpr const char* kTargetKindNa = "NA";

// Rename dialog.
inline constexpr const char* kRenameCaption = "Rename";
inline constexpr const char* kRenameOld = "Old";
inline constexpr const char* kRenameNew = "New";

// Reset to factory default dialog.
inline constexpr const char* kResetCaption = "Reset to factory default";
inline constexpr const char* kResetTarget = "Target: %1";
inline constexpr const char* kResetSelectedOnly = "Selected node only";
inline constexpr const char* kResetWithModules = "Network adapter with all its modules";

// Add Network Adapter dialog.
inline constexpr const char* kAddAdapterCaption = "Add Network Adapter";
inline constexpr const char* kAddAdapterList = "Network Adapter";
inline constexpr const char* kAddAdapterDescription = "Description";
inline constexpr const char* kTitle = "Title";
inline constexpr const char* kIpAddress = "IP Address";
inline constexpr const char* kComPort = "COM Port";
inline constexpr const char* kSerialSetting = "Serial Setting";
inline constexpr const char* kNodeAddress = "Node Address";
inline constexpr const char* kDetailButton = "...";

// Serial Communication Setting dialog.
inline constexpr const char* kSerialCaption = "Serial Communication Setting";
inline constexpr const char* kBaudRate = "Baud Rate";
inline constexpr const char* kDataBits = "Data Bits";
inline constexpr const char* kParity = "Parity";
inline constexpr const char* kStopBits = "Stop Bits";
// What the parities kParities (stored texts) show.
inline constexpr const char* kParityNames[3] = {"None", "Odd", "Even"};

// Add IO Modules dialog.
inline constexpr const char* kAddModulesCaption = "Add IO Modules";
inline constexpr const char* kAddButton = ">>";
inline constexpr const char* kRemoveButton = "Remove";
inline constexpr const char* kUpButton = "Up";
inline constexpr const char* kDownButton = "Down";
inline constexpr const char* kRenameButton = "Rename";

// Tools and pages opened outside the program.
inline constexpr const char* kToolNotInstalled = "The tool %s is not installed with this program.";
inline constexpr const char* kToolNotStarted = "The tool could not be started. Program: %s";
inline constexpr const char* kNotInstalled = "The page is not installed with this program. File: %s";
inline constexpr const char* kNoViewer = "No program is set up to open %s. Configure a web browser for the desktop.";

// Properties dialog.
inline constexpr const char* kPropertiesCaption = "Properties";
inline constexpr const char* kPropertiesColumns[2] = {"Item", "Setting Value"};
inline constexpr const char* kAllowedValue = "Allowed value";

}  // namespace kestrion::guitext
