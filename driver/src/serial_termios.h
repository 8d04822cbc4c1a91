// The terminal settings of a serial line (apart so that tests can check the
// bits a pseudo-terminal does not keep: a pty forces 8 data bits, no parity).
#pragma once

#include <termios.h>

#include "serial_link.h"

namespace tidewire {

// Raw mode with line's data bits, parity, stop bits and rate. Rates termios has
// no constant for are left at 38400 with *custom_baud set; 0, or -1 for data
// bits outside 5 ... 8.
int ComposeLineSettings(const SerialLine& line, termios* tio, int* custom_baud);

}  // namespace tidewire
