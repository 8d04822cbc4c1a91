/*
 * Shows the order list held by an InquiryTable in a four-column table where only the quantity cell
 * can be edited, and lets the user save the list as CSV or open a product's help page. The
 * constructor builds the layout and wires the buttons and table signals, then calls Fill to copy
 * the model's rows into cells. Edits go from the table into the model through OnCellChanged, and
 * the cell is then rewritten from the model, so the cell shows what the model kept. Saving and
 * opening go through the Prompter and the replaceable open_document function.
 */
#include "inquiry_dialog.h"
#include "ui_text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/text.h"
#include "core/value_rule.h"
#include "exports/messages.h"

namespace kestrion {
namespace {

// Index of the only editable column; Fill, OnCellChanged and the hint label all test against it.
constexpr int kQuantityColumn = 1;
// Named in the error log and in the message box when the saved CSV cannot be opened.
constexpr const char* kEditor = "text editor";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

InquiryDialog::InquiryDialog(std::vector<InquiryItem> items, const Node& scope_node,
                             std::filesystem::path project_folder, std::filesystem::path help_folder,
                             Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      model_(std::move(items)),
      proposed_name_(ProposedInquiryName(scope_node)),
      project_folder_(std::move(project_folder)),
      help_folder_(std::move(help_folder)),
      prompter_(prompter) {
  setObjectName("InquiryDialog");
  setWindowTitle(docmsg::kInquiryCaption);
  // The default opener hands the path to the desktop's registered application; open_document is
  // public, so it can be swapped after construction and before SaveToFile or ShowTechnicalData
  // run.
  open_document = [](const std::filesystem::path& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path.string())));
  };
  auto* layout = new QVBoxLayout(this);
  auto* scope = new QHBoxLayout();
  auto* scope_caption = new QLabel(docmsg::kInquiryScope, this);
  QFont bold = scope_caption->font();
  bold.setBold(true);
  scope_caption->setFont(bold);
  scope->addWidget(scope_caption);
  // The leading space separates the name from the bold caption, and plain text format keeps a node
  // name that looks like markup from being rendered as rich text.
  auto* scope_name = new QLabel(Q(" " + scope_node.GetName()), this);
  scope_name->setTextFormat(Qt::PlainText);
  scope->addWidget(scope_name, 1);
  layout->addLayout(scope);

  table_ = new QTableWidget(0, 4, this);
  table_->setObjectName("InquiryList");
  table_->setHorizontalHeaderLabels({UiText("No"), UiText("Quantity"), UiText("Model Name"), UiText("Part No.")});
  // Starting widths for the four columns in header order; the last one is then stretched to fill
  // the table.
  const int widths[] = {30, 65, 100, 190};
  for (int c = 0; c < 4; ++c) table_->setColumnWidth(c, widths[c]);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(table_, 1);
  hint_ = new QLabel("Allowed value:", this);
  hint_->setObjectName("AllowedValue");
  layout->addWidget(hint_);

  auto* buttons = new QHBoxLayout();
  auto* save = new QPushButton(UiText("Save to file"), this);
  auto* data = new QPushButton(UiText("Show Technical Data"), this);
  auto* exit = new QPushButton(UiText("Exit"), this);
  buttons->addWidget(save);
  buttons->addWidget(data);
  buttons->addStretch(1);
  buttons->addWidget(exit);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, &InquiryDialog::SaveToFile);
  connect(data, &QPushButton::clicked, this, &InquiryDialog::ShowTechnicalData);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  connect(table_, &QTableWidget::cellChanged, this, &InquiryDialog::OnCellChanged);
  // Only the current column is used: when the current cell is in the quantity column the hint
  // shows the quantity rule's text, and otherwise just the bare caption.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int, int column) {
    hint_->setText(QString("Allowed value:%1")
                       .arg(column == kQuantityColumn ? Q(ValueRuleHint(docmsg::kQuantityRule)) : QString()));
  });
  Fill();
  resize(460, 360);
}

void InquiryDialog::Fill() {
  // Blocking signals keeps setItem from firing cellChanged, which would otherwise send every cell
  // into OnCellChanged while the rows are still being built.
  QSignalBlocker block(table_);
  const auto& rows = model_.Rows();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const InquiryRow& row = rows[static_cast<size_t>(r)];
    // The first column numbers rows from 1, so row index 0 shows "1".
    const QString cells[] = {QString::number(r + 1), Q(row.quantity), Q(row.model), Q(row.part_num)};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Every column but quantity loses its editable flag, so only quantity edits can reach
      // OnCellChanged.
      if (c != kQuantityColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      table_->setItem(r, c, item);
    }
  }
}

void InquiryDialog::OnCellChanged(int row, int column) {
  if (column != kQuantityColumn) return;
  // A quantity that breaks the rule is put back as it was.
  model_.SetQuantity(static_cast<size_t>(row), table_->item(row, column)->text().toStdString());
  // The rewrite must not raise cellChanged again, or OnCellChanged would run once more on its own
  // setText.
  QSignalBlocker block(table_);
  table_->item(row, column)->setText(Q(model_.Rows()[static_cast<size_t>(row)].quantity));
}

void InquiryDialog::SaveToFile() {
  // The save dialog proposes the scope's inquiry name with a .csv suffix inside the project
  // folder, e.g. folder /p and name N give /p/N.csv.
  const std::optional<std::string> file =
      prompter_.ChooseSaveFile((project_folder_ / (proposed_name_ + ".csv")).string(), {docmsg::kCsvFilter, "csv"});
  // A cancelled dialog or a failed save returns here: nothing is opened and nothing more is
  // reported by this method.
  if (!file || !SaveInquiryCsv(*file, model_.Rows(), prompter_)) return;
  // A saved file is opened for reading; only a failed open is logged and shown, with the editor's
  // name, the error code and 0 as format arguments.
  if (open_document(*file)) return;
  LogKestrion(LogCategory::Error, StrFormat(docmsg::kCannotRunLog, doccode::kCannotRun, kEditor, 0));
  prompter_.ShowMessage(StrFormat(docmsg::kCannotRunBox, kEditor, doccode::kCannotRun, 0), PromptIcon::Error);
}

void InquiryDialog::ShowTechnicalData() {
  const int row = table_->currentRow();
  // currentRow is -1 when no row is current; rows index the model's Items directly, so a row past
  // the item list is ignored too.
  if (row < 0 || row >= static_cast<int>(model_.Items().size())) return;
  const std::filesystem::path page = InquiryHelpPage(model_.Items()[static_cast<size_t>(row)], help_folder_, prompter_);
  // An empty path means no page was found; the result of opening it is not checked.
  if (!page.empty()) open_document(page);
}

}  // namespace kestrion
