// The workbook export: one worksheet per page of the workbook layout, then
// the post-processing that merges every chapter's continuation sheets into
// the chapter's first sheet. Rows and columns are counted from 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/document.h"
#include "report/page_layout.h"

namespace kestrion::report {

// A worksheet whose cell A1 is written larger than this opens a chapter.
inline constexpr double kChapterFontSize = 13;
inline constexpr double kWorkbookHeadingFontSize = 16;
inline constexpr double kWorkbookBodyFontSize = 10;

struct WorkbookCell {
  std::string text;
  double font_size = kWorkbookBodyFontSize;
  bool bold = false;
  std::optional<uint32_t> fill;   // 0xRRGGBB
};

// A cell with text in the body font.
inline WorkbookCell TextCell(std::string text) {
  WorkbookCell cell;
  cell.text = std::move(text);
  return cell;
}

struct WorkbookPicture {
  int row = 1;
  int column = 1;
  std::filesystem::path file;
  PictureSize size;
  double scale = 1;
};

struct Worksheet {
  std::string name;
  std::map<int, std::map<int, WorkbookCell>> rows;
  std::map<int, double> row_heights;   // points
  std::vector<WorkbookPicture> pictures;

  const WorkbookCell* At(int row, int column) const;
  void Set(int row, int column, WorkbookCell cell);
  // The last row that holds a cell, a height or a picture; 0 for an empty sheet.
  int LastUsedRow() const;
};

struct Workbook {
  std::vector<Worksheet> sheets;
};

// One worksheet per page, named "Sheet1", "Sheet2", ...; each page ends with
// the marker row (the footer's three blanks in column 1).
Workbook ExportPages(const Document& document, const PageLayout& layout);

// The post-processing, as a pure function:
// - a sheet whose A1 is larger than 13 points opens a chapter and is named
//   after that text;
// - sheets before the first chapter stay as they are;
// - every later sheet is a continuation: its rows above its marker row (all
//   of them when it has none) are pasted into the chapter sheet at the
//   chapter's marker row, or after its last used row when it has none, and
//   the sheet is removed.
Workbook MergeContinuationSheets(Workbook workbook);

// A text made into a valid worksheet name: at most 31 characters, none of
// []:*?/\ (replaced by "_").
std::string WorksheetName(const std::string& text);

}  // namespace kestrion::report
