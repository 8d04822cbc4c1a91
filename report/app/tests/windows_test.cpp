// The options window's controls and the preview's bookmark tree.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "fixture_set.h"
#include "options_window.h"
#include "preview_window.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

using testing::FixtureSet;

// Finds a child by object name; a null result also records a failure naming the widget.
template <typename Widget>
Widget* Child(QWidget& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

TEST(OptionsWindowTest, CaptionsAndEnablingFollowTheMakeBoxes) {
  // The main file is never read here: only the constructed controls are checked.
  OptionsWindow window("PROJECT*/tmp/none.xml");
  EXPECT_EQ(window.windowTitle().toStdString(), text::kOptionsCaption);
  auto* pdf = Child<QCheckBox>(window, "PdfCheck");
  auto* pdf_view = Child<QCheckBox>(window, "PdfView");
  auto* excel = Child<QCheckBox>(window, "ExcelCheck");
  auto* excel_view = Child<QCheckBox>(window, "ExcelView");
  auto* name = Child<QLineEdit>(window, "TextFileName");
  auto* select = Child<QPushButton>(window, "SelFile");
  EXPECT_EQ(pdf->text().toStdString(), text::kMakePdf);
  EXPECT_EQ(excel_view->text().toStdString(), text::kViewExcel);
  EXPECT_EQ(Child<QPushButton>(window, "MakeReport")->text().toStdString(), text::kMakeReport);
  EXPECT_EQ(Child<QPushButton>(window, "Cancel")->text().toStdString(), text::kCancel);
  EXPECT_EQ(Child<QProgressBar>(window, "RptProgress")->maximum(), 100);
  // With no Make box ticked, the file name, the select button and both view boxes start disabled.
  EXPECT_FALSE(name->isEnabled());
  EXPECT_FALSE(select->isEnabled());
  EXPECT_FALSE(pdf_view->isEnabled());
  EXPECT_FALSE(excel_view->isEnabled());

  pdf->click();
  pdf_view->click();
  name->setText("/tmp/out.pdf");
  // setText does not emit textEdited, so the signal is emitted by hand to run the window's
  // handler.
  emit name->textEdited(name->text());
  EXPECT_TRUE(name->isEnabled() && select->isEnabled() && pdf_view->isEnabled());
  // Ticking Excel unticks PDF and its view box, disables that view box and empties the file name.
  excel->click();
  EXPECT_FALSE(pdf->isChecked());
  EXPECT_FALSE(pdf_view->isChecked());
  EXPECT_FALSE(pdf_view->isEnabled());
  EXPECT_TRUE(excel_view->isEnabled());
  EXPECT_TRUE(name->text().isEmpty());
}

TEST(OptionsWindowTest, MakeReportWithNothingTickedShowsThePreviewWithBookmarks) {
  FixtureSet set;
  OptionsWindow window("PROJECT*" + set.main_file().string());
  window.show();
  // The spy is set up before the click so that the finished signal cannot be missed.
  QSignalSpy finished(&window, &OptionsWindow::finished);
  Child<QPushButton>(window, "MakeReport")->click();
  // The button stays disabled while the report runs.
  EXPECT_FALSE(Child<QPushButton>(window, "MakeReport")->isEnabled());
  ASSERT_TRUE(finished.wait(10000));
  // The options window hides itself once the run has finished.
  EXPECT_FALSE(window.isVisible());

  PreviewWindow* preview = window.preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->windowTitle().toStdString(), text::kPreviewCaption);
  QTreeWidget* tree = preview->bookmarks();
  // One root with four children, in order 1., 2.1., 2.2. and 3.; the two station nodes hold four
  // children each.
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), "Project Report");
  ASSERT_EQ(root->childCount(), 4);
  QTreeWidgetItem* inquiry = root->child(3);
  EXPECT_EQ(inquiry->text(0).toStdString(), "3. Project Inquiry");
  EXPECT_EQ(root->child(2)->child(3)->text(0).toStdString(), "2.2.4. Inquiry");

  // updatePreview makes the widget paint, so its page count is known.
  preview->pages()->updatePreview();
  const int last_page = preview->pages()->pageCount();
  ASSERT_GT(last_page, 1);
  // Emitting itemClicked stands in for a mouse click: the inquiry bookmark leads to the last page
  // and the root to page 1.
  emit tree->itemClicked(inquiry, 0);
  EXPECT_EQ(preview->pages()->currentPage(), last_page);
  emit tree->itemClicked(root, 0);
  EXPECT_EQ(preview->pages()->currentPage(), 1);
  preview->close();
}

TEST(OptionsWindowTest, PdfWithoutViewIsWrittenAndThePreviewShown) {
  FixtureSet set;
  const std::filesystem::path pdf = set.root() / "from the window.pdf";
  OptionsWindow window("PROJECT*" + set.main_file().string());
  window.show();
  // The PDF box is ticked but its view box is not, so the file is written and only the preview is
  // shown.
  Child<QCheckBox>(window, "PdfCheck")->click();
  auto* name = Child<QLineEdit>(window, "TextFileName");
  name->setText(QString::fromStdString(pdf.string()));
  emit name->textEdited(name->text());
  QSignalSpy finished(&window, &OptionsWindow::finished);
  Child<QPushButton>(window, "MakeReport")->click();
  ASSERT_TRUE(finished.wait(20000));
  // The progress bar ends at its maximum, 100, after a successful run.
  EXPECT_EQ(Child<QProgressBar>(window, "RptProgress")->value(), 100);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  ASSERT_NE(window.preview(), nullptr);
  EXPECT_TRUE(window.preview()->isVisible());
  window.preview()->close();
}

}  // namespace
}  // namespace kestrion::report
