// kestrion-cli scan: the automatic scan of a bus from the command line, with
// the program's scan binding, checks and catalog lookups; it prints what it
// found and can write it as a project.
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// scan --bus BUS [--interface ADDR] [--listen MS] [--ports A-B --nodes A-B
// --serial TEXT] [--save FILE.kpj [--overwrite]]. Returns the exit code: 4
// when no station answered.
int RunScanCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
