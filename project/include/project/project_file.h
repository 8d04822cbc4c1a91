// The project file (".KPJ"): an EUC-KR XML text written line by line with CR LF
// line ends, and its reader.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

class ProjectNode;
class ProjectWorkspace;
class Prompter;

// The version text written as AppVersion ("1.0.0.0"); never empty.
std::string ProjectAppVersion();

// The whole file as UTF-8 text.
std::string ProjectFileText(const ProjectNode& project, std::string_view app_version);

// Writes the project to path through a temporary file beside it; a failure
// leaves any previous file untouched. False when it failed (logged and shown).
bool WriteProjectFile(const ProjectNode& project, const std::filesystem::path& path, std::string_view app_version,
                      Prompter& prompter);

// A part of the file that Open left out, or whose value it replaced by the
// default; each also has its Error line in the log.
struct SkippedPart {
  int code = 0;            // the code of that log line
  std::string location;    // the element or attribute in the file
  std::string text;        // "not read: ..."
};

struct OpenReport {
  ProjectNode* project = nullptr;   // the project created, also after a partial read
  int skipped_nodes = 0;            // Node elements left out with their subtrees
  std::vector<SkippedPart> not_read;   // every part left out or defaulted, in file order
};

enum class OpenResult {
  Opened,
  AlreadyOpen,          // a project of that file or name is open (shown)
  Unreadable,           // not a readable XML file (logged and shown)
  UnsupportedVersion,   // the file's AppVersion (logged and shown)
  NoProjectElement,     // no /ProjectDef/Project (logged)
};

// Opens a project file into the workspace. Nodes that cannot be created are left out with their subtrees, values that
// do not fit keep their defaults, and each is logged; when anything was not
// read, the user is told once and the project is marked modified.
OpenResult OpenProject(ProjectWorkspace& workspace, const std::filesystem::path& path, Prompter& prompter,
                       OpenReport* report = nullptr);

}  // namespace kestrion
