// The two shared error reporters: a message box and/or one Error log line.
#pragma once

#include <string_view>

#include "core/prompter.h"

namespace kestrion {

// Box "Failed to create %s because of resource lack. Error Code: %d"; log
// "[Error Code: %d] Failed to create %s because of resource lack. Loc: %s. ".
void ReportResourceError(Prompter& prompter, int code, std::string_view location,
                         std::string_view what, bool show, bool log);

// Box "%s. Error Code: %d"; log "[Error Code: %d] %s. Loc: %s.".
void ReportGeneralError(Prompter& prompter, int code, std::string_view location,
                        std::string_view what, bool show, bool log);

}  // namespace kestrion
