// The "Send special command" dialog: Restart and Reset error counters for one
// adapter. The flow (question, busy window, log lines, messages) is the
// online library's SpecialCommandDialogModel; this dialog shows its texts and
// follows its button state.
#pragma once

#include <QDialog>

#include "online/special_commands.h"

class QPushButton;

namespace kestrion {

class SpecialCommandDialog : public QDialog {
  Q_OBJECT
 public:
  SpecialCommandDialog(SpecialCommandDialogModel& model, QWidget* parent = nullptr);

  QPushButton* RestartButton() const { return restart_; }
  QPushButton* ResetButton() const { return reset_; }

 private:
  SpecialCommandDialogModel& model_;
  QPushButton* restart_ = nullptr;
  QPushButton* reset_ = nullptr;
};

}  // namespace kestrion
