/*
 * Lays out the target's type and name, Restart and Reset buttons each beside a wrapped note, and a
 * Cancel button. Clicks go to the model's Restart and ResetErrorCounters. The model reports its
 * button state through on_buttons_changed, which enables or disables both buttons together. Cancel
 * only rejects the dialog.
 */
#include "special_command_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrion {

SpecialCommandDialog::SpecialCommandDialog(SpecialCommandDialogModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(specmsg::kDialogTitle);
  setObjectName("SpecialCommandDialog");
  auto* grid = new QGridLayout(this);
  auto* target = new QHBoxLayout;
  target->addWidget(new QLabel(specmsg::kTarget));
  auto* type = new QLabel(QString::fromStdString(model_.TargetType()));
  type->setObjectName("TargetType");
  auto* name = new QLabel(QString::fromStdString(model_.TargetName()));
  name->setObjectName("TargetName");
  target->addWidget(type);
  target->addWidget(name, 1);
  grid->addLayout(target, 0, 0, 1, 2);
  restart_ = new QPushButton(specmsg::kRestartButton);
  reset_ = new QPushButton(specmsg::kResetButton);
  const std::pair<QPushButton*, const char*> rows[] = {{restart_, specmsg::kRestartNote}, {reset_, specmsg::kResetNote}};
  // Row 0 holds the target line, so the command rows are 1 and 2 and Cancel lands on row 3.
  int row = 1;
  for (const auto& [button, note] : rows) {
    button->setMinimumWidth(160);
    auto* text = new QLabel(note);
    text->setWordWrap(true);
    grid->addWidget(button, row, 0, Qt::AlignTop);
    grid->addWidget(text, row++, 1);
  }
  auto* cancel = new QPushButton(specmsg::kCancelButton);
  grid->addWidget(cancel, row, 1, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  setMinimumWidth(520);
  // The callback captures this, so the model may call it only while the dialog exists.
  model_.on_buttons_changed = [this](bool enabled) {
    restart_->setEnabled(enabled);
    reset_->setEnabled(enabled);
  };
  connect(restart_, &QPushButton::clicked, this, [this] { model_.Restart(); });
  connect(reset_, &QPushButton::clicked, this, [this] { model_.ResetErrorCounters(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace kestrion
