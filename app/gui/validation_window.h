// The "Validation Result" window: the findings of a configuration check,
// grouped under their head rows, with the help page on the error codes.
#pragma once

#include <QDialog>
#include <filesystem>

#include "project/validation.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kestrion {

class ValidationWindow : public QDialog {
  Q_OBJECT
 public:
  // help_page: the page "Error Message Help" opens.
  ValidationWindow(const ValidationReport& report, std::filesystem::path help_page, QWidget* parent = nullptr);

  // Shows the findings of another check in place of the current ones.
  void SetReport(const ValidationReport& report);

  // The kind as shown: "Project", "Network Adapter" (also for "NA"), else "Undefined".
  static QString TargetKindText(const std::string& kind);

  QTreeWidget* List() const { return list_; }
  QLabel* TargetLabel() const { return target_; }
  QLabel* ResultLabel() const { return result_; }
  QPlainTextEdit* SelectedText() const { return selected_; }
  QPushButton* HelpButton() const { return help_; }
  const std::filesystem::path& HelpPage() const { return help_page_; }

 private:
  QTreeWidget* list_;
  QLabel* target_;
  QLabel* result_;
  QPlainTextEdit* selected_;
  QPushButton* help_;
  std::filesystem::path help_page_;
};

}  // namespace kestrion
