/*
 * Runs one report: RunReport loads the file set, builds and lays out the print document, and keeps
 * it in a shared PrintedReport for the preview. It then writes the PDF and the workbook, each only
 * if the request names a file, in that order, and stops at the first failure with a message. The
 * PDF is painted page by page into memory, given its outline from the same document and layout,
 * and only then written to disk through WriteFileAtomically. The workbook is built again from the
 * loaded data with its own target and layout style.
 */
#include "report_job.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>

#include "core/atomic_file.h"
#include "core/file_reports.h"
#include "core/text.h"
#include "page_painter.h"
#include "report/pdf_outline.h"
#include "report/report_builder.h"
#include "report/workbook.h"
#include "report/xlsx_writer.h"

namespace kestrion::report {
namespace {

// The cause, a fixed file-write error code and the file name, filled into the shared save-failure
// box text.
std::string SaveFailure(const std::filesystem::path& file, const std::string& cause) {
  return StrFormat(filemsg::kSaveFailedBox, cause.c_str(), kFileWriteErrorCode, file.string().c_str());
}

// The pages as a PDF file in memory; empty when the writer failed.
QByteArray PaintPdf(const Document& document, const PageLayout& layout, PictureCache& pictures) {
  // Room for a typical page up front: growing an 11 MB buffer step by step
  // costs more than writing it.
  constexpr qsizetype kBytesPerPage = 32 * 1024;
  QByteArray bytes;
  // For example, 40 pages reserve 40 × 32 KiB = 1280 KiB before painting starts.
  bytes.reserve(static_cast<qsizetype>(layout.pages.size()) * kBytesPerPage);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in an inner scope so that it is gone before bytes is returned.
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one device unit is one PDF point, and with zero margins the origin is the sheet's
    // corner, which is what UsePoints and the outline's page height rely on.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Pagewright"));
    writer.setTitle(QString::fromStdString(document.report_title));
    QPainter painter;
    // An empty array is the only failure signal; WritePdf turns it into "could not start".
    if (!painter.begin(&writer)) return {};
    PagePainter::UsePoints(painter);
    const PagePainter pages(document, layout, pictures);
    for (size_t p = 0; p < layout.pages.size(); ++p) {
      // A new page goes before every page but the first, so N layout pages give exactly N PDF
      // pages with no blank one in front.
      if (p > 0) writer.newPage();
      pages.Paint(painter, p);
    }
    painter.end();
  }
  return bytes;
}

}  // namespace

bool WritePdf(const Document& document, const PageLayout& layout, PictureCache& pictures,
              const std::filesystem::path& file, std::string* error) {
  const QByteArray painted = PaintPdf(document, layout, pictures);
  if (painted.isEmpty()) {
    *error = "the PDF writer could not start";
    return false;
  }
  std::string pdf = painted.toStdString();
  // The outline's error text gets a "bookmarks: " prefix so the message tells which step failed.
  if (!AppendPdfOutline(pdf, BuildOutline(document, layout), layout.geometry.height, error)) {
    *error = "bookmarks: " + *error;
    return false;
  }
  // Nothing reaches the target path before painting and the outline have both succeeded.
  const FileWriteResult written = WriteFileAtomically(file, pdf);
  if (!written.ok) *error = written.error_text;
  return written.ok;
}

bool WriteWorkbook(const ReportData& data, ReportKind kind, PictureCache& pictures,
                   const std::filesystem::path& file, std::string* error) {
  // The print document is not reused here: the Workbook target and layout style can give different
  // blocks and pages.
  const Document document = ReportBuilder(kind, ReportTarget::Workbook).Build(data);
  const PageLayout layout = LayOutDocument(document, LayoutStyle::Workbook);
  // Continuation sheets are merged so that a chapter running over several pages ends up on a
  // single sheet.
  const Workbook workbook = MergeContinuationSheets(ExportPages(document, layout));
  const XlsxResult result =
      WriteXlsx(workbook, file, [&pictures](const std::filesystem::path& picture) { return pictures.Png(picture); });
  if (!result.ok) *error = result.error;
  return result.ok;
}

ReportOutcome RunReport(const ReportRequest& request, PictureCache& pictures) {
  ReportOutcome outcome;
  const LoadResult loaded = LoadReportData(request.main_file);
  // On a failed load, printed stays null and ok stays false; the message is the open-failed box
  // for the failed file, a newline, then the reason.
  if (!loaded.data) {
    outcome.message = StrFormat(filemsg::kOpenFailedBox, loaded.failed_file.c_str()) + "\n" + loaded.error;
    return outcome;
  }
  auto printed = std::make_shared<PrintedReport>();
  printed->document = ReportBuilder(request.kind, ReportTarget::Print).Build(*loaded.data);
  printed->layout = LayOutDocument(printed->document, LayoutStyle::Print);
  // printed is set before any file is written, so a failed PDF or workbook still leaves the
  // laid-out report in the outcome.
  outcome.printed = printed;

  std::string error;
  // A PDF failure returns here, before the workbook is tried.
  if (request.pdf && !WritePdf(printed->document, printed->layout, pictures, *request.pdf, &error)) {
    outcome.message = SaveFailure(*request.pdf, error);
    return outcome;
  }
  if (request.workbook && !WriteWorkbook(*loaded.data, request.kind, pictures, *request.workbook, &error)) {
    outcome.message = SaveFailure(*request.workbook, error);
    return outcome;
  }
  // ok also holds when neither file was asked for: the run then only lays out the report.
  outcome.ok = true;
  return outcome;
}

}  // namespace kestrion::report
