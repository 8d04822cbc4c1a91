// The working folders of kestrion-cli, found as the program finds its own.
#pragma once

#include "core/prompter.h"
#include "shell/app_config.h"

namespace kestrion {

// The folders of this run (WorkingFolders::Locate); installed, the user's
// folders are prepared as at the program's first start, and a failure is
// said on standard error.
WorkingFolders CliFolders();

// CliFolders() with Kestrion.xml read into config and its project folder
// applied; false when the file cannot be read (the prompter said why).
bool ReadCliConfig(WorkingFolders& folders, AppConfig& config, Prompter& prompter);

}  // namespace kestrion
