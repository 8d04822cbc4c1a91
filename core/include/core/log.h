// The single log entry point of the main program and its libraries.
#pragma once

#include <string_view>

namespace kestrion {

enum class LogCategory : int {
  Error = 0,
  General = 1,
  Communication = 2,
  CommunicationError = 3,
  Developer = 4,
};

// Source text of entries the main program writes itself.
inline constexpr std::string_view kLogSourceKestrion = "Kestrion";

// Receives log entries. Implementations copy the strings before returning and
// are callable from any thread.
class LogWriter {
 public:
  virtual ~LogWriter() = default;
  // 0 when the entry was queued, 1 when it was dropped (the program is closing).
  virtual int WriteLog(int category, std::string_view source, std::string_view message) = 0;
};

// Installs the process-wide writer (null uninstalls). The writer must outlive
// its installation; uninstall before destroying it.
void InstallLogWriter(LogWriter* writer);

// Writes through the installed writer; returns 1 (dropped) when none is installed.
int WriteLog(int category, std::string_view source, std::string_view message);

inline int WriteLog(LogCategory category, std::string_view source, std::string_view message) {
  return WriteLog(static_cast<int>(category), source, message);
}

// Entries of the main program (source "Kestrion").
inline int LogKestrion(LogCategory category, std::string_view message) {
  return WriteLog(category, kLogSourceKestrion, message);
}

}  // namespace kestrion
