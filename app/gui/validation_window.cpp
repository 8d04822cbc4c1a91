/*
 * Shows a ValidationReport in a dialog: a header with the target kind and label and the result
 * text, a two-level tree of group heads with their error rows, a read-only box repeating the
 * current row, and OK and Help buttons. The constructor builds the widgets once and ends with
 * SetReport. SetReport can be called again to replace every row and clear the box. Help opens
 * help_page_ as a local file through the desktop's default handler.
 */
#include "validation_window.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "gui_texts.h"
#include "ui_text.h"
#include "project/messages.h"

namespace kestrion {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The last column: what is wrong and what to do about it.
QString ErrorAndMeasure(const ValidationError& error) {
  // Joins description and action with two spaces, dropping an empty one: "Bad value" and "Fix it"
  // give "Bad value  Fix it"; both empty give an empty text.
  if (error.action.empty()) return Q(error.description);
  if (error.description.empty()) return Q(error.action);
  return Q(error.description) + "  " + Q(error.action);
}

}  // namespace

QString ValidationWindow::TargetKindText(const std::string& kind) {
  if (kind == prjmsg::kTargetProject) return prjmsg::kTargetProject;
  // A kind equal to the "NA" constant is shown as an adapter; any other kind, empty included,
  // becomes the undefined text.
  if (kind == prjmsg::kTargetAdapter || kind == guitext::kTargetKindNa) return prjmsg::kTargetAdapter;
  return guitext::kTargetUndefined;
}

ValidationWindow::ValidationWindow(const ValidationReport& report, std::filesystem::path help_page, QWidget* parent)
    : QDialog(parent), help_page_(std::move(help_page)) {
  setObjectName("ValidationResult");
  setWindowTitle(UiText(guitext::kValidationCaption));

  target_ = new QLabel(this);
  result_ = new QLabel(this);
  target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* header = new QGridLayout;
  header->addWidget(new QLabel(UiText(guitext::kValidationTarget), this), 0, 0);
  header->addWidget(target_, 0, 1);
  header->addWidget(new QLabel(UiText(guitext::kValidationResult), this), 1, 0);
  header->addWidget(result_, 1, 1);
  header->setColumnStretch(1, 1);

  list_ = new QTreeWidget(this);
  list_->setObjectName(guitext::kValidationList);
  list_->setColumnCount(3);
  list_->setHeaderLabels({UiText(guitext::kValidationColumns[0]), UiText(guitext::kValidationColumns[1]),
                          UiText(guitext::kValidationColumns[2])});
  for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, guitext::kValidationColumnWidths[c]);
  // Long texts wrap inside the last column, which takes the window's width.
  list_->header()->setStretchLastSection(true);
  list_->setRootIsDecorated(true);
  list_->setAlternatingRowColors(true);
  list_->setWordWrap(true);
  list_->setUniformRowHeights(false);
  list_->setTextElideMode(Qt::ElideNone);

  selected_ = new QPlainTextEdit(this);
  selected_->setReadOnly(true);
  // Room for three text lines plus a small margin.
  selected_->setFixedHeight(selected_->fontMetrics().lineSpacing() * 3 + 12);
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item == nullptr) {
      selected_->clear();
      return;
    }
    QStringList parts;
    for (int c = 0; c < 3; ++c) {
      // Empty columns are skipped, so a head row, which has text only in column 0, shows just its
      // head.
      if (!item->text(c).isEmpty()) parts << item->text(c);
    }
    selected_->setPlainText(parts.join("  "));
  });
  auto* selected_row = new QHBoxLayout;
  auto* selected_label = new QLabel(UiText(guitext::kValidationSelected), this);
  selected_label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  selected_row->addWidget(selected_label);
  selected_row->addWidget(selected_, 1);

  help_ = new QPushButton(UiText(guitext::kValidationHelp), this);
  connect(help_, &QPushButton::clicked, this, [this] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(help_page_.string())));
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->addButton(help_, QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(list_, 1);
  layout->addLayout(selected_row);
  layout->addWidget(buttons);
  resize(780, 420);
  SetReport(report);
}

void ValidationWindow::SetReport(const ValidationReport& report) {
  target_->setText(TargetKindText(report.target_kind) + "  " + Q(report.target_label));
  result_->setText(Q(report.result_text));
  list_->clear();
  // Cleared explicitly so no text of the previous report stays visible.
  selected_->clear();
  for (const ValidationGroup& group : report.groups) {
    auto* head = new QTreeWidgetItem(list_, {Q(group.head)});
    QFont bold = head->font(0);
    bold.setBold(true);
    head->setFont(0, bold);
    // The head text spans all three columns instead of being cut at the first column's width.
    head->setFirstColumnSpanned(true);
    for (const ValidationError& error : group.rows) {
      // Columns: the label, the error code as a number, then the joined description and action.
      auto* row = new QTreeWidgetItem(head, {Q(error.label), QString::number(error.code), ErrorAndMeasure(error)});
      // Column 0's tooltip gives the category, which has no column of its own; column 2's repeats
      // the whole joined text.
      row->setToolTip(0, Q(error.category));
      row->setToolTip(2, ErrorAndMeasure(error));
    }
    // Each group starts expanded so every finding is visible at once.
    head->setExpanded(true);
  }
}

}  // namespace kestrion
