/*
 * Sends the restart and reset-error-counter commands to a station through the driver binder, and
 * drives the dialog around them. SendSpecialCommand returns 1 on success and 0 otherwise, logging
 * the outcome with the target's label. The dialog model disables its buttons, runs the send as
 * blocking busy work, re-enables the buttons and shows a result box.
 */
#include "online/special_commands.h"

#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "online/binding.h"
#include "project/nodes.h"

namespace kestrion {

int SendSpecialCommand(DriverBinder& binder, AdapterNode* adapter, SpecialCommand command, const std::string& label) {
  if (adapter == nullptr) return 0;
  const bool restart = command == SpecialCommand::Restart;
  // Any driver answer other than 1 counts as a failure.
  const int result = binder.SendSpecialCmd(*adapter, static_cast<int>(command)) == 1 ? 1 : 0;
  if (result == 1) {
    LogKestrion(LogCategory::General, StrFormat(restart ? specmsg::kRestartedLog : specmsg::kResetLog, label.c_str()));
  } else {
    LogKestrion(LogCategory::Error,
                StrFormat(restart ? specmsg::kRestartFailedLog : specmsg::kResetFailedLog, label.c_str()));
  }
  return result;
}

SpecialCommandDialogModel::SpecialCommandDialogModel(DriverBinder& binder, Prompter& prompter, AdapterNode& adapter,
                                                     std::string label, BlockingCallRunner run_busy)
    : binder_(binder), prompter_(prompter), adapter_(adapter), label_(std::move(label)), run_busy_(std::move(run_busy)) {
  // Without a runner, the work runs directly on the calling thread, and the title and time are
  // ignored.
  if (!run_busy_) run_busy_ = [](std::string_view, int, const std::function<int()>& work) { return work(); };
}

std::string SpecialCommandDialogModel::TargetType() const {
  return StrFormat(specmsg::kTargetType, adapter_.TypeTag().c_str());
}

std::string SpecialCommandDialogModel::TargetName() const { return StrFormat(specmsg::kTargetName, label_.c_str()); }

void SpecialCommandDialogModel::SetButtons(bool enabled) {
  buttons_enabled_ = enabled;
  // Listeners are told of every call, even when the state is unchanged.
  if (on_buttons_changed) on_buttons_changed(enabled);
}

int SpecialCommandDialogModel::Run(SpecialCommand command, const char* busy_title, const char* done_box,
                                   const char* failed_box) {
  SetButtons(false);
  const int result = run_busy_(busy_title, kSpecialCommandBusyMs,
                               [&] { return SendSpecialCommand(binder_, &adapter_, command, label_); });
  SetButtons(true);
  prompter_.ShowMessage(result == 1 ? done_box : failed_box, result == 1 ? PromptIcon::Information : PromptIcon::Error);
  return result;
}

int SpecialCommandDialogModel::Restart() {
  // Returns 2 if the user declines. Resetting the counters, below, runs without asking.
  if (prompter_.Ask(specmsg::kAskRestart, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return 2;
  return Run(SpecialCommand::Restart, specmsg::kRestarting, specmsg::kRestartedBox, specmsg::kRestartFailedBox);
}

int SpecialCommandDialogModel::ResetErrorCounters() {
  return Run(SpecialCommand::ResetErrorCounters, specmsg::kResetting, specmsg::kResetBox, specmsg::kResetFailedBox);
}

}  // namespace kestrion
