/*
 * Paints the tool bar pictograms on a transparent 32-pixel canvas. Small helpers each draw one
 * shape: a device box with a label strip, a folder, a lined sheet, a corner badge and an arrow.
 * Draw combines them for each CommandPicture using the shared palette constants, so every icon
 * keeps the same ink and colours. Badge hands its sign callback an inset square with a white
 * round-capped pen already set, so the sign functions only draw strokes. CommandIcon renders the
 * normal pixmap and then builds a grey, faded copy for the disabled state.
 */
#include "command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace kestrion {
namespace {

constexpr int kSize = 32;
const QColor kInk(0x37, 0x47, 0x4f);
const QColor kBody(0xe3, 0xe8, 0xed);
const QColor kBlue(0x1e, 0x6f, 0xc8);
const QColor kGreen(0x2e, 0x8b, 0x3e);
const QColor kOrange(0xd9, 0x6c, 0x00);
const QColor kPurple(0x6a, 0x3f, 0xa0);

// A station part seen from the front: a box with a label strip.
void Device(QPainter& p, const QRectF& box, const QColor& label) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kBody);
  p.drawRoundedRect(box, 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(label);
  // The label strip is inset 2.5 px at the sides and 3 px from the top, and is 28% of the box
  // height; for a 24-px-high box that is about 6.7 px.
  p.drawRect(QRectF(box.left() + 2.5, box.top() + 3, box.width() - 5, box.height() * 0.28));
}

// A project: a folder.
void Folder(QPainter& p, const QRectF& r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top() + 3);
  path.lineTo(r.left() + r.width() * 0.4, r.top() + 3);
  path.lineTo(r.left() + r.width() * 0.5, r.top() + 6);
  path.lineTo(r.right(), r.top() + 6);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(0xf2, 0xc1, 0x4e));
  p.drawPath(path);
}

// A sheet of paper with text lines.
void Sheet(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(kInk.lighter(160), 1.5));
  // Text lines start 5 px below the top, repeat every 4 px and stop more than 3 px above the
  // bottom. For a sheet at top 2 and height 26 that gives lines at y = 7, 11, 15, 19 and 23.
  for (double y = r.top() + 5; y < r.bottom() - 3; y += 4) p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A round badge in the lower right corner with a white sign on it.
void Badge(QPainter& p, const QColor& colour, const std::function<void(QPainter&, const QRectF&)>& sign) {
  // The circle spans 16 to 31 px on both axes, so badges overlap the lower right of whatever was
  // drawn first.
  const QRectF circle(kSize - 16, kSize - 16, 15, 15);
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(colour);
  p.drawEllipse(circle);
  // Switching to no brush keeps sign strokes such as arcs and polylines from being filled with the
  // badge colour.
  p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Insetting by 3.5 px on every side leaves an 8-px square for the sign inside the 15-px circle.
  sign(p, circle.adjusted(3.5, 3.5, -3.5, -3.5));
}

void Plus(QPainter& p, const QRectF& r) {
  p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
  p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

void Tick(QPainter& p, const QRectF& r) {
  p.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()), QPointF(r.left() + r.width() * 0.4, r.bottom()),
                            QPointF(r.right(), r.top())}));
}

void Lines(QPainter& p, const QRectF& r) {
  for (double y : {r.top(), r.center().y(), r.bottom()}) p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
}

// A thick arrow between two points.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  // d is the unit vector from the start to the end point, and n is d turned by 90 degrees.
  // Together they orient the head whatever the arrow's direction.
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  // The head is a triangle whose tip is 4 px past the end point and whose base is 4 px before it,
  // 12 px wide. For Download, from (16,1) to (16,12), the points are (16,16), (10,8) and (22,8).
  p.drawPolygon(QPolygonF({to + d * 4, to - d * 4 + n * 6, to - d * 4 - n * 6}));
}

void Draw(QPainter& p, CommandPicture picture) {
  switch (picture) {
    case CommandPicture::AddAdapter:
      Device(p, QRectF(3, 3, 18, 24), kBlue);
      Badge(p, kGreen, Plus);
      break;
    case CommandPicture::AddModule:
      Device(p, QRectF(4, 3, 8, 24), kOrange);
      Device(p, QRectF(12, 3, 8, 24), kOrange);
      Badge(p, kGreen, Plus);
      break;
    case CommandPicture::Scan:
      Device(p, QRectF(2, 4, 14, 20), kBlue);
      p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(QColor(255, 255, 255, 170));
      p.drawEllipse(QRectF(11, 8, 13, 13));
      p.drawLine(QPointF(22, 19), QPointF(29, 27));
      break;
    case CommandPicture::Compare:
      Device(p, QRectF(2, 6, 11, 20), kBlue);
      Sheet(p, QRectF(19, 6, 11, 20));
      p.setPen(QPen(kPurple, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(14, 13), QPointF(18, 13));
      p.drawLine(QPointF(14, 19), QPointF(18, 19));
      break;
    case CommandPicture::Download:
      Device(p, QRectF(6, 14, 20, 16), kBlue);
      Arrow(p, QPointF(16, 1), QPointF(16, 12), kGreen);
      break;
    case CommandPicture::Upload:
      Device(p, QRectF(6, 14, 20, 16), kBlue);
      Arrow(p, QPointF(16, 12), QPointF(16, 1), kOrange);
      break;
    case CommandPicture::ResetParameters: {
      Device(p, QRectF(3, 3, 18, 24), kBlue);
      // Qt arc angles are in sixteenths of a degree. This draws a ring from 60 degrees round
      // through 280 degrees, leaving an 80-degree gap.
      Badge(p, kOrange, [](QPainter& q, const QRectF& r) { q.drawArc(r, 60 * 16, 280 * 16); });
      break;
    }
    case CommandPicture::CopyToProject:
      Device(p, QRectF(2, 2, 13, 18), kBlue);
      Folder(p, QRectF(13, 14, 17, 14));
      Arrow(p, QPointF(9, 22), QPointF(15, 27), kGreen);
      break;
    case CommandPicture::CheckProject:
      Folder(p, QRectF(2, 5, 24, 20));
      Badge(p, kGreen, Tick);
      break;
    case CommandPicture::CheckAdapter:
      Device(p, QRectF(3, 3, 18, 24), kBlue);
      Badge(p, kGreen, Tick);
      break;
    case CommandPicture::DocumentProject:
      Sheet(p, QRectF(6, 2, 18, 26));
      // An empty sign leaves a plain badge, so the Document pictures differ from each other only
      // in badge colour, and from the Inquiry ones only in the missing lines.
      Badge(p, QColor(0xc0, 0x8a, 0x10), [](QPainter&, const QRectF&) {});
      break;
    case CommandPicture::DocumentAdapter:
      Sheet(p, QRectF(6, 2, 18, 26));
      Badge(p, kBlue, [](QPainter&, const QRectF&) {});
      break;
    case CommandPicture::InquiryProject:
      Sheet(p, QRectF(6, 2, 18, 26));
      Badge(p, QColor(0xc0, 0x8a, 0x10), Lines);
      break;
    case CommandPicture::InquiryAdapter:
      Sheet(p, QRectF(6, 2, 18, 26));
      Badge(p, kBlue, Lines);
      break;
  }
}

}  // namespace

QIcon CommandIcon(CommandPicture picture) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  Draw(painter, picture);
  // Painting is finished here, before the pixmap is read back as an image for the disabled copy.
  painter.end();
  // The disabled form: grey and faded, so that an unavailable command reads as such.
  QImage disabled = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < disabled.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(disabled.scanLine(y));
    for (int x = 0; x < disabled.width(); ++x) {
      const int grey = qGray(line[x]);
      // qGray gives the pixel's grey level, and alpha is cut to 40%; a fully opaque pixel goes
      // from alpha 255 to 102.
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 40 / 100);
    }
  }
  QIcon icon(pixmap);
  // Registering an explicit disabled pixmap means QIcon shows this grey copy instead of generating
  // its own disabled look.
  icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
  return icon;
}

}  // namespace kestrion
