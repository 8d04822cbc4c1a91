/*
 * Paints one laid-out page by walking its LayoutItems, each naming a section, a block inside it
 * and, for rows and pictures, an index; the item's y and height come from the layout and every
 * shape is drawn in points inside them. Each item kind goes to a painter that takes its block out
 * of the section's variant with std::get, sets a cached font and draws text and grid lines. Tables
 * share column edges computed from relative widths, and pictures come either from the shared
 * PictureCache or from a one-off load. Every page ends with its footer.
 */
#include "page_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringList>

#include <map>
#include <utility>

namespace kestrion::report {
namespace {

using Kind = LayoutItem::Kind;

// Horizontal padding in points on each side of a cell's text; vertically the text keeps 1 point.
constexpr double kCellPadding = 3;
const QColor kGridColour(170, 170, 170);
const QColor kHeaderColour(210, 218, 230);

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A shade without a colour gives transparent, which PaintTableRow tests by alpha to skip the fill.
QColor FillOf(Shade shade) {
  const std::optional<uint32_t> rgb = ShadeColour(shade);
  return rgb ? QColor::fromRgb(*rgb) : QColor(Qt::transparent);
}

// Fonts and their metrics, made once per thread: a large report sets a font
// for every one of its hundred thousand cells.
struct FontEntry {
  QFont font;
  QFontMetricsF metrics;
};

const FontEntry& Font(int size, bool bold) {
  // thread_local gives each thread its own map, so no lock is needed and no QFont is shared
  // between threads. Entries are never removed, and std::map keeps references valid as more are
  // added, which the returned reference relies on.
  thread_local std::map<std::pair<int, bool>, FontEntry> fonts;
  auto it = fonts.find({size, bold});
  if (it == fonts.end()) {
    QFont font;
    // Hangul is not in DejaVu Sans; the second family covers it.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")});
    font.setPixelSize(size);
    font.setBold(bold);
    // The metrics are built once from the same font, so eliding a cell's text creates no metrics
    // object.
    it = fonts.emplace(std::make_pair(size, bold), FontEntry{font, QFontMetricsF(font)}).first;
  }
  return it->second;
}

// Returns the entry so callers can elide with metrics that match the font just set.
const FontEntry& UseFont(QPainter& painter, int size, bool bold = false) {
  const FontEntry& entry = Font(size, bold);
  painter.setFont(entry.font);
  return entry;
}

// Text in a cell: elided on one line, wrapped in a tall row.
void DrawCellText(QPainter& painter, const FontEntry& font, const QRectF& cell, const QString& text, bool wrap,
                  Qt::Alignment align = Qt::AlignLeft) {
  if (text.isEmpty()) return;
  // Example: a cell 100 wide and 20 high gives an inner box 94 by 18, 3 points off each side and 1
  // off top and bottom.
  const QRectF inner = cell.adjusted(kCellPadding, 1, -kCellPadding, -1);
  if (wrap) {
    painter.drawText(inner, static_cast<int>(align | Qt::AlignVCenter | Qt::TextWordWrap), text);
    return;
  }
  // Single-line text that does not fit is cut at the right with an ellipsis, measured against the
  // inner width.
  const QString shown = font.metrics.elidedText(text, Qt::ElideRight, inner.width());
  painter.drawText(inner, static_cast<int>(align | Qt::AlignVCenter), shown);
}

}  // namespace

PagePainter::PagePainter(const Document& document, const PageLayout& layout, PictureCache& pictures)
    : document_(document), layout_(layout), pictures_(pictures) {}

// One unit becomes one point: the scale is logical DPI over 72, e.g. 96/72 ≈ 1.33 on a 96 dpi
// device, so the same layout lands alike on screen and paper.
void PagePainter::UsePoints(QPainter& painter) {
  const QPaintDevice* device = painter.device();
  painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
}

void PagePainter::Paint(QPainter& painter, size_t page_index) const {
  // save and restore give back the caller's pen, font and hints, so pages painted in a row each
  // start alike.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // at() throws std::out_of_range for a page index past the layout.
  for (const LayoutItem& item : layout_.pages.at(page_index).items) PaintItem(painter, item);
  PaintFooter(painter, page_index);
  painter.restore();
}

void PagePainter::PaintItem(QPainter& painter, const LayoutItem& item) const {
  // The std::get calls throw std::bad_variant_access if a block's type does not match the item
  // kind.
  const Section& section = document_.sections.at(item.section);
  switch (item.kind) {
    case Kind::Heading:
      PaintHeading(painter, section, item);
      return;
    case Kind::Text:
      PaintText(painter, section, std::get<TextBlock>(section.blocks[item.block]), item);
      return;
    case Kind::KeyValue:
      PaintKeyValue(painter, std::get<KeyValueBlock>(section.blocks[item.block]).rows[item.row], item);
      return;
    case Kind::TableHeader:
      PaintTableHeader(painter, std::get<TableBlock>(section.blocks[item.block]), item);
      return;
    case Kind::TableRow: {
      const auto& table = std::get<TableBlock>(section.blocks[item.block]);
      PaintTableRow(painter, table, table.rows[item.row], item);
      return;
    }
    case Kind::Picture: {
      const Picture& picture = std::get<PictureBlock>(section.blocks[item.block]).pictures[item.row];
      const PageGeometry& page = layout_.geometry;
      // The picture is fitted to the content width and the item height less the gap, with half the
      // gap left above it; picture.size is dereferenced, so a Picture item needs a known size.
      const PictureBox box = FitPicture(*picture.size, page.content_width(), item.height - line::kPictureGap);
      // LoadOnce keeps nothing, unlike pictures_.Get used for table-row pictures.
      PaintPicture(painter, PictureCache::LoadOnce(picture.file),
                   QRectF(page.margin_left, item.y + line::kPictureGap / 2, box.width, box.height));
      return;
    }
  }
}

void PagePainter::PaintHeading(QPainter& painter, const Section& section, const LayoutItem& item) const {
  const PageGeometry& page = layout_.geometry;
  UseFont(painter, line::kHeadingFontSize, true);
  painter.setPen(Qt::black);
  // The heading sits at the bottom of its item, 6 points up, leaving room for the rule drawn 3
  // points above the item's bottom.
  const QRectF box(page.margin_left, item.y, page.content_width(), item.height - 6);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom, Q(section.heading));
  painter.setPen(QPen(QColor(40, 70, 120), 1));
  painter.drawLine(QPointF(page.margin_left, item.y + item.height - 3),
                   QPointF(page.width - page.margin_right, item.y + item.height - 3));
}

void PagePainter::PaintText(QPainter& painter, const Section& section, const TextBlock& block,
                            const LayoutItem& item) const {
  const PageGeometry& page = layout_.geometry;
  UseFont(painter, block.font_size, block.bold);
  painter.setPen(Qt::black);
  // Cover sections centre their text; all others align it left.
  const Qt::Alignment align = section.cover ? Qt::AlignHCenter : Qt::AlignLeft;
  painter.drawText(QRectF(page.margin_left, item.y, page.content_width(), item.height), align | Qt::AlignVCenter,
                   Q(block.text));
}

void PagePainter::PaintKeyValue(QPainter& painter, const NameValue& row, const LayoutItem& item) const {
  const PageGeometry& page = layout_.geometry;
  // Names take a fixed 130-point column and values the rest of the content width, both on one
  // elided line.
  constexpr double kNameWidth = 130;
  painter.setPen(Qt::black);
  const FontEntry& name_font = UseFont(painter, line::kBodyFontSize + 1, true);
  DrawCellText(painter, name_font, QRectF(page.margin_left, item.y, kNameWidth, item.height), Q(row.name), false);
  const FontEntry& value_font = UseFont(painter, line::kBodyFontSize + 1);
  DrawCellText(painter, value_font, QRectF(page.margin_left + kNameWidth, item.y, page.content_width() - kNameWidth, item.height),
               Q(row.value), false);
}

// Widths are relative: each column gets its share of the content width. Example: widths 1 and 3
// over 400 points give edges at left, left+100 and left+400. With all widths zero the divisor
// becomes 1 and every edge stays at the left margin. The result has one more entry than columns.
std::vector<double> PagePainter::ColumnEdges(const TableBlock& table) const {
  double total = 0;
  for (const Column& column : table.columns) total += column.width;
  std::vector<double> edges = {layout_.geometry.margin_left};
  for (const Column& column : table.columns) {
    edges.push_back(edges.back() + layout_.geometry.content_width() * column.width / (total > 0 ? total : 1));
  }
  return edges;
}

void PagePainter::PaintTableHeader(QPainter& painter, const TableBlock& table, const LayoutItem& item) const {
  const std::vector<double> edges = ColumnEdges(table);
  const QRectF whole(edges.front(), item.y, edges.back() - edges.front(), item.height);
  painter.fillRect(whole, kHeaderColour);
  const FontEntry& font = UseFont(painter, line::kBodyFontSize, true);
  // A header taller than line::kTableHeader holds two rows: group captions in the top half, column
  // captions in the bottom half.
  const bool grouped = item.height > line::kTableHeader;
  const double caption_top = grouped ? item.y + item.height / 2 : item.y;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    const Column& column = table.columns[c];
    // Columns without a group keep the full header height even in a grouped header.
    const bool in_group = grouped && !column.group.empty();
    const QRectF cell(edges[c], in_group ? caption_top : item.y, edges[c + 1] - edges[c],
                      in_group ? item.height / 2 : item.height);
    painter.setPen(Qt::black);
    DrawCellText(painter, font, cell, Q(column.caption), false, Qt::AlignHCenter);
    painter.setPen(kGridColour);
    painter.drawRect(cell);
    // A group box is drawn once, at the first of a run of neighbouring columns with the same
    // group; e.g. groups A, A, B give box A over columns 0 and 1 and box B over column 2. A group
    // name that returns after a break starts a new box.
    const bool opens_group = in_group && (c == 0 || table.columns[c - 1].group != column.group);
    if (!opens_group) continue;
    size_t last = c;
    while (last + 1 < table.columns.size() && table.columns[last + 1].group == column.group) ++last;
    const QRectF group(edges[c], item.y, edges[last + 1] - edges[c], item.height / 2);
    painter.setPen(Qt::black);
    DrawCellText(painter, font, group, Q(column.group), false, Qt::AlignHCenter);
    painter.setPen(kGridColour);
    painter.drawRect(group);
  }
}

void PagePainter::PaintTableRow(QPainter& painter, const TableBlock& table, const TableRow& row,
                                const LayoutItem& item) const {
  const std::vector<double> edges = ColumnEdges(table);
  // A group row is one full-width bold cell holding its first text; further cells are not drawn.
  if (row.kind == TableRow::Kind::Group) {
    const QRectF whole(edges.front(), item.y, edges.back() - edges.front(), item.height);
    const FontEntry& font = UseFont(painter, line::kBodyFontSize, true);
    painter.setPen(Qt::black);
    DrawCellText(painter, font, whole, row.cells.empty() ? QString() : Q(row.cells.front()), false);
    painter.setPen(kGridColour);
    painter.drawRect(whole);
    return;
  }
  const FontEntry& font = UseFont(painter, line::kBodyFontSize);
  // The fill is computed once, since every cell of a row shares its shade.
  const QColor fill = FillOf(row.shade);
  for (size_t c = 0; c < table.columns.size(); ++c) {
    const QRectF cell(edges[c], item.y, edges[c + 1] - edges[c], item.height);
    if (fill.alpha() != 0) painter.fillRect(cell, fill);
    // A row with fewer cells than columns still gets empty grid boxes for the missing ones.
    if (c < row.cells.size()) {
      painter.setPen(Qt::black);
      // A tall row wraps its text instead of eliding it.
      DrawCellText(painter, font, cell, Q(row.cells[c]), row.tall);
    }
    painter.setPen(kGridColour);
    painter.drawRect(cell);
  }
  // A row picture is centred in the first column, 2 points in from each side, and drawn only when
  // its size is known; Get keeps the image for later rows using the same file.
  if (row.picture && row.picture->size) {
    const QRectF cell(edges[0], item.y, edges[1] - edges[0], item.height);
    const PictureBox box = FitPicture(*row.picture->size, cell.width() - 4, cell.height() - 4);
    PaintPicture(painter, pictures_.Get(row.picture->file),
                 QRectF(cell.center().x() - box.width / 2, cell.center().y() - box.height / 2, box.width, box.height));
  }
}

void PagePainter::PaintPicture(QPainter& painter, const QImage& image, const QRectF& box) const {
  // A file that failed to load gives a null image, and the box is left empty.
  if (!image.isNull()) painter.drawImage(box, image);
}

void PagePainter::PaintFooter(QPainter& painter, size_t page_index) const {
  const PageGeometry& page = layout_.geometry;
  UseFont(painter, line::kBodyFontSize);
  painter.setPen(Qt::black);
  // The footer is a 16-point band starting at footer_top, its text supplied by the layout for this
  // page.
  painter.drawText(QRectF(page.margin_left, page.footer_top(), page.content_width(), 16), Qt::AlignHCenter,
                   Q(layout_.FooterText(page_index)));
}

}  // namespace kestrion::report
