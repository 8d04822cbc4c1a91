// The "Modbus communication" window of drvShowProtocolComm: a modal dialog in
// the host's QApplication over the widget-free messenger model.
#pragma once

#include <memory>

class QDialog;

namespace tidewire {
class MessengerSender;
}

namespace tidewire::ui {

// The window (not yet shown); sends go through sender, which must outlive it.
std::unique_ptr<QDialog> MakeMessengerDialog(MessengerSender& sender);

// Shows the window modally and returns 1 when it closes; 0 without a
// QApplication in the process or outside its GUI thread.
int ShowMessenger();

}  // namespace tidewire::ui
