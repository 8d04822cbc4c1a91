/*
 * Maps laid-out pages to worksheets and then folds continuation pages into the sheet of their
 * chapter. ExportPages writes one sheet per page through PageWriter, filling rows from 1 downward
 * and ending each sheet with a marker row. MergeContinuationSheets keeps each sheet that opens a
 * chapter, names it from A1, and pastes the content rows of later sheets into it starting at its
 * marker row. Sheets that come before the first chapter are kept as they are. Worksheet stores
 * sparse cells, row heights and pictures keyed by 1-based row numbers.
 */
#include "report/workbook.h"

#include <algorithm>

#include "report/texts.h"

namespace kestrion::report {
namespace {

using Kind = LayoutItem::Kind;

// A null cell is never a marker.
bool IsMarker(const WorkbookCell* cell) { return cell != nullptr && cell->text == text::kWorkbookPageMarker; }

// First row whose column-1 cell is the marker; 0 when there is none.
int FindMarkerRow(const Worksheet& sheet) {
  for (const auto& [row, cells] : sheet.rows) {
    if (IsMarker(sheet.At(row, 1))) return row;
  }
  return 0;
}

// A missing A1 cell means the sheet continues the previous chapter.
bool OpensChapter(const Worksheet& sheet) {
  const WorkbookCell* a1 = sheet.At(1, 1);
  return a1 != nullptr && a1->font_size > kChapterFontSize;
}

// Rows 1 .. count of source replace the rows of target from first_row on.
void PasteRows(const Worksheet& source, int count, int first_row, Worksheet& target) {
  // offset moves source row 1 to first_row, so first_row 40 puts source rows 1..5 at 40..44. Those
  // target rows and their heights are cleared first.
  const int offset = first_row - 1;
  for (int row = 1; row <= count; ++row) {
    target.rows.erase(row + offset);
    target.row_heights.erase(row + offset);
  }
  for (const auto& [row, cells] : source.rows) {
    if (row <= count) target.rows[row + offset] = cells;
  }
  for (const auto& [row, height] : source.row_heights) {
    if (row <= count) target.row_heights[row + offset] = height;
  }
  // picture is taken by value so that its row can be shifted without touching source.
  for (WorkbookPicture picture : source.pictures) {
    if (picture.row > count) continue;
    picture.row += offset;
    target.pictures.push_back(std::move(picture));
  }
}

// Writes the lines of one page into a worksheet.
class PageWriter {
 public:
  PageWriter(const Document& document, Worksheet& sheet) : document_(document), sheet_(sheet) {}

  // Each item writes at the current row and moves down: headings, text, key-value rows, group rows
  // and pictures take one row, and a table header takes one or two.
  void Write(const LayoutItem& item) {
    const Section& section = document_.sections[item.section];
    switch (item.kind) {
      case Kind::Heading:
        Put(1, {section.heading, kWorkbookHeadingFontSize, true, std::nullopt});
        break;
      case Kind::Text: {
        const auto& block = std::get<TextBlock>(section.blocks[item.block]);
        // The font size is capped at kWorkbookBodyFontSize; smaller sizes are kept.
        Put(1, {block.text, std::min<double>(block.font_size, kWorkbookBodyFontSize), block.bold, std::nullopt});
        break;
      }
      case Kind::KeyValue: {
        const NameValue& row = std::get<KeyValueBlock>(section.blocks[item.block]).rows[item.row];
        // The name goes bold in column 1; Put writes the value in column 2 and then moves to the
        // next row.
        sheet_.Set(row_, 1, {row.name, kWorkbookBodyFontSize, true, std::nullopt});
        Put(2, TextCell(row.value));
        break;
      }
      case Kind::TableHeader:
        WriteHeader(std::get<TableBlock>(section.blocks[item.block]));
        break;
      case Kind::TableRow:
        WriteRow(std::get<TableBlock>(section.blocks[item.block]).rows[item.row], item.height);
        break;
      case Kind::Picture: {
        const Picture& picture = std::get<PictureBlock>(section.blocks[item.block]).pictures[item.row];
        // Standalone pictures use natural_scale 1.0, so they may shrink to fit the row but are
        // never enlarged.
        AddPicture(picture, item.height, 1.0);
        break;
      }
    }
  }

  // Written after the last item of a page; MergeContinuationSheets uses it to find where the
  // content ends.
  void WriteMarker() { Put(1, TextCell(text::kWorkbookPageMarker)); }

 private:
  void Put(int column, WorkbookCell cell) {
    sheet_.Set(row_, column, std::move(cell));
    ++row_;
  }

  // When any column has a group, an extra row above the captions shows each group name once, over
  // the first column of its run: in the address map, Input goes in column 5 and Output in column
  // 7.
  void WriteHeader(const TableBlock& table) {
    const bool grouped = std::any_of(table.columns.begin(), table.columns.end(),
                                     [](const Column& column) { return !column.group.empty(); });
    if (grouped) {
      for (size_t c = 0; c < table.columns.size(); ++c) {
        const std::string& group = table.columns[c].group;
        if (!group.empty() && (c == 0 || table.columns[c - 1].group != group)) {
          sheet_.Set(row_, static_cast<int>(c + 1), {group, kWorkbookBodyFontSize, true, std::nullopt});
        }
      }
      ++row_;
    }
    for (size_t c = 0; c < table.columns.size(); ++c) {
      sheet_.Set(row_, static_cast<int>(c + 1), {table.columns[c].caption, kWorkbookBodyFontSize, true, std::nullopt});
    }
    ++row_;
  }

  void WriteRow(const TableRow& row, double height) {
    if (row.kind == TableRow::Kind::Group) {
      Put(1, {row.cells.empty() ? std::string() : row.cells.front(), kWorkbookBodyFontSize, true, std::nullopt});
      return;
    }
    // The fill comes from the row shade and may be absent.
    const std::optional<uint32_t> fill = ShadeColour(row.shade);
    for (size_t c = 0; c < row.cells.size(); ++c) {
      sheet_.Set(row_, static_cast<int>(c + 1), {row.cells[c], kWorkbookBodyFontSize, false, fill});
    }
    // A row with a sized picture ends in AddPicture, which sets the row height and moves on;
    // natural_scale 0 lets the picture scale to the row height alone.
    if (row.picture && row.picture->size) {
      AddPicture(*row.picture, height, 0);
      return;
    }
    // Otherwise only tall rows get an explicit height; all other rows keep the sheet default.
    if (row.tall) sheet_.row_heights[row_] = height;
    ++row_;
  }

  // Pictures sit in column 1 of their own row, which is made as high as the
  // picture. max_width 0: the picture keeps within the row height only.
  void AddPicture(const Picture& picture, double height, double natural_scale) {
    // Converts pixel height to points at 96 pixels per inch, and the scale leaves 2 points of the
    // row free: a 96-pixel picture is 72 points, and a 38-point row gives scale 36 / 72 = 0.5.
    const double points_high = picture.size->height * 72.0 / 96.0;
    double scale = (height - 2) / points_high;
    if (natural_scale > 0) scale = std::min(scale, natural_scale);
    sheet_.pictures.push_back({row_, 1, picture.file, *picture.size, scale});
    sheet_.row_heights[row_] = height;
    ++row_;
  }

  const Document& document_;
  Worksheet& sheet_;
  // 1-based, like Worksheet rows.
  int row_ = 1;
};

}  // namespace

// Null when the row, or the column within it, has no cell.
const WorkbookCell* Worksheet::At(int row, int column) const {
  const auto row_it = rows.find(row);
  if (row_it == rows.end()) return nullptr;
  const auto cell_it = row_it->second.find(column);
  return cell_it == row_it->second.end() ? nullptr : &cell_it->second;
}

void Worksheet::Set(int row, int column, WorkbookCell cell) { rows[row][column] = std::move(cell); }

// The highest row that holds a cell, an explicit height or a picture; 0 for an empty sheet.
int Worksheet::LastUsedRow() const {
  int last = rows.empty() ? 0 : rows.rbegin()->first;
  if (!row_heights.empty()) last = std::max(last, row_heights.rbegin()->first);
  for (const WorkbookPicture& picture : pictures) last = std::max(last, picture.row);
  return last;
}

Workbook ExportPages(const Document& document, const PageLayout& layout) {
  Workbook workbook;
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    Worksheet sheet;
    // Provisional names; merging renames chapter sheets after their A1 text.
    sheet.name = "Sheet" + std::to_string(p + 1);
    PageWriter writer(document, sheet);
    for (const LayoutItem& item : layout.pages[p].items) writer.Write(item);
    writer.WriteMarker();
    workbook.sheets.push_back(std::move(sheet));
  }
  return workbook;
}

Workbook MergeContinuationSheets(Workbook workbook) {
  Workbook merged;
  std::optional<size_t> chapter;   // index in merged
  int marker_row = 0;
  for (Worksheet& sheet : workbook.sheets) {
    if (OpensChapter(sheet)) {
      sheet.name = WorksheetName(sheet.At(1, 1)->text);
      merged.sheets.push_back(std::move(sheet));
      chapter = merged.sheets.size() - 1;
      marker_row = 0;
      continue;
    }
    if (!chapter) {
      merged.sheets.push_back(std::move(sheet));
      continue;
    }
    Worksheet& chapter_sheet = merged.sheets[*chapter];
    if (marker_row == 0) {
      // The marker is looked up once per chapter; without one, pasting starts after the last used
      // row.
      marker_row = FindMarkerRow(chapter_sheet);
      if (marker_row == 0) marker_row = chapter_sheet.LastUsedRow() + 1;
    }
    const int sheet_marker = FindMarkerRow(sheet);
    // Rows above a page's marker are its content; a page without a marker gives all of its used
    // rows.
    const int content_rows = sheet_marker != 0 ? sheet_marker - 1 : sheet.LastUsedRow();
    // The chapter's marker row is overwritten by the first pasted row, and the next page continues
    // right after the pasted block.
    if (content_rows > 0) PasteRows(sheet, content_rows, marker_row, chapter_sheet);
    marker_row += content_rows;
  }
  return merged;
}

std::string WorksheetName(const std::string& text) {
  constexpr size_t kMaxCharacters = 31;
  std::string name;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const bool starts_character = (byte & 0xC0) != 0x80;
    if (starts_character && ++characters > kMaxCharacters) break;
    name += std::string_view("[]:*?/\\").find(text[i]) != std::string_view::npos ? '_' : text[i];
  }
  return name.empty() ? std::string("_") : name;
}

}  // namespace kestrion::report
