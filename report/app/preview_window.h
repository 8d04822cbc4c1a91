// The preview window: the report's pages beside its bookmark tree; a click
// on a bookmark shows its page.
#pragma once

#include <QMainWindow>

#include <memory>

#include "picture_cache.h"
#include "report_job.h"

class QPrinter;
class QPrintPreviewWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrion::report {

struct OutlineNode;

class PreviewWindow : public QMainWindow {
  Q_OBJECT

 public:
  PreviewWindow(std::shared_ptr<const PrintedReport> report, PictureCache& pictures, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  QTreeWidget* bookmarks() const { return bookmarks_; }
  QPrintPreviewWidget* pages() const { return pages_; }

 private:
  void PaintPages(QPrinter* printer);
  void AddBookmarks(const std::vector<OutlineNode>& nodes, QTreeWidgetItem* parent);
  void BuildToolBar();
  void Print();

  std::shared_ptr<const PrintedReport> report_;
  PictureCache& pictures_;
  std::unique_ptr<QPrinter> printer_;
  QTreeWidget* bookmarks_ = nullptr;
  QPrintPreviewWidget* pages_ = nullptr;
};

}  // namespace kestrion::report
