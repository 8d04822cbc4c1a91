/*
 * Lays a Document out on pages in one Paginator pass. Sections are placed in order, each item
 * advancing a running y from the top margin, and a new page opens when the next item would pass
 * content_bottom. Every item records its section, block, row, top and height so renderers can
 * redraw it. section_starts records where each section begins, for bookmarks. Tables keep their
 * header and first row together, move a group title with the row after it, and repeat the header
 * on each continued page. The Workbook style also starts every section on a fresh page.
 */
#include "report/page_layout.h"

#include <algorithm>

#include "core/text.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

using Kind = LayoutItem::Kind;

// 72 points per inch over 96 pixels per inch: a 96-pixel side is drawn 72 points wide.
constexpr double kPointsPerPixel = 72.0 / 96.0;

bool HasGroups(const TableBlock& table) {
  return std::any_of(table.columns.begin(), table.columns.end(),
                     [](const Column& column) { return !column.group.empty(); });
}

double HeaderHeight(const TableBlock& table) {
  return HasGroups(table) ? line::kGroupedTableHeader : line::kTableHeader;
}

double RowHeight(const TableRow& row) {
  if (row.kind == TableRow::Kind::Group) return line::kGroupRow;
  // A picture row with no known size falls back to the plain or tall row height.
  if (row.picture && row.picture->size) return line::kPictureRow;
  return row.tall ? line::kTallRow : line::kRow;
}

// For example, 9-point text takes 16.2 points.
double TextHeight(const TextBlock& text) { return text.font_size * 1.8; }

// What must stand together on a page where a table starts: its header, its
// first row, and the row after a leading group title.
double LeadHeight(const TableBlock& table) {
  double height = HeaderHeight(table);
  // Example: with no grouped columns and a group title first, the lead is 18 + 18 + 16 = 52
  // points; with a plain first row it stops at 18 + 16 = 34.
  for (size_t r = 0; r < table.rows.size() && r < 2; ++r) {
    height += RowHeight(table.rows[r]);
    if (table.rows[r].kind != TableRow::Kind::Group) break;
  }
  return height;
}

// Places items top to bottom and opens a new page when the next one does not fit.
class Paginator {
 public:
  Paginator(const Document& document, LayoutStyle style, const PageGeometry& geometry)
      : document_(document), style_(style) {
    layout_.geometry = geometry;
    layout_.section_starts.resize(document.sections.size());
    // One page exists from the start, so pages.back() is never taken on an empty vector.
    OpenPage();
  }

  PageLayout Run() {
    for (size_t s = 0; s < document_.sections.size(); ++s) PlaceSection(s);
    // A break after the last section can leave an empty last page; it is dropped unless it is the
    // only page.
    if (layout_.pages.size() > 1 && layout_.pages.back().items.empty()) layout_.pages.pop_back();
    return std::move(layout_);
  }

 private:
  const PageGeometry& geometry() const { return layout_.geometry; }
  bool PageEmpty() const { return layout_.pages.back().items.empty(); }
  // An item ending exactly on content_bottom still fits.
  bool Fits(double height) const { return y_ + height <= geometry().content_bottom(); }

  void OpenPage() {
    layout_.pages.emplace_back();
    y_ = geometry().margin_top;
  }

  void BreakPage() {
    // Does nothing on an empty page, so back-to-back breaks never leave blank pages.
    if (!PageEmpty()) OpenPage();
  }

  // A new page when the item does not fit, unless the page is still empty
  // (an item higher than a page then overflows rather than loop).
  void MakeRoom(double height) {
    if (!Fits(height) && !PageEmpty()) OpenPage();
  }

  void Add(Kind kind, size_t block, size_t row, double height) {
    layout_.pages.back().items.push_back({kind, section_, block, row, y_, height});
    y_ += height;
  }

  void PlaceSection(size_t s) {
    section_ = s;
    const Section& section = document_.sections[s];
    if (style_ == LayoutStyle::Workbook) BreakPage();
    if (!section.heading.empty()) {
      // The heading moves together with its section's first line, so it never stands alone at a
      // page's foot. The start is taken after MakeRoom, so it names the page the heading lands on.
      MakeRoom(line::kHeading + FirstLineHeight(section));
      layout_.section_starts[s] = {layout_.pages.size() - 1, y_};
      Add(Kind::Heading, 0, 0, line::kHeading);
    } else {
      // Without a heading the start is the current position. If the first block then moves on, the
      // start stays on the earlier page.
      layout_.section_starts[s] = {layout_.pages.size() - 1, y_};
    }
    for (size_t b = 0; b < section.blocks.size(); ++b) PlaceBlock(section.blocks[b], b);
    // The cover's page holds nothing else; the next section opens a new page.
    if (section.cover) BreakPage();
  }

  double FirstLineHeight(const Section& section) const {
    if (section.blocks.empty()) return 0;
    const Block& block = section.blocks.front();
    if (const auto* table = std::get_if<TableBlock>(&block)) return LeadHeight(*table);
    if (const auto* text = std::get_if<TextBlock>(&block)) return TextHeight(*text);
    // Picture blocks give 0, so only the heading itself must fit.
    if (std::holds_alternative<KeyValueBlock>(block)) return line::kKeyValue;
    return 0;
  }

  void PlaceBlock(const Block& block, size_t b) {
    if (const auto* text = std::get_if<TextBlock>(&block)) {
      MakeRoom(TextHeight(*text));
      Add(Kind::Text, b, 0, TextHeight(*text));
    } else if (const auto* rows = std::get_if<KeyValueBlock>(&block)) {
      for (size_t r = 0; r < rows->rows.size(); ++r) {
        MakeRoom(line::kKeyValue);
        Add(Kind::KeyValue, b, r, line::kKeyValue);
      }
    } else if (const auto* table = std::get_if<TableBlock>(&block)) {
      PlaceTable(*table, b);
    } else if (const auto* pictures = std::get_if<PictureBlock>(&block)) {
      PlacePictures(*pictures, b);
    } else {
      // Any other block kind acts as a page break and adds no block gap.
      BreakPage();
      return;
    }
    y_ += line::kBlockGap;
  }

  // The column header opens the table and is repeated on every page it continues on.
  void PlaceTable(const TableBlock& table, size_t b) {
    const double header = HeaderHeight(table);
    // Room is made for the lead once; after that each row is checked on its own.
    MakeRoom(LeadHeight(table));
    Add(Kind::TableHeader, b, 0, header);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      const double height = RowHeight(table.rows[r]);
      // A group row goes to the next page with its first row.
      const bool group = table.rows[r].kind == TableRow::Kind::Group && r + 1 < table.rows.size();
      // Example: a group row of 18 followed by a row of 16 needs 34 points left, or both move. A
      // group row that is last in the table is checked alone.
      if (!Fits(group ? height + RowHeight(table.rows[r + 1]) : height)) {
        OpenPage();
        // A repeated header carries the index of the row it precedes, while the opening header
        // carries 0.
        Add(Kind::TableHeader, b, r, header);
      }
      Add(Kind::TableRow, b, r, height);
    }
  }

  void PlacePictures(const PictureBlock& block, size_t b) {
    // Usable page height minus the gap, so any picture plus its gap fits on an empty A4 page:
    // 841.89 - 56 - 48 - 8 = 729.89.
    const double max_height = geometry().content_bottom() - geometry().margin_top - line::kPictureGap;
    for (size_t p = 0; p < block.pictures.size(); ++p) {
      const Picture& picture = block.pictures[p];
      // Pictures without a size get no item, so item row numbers can skip indices.
      if (!picture.size) continue;
      const double height =
          FitPicture(*picture.size, geometry().content_width(), max_height).height + line::kPictureGap;
      MakeRoom(height);
      Add(Kind::Picture, b, p, height);
    }
  }

  const Document& document_;
  LayoutStyle style_;
  PageLayout layout_;
  size_t section_ = 0;
  double y_ = 0;
};

}  // namespace

std::string PageLayout::FooterText(size_t page_index) const {
  // For example, index 0 of 5 pages gives "Page 1 of 5".
  return StrFormat(text::kPageFooter, static_cast<int>(page_index + 1), static_cast<int>(pages.size()));
}

PageLayout LayOutDocument(const Document& document, LayoutStyle style, const PageGeometry& geometry) {
  return Paginator(document, style, geometry).Run();
}

PictureBox FitPicture(const PictureSize& size, double max_width, double max_height) {
  const double width = size.width * kPointsPerPixel;
  const double height = size.height * kPointsPerPixel;
  // Never enlarged, since the scale is capped at 1. Example: 1600x1200 pixels is 1200x900 points;
  // in 511.28 by 729.89 the scale is min(1, 0.426, 0.811) = 0.426, giving about 511.3 x 383.5.
  const double scale = std::min({1.0, max_width / width, max_height / height});
  return {width * scale, height * scale};
}

}  // namespace kestrion::report
