// The start-up redirect script beside the offline start page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/prompter.h"

namespace kestrion {

// A JavaScript double-quoted string literal holding text exactly: quotes,
// backslashes, line breaks, "</" and every non-ASCII character are escaped, so
// that no text can end the literal or the script element.
std::string JavaScriptStringLiteral(std::string_view text);

// Writes <startup_offline>/online.js with the function gotoOnline() leading to
// path. Returns 1, or 0 after the error box and log line.
int GotoOnline(const std::filesystem::path& startup_offline, std::string_view path,
               Prompter& prompter);

}  // namespace kestrion
