/*
 * Locates the working folders from the process environment and prepares the user folders,
 * reporting a failure only on stderr. ReadCliConfig then parses the config file, applies it and
 * returns false unless the parse returns 1.
 */
#include "cli_folders.h"

#include <iostream>

#include "shell/config_file.h"

namespace kestrion {

WorkingFolders CliFolders() {
  WorkingFolders folders = WorkingFolders::Locate(FolderEnvironment::FromProcess());
  const std::string failed = PrepareUserFolders(folders);
  if (!failed.empty()) std::cerr << "kestrion-cli: " << failed << '\n';
  return folders;
}

bool ReadCliConfig(WorkingFolders& folders, AppConfig& config, Prompter& prompter) {
  folders = CliFolders();
  if (ParseConfigFile(folders.ConfigFile(), config, prompter) != 1) return false;
  folders.ApplyConfig(config);
  return true;
}

}  // namespace kestrion
