/*
 * A main window that shows a printed report as a bookmark tree beside a QPrintPreviewWidget, both
 * serving one A4 printer with no margins. The tree is built from the report's outline, each item
 * storing its page, and clicking an item moves the preview there. The preview asks for its pages
 * through paintRequested, and Print runs the same PaintPages on the real printer after its dialog,
 * so screen and paper come from one drawing routine.
 */
#include "preview_window.h"

#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

#include "page_painter.h"
#include "report/pdf_outline.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

// Item data role for the 1-based page; UserRole + 1 stays clear of Qt's own roles.
constexpr int kPageRole = Qt::UserRole + 1;

}  // namespace

PreviewWindow::PreviewWindow(std::shared_ptr<const PrintedReport> report, PictureCache& pictures, QWidget* parent)
    : QMainWindow(parent), report_(std::move(report)), pictures_(pictures),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setWindowTitle(QString::fromUtf8(text::kPreviewCaption));
  printer_->setPageSize(QPageSize(QPageSize::A4));
  // Full page with zero margins puts the painter's origin at the sheet's corner, where PagePainter
  // expects it.
  printer_->setFullPage(true);
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0));

  auto* splitter = new QSplitter(this);
  bookmarks_ = new QTreeWidget(splitter);
  bookmarks_->setObjectName(QStringLiteral("Bookmarks"));
  bookmarks_->setHeaderHidden(true);
  bookmarks_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  pages_ = new QPrintPreviewWidget(printer_.get(), splitter);
  pages_->setObjectName(QStringLiteral("Pages"));
  splitter->addWidget(bookmarks_);
  splitter->addWidget(pages_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 760});
  setCentralWidget(splitter);

  AddBookmarks(BuildOutline(report_->document, report_->layout), nullptr);
  if (bookmarks_->topLevelItemCount() > 0) bookmarks_->topLevelItem(0)->setExpanded(true);
  connect(bookmarks_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { pages_->setCurrentPage(item->data(0, kPageRole).toInt()); });
  connect(pages_, &QPrintPreviewWidget::paintRequested, this, &PreviewWindow::PaintPages);
  BuildToolBar();
  resize(1100, 860);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::AddBookmarks(const std::vector<OutlineNode>& nodes, QTreeWidgetItem* parent) {
  for (const OutlineNode& node : nodes) {
    // Recurses depth first, so the tree keeps the outline's nesting; top-level nodes go straight
    // into the tree widget.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(bookmarks_);
    item->setText(0, QString::fromStdString(node.title));
    item->setData(0, kPageRole, static_cast<int>(node.page + 1));   // the preview counts pages from 1
    AddBookmarks(node.children, item);
  }
}

void PreviewWindow::BuildToolBar() {
  QToolBar* bar = addToolBar(tr("Preview"));
  bar->setMovable(false);
  bar->addAction(tr("Print..."), this, &PreviewWindow::Print);
  bar->addSeparator();
  bar->addAction(tr("Fit Width"), pages_, &QPrintPreviewWidget::fitToWidth);
  bar->addAction(tr("Whole Page"), pages_, &QPrintPreviewWidget::fitInView);
  bar->addAction(tr("Zoom In"), pages_, [this] { pages_->zoomIn(); });
  bar->addAction(tr("Zoom Out"), pages_, [this] { pages_->zoomOut(); });
  bar->addSeparator();
  bar->addAction(tr("First Page"), pages_, [this] { pages_->setCurrentPage(1); });
  bar->addAction(tr("Last Page"), pages_, [this] { pages_->setCurrentPage(pages_->pageCount()); });
}

void PreviewWindow::Print() {
  QPrintDialog dialog(printer_.get(), this);
  if (dialog.exec() == QDialog::Accepted) PaintPages(printer_.get());
}

void PreviewWindow::PaintPages(QPrinter* printer) {
  QPainter painter(printer);
  PagePainter::UsePoints(painter);
  // A fresh PagePainter per request is cheap: it holds only references, and fonts are cached per
  // thread.
  const PagePainter pages(report_->document, report_->layout, pictures_);
  for (size_t p = 0; p < report_->layout.pages.size(); ++p) {
    // newPage comes before every page but the first; calling it first as well would leave a blank
    // first sheet.
    if (p > 0) printer->newPage();
    pages.Paint(painter, p);
  }
}

}  // namespace kestrion::report
