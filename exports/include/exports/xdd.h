// The POWERLINK device description (XDD) of a station built on the POWERLINK
// adapter: the adapter with its configured modules, one manufacturer-specific
// object per module followed by the standard objects of a controlled node.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/prompter.h"
#include "project/nodes.h"

namespace kestrion {

// The one adapter model that has a device description.
inline constexpr const char* kPowerlinkAdapterModel = "ZR-3165";

// "Generate XDD File" is offered for a selected project whose only adapter is
// the POWERLINK adapter, both by its definition and by its user name.
bool XddCommandEnabled(const Node* selection);

// The file's text for the project's only adapter. nullopt when a module's
// catalog ID cannot name an XML object (reported through the log and the
// prompter) or the project has no adapter.
std::optional<std::string> GenerateXddText(const ProjectNode& project, Prompter& prompter);

// Generates and writes the file (replacing an existing one). 1 written; 0 not
// (reported).
int WriteXddFile(const ProjectNode& project, const std::filesystem::path& file, Prompter& prompter);

// The command: asks for the file name (cancel: 2, nothing written), then
// writes it. 1 written, 2 cancelled, 0 failed.
int GenerateXddFile(const ProjectNode& project, Prompter& prompter, const std::filesystem::path& start_folder);

}  // namespace kestrion
