// Builds without Qt: there is no window to show.
#include "messenger_window.h"

namespace tidewire::ui {

int ShowMessenger() { return 0; }

}  // namespace tidewire::ui
