// Pagewright without windows: "pagewright --pdf OUT.pdf|--xlsx OUT.xlsx KIND*<main file>".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pagewright_help.h"

namespace kestrion::report {

struct HeadlessOptions {
  std::optional<std::string> pdf;
  std::optional<std::string> workbook;
  std::string argument;   // KIND*<main file>
};

// Exit codes: 0 written, 1 failed, 2 wrong command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// True when the command line asks for a file without windows; the options
// are then filled, or usage_error says what is wrong.
bool IsHeadless(const std::vector<std::string>& arguments);
std::optional<HeadlessOptions> ParseHeadless(const std::vector<std::string>& arguments, std::string* usage_error);

// Writes the files; messages go to standard error.
int RunHeadless(const HeadlessOptions& options);

inline constexpr const char* kUsage = kPagewrightHelp;

}  // namespace kestrion::report
