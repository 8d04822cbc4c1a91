// Pagination: page breaks, repeated table headers, section starts and the footer.
#include <gtest/gtest.h>

#include "report/page_layout.h"

namespace kestrion::report {
namespace {

using Kind = LayoutItem::Kind;

// A section holding one two-column table with the given number of identical white data rows.
Section TableSection(const std::string& heading, size_t rows) {
  TableBlock table;
  table.columns = {{"Name", "", 1}, {"Value", "", 1}};
  for (size_t i = 0; i < rows; ++i) table.rows.push_back({TableRow::Kind::Data, {"n", "v"}, Shade::White, false, {}});
  Section section;
  section.heading = heading;
  section.blocks.push_back(std::move(table));
  return section;
}

// A cover section followed by two table sections, so section_starts entries 1 and 2 belong to the
// tables.
Document TwoSections(size_t first_rows, size_t second_rows) {
  Document document;
  Section cover;
  cover.cover = true;
  cover.blocks.push_back(TextBlock{"Title", 24, true});
  document.sections.push_back(std::move(cover));
  document.sections.push_back(TableSection("1. First", first_rows));
  document.sections.push_back(TableSection("2. Second", second_rows));
  return document;
}

size_t CountKind(const LayoutPage& page, Kind kind) {
  size_t count = 0;
  for (const LayoutItem& item : page.items) count += item.kind == kind ? 1 : 0;
  return count;
}

// The cover takes page 0 with its single item; both small tables share page 1, the second below
// the first, and footers count pages from one.
TEST(PageLayoutTest, CoverAloneThenSectionsFlowWithFooters) {
  const PageLayout layout = LayOutDocument(TwoSections(3, 3), LayoutStyle::Print);
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(layout.pages[0].items.size(), 1u);
  EXPECT_EQ(layout.section_starts[1].page, 1u);
  EXPECT_EQ(layout.section_starts[2].page, 1u);
  EXPECT_GT(layout.section_starts[2].y, layout.section_starts[1].y);
  EXPECT_EQ(layout.FooterText(0), "Page 1 of 2");
  EXPECT_EQ(layout.FooterText(1), "Page 2 of 2");
}

TEST(PageLayoutTest, LongTablesContinueWithTheirHeaderAndStayOnThePage) {
  const PageLayout layout = LayOutDocument(TwoSections(120, 1), LayoutStyle::Print);
  // 120 rows cannot fit on one page, so section 1 spreads over at least three pages after the
  // cover.
  ASSERT_GE(layout.pages.size(), 4u);
  size_t rows = 0;
  for (size_t p = 1; p < layout.pages.size(); ++p) {
    const LayoutPage& page = layout.pages[p];
    // A page begins with the table header, or with a heading directly followed by it when a
    // section starts there.
    EXPECT_EQ(page.items.front().kind == Kind::Heading ? page.items[1].kind : page.items.front().kind,
              Kind::TableHeader)
        << "page " << p;
    for (const LayoutItem& item : page.items) {
      // No item may run past the content bottom; the 1e-9 allows for rounding in summed heights.
      EXPECT_LE(item.y + item.height, layout.geometry.content_bottom() + 1e-9);
      if (item.kind == Kind::TableRow && item.section == 1) ++rows;
    }
  }
  // Each row of the long table appears once in all, none lost or repeated at the breaks.
  EXPECT_EQ(rows, 120u);
}

TEST(PageLayoutTest, HeadingIsNotLeftAloneAtThePageEnd) {
  // Fill the first content page so that only the heading of the second section would fit.
  const PageGeometry geometry;
  const double free_height = geometry.content_bottom() - geometry.margin_top;
  // The rows fill what is left after the first section's heading, table header and gap, minus room
  // for the second heading and 2 more units, truncated to whole rows.
  const size_t rows = static_cast<size_t>((free_height - line::kHeading - line::kTableHeader - line::kBlockGap -
                                           line::kHeading - 2) /
                                          line::kRow);
  const PageLayout layout = LayOutDocument(TwoSections(rows, 2), LayoutStyle::Print);
  // The second section must start on page 2, leaving page 1 with the first section's heading only.
  EXPECT_EQ(layout.section_starts[2].page, 2u);
  EXPECT_EQ(CountKind(layout.pages[1], Kind::Heading), 1u);
}

TEST(PageLayoutTest, WorkbookStyleStartsEverySectionOnANewPage) {
  Document document = TwoSections(3, 3);
  // Drops the cover so that both pages are table sections.
  document.sections.erase(document.sections.begin());
  const PageLayout layout = LayOutDocument(document, LayoutStyle::Workbook);
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(layout.pages[0].items.front().kind, Kind::Heading);
  EXPECT_EQ(layout.pages[1].items.front().kind, Kind::Heading);
}

TEST(PageLayoutTest, PicturesShrinkToTheContentWidth) {
  // The expected sizes scale the natural size by three quarters: 400 x 200 becomes 300 x 150,
  // inside the 500 wide box.
  const PictureBox natural = FitPicture({400, 200}, 500, 700);
  EXPECT_DOUBLE_EQ(natural.width, 300);
  EXPECT_DOUBLE_EQ(natural.height, 150);
  // 2000 x 100 would become 1500 wide, more than 500, so it is cut to 500 and the height keeps the
  // 20 to 1 ratio: 25.
  const PictureBox shrunk = FitPicture({2000, 100}, 500, 700);
  EXPECT_DOUBLE_EQ(shrunk.width, 500);
  EXPECT_DOUBLE_EQ(shrunk.height, 25);
}

}  // namespace
}  // namespace kestrion::report
