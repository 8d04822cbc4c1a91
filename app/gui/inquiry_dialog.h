// The "Inquiry" dialog: the order list of a project or of one adapter, with
// editable quantities, saved as CSV and opened for reading.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "exports/inquiry.h"

class QLabel;
class QTableWidget;

namespace kestrion {

class InquiryDialog : public QDialog {
  Q_OBJECT
 public:
  // scope_node: the project or the adapter the list is of; project_folder:
  // where the save dialog starts; help_folder: the product help pages.
  InquiryDialog(std::vector<InquiryItem> items, const Node& scope_node, std::filesystem::path project_folder,
                std::filesystem::path help_folder, Prompter& prompter, QWidget* parent = nullptr);

  QTableWidget* Table() const { return table_; }
  const InquiryTable& Model() const { return model_; }
  void SaveToFile();
  void ShowTechnicalData();

  // Opens a file or page; false when it could not be opened. Tests replace it.
  std::function<bool(const std::filesystem::path&)> open_document;

 private:
  void OnCellChanged(int row, int column);
  void Fill();

  InquiryTable model_;
  std::string proposed_name_;
  std::filesystem::path project_folder_;
  std::filesystem::path help_folder_;
  Prompter& prompter_;
  QTableWidget* table_ = nullptr;
  QLabel* hint_ = nullptr;
};

}  // namespace kestrion
