// The program's version record as shown in the title, the start line and About.
#pragma once

#include <string>

namespace kestrion {

struct VersionInfo {
  std::string product_name;      // "Kestrion" (the word "Application" removed)
  std::string product_version;   // "1.0.0.0" (commas to points, blanks removed)
  std::string file_version;
  std::string special_build;

  // From the generated version header.
  static VersionInfo FromBuild();
  // Normalises raw entries the way the record is shown.
  static VersionInfo Normalised(std::string product_name, std::string product_version,
                                std::string file_version, std::string special_build);

  std::string Title() const;        // "%s [Version:%s]" or with ". Build:%s"
  std::string StartedLine() const;  // the start line of the log
};

}  // namespace kestrion
