// Reading and writing Kestrion.xml.
#pragma once

#include <filesystem>
#include <string>

#include "core/prompter.h"
#include "shell/app_config.h"

namespace kestrion {

// Reads the file into config. Returns 0 (after the error box and log line)
// when the file cannot be loaded; otherwise 1, also when reading stopped at a
// missing element or attribute (the values read so far are kept, the rest keep
// their defaults, and the gap is logged with its location).
int ParseConfigFile(const std::filesystem::path& path, AppConfig& config, Prompter& prompter);

// The configured Language of the file, read without messages or log lines
// (for choosing the program's language before any window exists); "Eng" when
// the file or the value cannot be read. The start-up chain reads and reports
// the whole file later.
std::string ConfiguredLanguage(const std::filesystem::path& path);

// The complete text of the file (UTF-8; the caller encodes it for disk).
std::string ConfigFileText(const AppConfig& config);

// Writes <folder>/Kestrion.xml (the program folder, or the user's configuration
// folder when installed) through a temporary file, so that a
// failed save leaves the previous file intact. Returns 1 or 0.
int SaveConfig(const std::filesystem::path& folder, const AppConfig& config,
               Prompter& prompter);

}  // namespace kestrion
