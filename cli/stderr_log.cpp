/*
 * Filters log lines and writes them to standard error, and takes the verbosity flags out of the
 * argument list. Shows decides for each line, and WriteLog prints the accepted ones under a mutex
 * so lines from several threads do not interleave.
 */
#include "stderr_log.h"

#include <algorithm>
#include <iostream>

namespace kestrion {

bool StderrLog::Shows(int category, std::string_view message) const {
  if (verbosity_ >= 2) return true;
  // Errors and communication errors pass at every verbosity.
  if (category == static_cast<int>(LogCategory::Error) ||
      category == static_cast<int>(LogCategory::CommunicationError)) {
    return true;
  }
  // A warning is recognised by the text in its message, not by its category.
  if (message.find("[Warning]") != std::string_view::npos) return true;
  return verbosity_ >= 1 && category == static_cast<int>(LogCategory::General);
}

int StderrLog::WriteLog(int category, std::string_view source, std::string_view message) {
  if (!Shows(category, message)) return 0;
  std::lock_guard lock(mutex_);
  // Printed as category number, source, message; the return is 0 whether or not the line was
  // shown.
  std::cerr << category << ", " << source << ", " << message << '\n';
  return 0;
}

int TakeVerbosity(std::vector<std::string_view>& args) {
  int verbosity = 0;
  const auto flag = [&](std::string_view a) {
    if (a == "-v" || a == "--verbose") verbosity += 1;
    else if (a == "-vv") verbosity += 2;
    else return false;
    return true;
  };
  // remove_if keeps the other arguments in their order; the lambda counts while it matches, so -v
  // -vv gives 3, cut to 2 below.
  args.erase(std::remove_if(args.begin(), args.end(), flag), args.end());
  return std::min(verbosity, 2);
}

}  // namespace kestrion
