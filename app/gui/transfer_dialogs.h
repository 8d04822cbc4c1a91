// The transfer commands' dialogs: the target choice (the adapter with its
// modules, or the selected item only) and "Compare with Offline" with its
// two-level difference grid.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "online/compare.h"
#include "online/transfers.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace kestrion {

class Prompter;

class TargetChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TargetChoiceDialog(const TargetChoiceRequest& request, QWidget* parent = nullptr);
  TargetChoice Choice() const { return choice_; }

 private:
  TargetChoice choice_ = TargetChoice::Cancel;
};

// Runs a blocking comparison behind the busy indicator.
using BusyRunner = std::function<int(std::string_view title, const std::function<int()>& work)>;

class CompareOfflineDialog : public QDialog {
  Q_OBJECT
 public:
  // adapter may be null (a list prepared for a whole project): then only the
  // list is shown and "Start comparing" stays disabled.
  CompareOfflineDialog(OfflineComparer& comparer, BusyRunner busy, Prompter& prompter, AdapterNode* adapter,
                       const std::string& label, QWidget* parent = nullptr);

  // Fills the grid, in list order, and selects the first row.
  void ShowEntries(const std::vector<CompareEntry>& entries);
  // "Start comparing".
  void OnCompareClicked();

  QTreeWidget* Grid() const { return grid_; }
  QCheckBox* ParametersBox() const { return parameters_; }

 private:
  OfflineComparer& comparer_;
  BusyRunner busy_;
  Prompter& prompter_;
  AdapterNode* adapter_;
  QTreeWidget* grid_ = nullptr;
  QCheckBox* configuration_ = nullptr;
  QCheckBox* parameters_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace kestrion
