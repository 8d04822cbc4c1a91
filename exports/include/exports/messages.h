// Every text the documentation subsystem shows or logs, verbatim, with its
// codes. Format placeholders follow printf.
#pragma once

namespace kestrion::docmsg {

// Pictures.
inline constexpr const char* kCannotLoadPicture = "[Error Code: %d] Cannot load module's graph image. %s";
inline constexpr const char* kPlaceholderPicture = "ZX-xxxx-x";
// Suffix of the "-OFF" pictures that replace a lost adapter's pictures in the Image tab.
inline constexpr const char* kOffSuffix = "-OFF";

// Image view data sheet.
inline constexpr const char* kCaptionDescription = "Description";
inline constexpr const char* kCaptionTotalCurrent = "Total Current";
inline constexpr const char* kCaptionTotalSize = "Total Size";
inline constexpr const char* kCaptionKeySpec = "Specification";
inline constexpr const char* kCaptionCommInfo = "Comm. Info";
// Takes two integers: the first is printed alone, and the second goes inside the bracket as the
// maximum at 5 VDC.
inline constexpr const char* kTotalCurrent = "%d mA (Max. %d mA @ 5VDC)";
// Width and Height take strings and Length takes an integer, unlike kDimension, where all three
// are strings.
inline constexpr const char* kTotalSize = "Width: %s, Height: %s, Length: %d (mm)";
inline constexpr const char* kPowerDissipation = "Power Dissipation: Max. %s mA @ 5.0Vdc";

// Inquiry.
inline constexpr const char* kUndefinedScope = "[Bug] Undefined scope type. May be bug. Type: %s. Func: %s";
inline constexpr const char* kInquiryCaption = "Inquiry";
inline constexpr const char* kInquiryScope = "Inquiry scope";
// Four columns, matched field for field by kCsvRow: an integer number, then quantity, model name
// and part number as strings.
inline constexpr const char* kCsvHeader = "No,Quantity,Model Name,Part No.\n";
inline constexpr const char* kCsvRow = "%d, %s, %s, %s\n";
inline constexpr const char* kQuantityRule = "1,0,";
inline constexpr const char* kPrjInquiryName = "%s_Prj_Inquiry";
inline constexpr const char* kNaInquiryName = "%s_NA_Inquiry";
inline constexpr const char* kCsvFilter = "Text Files (*.csv)";
// The log and box texts take the same arguments in the same order, error code then path. Only the
// layout differs: the box puts the code on its own line after the message.
inline constexpr const char* kCannotSaveLog =
    "[Error Code: %d] Cannot save the file. Check if the file exists or using. File: %s.";
inline constexpr const char* kCannotSaveBox =
    "Cannot save the file. Check if the file exists or using.\nError Code: %d. File: %s.";
// Takes the code first, then the model name, and the box variant takes them in the same order.
inline constexpr const char* kNoHelpLinkLog = "[Error Code: %d] Undefined help link path. Model:%s.";
inline constexpr const char* kNoHelpLinkBox = "Undefined help link path.\nError Code: %d. Model:%s.";

// Starting another program.
inline constexpr const char* kCannotRunLog = "[Error Code: %d] Cannot run %s. API Code: %d.";
inline constexpr const char* kCannotRunBox = "Cannot run %s. Error Code: %d. API Code: %d.";

// Documentation export: the commands.
inline constexpr const char* kPrjDocStarting = "Project doucmentation is starting.";
inline constexpr const char* kPrjDocCompleted = "Project doucmentation is completed.";
// Box texts of a failed export. ReportFailure shows them as they are and logs them inside
// kDocFailedLog with the line breaks removed.
inline constexpr const char* kPrjDocFailedBox = "Project documentation failed. See below log in detail";
inline constexpr const char* kNaDocStarting = "Documentation of network adapter is starting.";
inline constexpr const char* kNaDocCompleted = "Documentation of network adapter is completed.";
inline constexpr const char* kNaDocFailedBox = "Documentation of network adapter is failed.\nSee below log in detail.";
// Takes the code, then the box text, then the name of the failing function.
inline constexpr const char* kDocFailedLog = "[Error Code: %d] %s. Func: %s.";
// The first %s gets a function name and the second a file path, as DocumentationWriter::Write
// formats them. kCannotOpenMain is used for the project's main file, and kCannotOpenFile for the
// other files.
inline constexpr const char* kCannotOpenMain = "%s. Cannot open the file. Check if using %s.";
inline constexpr const char* kCannotOpenFile = "%s. Cannot open the file. Check if using %s";
// Program started after an export, looked up in the program folder.
inline constexpr const char* kReportGenerator = "pagewright";
// Kinds placed in front of the generator's argument, joined to the main file's path with an
// asterisk as kind*path.
inline constexpr const char* kProjectKind = "PROJECT";
inline constexpr const char* kAdapterKind = "NA";

}  // namespace kestrion::docmsg

// The lines of the documentation files, exact.
namespace kestrion::docfmt {
// Main file names: a four-digit year, a two-digit month and day, a space and DocTimeTag's text.
// The part files derive their names from these.
inline constexpr const char* kMainProject = "prj%04d%02d%02d %s.xml";
inline constexpr const char* kMainAdapter = "na%04d%02d%02d %s.xml";
// Date in the PROJECT header. DocDateText chooses kDateEng only for the language "Eng", and
// reorders its arguments to month, day, year.
inline constexpr const char* kDateKor = "%04d/%02d/%02d";
inline constexpr const char* kDateEng = "%02d/%02d/%04d";
// Opening tag of every documentation file, closed by kProjectEnd. It takes project name, date, bus
// type and image folder.
inline constexpr const char* kHeader = "<PROJECT name=\"%s\" Date=\"%s\" BusType=\"%s\" path=\"%s\" >\n";
inline constexpr const char* kProjectEnd = "</PROJECT>\n";
inline constexpr const char* kProjectView = "\t<PROJECT_VIEW>\n";
inline constexpr const char* kProjectViewEnd = "\t</PROJECT_VIEW>\n";
inline constexpr const char* kProjectName = "\t\t<Project_Name>%s</Project_Name>\n";
inline constexpr const char* kNodeCount = "\t\t<Node_Cnt>%d</Node_Cnt>\n";
// The address is the adapter's long address text in the main file, and empty in its node file.
inline constexpr const char* kAdapter =
    "\t\t<NetworkAdapter name=\"%s\" model=\"%s\" address=\"%s\" description=\"%s\">\n";
inline constexpr const char* kAdapterEnd = "\t\t</NetworkAdapter>\n";
// slot counts the modules from 1, in the adapter's order.
inline constexpr const char* kModule =
    "\t\t\t<Module name=\"%s\" model=\"%s\" type=\"%s\" slot=\"%d\" description=\"%s\"/>\n";
// path is the output folder. prj_inquiry names the project's order list file, and stays empty for
// a single-adapter export.
inline constexpr const char* kNodeSub = "\t<NODE_SUB path=\"%s\" prj_inquiry=\"%s\">\n";
inline constexpr const char* kNodeSubEnd = "\t</NODE_SUB>\n";
// Names the four part files of one station.
inline constexpr const char* kNodeLine =
    "\t\t<Node node_file=\"%s\" map_file=\"%s\" param_file=\"%s\" inquiry_file=\"%s\"/>\n";
inline constexpr const char* kInquiryView = "\t<INQUIRY_VIEW>\n";
inline constexpr const char* kInquiryViewEnd = "\t</INQUIRY_VIEW>\n";
inline constexpr const char* kItem = "\t\t<Item Model=\"%s\" Part_Num=\"%s\" amount=\"%d\"/>\n";
inline constexpr const char* kNodeView = "\t<NODE_VIEW>\n";
inline constexpr const char* kNodeViewEnd = "\t</NODE_VIEW>\n";
// name is written unescaped, so it must be one of the fixed captions below; value is escaped.
inline constexpr const char* kNodeRow = "\t\t<Node name=\"%s\" value=\"%s\" />\n";
inline constexpr const char* kImageView = "\t<IMAGE_VIEW>\n";
inline constexpr const char* kImageViewEnd = "\t</IMAGE_VIEW>\n";
// number counts the picture files from 1.
inline constexpr const char* kImageFile = "\t\t<File number=\"%d\" name=\"%s\" />\n";
// All three take text, and Length is the summed dimension value formatted by the caller.
inline constexpr const char* kDimension = "\t\t<Dimension Height=\"%s\" Width=\"%s\" Length=\"%s\"/>\n";
inline constexpr const char* kMapView = "\t<MAP_VIEW>\n";
inline constexpr const char* kMapViewEnd = "\t</MAP_VIEW>\n";
inline constexpr const char* kMapAdapter = "\t\t<NA_IO name=\"%s\" model=\"%s\">\n";
inline constexpr const char* kMapAdapterEnd = "\t\t</NA_IO>\n";
inline constexpr const char* kMapModule = "\t\t<IO name=\"%s\" model=\"%s\">\n";
inline constexpr const char* kMapModuleEnd = "\t\t</IO>\n";
// An input channel fills the two Input attributes and leaves the Output ones empty; an output
// channel does the reverse.
inline constexpr const char* kChannel =
    "\t\t\t<Channel type=\"%s\" channel_num=\"%d\" size=\"%d\" InputWordAddr=\"%s\" InputBitAddr=\"%s\" "
    "OutputWordAddr=\"%s\" OutputBitAddr=\"%s\"/>\n";
inline constexpr const char* kParameterView = "\t<PARAMETER_VIEW>\n";
inline constexpr const char* kParameterViewEnd = "\t</PARAMETER_VIEW>\n";
// Module parameters reuse kMapModule and kMapModuleEnd instead of a tag of their own.
inline constexpr const char* kParaAdapter = "\t\t<NA_PARA name=\"%s\" model=\"%s\">\n";
inline constexpr const char* kParaAdapterEnd = "\t\t</NA_PARA>\n";
inline constexpr const char* kPara = "\t\t\t<Para name=\"%s\" value=\"%s\" />\n";
// Captions of the node file's fixed rows, in the order NodeContent writes them.
inline constexpr const char* kNodeName = "Node Name";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kCommunication = "Communication";
inline constexpr const char* kInputMode = "Input mode";
inline constexpr const char* kOutputMode = "Output mode";
}  // namespace kestrion::docfmt

namespace kestrion::doccode {
// Reported when the adapter export cannot write its main file.
inline constexpr int kCannotOpenMainFile = -1003;
inline constexpr int kCannotRun = -1009;
inline constexpr int kCannotLoadPicture = -1016;
inline constexpr int kCannotSaveInquiry = -1035;
// The address map export reports a failed save as the order list does.
inline constexpr int kCannotSaveAddressMap = kCannotSaveInquiry;
inline constexpr int kNoHelpLink = -1036;
// Logged together with the failure boxes of the two documentation commands.
inline constexpr int kProjectDocFailed = -1040;
inline constexpr int kAdapterDocFailed = -1041;
}  // namespace kestrion::doccode
