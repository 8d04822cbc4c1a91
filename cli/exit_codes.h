// The exit codes of kestrion-cli, one list for every command (README and the
// manual page describe them).
#pragma once

namespace kestrion {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The check found errors, or parts of the project file were not read.
inline constexpr int kExitFindings = 3;
// A station differs from the project (compare, download, upload).
inline constexpr int kExitDifferent = 3;
// No adapter of the project could communicate (monitor).
inline constexpr int kExitNoCommunication = 4;
// A scan found no station.
inline constexpr int kExitNothingFound = 4;

}  // namespace kestrion
