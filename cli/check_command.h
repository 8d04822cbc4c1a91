// kestrion-cli check: the configuration check of a project file, or of one of
// its adapters, printed one finding a line.
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// check FILE.kpj [--adapter N] [--json]. 0 clean, 3 findings (parts of the file
// not read included), 1 failure, 2 usage.
int RunCheckCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
