/*
 * Builds the Config dialog from ConfigDialogModel's rows. Each row gets a tree item, and each
 * non-heading row gets an editor widget in column 1. The same index i ties together model row i,
 * items_[i] and editors_[i]. On OK, CollectValues copies every editor's text back into the model,
 * and AcceptConfigDialog decides whether the dialog may close. An event filter and ShowHint keep
 * the hint label in step with the row being edited.
 */
#include "config_dialog.h"
#include "ui_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrion {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A text field with a "..." button that picks a folder.
class FolderEdit : public QWidget {
 public:
  // default_folder: what a blank field stands for, shown as the placeholder.
  FolderEdit(const QString& value, const QString& default_folder, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(value, this);
    edit_->setPlaceholderText(default_folder);
    edit_->setToolTip(default_folder);
    auto* browse = new QToolButton(this);
    browse->setText("...");
    layout->addWidget(edit_);
    layout->addWidget(browse);
    // The folder picker opens at the typed folder, or at the default folder when the field is
    // blank. A cancelled picker returns an empty string and leaves the field unchanged.
    connect(browse, &QToolButton::clicked, this, [this, default_folder] {
      QString folder = QFileDialog::getExistingDirectory(
          this, UiText("Project Default Folder"), edit_->text().isEmpty() ? default_folder : edit_->text());
      if (!folder.isEmpty()) edit_->setText(folder);
    });
  }
  QString text() const { return edit_->text(); }

 private:
  QLineEdit* edit_;
};

}  // namespace

ConfigDialog::ConfigDialog(AppConfig& config, const WorkingFolders& folders, Prompter& prompter,
                           QWidget* parent)
    : QDialog(parent), config_(config), folders_(folders), prompter_(prompter), model_(config) {
  setWindowTitle(UiText(ConfigDialogModel::kCaption));
  resize(520, 560);

  list_ = new QTreeWidget(this);
  list_->setColumnCount(2);
  list_->setHeaderLabels({UiText(ConfigDialogModel::kColumnNames[0]), UiText(ConfigDialogModel::kColumnNames[1])});
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->header()->resizeSection(0, 200);

  const auto& rows = model_.Rows();
  // The vector is sized up front so that heading rows keep a null entry at their own index.
  editors_.assign(rows.size(), nullptr);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* item = new QTreeWidgetItem(list_, {Q(rows[i].name)});
    items_.push_back(item);
    // The row index is stored in the item so that ShowHint can find the model row from the current
    // item.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    if (rows[i].kind == ConfigRowKind::Heading) {
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
      // Headings span both columns and get no editor, so they are never written back.
      item->setFirstColumnSpanned(true);
      continue;
    }
    editors_[i] = EditorFor(i);
    list_->setItemWidget(item, 1, editors_[i]);
    editors_[i]->installEventFilter(this);
    // Children are filtered too: a FolderEdit's inner line edit and button take the focus, not the
    // FolderEdit itself.
    for (QWidget* child : editors_[i]->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  hint_ = new QLabel(this);
  hint_->setMinimumHeight(hint_->fontMetrics().height() + 6);
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowHint(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &ConfigDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ConfigDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(hint_);
  layout->addWidget(buttons);
}

QWidget* ConfigDialog::EditorFor(size_t row) {
  const ConfigRow& r = model_.Rows()[row];
  switch (r.kind) {
    case ConfigRowKind::Choice: {
      auto* combo = new QComboBox(list_);
      for (const std::string& choice : r.choices) combo->addItem(Q(choice));
      // MatchFixedString matches the whole text without regard to case.
      int index = combo->findText(Q(r.value), Qt::MatchFixedString);
      if (index < 0) {  // a value outside the choices is shown as it is
        combo->addItem(Q(r.value));
        index = combo->count() - 1;
      }
      combo->setCurrentIndex(index);
      return combo;
    }
    case ConfigRowKind::Folder:
      return new FolderEdit(Q(r.value), QString::fromStdString(folders_.default_projects.string()), list_);
    case ConfigRowKind::Text:
    case ConfigRowKind::Number:
    case ConfigRowKind::Heading:
      break;
  }
  // Text and Number rows both get a plain line edit. Heading rows never reach this point, because
  // the constructor skips them.
  return new QLineEdit(Q(r.value), list_);
}

void ConfigDialog::CollectValues() {
  for (size_t i = 0; i < editors_.size(); ++i) {
    QWidget* editor = editors_[i];
    QString value;
    // FolderEdit has no Q_OBJECT, so it is recognised with dynamic_cast after the Qt types. Null
    // heading editors match no branch and are skipped.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) value = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) value = line->text();
    else if (auto* folder = dynamic_cast<FolderEdit*>(editor)) value = folder->text();
    else continue;
    model_.SetValue(i, value.toStdString());
  }
}

void ConfigDialog::ShowHint() {
  QTreeWidgetItem* item = list_->currentItem();
  hint_->setText(item ? Q(model_.Hint(item->data(0, Qt::UserRole).toULongLong())) : QString());
}

bool ConfigDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (size_t i = 0; i < editors_.size(); ++i) {
      QWidget* editor = editors_[i];
      // When watched is not a widget the cast yields null, and isAncestorOf then matches nothing.
      if (editor && (watched == editor || editor->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        list_->setCurrentItem(items_[i]);
        break;
      }
    }
  }
  // The filter only moves the current row; every event still reaches its widget.
  return QDialog::eventFilter(watched, event);
}

void ConfigDialog::accept() {
  CollectValues();
  // When AcceptConfigDialog refuses, the dialog stays open with the typed values still in place.
  if (AcceptConfigDialog(model_, config_, folders_, prompter_)) QDialog::accept();
}

}  // namespace kestrion
