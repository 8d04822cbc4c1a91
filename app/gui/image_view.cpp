/*
 * Shows the content of an ImageViewModel in a white scroll area. The page holds a title, a
 * three-row sheet of captions and values, and a canvas of clickable pictures, each with a caption
 * strip above it. RefreshView, Reset and Relabel update the model first. ShowContent then deletes
 * the previous picture buttons and strips and rebuilds them from the model's content. A click maps
 * the picture's id back to a node through the model and passes that node to on_picture_clicked.
 */
#include "image_view.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrion {
namespace {

constexpr int kCanvasBottomMargin = 10;

// The image is copied pixel by pixel into an RGB32 QImage. An image of zero width or height gives
// an empty QImage.
QImage ToQImage(const RgbImage& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.At(x, y);
      out.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  return out;
}

QFont Font(const char* family, int pixel_size, int weight) {
  QFont font(family);
  font.setPixelSize(pixel_size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

QLabel* TextField(const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);   // an ampersand stays an ampersand
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

// The model gets an empty first argument and the callback that tells whether an adapter has lost
// communication.
ImageView::ImageView(std::function<bool(const AdapterNode&)> lost, QWidget* parent)
    : QScrollArea(parent), model_({}, std::move(lost)) {
  setObjectName("ImageView");
  setWidgetResizable(true);
  page_ = new QWidget(this);
  page_->setObjectName("ImagePage");
  page_->setAutoFillBackground(true);
  QPalette palette = page_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  page_->setPalette(palette);

  auto* layout = new QVBoxLayout(page_);
  // The left margin is the model's kLeftMargin, so the page margin matches the margin the canvas
  // size adds on the right.
  layout->setContentsMargins(ImageViewModel::kLeftMargin, 12, 12, 0);
  title_ = TextField(Font("Arial", 30, 900), page_);
  title_->setObjectName("ImageTitle");
  layout->addWidget(title_);
  auto* sheet = new QGridLayout();
  sheet->setHorizontalSpacing(16);
  // The sheet always has three rows. Column 1 stretches, so the values take the width the captions
  // leave free.
  for (int row = 0; row < 3; ++row) {
    captions_[row] = TextField(Font("Tahoma", 16, 900), page_);
    values_[row] = TextField(Font("Tahoma", 16, 400), page_);
    sheet->addWidget(captions_[row], row, 0);
    sheet->addWidget(values_[row], row, 1);
  }
  sheet->setColumnStretch(1, 1);
  layout->addLayout(sheet);
  canvas_ = new QWidget(page_);
  canvas_->setObjectName("ImageCanvas");
  layout->addWidget(canvas_);
  // The trailing stretch keeps the title, the sheet and the canvas at the top when the page is
  // taller than they are.
  layout->addStretch(1);
  setWidget(page_);
}

// The widgets are rebuilt only when the model returns 1 or shows a different node; otherwise the
// visible widgets stay as they are. A result of 1 also scrolls back to the left edge.
int ImageView::RefreshView(Node* selected, bool force, int view_mode) {
  const Node* before = model_.ShownNode();
  const int result = model_.RefreshView(selected, force, view_mode);
  if (result == 1 || model_.ShownNode() != before) ShowContent();
  if (result == 1) horizontalScrollBar()->setValue(0);
  return result;
}

void ImageView::Reset() {
  model_.Reset();
  ShowContent();
}

void ImageView::Relabel(Node* selected, int view_mode) {
  // Only the title text changes. The pictures, the sheet and the title colour stay as they are.
  model_.Relabel(selected, view_mode);
  title_->setText(QString::fromStdString(model_.Content().title));
}

// The buttons and strips are deleted directly and the lists emptied, so each rebuild starts from
// an empty canvas.
void ImageView::ClearPictures() {
  for (QToolButton* button : pictures_) delete button;
  for (QLabel* strip : strips_) delete strip;
  pictures_.clear();
  strips_.clear();
}

void ImageView::ShowContent() {
  ClearPictures();
  const ImageViewContent& content = model_.Content();
  title_->setText(QString::fromStdString(content.title));
  // The title is red when the model sets title_red, and blue otherwise.
  title_->setStyleSheet(content.title_red ? "color: red;" : "color: blue;");
  for (int row = 0; row < 3; ++row) {
    captions_[row]->setText(QString::fromStdString(content.captions[row]));
    values_[row]->setText(QString::fromStdString(content.values[row]));
  }
  int right = 0;
  int bottom = 0;
  // The canvas starts at the highest caption strip, so no blank band sits
  // between the data sheet and the pictures.
  int offset = ImageViewModel::kBottomLine;
  for (const ViewPicture& picture : content.pictures) {
    // The offset is the smallest strip top, capped at kBottomLine and never below 0. For example,
    // with picture tops 120 and 150 and a strip height of 20, the offset is 100 (if kBottomLine is
    // larger), so the higher strip lands at y 0. With no pictures, the offset stays kBottomLine
    // and is not used.
    offset = std::min(offset, picture.top - ImageViewModel::kStripHeight);
  }
  offset = std::max(offset, 0);
  const QFont strip_font = Font("Arial", 14, 400);
  for (const ViewPicture& picture : content.pictures) {
    const QPixmap pixmap = QPixmap::fromImage(ToQImage(picture.image));
    auto* button = new QToolButton(canvas_);
    button->setObjectName(QString("Picture%1").arg(picture.id));
    button->setAutoRaise(true);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
    button->setStyleSheet("QToolButton { border: none; padding: 0; margin: 0; }");
    // Positions are canvas coordinates moved up by the offset. Each strip sits directly above its
    // picture, with the same width.
    button->setGeometry(picture.x, picture.top - offset, pixmap.width(), pixmap.height());
    // The id is copied because picture refers to the content, which is replaced on the next
    // rebuild.
    const int id = picture.id;
    connect(button, &QToolButton::clicked, this, [this, id] { OnPictureClicked(id); });
    // Widgets added to a parent that is already visible stay hidden until show is called.
    button->show();
    pictures_.push_back(button);

    auto* strip = new QLabel(QString::fromStdString(picture.strip), canvas_);
    strip->setFont(strip_font);
    strip->setTextFormat(Qt::PlainText);
    strip->setAlignment(Qt::AlignCenter);
    strip->setGeometry(picture.x, picture.top - offset - ImageViewModel::kStripHeight, pixmap.width(),
                       ImageViewModel::kStripHeight);
    strip->show();
    strips_.push_back(strip);
    right = std::max(right, picture.x + pixmap.width());
    bottom = std::max(bottom, picture.top - offset + pixmap.height());
  }
  // The minimum size covers the rightmost and lowest picture, plus the left margin and a bottom
  // margin, so the scroll area can reach every picture.
  canvas_->setMinimumSize(right + ImageViewModel::kLeftMargin, bottom + kCanvasBottomMargin);
}

void ImageView::OnPictureClicked(int id) {
  // An id the model does not know gives null. Then nothing happens, as also when no click handler
  // is set.
  Node* node = model_.PictureNode(id);
  if (node != nullptr && on_picture_clicked) on_picture_clicked(*node);
}

}  // namespace kestrion
