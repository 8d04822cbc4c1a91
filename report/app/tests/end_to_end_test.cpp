// From a project to the customer's report: kestrion-cli writes the
// documentation file set, pagewright turns it into a PDF and a workbook.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <filesystem>

#include "core/text.h"
#include "report_checks.h"

namespace kestrion::report {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ToolRun;

// A non-Latin station name from the fixture project; it must come through unchanged in the PDF
// text and in a workbook cell.
constexpr const char* kKoreanStation = "라인 1";

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart; removing first clears leftovers of an aborted run.
    folder_ = fs::temp_directory_path() / ("pagewright_e2e_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Each test starts from a file set written by the command-line tool's doc command for the
    // two-station fixture project.
    const ToolRun doc = RunTool(QStringLiteral(KESTRION_TEST_DIST "/kestrion-cli"),
                                {"doc", QStringLiteral(DOCS_FIXTURES "/two_stations.kpj"), "--out",
                                 QString::fromStdString(folder_.string())});
    ASSERT_EQ(doc.exit_code, 0) << doc.err;
    // The tool's first output line, trimmed, is taken as the main file's path.
    main_file_ = std::string(Trim(doc.out.substr(0, doc.out.find('\n'))));
    ASSERT_TRUE(fs::exists(main_file_)) << doc.out;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the report program with one output option, its file and the "PROJECT*<main file>"
  // argument.
  ToolRun Pagewright(const char* option, const fs::path& out) const {
    return RunTool(testing::Pagewright(), {option, QString::fromStdString(out.string()),
                                           QString::fromStdString("PROJECT*" + main_file_.string())});
  }

  fs::path folder_;
  fs::path main_file_;
};

// The expected chapter headings in order; they must appear as PDF headings, as outline titles
// below the root, and as sheet names.
const std::vector<std::string> kChapters = {
    "1. Project Overview", "2.1. Node Overview", "2.1.1. Image View", "2.1.2. Address Map",
    "2.1.3. Parameters",   "2.1.4. Inquiry",     "2.2. Node Overview", "2.2.1. Image View",
    "2.2.2. Address Map",  "2.2.3. Parameters",  "2.2.4. Inquiry",     "3. Project Inquiry"};

TEST_F(EndToEndTest, PdfHasEveryHeadingInOrderPageNumbersAndOutline) {
  const fs::path pdf = folder_ / "report.pdf";
  const ToolRun run = Pagewright("--pdf", pdf);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const int pages = testing::PdfPageCount(pdf);
  const std::string text = testing::PdfText(pdf);
  // Cover title and first footer come before the chapters; N in "Page 1 of N" is pdfinfo's page
  // count.
  std::vector<std::string> expected = {"Varnex Project Report", "Page 1 of " + std::to_string(pages)};
  expected.insert(expected.end(), kChapters.begin(), kChapters.end());
  std::string missing;
  EXPECT_TRUE(testing::InOrder(text, expected, &missing)) << "missing or out of order: " << missing;
  EXPECT_NE(text.find(kKoreanStation), std::string::npos);

  std::vector<std::string> titles;
  // Entries read "depth|page|title"; everything after the last bar is the title, so "1|3|1.
  // Project Overview" gives "1. Project Overview".
  for (const std::string& entry : testing::PdfOutline(pdf)) titles.push_back(entry.substr(entry.rfind('|') + 1));
  std::vector<std::string> expected_titles = {"Project Report"};
  expected_titles.insert(expected_titles.end(), kChapters.begin(), kChapters.end());
  EXPECT_EQ(titles, expected_titles);
}

TEST_F(EndToEndTest, WorkbookHasTheChapterSheetsFontsFillsAndKoreanName) {
  const fs::path xlsx = folder_ / "report.xlsx";
  const ToolRun run = Pagewright("--xlsx", xlsx);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const QJsonArray sheets = testing::ReadWorkbook(xlsx)["sheets"].toArray();
  std::vector<std::string> names;
  bool korean_found = false;
  bool yellow_found = false;
  for (const QJsonValue& sheet : sheets) {
    names.push_back(sheet["name"].toString().toStdString());
    // The A1 heading must be larger than 13 points and every other cell at most 13.
    EXPECT_GT(sheet["a1_size"].toDouble(), 13);
    EXPECT_LE(sheet["other_max_size"].toDouble(), 13);
    for (const QJsonValue& row : sheet["rows"].toArray()) {
      for (const QJsonValue& cell : row.toArray()) {
        // Each cell is read back as [text, fill colour].
        korean_found |= cell.toArray()[0].toString().toStdString() == kKoreanStation;
        yellow_found |= cell.toArray()[1].toString() == "FFFFFFC0";
      }
    }
  }
  EXPECT_EQ(names, kChapters);
  EXPECT_TRUE(korean_found);
  EXPECT_TRUE(yellow_found);
  // The first station's address map runs over several pages; all of it ends
  // up on its chapter sheet, with no page marker left inside.
  const QJsonArray map = sheets[3]["rows"].toArray();
  // More than 60 rows shows that the multi-page address map was merged onto one sheet.
  EXPECT_GT(map.size(), 60);
  // The last row is exempt; every row above it must not start with a three-space first cell.
  for (int r = 0; r + 1 < map.size(); ++r) {
    EXPECT_NE(map[r].toArray()[0].toArray()[0].toString(), "   ") << "row " << r + 1;
  }
}

}  // namespace
}  // namespace kestrion::report
