// The pagewright program run on the documentation file set, headless: the
// PDF's text, pages and outline through poppler, the workbook through openpyxl.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <fstream>

#include "fixture_set.h"
#include "report_checks.h"

namespace kestrion::report {
namespace {

using testing::FixtureSet;
using testing::RunTool;
using testing::ToolRun;

// The "PROJECT*<main file>" argument for the fixture set's main file.
QString ProjectArgument(const FixtureSet& set) {
  return QString::fromStdString("PROJECT*" + set.main_file().string());
}

ToolRun Pagewright(const QStringList& arguments) { return RunTool(testing::Pagewright(), arguments); }

// "Page 1 of" is matched without its total here; the totals are checked separately against the
// page count.
const std::vector<std::string> kProjectHeadings = {
    "Varnex Project Report", "Page 1 of",          "1. Project Overview", "2.1. Node Overview",
    "2.1.1. Image View",     "2.1.2. Address Map", "2.1.3. Parameters",   "2.1.4. Inquiry",
    "2.2. Node Overview",    "2.2.1. Image View",  "2.2.2. Address Map",  "2.2.3. Parameters",
    "2.2.4. Inquiry",        "3. Project Inquiry"};

TEST(PagewrightPdfTest, HeadingsInOrderFooterKoreanTextAndOutline) {
  FixtureSet set;
  const std::filesystem::path pdf = set.root() / "report.pdf";
  const ToolRun run = Pagewright({"--pdf", QString::fromStdString(pdf.string()), ProjectArgument(set)});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const int pages = testing::PdfPageCount(pdf);
  // More than one page makes the first and the last footer different texts.
  ASSERT_GT(pages, 1);
  const std::string text = testing::PdfText(pdf);
  std::string missing;
  EXPECT_TRUE(testing::InOrder(text, kProjectHeadings, &missing)) << "missing or out of order: " << missing;
  EXPECT_NE(text.find("Page 1 of " + std::to_string(pages)), std::string::npos);
  EXPECT_NE(text.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos);
  EXPECT_NE(text.find(testing::kKoreanStationName), std::string::npos);

  const std::vector<std::string> outline = testing::PdfOutline(pdf);
  // Thirteen entries: the root bookmark plus the twelve chapters.
  ASSERT_EQ(outline.size(), 13u);
  EXPECT_EQ(outline[0], "0|1|Project Report");
  EXPECT_EQ(outline[1].substr(0, 2), "1|");
  EXPECT_NE(outline[1].find("|1. Project Overview"), std::string::npos);
  // Entry 3 is the third-level heading 2.1.1, so it is expected at depth 2.
  EXPECT_NE(outline[3].find("2|"), std::string::npos);
  EXPECT_NE(outline[3].find("|2.1.1. Image View"), std::string::npos);
  // The last chapter sits at depth 1 and points at the last page.
  EXPECT_EQ(outline[12], "1|" + std::to_string(pages) + "|3. Project Inquiry");
}

TEST(PagewrightPdfTest, AdapterReport) {
  FixtureSet set;
  // An adapter main file: the same station set without the overview and the project order list.
  const std::filesystem::path main_file = set.docs() / "na20260312 143005_027.xml";
  // A main file whose PROJECT_VIEW is empty and whose NODE_SUB, with an empty prj_inquiry, names
  // one node's four files from the fixture set; its path attributes point at the set's picture and
  // documentation folders.
  std::ofstream(main_file) << "<?xml version=\"1.0\"?>\n<PROJECT name=\"Plant A\" Date=\"03/12/2026\" "
                              "BusType=\"Modbus TCP\" path=\""
                           << set.images().string() << "\" >\n\t<PROJECT_VIEW>\n\t</PROJECT_VIEW>\n"
                           << "\t<NODE_SUB path=\"" << set.docs().string() << "\" prj_inquiry=\"\">\n"
                           << "\t\t<Node node_file=\"prj20260312 143005_027node1.xml\" "
                              "map_file=\"prj20260312 143005_027map1.xml\" "
                              "param_file=\"prj20260312 143005_027param1.xml\" "
                              "inquiry_file=\"prj20260312 143005_027inquiry1.xml\"/>\n"
                           << "\t</NODE_SUB>\n</PROJECT>\n";
  const std::filesystem::path pdf = set.root() / "adapter.pdf";
  // The "NA*" prefix asks for the adapter report instead of the project report.
  const ToolRun run =
      Pagewright({"--pdf", QString::fromStdString(pdf.string()), QString::fromStdString("NA*" + main_file.string())});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string text = testing::PdfText(pdf);
  std::string missing;
  // Without the overview chapter the station chapters are numbered from 1.1.
  EXPECT_TRUE(testing::InOrder(text,
                               {"Varnex Network Adapter Report", "1.1. Node Overview", "1.1.1. Image View",
                                "1.1.2. Address Map", "1.1.3. Parameters", "1.1.4. Inquiry"},
                               &missing))
      << missing;
  // Neither project-only chapter may appear anywhere in the adapter report.
  EXPECT_EQ(text.find("Project Overview"), std::string::npos);
  EXPECT_EQ(text.find("Project Inquiry"), std::string::npos);
  // The root bookmark carries the adapter report's title and points at page 1.
  EXPECT_EQ(testing::PdfOutline(pdf).front(), "0|1|Network Adapter Report");
}

TEST(PagewrightXlsxTest, OneSheetPerChapterWithHeadingFontAndFills) {
  FixtureSet set;
  const std::filesystem::path xlsx = set.root() / "report.xlsx";
  const ToolRun run = Pagewright({"--xlsx", QString::fromStdString(xlsx.string()), ProjectArgument(set)});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const QJsonObject book = testing::ReadWorkbook(xlsx);
  const QJsonArray sheets = book["sheets"].toArray();
  std::vector<std::string> names;
  for (const QJsonValue& sheet : sheets) names.push_back(sheet["name"].toString().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"1. Project Overview", "2.1. Node Overview", "2.1.1. Image View",
                                             "2.1.2. Address Map", "2.1.3. Parameters", "2.1.4. Inquiry",
                                             "2.2. Node Overview", "2.2.1. Image View", "2.2.2. Address Map",
                                             "2.2.3. Parameters", "2.2.4. Inquiry", "3. Project Inquiry"}));
  bool korean_found = false;
  for (const QJsonValue& sheet : sheets) {
    // Streaming the sheet name makes a failure say which sheet broke the font rule.
    EXPECT_GT(sheet["a1_size"].toDouble(), 13) << sheet["name"].toString().toStdString();
    EXPECT_LE(sheet["other_max_size"].toDouble(), 13) << sheet["name"].toString().toStdString();
    for (const QJsonValue& row : sheet["rows"].toArray()) {
      for (const QJsonValue& cell : row.toArray()) {
        korean_found |= cell.toArray()[0].toString().toStdString() == testing::kKoreanStationName;
      }
    }
  }
  EXPECT_TRUE(korean_found);

  // Overview: header, adapter row, then module rows grey, white, grey.
  const QJsonArray overview = sheets[0]["rows"].toArray();
  EXPECT_EQ(overview[2].toArray()[1].toArray()[0].toString(), "Line 1");
  // Cell [1][1] is the fill colour: grey for row 3, white for row 4.
  EXPECT_EQ(overview[3].toArray()[1].toArray()[1].toString(), "FFE0E0E0");
  EXPECT_EQ(overview[4].toArray()[1].toArray()[1].toString(), "FFFFFFFF");
  // Address map: after the heading, two header rows and the first group row,
  // the channel rows alternate white and yellow.
  const QJsonArray map = sheets[3]["rows"].toArray();
  // Rows 4 and 6 are two rows apart, so they must carry the two alternating fills.
  EXPECT_EQ(map[4].toArray()[1].toArray()[1].toString(), "FFFFFFFF");
  EXPECT_EQ(map[6].toArray()[1].toArray()[1].toString(), "FFFFFFC0");
  // The workbook must hold pictures, and every one of them must be stored under a .png name.
  EXPECT_FALSE(book["media"].toArray().isEmpty());   // the pictures, as PNG
  for (const QJsonValue& media : book["media"].toArray()) EXPECT_TRUE(media.toString().endsWith(".png"));
}

TEST(PagewrightCommandLineTest, RefusalsAndFailures) {
  FixtureSet set;
  const std::filesystem::path existing = set.root() / "existing.xlsx";
  // A file that the --xlsx case must refuse to overwrite; its content is checked again at the end.
  std::ofstream(existing) << "keep me";

  struct Case {
    QStringList arguments;
    int exit_code;
    std::string message;
  };
  // Each case gives arguments, the expected exit code and a text that must appear in standard
  // error: 2 for a bad command line, 1 for a refused or failed run.
  const std::vector<Case> cases = {
      {{"--pdf", QString::fromStdString((set.root() / "a.pdf").string()), "PROJECT*a*b"}, 2,
       "[Bug] Caller's arguments count are not two. Count: 3"},
      {{"--xlsx", QString::fromStdString(existing.string()), ProjectArgument(set)}, 1,
       "already exist same file name."},
      {{"--pdf", QString::fromStdString((set.root() / "b.pdf").string()),
        QString::fromStdString("PROJECT*" + (set.docs() / "missing.xml").string())},
       1, "Cannot open the file. Check if the file exists or using."},
      {{"--pdf"}, 2, "--pdf needs a file name"},
  };
  // Messages are matched as substrings, so extra text around them does not fail a case.
  for (const Case& c : cases) {
    const ToolRun run = Pagewright(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments.join(' ').toStdString();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  std::ifstream kept(existing);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  // The refused run must leave the existing file's content as it was.
  EXPECT_EQ(content, "keep me");
  // A run whose main file is missing must not leave a PDF behind.
  EXPECT_FALSE(std::filesystem::exists(set.root() / "b.pdf"));
}

}  // namespace
}  // namespace kestrion::report
