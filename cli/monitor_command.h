// kestrion-cli monitor: monitors a project's stations and prints their status
// and process-image values every View Update Time.
#pragma once

#include <string_view>
#include <vector>

namespace kestrion {

class Catalog;

// monitor FILE.kpj [--adapter N] [--seconds S] [--format table|csv|jsonl].
// Runs until S seconds have passed or SIGINT/SIGTERM arrives.
int RunMonitorCommand(const std::vector<std::string_view>& args, const Catalog& catalog);

}  // namespace kestrion
