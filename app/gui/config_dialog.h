// The "Config" dialog: shows ConfigDialogModel's rows, edits them and hands OK
// to AcceptConfigDialog.
#pragma once

#include <QDialog>
#include <vector>

#include "core/prompter.h"
#include "shell/config_dialog_model.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kestrion {

class ConfigDialog : public QDialog {
  Q_OBJECT
 public:
  ConfigDialog(AppConfig& config, const WorkingFolders& folders, Prompter& prompter,
               QWidget* parent = nullptr);

  void accept() override;

 protected:
  // Focus moving into a row's editor selects that row, so its hint shows.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* EditorFor(size_t row);
  void CollectValues();
  void ShowHint();

  AppConfig& config_;
  const WorkingFolders& folders_;
  Prompter& prompter_;
  ConfigDialogModel model_;
  QTreeWidget* list_ = nullptr;
  QLabel* hint_ = nullptr;
  std::vector<QWidget*> editors_;   // one per row, null for headings
  std::vector<QTreeWidgetItem*> items_;
};

}  // namespace kestrion
