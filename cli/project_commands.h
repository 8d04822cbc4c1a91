// kestrion-cli commands on project files: "show" prints a project's tree (and
// its value memories as typed values), "new" builds a project from the
// command line through the same library calls the program uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// The catalog's bus type named by its short name (tcp, rs232, rs485,
// powerlink), its ID or its display text (any case); empty when none.
std::string ResolveBusType(const Catalog& catalog, std::string_view name);
// The accepted bus names, one per line, for a refusal.
std::string AcceptedBusNames(const Catalog& catalog);

// show FILE.kpj [--values] [--json]. Returns the process exit code: 3 when
// parts of the file were not read.
int RunShowCommand(const std::vector<std::string_view>& args, const Catalog& catalog);
// new FILE.kpj --bus BUS --na MODEL[:name][@ADDRESS] [--io MODEL,MODEL,...] ... [--overwrite]
int RunNewCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
