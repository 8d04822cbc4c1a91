// kestrion-cli special: restart an adapter's communication or clear its
// counters, through the driver binding as the program's dialog does.
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// special FILE.kpj --adapter N restart|reset-counters
int RunSpecialCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
