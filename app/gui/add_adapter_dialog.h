// The Add Network Adapter dialog and the Serial Communication Setting dialog.
// The proposals and every check of the input are the ProjectEditor's.
#pragma once

#include <QDialog>
#include <vector>

#include "project/editing.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestrion {

class SerialSettingDialog : public QDialog {
  Q_OBJECT
 public:
  // Starts from text when it has four fields, else from the defaults.
  explicit SerialSettingDialog(const std::string& text, QWidget* parent = nullptr);
  std::string Text() const;
  QComboBox* Box(int field) const { return boxes_[field]; }

 private:
  QComboBox* boxes_[4] = {};
};

class AddAdapterDialog : public QDialog {
  Q_OBJECT
 public:
  AddAdapterDialog(ProjectEditor& editor, const ProjectNode& project, QWidget* parent = nullptr);

  // Chooses the adapter in the list (when it is offered).
  void Choose(const NADef& def);
  // What was entered, for ProjectEditor::AddAdapter.
  NewAdapterInput Input() const;
  // Runs the editor's checks; stays open on a refusal.
  void accept() override;

  QListWidget* AdapterList() const { return list_; }
  QLabel* Description() const { return description_; }
  QLineEdit* TitleEdit() const { return title_; }
  QLineEdit* IpEdit() const { return ip_; }
  QLineEdit* ComPortEdit() const { return com_port_; }
  QLineEdit* SerialEdit() const { return serial_; }
  QPushButton* SerialButton() const { return serial_button_; }
  QComboBox* NodeAddrBox() const { return node_address_; }

 private:
  const NADef* SelectedDef() const;
  void OnAdapterChosen();
  void EditSerial();

  ProjectEditor& editor_;
  const ProjectNode& project_;
  AdapterCommProposal proposal_;
  std::vector<const NADef*> defs_;
  QListWidget* list_;
  QLabel* description_;
  QLineEdit* title_;
  QLineEdit* ip_;
  QLineEdit* com_port_;
  QLineEdit* serial_;
  QPushButton* serial_button_;
  QComboBox* node_address_;
};

}  // namespace kestrion
