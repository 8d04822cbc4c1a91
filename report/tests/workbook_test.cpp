// The workbook export and its post-processing: chapter sheets take in their
// continuation sheets.
#include <gtest/gtest.h>

#include <unistd.h>

#include "report/texts.h"
#include "report/workbook.h"
#include "report/xlsx_writer.h"

namespace kestrion::report {
namespace {

// The text ExportPages writes in the last used row and MergeContinuationSheets looks for.
const char* const kMarker = text::kWorkbookPageMarker;

// Builds a sheet with an optional bold heading in A1 at the workbook heading size, then each text
// one row further down column 1.
Worksheet Sheet(const std::string& name, std::vector<std::string> column1, const std::string& heading = "") {
  Worksheet sheet;
  sheet.name = name;
  int row = 1;
  if (!heading.empty()) sheet.Set(row++, 1, {heading, kWorkbookHeadingFontSize, true, std::nullopt});
  for (const std::string& text : column1) sheet.Set(row++, 1, TextCell(text));
  return sheet;
}

std::vector<std::string> Column1(const Worksheet& sheet) {
  std::vector<std::string> texts;
  for (int row = 1; row <= sheet.LastUsedRow(); ++row) {
    const WorkbookCell* cell = sheet.At(row, 1);
    texts.push_back(cell ? cell->text : "<none>");
  }
  return texts;
}

std::vector<std::string> Names(const Workbook& workbook) {
  std::vector<std::string> names;
  for (const Worksheet& sheet : workbook.sheets) names.push_back(sheet.name);
  return names;
}

// Sheet1 and Sheet4 open chapters through their large A1 headings; Sheet2 and Sheet3 have none and
// are continuations. Sheet1's marker is in row 4, so Sheet2's rows above its marker land in rows 4
// and 5 and Sheet3's c1 in row 6; the markers are gone and each chapter sheet takes its heading as
// name.
TEST(MergeContinuationSheetsTest, ContinuationsArePastedAtTheMarkerAndRemoved) {
  Workbook workbook;
  workbook.sheets = {Sheet("Sheet1", {"a1", "a2", kMarker}, "2.1.2. Address Map"),
                     Sheet("Sheet2", {"b1", "b2", kMarker}), Sheet("Sheet3", {"c1", kMarker}),
                     Sheet("Sheet4", {"x", kMarker}, "2.1.3. Parameters")};
  // A cell outside column 1 moves with its row: Sheet2 row 2 becomes row 5.
  workbook.sheets[1].Set(2, 3, TextCell("b2 column 3"));
  const Workbook merged = MergeContinuationSheets(std::move(workbook));
  EXPECT_EQ(Names(merged), (std::vector<std::string>{"2.1.2. Address Map", "2.1.3. Parameters"}));
  EXPECT_EQ(Column1(merged.sheets[0]),
            (std::vector<std::string>{"2.1.2. Address Map", "a1", "a2", "b1", "b2", "c1"}));
  ASSERT_NE(merged.sheets[0].At(5, 3), nullptr);
  EXPECT_EQ(merged.sheets[0].At(5, 3)->text, "b2 column 3");
}

// Sheet2's marker is in row 1, so nothing above it is pasted; the chapter keeps its own marker,
// and "late", below the marker, goes with the sheet.
TEST(MergeContinuationSheetsTest, MarkerInRowOneAddsNothingButTheSheetGoes) {
  Workbook workbook;
  workbook.sheets = {Sheet("Sheet1", {"a1", kMarker}, "1. Project Overview"), Sheet("Sheet2", {kMarker, "late"})};
  const Workbook merged = MergeContinuationSheets(std::move(workbook));
  ASSERT_EQ(merged.sheets.size(), 1u);
  EXPECT_EQ(Column1(merged.sheets[0]), (std::vector<std::string>{"1. Project Overview", "a1", kMarker}));
}

// A sheet counts as a chapter only by a large A1 font, so Sheet1 and Sheet2 before Sheet3 are kept
// unmerged under their own names.
TEST(MergeContinuationSheetsTest, SheetsBeforeTheFirstChapterStayUnchanged) {
  Workbook workbook;
  workbook.sheets = {Sheet("Sheet1", {"lead", kMarker}), Sheet("Sheet2", {"small", kMarker}),
                     Sheet("Sheet3", {kMarker}, "1. Project Overview")};
  workbook.sheets[1].Set(1, 1, {"small", 13, false, std::nullopt});   // 13 points does not open a chapter
  const Workbook merged = MergeContinuationSheets(std::move(workbook));
  EXPECT_EQ(Names(merged), (std::vector<std::string>{"Sheet1", "Sheet2", "1. Project Overview"}));
  EXPECT_EQ(Column1(merged.sheets[0]), (std::vector<std::string>{"lead", kMarker}));
  EXPECT_EQ(Column1(merged.sheets[1]), (std::vector<std::string>{"small", kMarker}));
}

// All 60 continuations after one chapter are pasted in order, one row each.
TEST(MergeContinuationSheetsTest, SixtyContinuationsAllArrive) {
  Workbook workbook;
  workbook.sheets.push_back(Sheet("Sheet1", {"row 0", kMarker}, "2.1.2. Address Map"));
  std::vector<std::string> expected = {"2.1.2. Address Map", "row 0"};
  for (int i = 1; i <= 60; ++i) {
    workbook.sheets.push_back(Sheet("Sheet" + std::to_string(i + 1), {"row " + std::to_string(i), kMarker}));
    expected.push_back("row " + std::to_string(i));
  }
  const Workbook merged = MergeContinuationSheets(std::move(workbook));
  ASSERT_EQ(merged.sheets.size(), 1u);
  EXPECT_EQ(Column1(merged.sheets[0]), expected);
}

TEST(MergeContinuationSheetsTest, WithoutMarkersEverythingIsAppended) {
  // A chapter sheet without a marker row takes its continuations after its
  // last used row; a continuation without one gives all its rows, however many.
  Workbook workbook;
  // Sheet1 ends at row 2 without a marker, so Sheet2's rows 1 to 150 land at 3 to 152 and Sheet3's
  // only row at 153.
  workbook.sheets = {Sheet("Sheet1", {"a1"}, "2.1.3. Parameters"), Sheet("Sheet2", {}), Sheet("Sheet3", {})};
  for (int row = 1; row <= 150; ++row) workbook.sheets[1].Set(row, 2, TextCell(std::to_string(row)));
  workbook.sheets[2].Set(1, 1, TextCell("last"));
  const Workbook merged = MergeContinuationSheets(std::move(workbook));
  const Worksheet& chapter = merged.sheets.at(0);
  EXPECT_EQ(chapter.At(3, 2)->text, "1");
  EXPECT_EQ(chapter.At(152, 2)->text, "150");
  EXPECT_EQ(chapter.At(153, 1)->text, "last");
}

// Sheet2's row 1 has a height and a picture; with the chapter's marker in row 3, both move to row
// 3. The picture in row 3, below Sheet2's marker in row 2, is dropped with that row.
TEST(MergeContinuationSheetsTest, PicturesAndRowHeightsMoveWithTheirRows) {
  Workbook workbook;
  workbook.sheets = {Sheet("Sheet1", {"a1", kMarker}, "2.1.1. Image View"), Sheet("Sheet2", {"", kMarker, ""})};
  workbook.sheets[1].row_heights[1] = 200;
  workbook.sheets[1].pictures.push_back({1, 1, "/x/station_01.bmp", {600, 300}, 0.5});
  workbook.sheets[1].pictures.push_back({3, 1, "/x/after_marker.bmp", {10, 10}, 1});
  const Workbook merged = MergeContinuationSheets(std::move(workbook));
  const Worksheet& chapter = merged.sheets.at(0);
  ASSERT_EQ(chapter.pictures.size(), 1u);
  EXPECT_EQ(chapter.pictures[0].row, 3);
  EXPECT_EQ(chapter.pictures[0].file, "/x/station_01.bmp");
  EXPECT_EQ(chapter.row_heights.at(3), 200);
}

// Characters Excel forbids in sheet names become underscores; names are cut to 31 characters
// counted as UTF-8 characters, so 40 three-byte characters leave 93 bytes; an empty name becomes a
// single underscore.
TEST(WorksheetNameTest, KeepsExcelsRules) {
  EXPECT_EQ(WorksheetName("2.10.4. Inquiry"), "2.10.4. Inquiry");
  EXPECT_EQ(WorksheetName("a/b\\c[d]e:f*g?h"), "a_b_c_d_e_f_g_h");
  EXPECT_EQ(WorksheetName(std::string(40, 'x')), std::string(31, 'x'));
  const std::string korean = "포";   // three bytes, one character
  std::string long_korean;
  for (int i = 0; i < 40; ++i) long_korean += korean;
  EXPECT_EQ(WorksheetName(long_korean).size(), 31 * korean.size());
  EXPECT_EQ(WorksheetName(""), "_");
}

// One table with a grouped header, Word and Bit under Input and Name alone, then a group row and
// two data rows, white and yellow.
Document SmallDocument() {
  Document document;
  Section section;
  section.heading = "1. Project Overview";
  TableBlock table;
  table.columns = {{"Word", "Input", 1}, {"Bit", "Input", 1}, {"Name", "", 1}};
  table.rows.push_back({TableRow::Kind::Group, {"Line 1"}, Shade::None, false, {}});
  table.rows.push_back({TableRow::Kind::Data, {"0x0000/00", "0x0000", "x"}, Shade::White, false, {}});
  table.rows.push_back({TableRow::Kind::Data, {"0x0001/00", "0x0010", "y"}, Shade::Yellow, false, {}});
  section.blocks.push_back(std::move(table));
  document.sections.push_back(std::move(section));
  return document;
}

TEST(ExportPagesTest, HeadingInA1AloneAboveThirteenPointsAndMarkerLast) {
  const Document document = SmallDocument();
  // The workbook layout is exported page by page into sheets.
  const Workbook workbook = ExportPages(document, LayOutDocument(document, LayoutStyle::Workbook));
  ASSERT_EQ(workbook.sheets.size(), 1u);
  const Worksheet& sheet = workbook.sheets[0];
  EXPECT_EQ(sheet.At(1, 1)->text, "1. Project Overview");
  // Every cell but A1 must stay at or below the chapter size.
  EXPECT_GT(sheet.At(1, 1)->font_size, kChapterFontSize);
  for (const auto& [row, cells] : sheet.rows) {
    for (const auto& [column, cell] : cells) {
      if (row != 1 || column != 1) {
        EXPECT_LE(cell.font_size, kChapterFontSize) << row << "," << column;
      }
    }
  }
  // Row 2 holds the group caption and row 3 the column captions; row 4 is the table's group row
  // and rows 5 and 6 its data.
  EXPECT_EQ(sheet.At(2, 1)->text, "Input");   // grouped header: group row, then captions
  EXPECT_EQ(sheet.At(3, 2)->text, "Bit");
  EXPECT_EQ(sheet.At(4, 1)->text, "Line 1");
  // White data rows are filled FFFFFF and yellow ones FFFFC0.
  EXPECT_EQ(sheet.At(5, 1)->fill, 0xFFFFFFu);
  EXPECT_EQ(sheet.At(6, 3)->fill, 0xFFFFC0u);
  // The marker closes the sheet in its last used row.
  EXPECT_EQ(sheet.At(sheet.LastUsedRow(), 1)->text, kMarker);
}

TEST(WriteXlsxTest, AFailedWriteLeavesNoFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pagewright_no_such_folder";
  std::filesystem::remove_all(folder);
  Workbook workbook;
  workbook.sheets.push_back(Sheet("Sheet1", {"a"}));
  // The target folder does not exist, so writing fails; the error is set and nothing is created,
  // the folder included.
  const XlsxResult result = WriteXlsx(workbook, folder / "out.xlsx", nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace kestrion::report
