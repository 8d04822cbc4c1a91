// kestrion-cli send: one hand-made Modbus request, checked, sent and shown as
// the driver's "Modbus communication" window does.
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

// send --tcp IP[:PORT] | --rtu COM [--serial TEXT] --unit N --fc F --address HEX
//      [--quantity Q] [--data HEX] [--format NAME] [--swap] [--trim N]
int RunSendCommand(const std::vector<std::string_view>& args);

}  // namespace kestrion
