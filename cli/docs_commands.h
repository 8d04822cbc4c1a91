// kestrion-cli commands of the documentation subsystem: the order list
// ("inquiry"), the station pictures ("picture"), the POWERLINK description
// ("xdd") and the documentation file set ("doc").
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// True for the commands below.
bool IsDocsCommand(std::string_view command);
// args[0] is the command. Returns the process exit code.
int RunDocsCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
