// One run of the report: read the file set, lay out the printed report and
// write the PDF file and the workbook that were asked for. Runs on any
// thread; the windows only start it and look at its result.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "picture_cache.h"
#include "report/document.h"
#include "report/file_set.h"
#include "report/page_layout.h"

namespace kestrion::report {

struct ReportRequest {
  ReportKind kind = ReportKind::Project;
  std::filesystem::path main_file;
  std::optional<std::filesystem::path> pdf;
  std::optional<std::filesystem::path> workbook;
};

// The printed report, kept for the preview.
struct PrintedReport {
  Document document;
  PageLayout layout;
};

struct ReportOutcome {
  bool ok = false;
  std::string message;   // what went wrong, for a box or standard error
  std::shared_ptr<const PrintedReport> printed;
};

ReportOutcome RunReport(const ReportRequest& request, PictureCache& pictures);

// The PDF file of a laid-out report, with its bookmarks as the PDF outline.
bool WritePdf(const Document& document, const PageLayout& layout, PictureCache& pictures,
              const std::filesystem::path& file, std::string* error);

// The workbook: one worksheet per chapter.
bool WriteWorkbook(const ReportData& data, ReportKind kind, PictureCache& pictures,
                   const std::filesystem::path& file, std::string* error);

}  // namespace kestrion::report
