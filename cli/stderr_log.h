// Where the log lines of a headless run go: standard error, filtered by the
// verbosity the user asked for.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "core/log.h"

namespace kestrion {

// 0: errors and warnings only; 1 (-v): also General lines; 2 (-vv): everything
// (communication and developer lines such as the catalog's parsing trace).
class StderrLog : public LogWriter {
 public:
  explicit StderrLog(int verbosity) : verbosity_(verbosity) {}
  int WriteLog(int category, std::string_view source, std::string_view message) override;

 private:
  bool Shows(int category, std::string_view message) const;

  int verbosity_;
  std::mutex mutex_;
};

// Takes "-v", "-vv" and "--verbose" out of args, wherever they stand, and
// returns the verbosity they ask for (0..2).
int TakeVerbosity(std::vector<std::string_view>& args);

}  // namespace kestrion
