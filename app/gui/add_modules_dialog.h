// The Add IO Modules dialog: the catalog modules that fit an adapter on the
// left, the adapter's module order on the right. It edits a copy through
// ModuleListEditor; OK applies it, Cancel leaves the adapter as it was.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "project/editing.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrion {

class AddModulesDialog : public QDialog {
  Q_OBJECT
 public:
  AddModulesDialog(ProjectWorkspace& workspace, AdapterNode& adapter, Prompter& prompter, QWidget* parent = nullptr);
  ~AddModulesDialog() override;

  ModuleListEditor& Model() { return *model_; }
  QTreeWidget* CatalogList() const { return catalog_; }
  QTreeWidget* TargetList() const { return target_; }
  QLineEdit* TitleEdit() const { return title_; }
  QPushButton* Button(const char* caption) const;

  // Selects the catalog module with the definition ID; false when absent.
  bool SelectCatalogModule(const std::string& id);
  // Selects a target row: -1 the adapter row, else the module index.
  void SelectTarget(int index);
  int SelectedTarget() const;

  // The Rename dialog; the tests replace it.
  std::function<std::optional<std::string>(const std::string& old_name)> run_rename_dialog;

  void Add();
  void Remove();
  void MoveUp();
  void MoveDown();
  void RenameSelected();
  // Applies the edited order; with nothing changed the dialog ends as Cancel.
  void accept() override;

 private:
  void FillTarget(int select);

  AdapterNode& adapter_;
  int view_mode_;
  std::unique_ptr<ModuleListEditor> model_;
  QTreeWidget* catalog_;
  QTreeWidget* target_;
  QTreeWidgetItem* adapter_row_ = nullptr;
  QLineEdit* title_;
};

}  // namespace kestrion
