// Page layout of a report document on A4: what goes on which page and where.
// Measures are in points (1/72 inch) from the page's top-left corner.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/document.h"

namespace kestrion::report {

struct PageGeometry {
  double width = 595.28;   // A4
  double height = 841.89;
  double margin_left = 42;
  double margin_right = 42;
  double margin_top = 48;
  double margin_bottom = 56;

  double content_width() const { return width - margin_left - margin_right; }
  double content_bottom() const { return height - margin_bottom; }
  double footer_top() const { return height - margin_bottom + 18; }
};

// Print: sections follow each other, the cover has a page of its own.
// Workbook: every section starts on a page of its own, so that each chapter's
// heading opens a page (and with it a worksheet).
enum class LayoutStyle { Print, Workbook };

struct LayoutItem {
  enum class Kind { Heading, Text, KeyValue, TableHeader, TableRow, Picture };
  Kind kind = Kind::Heading;
  size_t section = 0;
  size_t block = 0;
  size_t row = 0;          // key-value row, table row or picture of the block
  double y = 0;            // top edge
  double height = 0;
};

struct LayoutPage {
  std::vector<LayoutItem> items;
};

struct SectionStart {
  size_t page = 0;
  double y = 0;
};

struct PageLayout {
  PageGeometry geometry;
  std::vector<LayoutPage> pages;
  std::vector<SectionStart> section_starts;   // one per section of the document

  // "Page n of N" for the page at index (counted from 0).
  std::string FooterText(size_t page_index) const;
};

PageLayout LayOutDocument(const Document& document, LayoutStyle style, const PageGeometry& geometry = {});

// Size in points at which a picture is drawn: 96 pixels to the inch, shrunk to
// fit max_width and max_height.
struct PictureBox {
  double width = 0;
  double height = 0;
};
PictureBox FitPicture(const PictureSize& size, double max_width, double max_height);

// Heights of the layout's lines, shared by the renderers.
namespace line {
inline constexpr double kHeading = 30;
inline constexpr double kKeyValue = 16;
inline constexpr double kTableHeader = 18;
inline constexpr double kGroupedTableHeader = 32;
inline constexpr double kRow = 16;
inline constexpr double kTallRow = 28;
inline constexpr double kPictureRow = 40;
inline constexpr double kGroupRow = 18;
inline constexpr double kBlockGap = 8;
inline constexpr double kPictureGap = 8;
inline constexpr int kHeadingFontSize = 16;
inline constexpr int kBodyFontSize = 9;
}  // namespace line

}  // namespace kestrion::report
