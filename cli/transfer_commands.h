// kestrion-cli commands between a project and its stations: "compare",
// "download" and "upload". They run the program's own commands (the same
// checks, questions answered for the user, messages and log lines).
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// True for compare, download and upload.
bool IsTransferCommand(std::string_view command);
// args[0] is the command. Exit code: 0 done (compare: equal), 3 a station
// differs from the project (its differences printed), 1 failure, 2 usage.
int RunTransferCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
