// The two maintenance commands of an adapter, sent through its driver binding:
// restart the adapter's communication (command 0) or clear its communication
// event and error counters (command 1). The driver turns them into Modbus
// diagnostics requests over a connection of their own, so they are offered
// only while the adapter's project is not monitoring.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrion {

class AdapterNode;
class DriverBinder;
class Prompter;

namespace specmsg {
inline constexpr const char* kDialogTitle = "Send special command";
inline constexpr const char* kTarget = "Target";
inline constexpr const char* kTargetType = " %s";
inline constexpr const char* kTargetName = " %s";
inline constexpr const char* kRestartButton = "Restart";
inline constexpr const char* kRestartNote =
    "The network adapter is initialized and restarted. All of its communication event counters are cleared.";
inline constexpr const char* kResetButton = "Reset error counters";
inline constexpr const char* kResetNote =
    "All counters and the diagnostic register are cleared, the error counter above all.";
inline constexpr const char* kCancelButton = "Cancel";
inline constexpr const char* kAskRestart = "Do you restart the selected network adapter?";
inline constexpr const char* kRestarting = "Network adapter restarting ...";
inline constexpr const char* kResetting = "Error counters of network adapter is resetting...";
inline constexpr const char* kRestartedLog = "%s network adapter is restarted.";
inline constexpr const char* kRestartFailedLog = "%s Restart is failed.\nSee below log in detail.";
inline constexpr const char* kResetLog = "Error counters of %s is reseted..";
inline constexpr const char* kResetFailedLog = "%s Reset is failed.\nSee below log in detail.";
inline constexpr const char* kRestartedBox = "Network adapter is restarted. ";
inline constexpr const char* kRestartFailedBox = "Restart is failed.\nSee below log in detail. ";
inline constexpr const char* kResetBox = "Error counters of network adapter is reseted. ";
inline constexpr const char* kResetFailedBox = "Reset is failed.\nSee below log in detail. ";
}  // namespace specmsg

// The driver's command numbers.
enum class SpecialCommand { Restart = 0, ResetErrorCounters = 1 };
inline constexpr int kSpecialCommandBusyMs = 30000;

// Sends one command to the adapter and logs the outcome with its tree label:
// 1 done, 0 failed (also without an adapter).
int SendSpecialCommand(DriverBinder& binder, AdapterNode* adapter, SpecialCommand command, const std::string& label);

// Runs a blocking driver call while a busy indicator shows its title.
using BlockingCallRunner = std::function<int(std::string_view title, int expected_ms, const std::function<int()>& work)>;

// The "Send special command" dialog without widgets.
class SpecialCommandDialogModel {
 public:
  // label: the adapter's tree label in the current view mode.
  SpecialCommandDialogModel(DriverBinder& binder, Prompter& prompter, AdapterNode& adapter, std::string label,
                            BlockingCallRunner run_busy);

  std::string TargetType() const;   // " NA"
  std::string TargetName() const;   // " " and the tree label
  // Both command buttons; off while a command runs.
  bool ButtonsEnabled() const { return buttons_enabled_; }
  // Called when the buttons turn on or off.
  std::function<void(bool enabled)> on_buttons_changed;

  // Asks first; No sends nothing and gives 2. Else 1 done or 0 failed, after
  // the result message. The dialog stays open either way.
  int Restart();
  int ResetErrorCounters();

 private:
  int Run(SpecialCommand command, const char* busy_title, const char* done_box, const char* failed_box);
  void SetButtons(bool enabled);

  DriverBinder& binder_;
  Prompter& prompter_;
  AdapterNode& adapter_;
  std::string label_;
  BlockingCallRunner run_busy_;
  bool buttons_enabled_ = true;
};

}  // namespace kestrion
