// Every text the application shell shows or logs, verbatim, so that code and
// tests use the same literals. Format placeholders follow printf.
#pragma once

namespace kestrion::msg {

// Start-up and single instance.
inline constexpr const char* kAlreadyRunning = "%s has been executed already.";
inline constexpr const char* kInstanceName = "Kestrion.exe";   // the lock's name
inline constexpr const char* kProgramName = "Kestrion";        // the program as users know it
// %s takes kTmpFolderWhat and %d the error code; the log form below puts the code first, then the
// API code and the function name.
inline constexpr const char* kTmpFolderBox = "%s! Error Code: %d";
inline constexpr const char* kTmpFolderWhat = "Cannot create the tmp directory";
inline constexpr const char* kTmpFolderLog =
    "[Error Code: %d] Cannot create the tmp directory. API Code: %d. Func: %s.";
// Has no placeholder, so it can be shown as it stands.
inline constexpr const char* kNoXmlParser = "Cannot create XML Parser. Please install xml parser";
// The log form takes the code and then the function name; the box form below takes only the code.
inline constexpr const char* kNoActiveViewLog = "[Error Code: %d] Cannot get active view. Func: %s";
inline constexpr const char* kNoActiveViewBox = "Cannot get active view. Error Code: %d.";

// Configuration file.
inline constexpr const char* kParseBegin = "Start parsing definition file. File:%s";
// Pairs with kParseBegin: the same file name, followed by the integer result.
inline constexpr const char* kParseEnd = "End parsing definition file. File:%s. Result: %d";
// Five fields in order: error code, exception text, function, location, XML file.
inline constexpr const char* kXmlException =
    "[Error Code: %d] Exception is happened. %s. Func:%s. Loc:%s. xml file: %s.";
// Value and location come before the function here, while kXmlException puts the function before
// the location.
inline constexpr const char* kConfigValueOutOfRange =
    "[Error Code: %d] Not allowed value in xml file. Value: %s. Loc: %s. Func: %s.";
inline constexpr const char* kSaveCompleted = "Save configuration is completed. Path: %s";

// Start page script.
inline constexpr const char* kOnlineJsFailedLog =
    "[Error Code: %d] Cannot save the file. Check if the file exists or using. File: %s.";
inline constexpr const char* kOnlineJsFailedBox =
    "Cannot save the file. Check if the file exists or using.\nError Code: %d. File: %s.";

// Configuration dialog.
inline constexpr const char* kFillTitle = "Fill in a Start View - Title.";
inline constexpr const char* kFillPath = "Fill in a Start View - Path/URL.";
// Menus, dialogs and the catalog's texts are read once at start-up.
inline constexpr const char* kLanguageAfterRestart =
    "The new language applies to menus, dialogs and catalog texts after Kestrion is restarted.";
// No placeholders: the allowed ranges are part of the literal text.
inline constexpr const char* kBadMaxLogDisplay = "Input a integer value in max. log display (1-65535).";
inline constexpr const char* kBadMaxFileSize = "Input a integer value in max. file size (MB) (1-100).";
inline constexpr const char* kBadEraseDays = "Input a integer value in Erase Old Log File (1-100).";
// %s takes the row's name, as in "Title" or "Path/Url".
inline constexpr const char* kControlCharacters =
    "Control characters cannot be saved. Remove them from %s.";

// Error reporters.
inline constexpr const char* kResourceBox = "Failed to create %s because of resource lack. Error Code: %d";
inline constexpr const char* kResourceLog =
    "[Error Code: %d] Failed to create %s because of resource lack. Loc: %s. ";
// %s is the description; the literal itself supplies the full stop after it.
inline constexpr const char* kGeneralBox = "%s. Error Code: %d";
inline constexpr const char* kGeneralLog = "[Error Code: %d] %s. Loc: %s.";

// Closing.
inline constexpr const char* kMonitoringOnExit =
    "Some projects are monitoring. Please, terminate application after stop monitoring.";
inline constexpr const char* kTerminateQuestion = "Terminate application?";

// Main frame.
inline constexpr const char* kAbout = "Kestrion Version %s";
inline constexpr const char* kOnlyOnProcessImage = "You can only change the value on 'Process Image' tab.";

}  // namespace kestrion::msg

namespace kestrion::code {
// Error codes, all negative; the main window's bars run one apart from kFrameWnd at -5000 to
// kStatusBar at -5006.
inline constexpr int kTmpFolder = -1002;
inline constexpr int kNoActiveView = -1012;
inline constexpr int kOnlineJsWrite = -1035;
inline constexpr int kFrameWnd = -5000;
inline constexpr int kMenuBar = -5001;
inline constexpr int kToolBar = -5002;
inline constexpr int kLogMsgBar = -5003;
inline constexpr int kProjectBar = -5004;
inline constexpr int kToolBoxBar = -5005;
inline constexpr int kStatusBar = -5006;
inline constexpr int kConfigDialog = -5123;
inline constexpr int kNotAllowedValue = -4001;   // the code the catalog and project readers use too
inline constexpr int kXmlParser = -6000;
inline constexpr int kXmlException = -6001;
}  // namespace kestrion::code
