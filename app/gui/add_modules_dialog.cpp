/*
 * Builds a dialog that edits an adapter's module list through a ModuleListEditor. On the left is a
 * two-column catalog tree of the modules that fit the adapter's definition, grouped by category.
 * In the middle are action buttons, and on the right is a target tree with the adapter as root and
 * its modules as children. Each button calls the matching editor operation with the selected
 * target index. When the operation succeeds, the button rebuilds the target tree from the editor's
 * labels and reselects a row. accept applies the edits, ending as Accepted when Apply succeeds and
 * as Rejected otherwise.
 */
#include "add_modules_dialog.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "edit_commands.h"
#include "gui_texts.h"
#include "ui_text.h"

namespace kestrion {
namespace {

// Item data role holding the IODef pointer as an integer. Folder rows have none, so reading it
// gives 0 and thus a null definition.
constexpr int kDefRole = Qt::UserRole + 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

AddModulesDialog::AddModulesDialog(ProjectWorkspace& workspace, AdapterNode& adapter, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      adapter_(adapter),
      view_mode_(workspace.ViewMode()),
      model_(std::make_unique<ModuleListEditor>(workspace, adapter, prompter)) {
  // view_mode_ was read once from the workspace, so the adapter row keeps that label mode while
  // the dialog is open.
  setObjectName("AddModulesDialog");
  setWindowTitle(UiText(guitext::kAddModulesCaption));
  // The default hook runs the real rename dialog; RenameSelected always calls through this member.
  run_rename_dialog = [this](const std::string& old_name) { return RunRenameDialog(old_name, this); };

  catalog_ = new QTreeWidget(this);
  catalog_->setObjectName("ModuleCatalog");
  catalog_->setColumnCount(2);
  catalog_->setHeaderHidden(true);
  catalog_->setSelectionMode(QAbstractItemView::SingleSelection);
  // An adapter without a definition gets an empty catalog, so Add only ever sees a null
  // definition.
  if (adapter.Def()) {
    for (const ModuleGroup& group : ModulesForAdapter(workspace.GetCatalog(), *adapter.Def())) {
      auto* folder = new QTreeWidgetItem(catalog_, {Q(group.category->text)});
      QFont bold = folder->font(0);
      bold.setBold(true);
      folder->setFont(0, bold);
      folder->setFirstColumnSpanned(true);
      for (const IODef* def : group.modules) {
        auto* item = new QTreeWidgetItem(folder, {Q(def->name), Q(def->name_desc)});
        // The definition is stored as an integer and cast back in Add and SelectCatalogModule, so
        // the catalog's IODef objects must outlive these items.
        item->setData(0, kDefRole, QVariant::fromValue(reinterpret_cast<quintptr>(def)));
        item->setToolTip(0, Q(def->name_desc));
      }
      folder->setExpanded(true);
    }
  }
  catalog_->resizeColumnToContents(0);
  connect(catalog_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Only module rows have a parent, so double-clicking a category folder adds nothing.
    if (item && item->parent()) Add();
  });

  target_ = new QTreeWidget(this);
  target_->setObjectName("TargetList");
  target_->setHeaderHidden(true);
  target_->setSelectionMode(QAbstractItemView::SingleSelection);
  title_ = new QLineEdit(this);

  // Each caption serves as both the button's text key and its object name, which Button finds with
  // findChild.
  const std::pair<const char*, void (AddModulesDialog::*)()> actions[] = {
      {guitext::kAddButton, &AddModulesDialog::Add},       {guitext::kRemoveButton, &AddModulesDialog::Remove},
      {guitext::kUpButton, &AddModulesDialog::MoveUp},     {guitext::kDownButton, &AddModulesDialog::MoveDown},
      {guitext::kRenameButton, &AddModulesDialog::RenameSelected},
  };
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  for (const auto& [caption, slot] : actions) {
    auto* button = new QPushButton(UiText(caption), this);
    button->setObjectName(caption);
    // With autoDefault off, these buttons never become the dialog's default, so Enter is not taken
    // by them.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    middle->addWidget(button);
  }
  middle->addStretch(1);

  auto* title_row = new QHBoxLayout;
  title_row->addWidget(new QLabel(UiText(guitext::kTitle), this));
  title_row->addWidget(title_, 1);
  auto* right = new QVBoxLayout;
  right->addLayout(title_row);
  right->addWidget(target_, 1);
  auto* columns = new QHBoxLayout;
  columns->addWidget(catalog_, 3);
  columns->addLayout(middle);
  columns->addLayout(right, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &AddModulesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &AddModulesDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(buttons);
  resize(760, 480);
  // -1 selects the adapter row after the first fill.
  FillTarget(-1);
}

AddModulesDialog::~AddModulesDialog() = default;

QPushButton* AddModulesDialog::Button(const char* caption) const { return findChild<QPushButton*>(caption); }

void AddModulesDialog::FillTarget(int select) {
  target_->clear();
  // The tree is rebuilt from scratch, so adapter_row_ is replaced on every fill and earlier item
  // pointers are deleted.
  adapter_row_ = new QTreeWidgetItem(target_, {Q(adapter_.TreeLabel(view_mode_))});
  for (const std::string& label : model_->Labels()) new QTreeWidgetItem(adapter_row_, {Q(label)});
  adapter_row_->setExpanded(true);
  SelectTarget(select);
}

void AddModulesDialog::SelectTarget(int index) {
  // Any index out of range, including -1, selects the adapter row; for example, 5 with three
  // modules selects the adapter.
  QTreeWidgetItem* item = index >= 0 && index < adapter_row_->childCount() ? adapter_row_->child(index) : adapter_row_;
  target_->setCurrentItem(item);
}

int AddModulesDialog::SelectedTarget() const {
  QTreeWidgetItem* item = target_->currentItem();
  // Only child rows give an index; the adapter row and no selection both give -1.
  return item && item->parent() ? item->parent()->indexOfChild(item) : -1;
}

bool AddModulesDialog::SelectCatalogModule(const std::string& id) {
  for (QTreeWidgetItemIterator it(catalog_); *it; ++it) {
    const auto* def = reinterpret_cast<const IODef*>((*it)->data(0, kDefRole).value<quintptr>());
    if (def && def->id == id) {
      catalog_->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

void AddModulesDialog::Add() {
  QTreeWidgetItem* item = catalog_->currentItem();
  // A folder row or no current item gives a null def, which is still passed to the editor.
  const auto* def = item ? reinterpret_cast<const IODef*>(item->data(0, kDefRole).value<quintptr>()) : nullptr;
  int selected = SelectedTarget();
  if (model_->Add(def, title_->text().toStdString(), selected)) FillTarget(selected);
}

void AddModulesDialog::Remove() {
  const int selected = SelectedTarget();
  if (selected < 0) return;
  // Reselects the same index, clamped to the last module. Removing index 2 of 3 reselects index 1,
  // and removing the only module gives -1, the adapter row.
  if (model_->Remove(selected)) FillTarget(std::min(selected, model_->Total() - 1));
}

void AddModulesDialog::MoveUp() {
  int selected = SelectedTarget();
  // Reselects the old index, so the selection stays at that position rather than following the
  // moved module.
  if (model_->MoveUp(selected)) FillTarget(selected);
}

void AddModulesDialog::MoveDown() {
  int selected = SelectedTarget();
  if (model_->MoveDown(selected)) FillTarget(selected);
}

void AddModulesDialog::RenameSelected() {
  const int selected = SelectedTarget();
  if (selected < 0) return;
  // Asks again until the editor accepts a name, or stops when the hook returns nothing, leaving
  // the list untouched.
  for (;;) {
    // Each round offers the stored name, not the one just refused.
    const std::optional<std::string> name = run_rename_dialog(model_->Entries()[static_cast<size_t>(selected)].name);
    if (!name) return;
    if (model_->Rename(selected, *name)) break;
  }
  FillTarget(selected);
}

void AddModulesDialog::accept() {
  if (model_->Apply()) QDialog::accept();
  else QDialog::reject();
}

}  // namespace kestrion
