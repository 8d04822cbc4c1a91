// Turns the documentation file set into the report document: cover, project
// overview, one chapter per station and the project order list.
#pragma once

#include "report/document.h"
#include "report/file_set.h"

namespace kestrion::report {

// Cover and bookmarks belong to the printed report; the workbook export
// leaves both out.
enum class ReportTarget { Print, Workbook };

class ReportBuilder {
 public:
  ReportBuilder(ReportKind kind, ReportTarget target);

  Document Build(const ReportData& data) const;

 private:
  Section Cover(const ReportData& data) const;
  Section ProjectOverview(const ReportData& data) const;
  void AddStationChapter(const StationData& station, int number, const ReportData& data,
                         Document& document) const;
  Section ProjectInquiry(const ReportData& data) const;
  Section MakeSection(std::string heading, std::vector<std::string> bookmark) const;

  ReportKind kind_;
  ReportTarget target_;
  std::string report_title_;
};

// "%s\\RNA.bmp" for a model that begins with "R", else "%s\\NA.bmp".
std::filesystem::path AdapterPicturePath(const std::filesystem::path& picture_folder,
                                         const std::string& model);

}  // namespace kestrion::report
