// Every text Pagewright shows or writes, kept once so that code and tests use
// the same literals.
#pragma once

namespace kestrion::report::text {

// Options window.
inline constexpr const char* kOptionsCaption = "Kestrion Documentation";
inline constexpr const char* kMakePdf = "Make PDF file";
inline constexpr const char* kViewPdf = "View PDF file";
inline constexpr const char* kMakeExcel = "Make Excel file";
inline constexpr const char* kViewExcel = "View Excel file";
inline constexpr const char* kSelectFile = "...";
inline constexpr const char* kMakeReport = "Make Report";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kPdfFilter = "pdf (*.pdf)";
// Workbooks are written as .xlsx, so the dialog offers that.
inline constexpr const char* kExcelFilter = "xlsx (*.xlsx)";

// Boxes.
inline constexpr const char* kArgumentCount = "[Bug] Caller's arguments count are not two. Count: ";
// DecideMakeReport adds this box when PDF is ticked with no file name; any box keeps the window
// open instead of starting.
inline constexpr const char* kNoPdfName = "Not select PDF file name";
// Added when Excel is ticked, a name is set, and the file_exists callback reports that file
// present.
inline constexpr const char* kWorkbookExists = "already exist same file name.";
// Added when Excel is ticked with an empty file name.
inline constexpr const char* kNoExcelName = "Not select Excel file name";
inline constexpr const char* kNoPdfViewer = "Not find Acrobat Reader.";
// Holds a printf-style %s, so it must be formatted before it is shown.
inline constexpr const char* kNoWorkbookViewer = "Cannot open the workbook. No program opens %s.";

// Preview window.
inline constexpr const char* kPreviewCaption = "Varnex documentation - Kestrion";

// Report structure.
inline constexpr const char* kKindProject = "PROJECT";
// ParseReportArgument compares the first argument part only with kKindProject, ignoring case.
// Every other value gives ReportKind::Adapter.
inline constexpr const char* kKindAdapter = "NA";
inline constexpr const char* kProjectCoverTitle = "Varnex Project Report";
inline constexpr const char* kAdapterCoverTitle = "Varnex Network Adapter Report";
inline constexpr const char* kProjectReportTitle = "Project Report";
inline constexpr const char* kAdapterReportTitle = "Network Adapter Report";
inline constexpr const char* kProjectOverview = "1. Project Overview";
inline constexpr const char* kProjectInquiry = "3. Project Inquiry";
inline constexpr const char* kNodeOverview = "Node Overview";
inline constexpr const char* kImageView = "Image View";
inline constexpr const char* kAddressMap = "Address Map";
inline constexpr const char* kParameters = "Parameters";
inline constexpr const char* kInquiry = "Inquiry";
// The project prefix 2. places station chapters between kProjectOverview (1.) and kProjectInquiry
// (3.).
inline constexpr const char* kProjectChapterPrefix = "2.";
inline constexpr const char* kAdapterChapterPrefix = "1.";

// Captions.
inline constexpr const char* kProjectName = "Project Name";
inline constexpr const char* kDate = "Date";
inline constexpr const char* kBusType = "Bus Type";
inline constexpr const char* kName = "Name";
inline constexpr const char* kModel = "Model";
inline constexpr const char* kNo = "No";
inline constexpr const char* kNoDot = "No.";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kDimension = "Dimension (Width x Height x Length) :";
inline constexpr const char* kType = "Type";
// The leading blank lets this follow a number directly, so "8" becomes "8 Ch".
inline constexpr const char* kChannel = " Ch";
inline constexpr const char* kBitSize = "Bit Size";
inline constexpr const char* kInput = "Input";
inline constexpr const char* kOutput = "Output";
inline constexpr const char* kWord = "Word";
inline constexpr const char* kBit = "Bit";
inline constexpr const char* kValue = "Value";
inline constexpr const char* kPartNumber = "Part Number";
inline constexpr const char* kQuantity = "Quantity";

// Page footer, and the footer of exported workbook pages that marks where a
// page's content ends.
inline constexpr const char* kPageFooter = "Page %d of %d";
// Each page ends with this text in column 1. MergeContinuationSheets pastes only the rows above
// it, so changing it moves where every page's content is cut.
inline constexpr const char* kWorkbookPageMarker = "   ";

// Pictures.
inline constexpr const char* kAdapterPicture = "NA.bmp";
inline constexpr const char* kRemoteAdapterPicture = "RNA.bmp";

}  // namespace kestrion::report::text
