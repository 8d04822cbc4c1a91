// Every text the project model shows or logs, verbatim, so that code and tests
// use the same literals. Format placeholders follow printf.
#pragma once

namespace kestrion::prjmsg {

// Nodes.
inline constexpr const char* kPosNoBelowZero = "[Bug] Position no is below 0. Type:%s. Name:%s.";
// Fixed text with no placeholders; the function name is part of the literal rather than a %s
// argument, so it is logged as it stands.
inline constexpr const char* kNaDefNull = "[Bug] NaDef pointer is NULL. Func: GetTreeUniqueName";
inline constexpr const char* kUnknownBug = "Unknown-Bug";
inline constexpr const char* kInvalidNaProject = "[Bug] Invalid NA's project tree handle.";
// The text StoredListValue is declared to return on any failure, so a stored list value equal to
// it cannot be told apart from a failed lookup.
inline constexpr const char* kListDataInvalid = "INVALID";
inline constexpr const char* kProjectInfoText = "Project";
// Takes five strings in this order: a leading text, the target, the value, the caller and the
// function name.
inline constexpr const char* kValueNotInList =
    "[Bug] %s Parameter value does not exist in value list. Target: %s, Value: %s. Caller: %s. Func: %s.";
// Two strings: the location first, then the function name.
inline constexpr const char* kComboSelNotInList = "[Bug] Cannot find combobox's sel in mapValueItems. Loc:%s. Func: %s.";
// The error code comes first as an integer, then the function name; the text itself points the
// reader to log lines that follow it.
inline constexpr const char* kCannotGetSetting =
    "[Error Code: %d] Cannot get setting value. See below log in detail. Func: %s.";
// AdapterNode::Bind zero-fills the parameters with a log line when the definition has no default
// image, which is the case this text describes; it takes the ID, then the function name.
inline constexpr const char* kNoDefaultParaImage =
    "[Warning] Default parameter image is not defined. The parameters are set to zero. ID: %s. Func: %s.";

// Labels.
inline constexpr const char* kModuleLabelPrefix = "%02d: ";
// Each label part starts with a space and an opening parenthesis so it reads as a suffix: with 3,
// kLabelPos gives " (Pos: 3)".
inline constexpr const char* kLabelIp = " (%s)";
inline constexpr const char* kLabelSerial = " (Port:%s. Node:%s)";
inline constexpr const char* kLabelPos = " (Pos: %d)";

// Address texts of an adapter.
inline constexpr const char* kAddrIp = ", IP Address: ";
// The long and short address formats each take three strings: a leading text, the COM port and a
// trailing text; only the words "COM Port" and "Port" differ.
inline constexpr const char* kAddrComLong = "%s, COM Port: %s. %s";
// The node pieces carry no placeholder and begin with a period; the long and short forms pair with
// kAddrComLong and kAddrComShort.
inline constexpr const char* kAddrNodeLong = ". Node Address: ";
inline constexpr const char* kAddrComShort = "%s, Port: %s. %s";
inline constexpr const char* kAddrNodeShort = ". Node: ";

// Main-frame operations on the tree.
inline constexpr const char* kNoNaDefLog =
    "[Error Code: %d] Cannot find NA definition object. NA ID: %s. Func: %s.";
// The box form reverses the argument order of kNoNaDefLog: ID first, code second, while the log
// takes code, ID, function.
inline constexpr const char* kNoNaDefBox = "Cannot find NA definition object. NA ID: %s. Error Code: %d.";
inline constexpr const char* kNoIoDefLog =
    "[Error Code: %d] Cannot find IO definition object. IO ID: %s. Func: %s.";
inline constexpr const char* kNoNaUsr = "[Bug] Cannot find NA User object. Func: %s.";
// The log form takes the code and the function name; the box form on the next line takes only the
// code.
inline constexpr const char* kNoSelectedNaLog = "[Error Code: %d] Cannot find a selected Network Adapter. Func: %s";
inline constexpr const char* kNoSelectedNaBox = "Cannot find a selected Network Adapter. Error Code: %d";
// Takes the slot number as an integer, then the function name.
inline constexpr const char* kIoBySlotMissing = "[Bug] Cannot find IO Usr Obj by index. iSlotNo:%d. Func: %s.";

// Typed access to the value memories.
inline constexpr const char* kInvalidTag =
    "[Bug] Invalid function parameter. sType must be PARA or OUTPUT. %s. Func: %s.";
// The read forms add a Caller string between the description and the function name, so they take
// three strings instead of two.
inline constexpr const char* kInvalidTagRead =
    "[Bug] Invalid function parameter. sType must be PARA or OUTPUT. %s. Caller: %s. Func: %s.";
inline constexpr const char* kSourceNull = "[Bug] Source pointer is NULL. %s. Func: %s.";
inline constexpr const char* kSourceNullRead = "[Bug] Source pointer is NULL. %s. Caller: %s. Func: %s.";
// Has no description placeholder: only the caller and the function name.
inline constexpr const char* kSourceNullOnline = "[Bug] Source pointer is NULL. Caller: %s. Func: %s.";
inline constexpr const char* kMismatchLength = "[Mismatch version] Mismatch length. Saved value with SrcLen. %s. Func: %s.";

// Project file: writing.
inline constexpr const char* kUndefinedWrapperType = "[Error Code: %d] Undefined Wrapper type. Type: %s. Func: %s";
// No placeholders and no trailing period.
inline constexpr const char* kSaveEncodingCause = "The text cannot be encoded";
inline constexpr const char* kSaveCompleted = "Save project is completed. Path: %s";

// Project file: reading.
inline constexpr const char* kOpenExistsLog = "[Warning] Open project already exists. Project: %s.";
// The box form breaks the line with \n before the project name; the log form on the line above
// stays on one line.
inline constexpr const char* kOpenExistsBox = "Open project already exists.\nProject: %s.";
// Box and log take the same values in different orders: the box takes the text, then the code; the
// log takes the code, the text, then the location. kNoXmlParser fits the text placeholder of both.
inline constexpr const char* kNoXmlParserBox = "%s. Error Code: %d";
inline constexpr const char* kNoXmlParserLog = "[Error Code: %d] %s. Loc: %s.";
inline constexpr const char* kNoXmlParser = "Cannot create XML Parser. Please install xml parser";
// Takes the code, the creating version and the project file; the box form keeps only the version.
inline constexpr const char* kVersionLog =
    "[Error Code: %d] This version does not support the project that was created by version %s. Project file: %s";
inline constexpr const char* kVersionBox = "This version does not support the project that was created by version %s.";
// The file form adds the XML file name as a fourth argument after the function name.
inline constexpr const char* kNodeNotDefinedFile = "[Error Code: %d] Node does not defined. Loc:%s. Func: %s. xml file: %s";
inline constexpr const char* kNodeNotDefined = "[Error Code: %d] Node does not defined. Loc:%s. Func: %s.";
inline constexpr const char* kOutOfMemory = "[Error Code: %d] Out of memory. Func: %s.";
inline constexpr const char* kNotAllowedValue =
    "[Error Code: %d] Not allowed value in xml file. Value: %s. Loc: %s. Func: %s.";
inline constexpr const char* kNoOwner =
    "[Error Code: %d] Wrapper object is null. NA node is not defined. Loc: %s. Func: %s.";
inline constexpr const char* kOwnerNotNa = "[Error Code: %d] Wrapper object is not NAUsr. Loc: %s. Func: %s.";
inline constexpr const char* kOwnerNotDevice = "[Error Code: %d] Wrapper object is not NAUsr and IOUsr. Loc: %s. Func: %s.";
inline constexpr const char* kOpenCompleted = "Open project is completed. Path: %s";
// Parts the reader left out (unknown category or ID, a module outside an
// adapter, an element without a node) or replaced by defaults (a value image
// of the wrong length, a time out of range).
inline constexpr const char* kPartsSkippedBox =
    "%d part(s) of the project file cannot be read and are left out of the project or replaced by defaults. "
    "Saving the project will remove them from the file.\nProject: %s. See below log in detail.";
// Each "not read" line names the node or part first, then its category or ID.
inline constexpr const char* kNotReadCategory = "not read: node \"%s\" of category %s (unknown category)";
inline constexpr const char* kNotReadPlace = "not read: node \"%s\" of category %s (not allowed at this place)";
inline constexpr const char* kNotReadAdapter = "not read: network adapter \"%s\" (ID %s is not in the catalog)";
inline constexpr const char* kNotReadModule = "not read: IO module \"%s\" (ID %s is not in the catalog)";
inline constexpr const char* kNotReadElement = "not read: element %s (no node to hold it)";
inline constexpr const char* kNotReadMemory = "not read: %s of \"%s\" (wrong length, defaults kept)";
// Takes two strings, then the two integer bounds of the allowed range: with 100 and 60000 the line
// ends "(outside 100..60000, default kept)".
inline constexpr const char* kNotReadTime = "not read: %s %s (outside %d..%d, default kept)";
// How the configuration check reports those parts.
inline constexpr const char* kNotReadClass = "Project file";
// kNotReadClass and this action text have no placeholders and go out as they stand.
inline constexpr const char* kNotReadAction = "See the log. Saving the project removes or replaces these parts.";

// New project.
inline constexpr const char* kNewNameBlank = "Please, input a project name.";
inline constexpr const char* kNewNoBusType = "Please, select a bus type.";
inline constexpr const char* kNewNoLocation = "Please, select a project directory.";
// The escapes in the literal put a double quote and a single backslash into the shown text.
inline constexpr const char* kNewBadName = "Project name cannot have / : \" * ? \\ < > |";
inline constexpr const char* kNewNameInUse = "The project name exists in opened project. Please input another name.";
// A yes/no question rather than a refusal, unlike the other texts of the New Project dialog.
inline constexpr const char* kNewOverwrite = "Project name already exists. Do you want to overwrite it?";
inline constexpr const char* kNewProjectMade = "New project is made. Path: %s";
// Takes the directory path as its only string.
inline constexpr const char* kNewLocationUnusable =
    "Cannot create the project directory %s. Please, select another project directory.";
inline constexpr const char* kFolderCreated = "Project folder did not exist and was created. Path: %s";
// Takes the file path, then breaks the line before the question.
inline constexpr const char* kSaveAsReplaceQuestion = "%s already exists.\nDo you want to replace it?";
inline constexpr const char* kReplacedFileRemoved = "Replaced project file is removed. Path: %s";
// Names and comments that an XML file cannot carry.
inline constexpr const char* kInvalidControl = "The text cannot contain control characters.";

// Open and Save As.
inline constexpr const char* kFilterFormat = "%s Files (*.%s)";
// These two fill kFilterFormat in order: "%s Files (*.%s)" becomes "Kestrion Project Files
// (*.KPJ)". The extension is upper case, as in the ".KPJ" names that Save As and New Project give.
inline constexpr const char* kFilterName = "Kestrion Project";
inline constexpr const char* kExtension = "KPJ";
// Worded differently from kNewNameInUse, so the Save As and New Project checks each need their own
// literal.
inline constexpr const char* kSaveAsNameInUse = "Project name exists in opened project. Please input another project name.";

// Close.
inline constexpr const char* kCloseSaveQuestion = "%s project is modified. Do you want to save?";
// Like the save question above it, takes the project name as its only argument.
inline constexpr const char* kCloseAnywayQuestion = "%s project is modified. Do you want to close it?";
inline constexpr const char* kProjectClosed = "Project is closed. Project: %s";

// Selection.
inline constexpr const char* kSelectItemBox = "Select a item in project window. Error Code: %d.";


// Configuration check.
inline constexpr const char* kValidationNoError = " No Error!";
// Both status texts begin with a space.
inline constexpr const char* kValidationSomeErrors = " Some errors exist.";
inline constexpr const char* kValidationProjectHead = "Project: %s";
inline constexpr const char* kValidationErrorKind = "Error";
inline constexpr const char* kTargetProject = "Project";
inline constexpr const char* kTargetAdapter = "Network Adapter";
// Both VALID texts end with two spaces and take the name as their only argument.
inline constexpr const char* kProjectValid = "%s project configuration is VALID.  ";
inline constexpr const char* kAdapterValid = "%s network adapter configuration is VALID.  ";
// Takes a text, then two milliampere figures: with 1000 and 1200 it reads "Max power: 1000mA.
// Power after add: 1200mA. ".
inline constexpr const char* kPowerRefusal = "%s \n\nMax power: %dmA. Power after add: %dmA. ";
inline constexpr const char* kFieldPowerRefusal = "%s ";
inline constexpr const char* kNoSrcIoDef = "[Error Code: %d] Exception. SrcIoDef is null in ADD operation. Func: %s.";
inline constexpr const char* kInvalidOperation = "[Error Code: %d] Exception. Invalid operaion name. Func: %s.";
inline constexpr const char* kNoPrjNoNa = "[Bug] dwPrjPointer and dwNAPointer is NULL.";
inline constexpr const char* kNoProjectHandle = "[Bug] Cannot get project tree handle.";
inline constexpr const char* kNaPointerNull = "[Bug] dwNAPointer is NULL.";
// Plain function names with no placeholders.
inline constexpr const char* kDialogCheckFunc = "AddIoDlg::CheckFieldPowerValid";
inline constexpr const char* kMainCheckFunc = "MainFrame::CheckFieldPowerValid";

// Editing.
inline constexpr const char* kDeleteMonitoring = "Cannot delete during monitoring!";
// Neither monitoring text takes an argument.
inline constexpr const char* kMoveMonitoring = "Cannot move during monitoring!";
inline constexpr const char* kDeleteQuestion = "Do you really want to delete %s?";
inline constexpr const char* kDeleted = "Deleted successfully. %s.";
// Takes the code, the name, the code again and the function name: the same code is passed twice.
inline constexpr const char* kCannotDeleteLog = "[Error Code: %d] Cannot delete %s. Error code: %d. Func: %s.";
inline constexpr const char* kCannotDeleteBox = "Cannot delete %s. Error code: %d.";
inline constexpr const char* kUndefinedWapperLog = "[Bug] Undefined wapper object. Type:%s. Func: %s";
inline constexpr const char* kUndefinedWapperBox = "[Bug] Undefined wapper object. Type:%s.";
inline constexpr const char* kRenameBlank = "Please, input a new name.";
// The object text comes first, then the function name.
inline constexpr const char* kResetInvalidType = "[Bug] Canot be called. Invalid object type. Obj:%s. Func: %s.";
inline constexpr const char* kResetNoParameters = "Selected module has no parameters.";
inline constexpr const char* kResetDone = "Completed! Restore parameter values to factory default.";
inline constexpr const char* kSelectIoToAdd = "Select IO module to add up.";
// Takes the allowed maximum as an integer; kExceededTotal puts a blank line before its own
// maximum.
inline constexpr const char* kExceededExpansion = "Exceeded in expansion. Allowed max. expansion: %d";
inline constexpr const char* kExceededTotal =
    "Exceeded in expansion. \n\nAllowed max. expansion including non-communicatable IO: %d";
inline constexpr const char* kApplySerialToAll =
    "Do you want to apply new parameters of serial communication to all network adapter?";
// No placeholders.
inline constexpr const char* kCommIntervalRestart =
    "Changed commnunication interval will apply when monitoring is restarted.";
inline constexpr const char* kNaBadIp = "Input a IP Address or Check IP Address format.";
inline constexpr const char* kNaFillComPort = "Fill in a COM port.";
// The range 1-65535 appears only as text here.
inline constexpr const char* kNaBadComPort = "Input a valid COM port (1-65535 integer).";
inline constexpr const char* kNaNoSerial = "Make serial communication setting by 'detail' button.";
inline constexpr const char* kNaNoNodeAddr = "Select a node address.";
// Takes the lower bound, then the upper: 1 and 32 give "1 ~ 32."
inline constexpr const char* kNaNodeAddrRange = "Node address of selected network adapter can have %d ~ %d.";
inline constexpr const char* kNaNoTitle = "Input a title.";
inline constexpr const char* kNaNoDefinition = "[Bug] Cannot find NA definition information.";
inline constexpr const char* kPropertiesNoNaDef = "[Bug] NAUsr does not have NA definition obj. CPropertiesDlg";

// Catalog entries dropped on the project window that cannot be added there.
inline constexpr const char* kDropOtherBusType = "%s cannot be added to %s: the project's bus type is %s.";
// Takes two strings, the entry and the target, where kDropOtherBusType takes a third, the
// project's bus type.
inline constexpr const char* kDropModuleNotFitting = "%s cannot be added to %s: the network adapter does not take it.";

}  // namespace kestrion::prjmsg

namespace kestrion::prjcode {
// Negative integer codes; several share their names with prjmsg texts that begin "[Error Code:
// %d]".
inline constexpr int kOutOfMemory = -1005;
inline constexpr int kUndefinedWrapper = -1007;
inline constexpr int kNoSelectedNa = -1008;
inline constexpr int kNoNaDef = -1010;
inline constexpr int kNoIoDef = -1011;
inline constexpr int kCannotDelete = -1014;
inline constexpr int kCannotGetSetting = -1017;
inline constexpr int kOwnerNotDeviceMonInit = -1038;
inline constexpr int kVersion = -1039;
inline constexpr int kSelectItem = -1043;
inline constexpr int kNodeNotDefined = -4000;
inline constexpr int kNotAllowedValue = -4001;
inline constexpr int kNoOwner = -4002;
inline constexpr int kOwnerNotNa = -4003;
inline constexpr int kOwnerNotDevice = -4004;
inline constexpr int kXmlParser = -6000;
}  // namespace kestrion::prjcode
