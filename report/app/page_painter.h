// Draws the pages of a laid-out report with QPainter, for the preview, the
// printer and the PDF file alike.
#pragma once

#include <QPainter>

#include "picture_cache.h"
#include "report/document.h"
#include "report/page_layout.h"

namespace kestrion::report {

class PagePainter {
 public:
  PagePainter(const Document& document, const PageLayout& layout, PictureCache& pictures);

  // Draws one page. The painter must map points (1/72 inch) from the page's
  // top-left corner; UsePoints sets that up for a device.
  void Paint(QPainter& painter, size_t page_index) const;

  static void UsePoints(QPainter& painter);

 private:
  void PaintItem(QPainter& painter, const LayoutItem& item) const;
  void PaintHeading(QPainter& painter, const Section& section, const LayoutItem& item) const;
  void PaintText(QPainter& painter, const Section& section, const TextBlock& block, const LayoutItem& item) const;
  void PaintKeyValue(QPainter& painter, const NameValue& row, const LayoutItem& item) const;
  void PaintTableHeader(QPainter& painter, const TableBlock& table, const LayoutItem& item) const;
  void PaintTableRow(QPainter& painter, const TableBlock& table, const TableRow& row, const LayoutItem& item) const;
  void PaintPicture(QPainter& painter, const QImage& image, const QRectF& box) const;
  void PaintFooter(QPainter& painter, size_t page_index) const;
  std::vector<double> ColumnEdges(const TableBlock& table) const;

  const Document& document_;
  const PageLayout& layout_;
  PictureCache& pictures_;
};

}  // namespace kestrion::report
