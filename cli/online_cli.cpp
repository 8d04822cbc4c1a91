/*
 * Checks an --adapter number against the project's adapter count, and builds the driver binder
 * from the command-line driver folder, registering it as the workspace's binding hooks.
 */
#include "online_cli.h"

#include <iostream>

#include "cli_folders.h"
#include "core/paths.h"
#include "project/workspace.h"

namespace kestrion {

bool AdapterNumberFits(const ProjectNode& project, int adapter_no) {
  // Any number up to the adapter count passes, 0 included: with two adapters, 0, 1 and 2 pass and
  // 3 is refused.
  if (adapter_no <= static_cast<int>(project.Adapters().size())) return true;
  std::cerr << "kestrion-cli: the project has " << project.Adapters().size() << " network adapter(s)\n";
  return false;
}

CliDriverBinding::CliDriverBinding(ProjectWorkspace& workspace, Prompter& prompter)
    : binder_(workspace, loader_, prompter, OnlineSettings{CliFolders().drivers, {}, "Eng"}) {
  workspace.SetBindingHooks(&binder_);
}

}  // namespace kestrion
