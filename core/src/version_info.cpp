/*
 * Holds the product name and versions from the build's version header in display form. The window
 * title and the log's start line are formatted from those fields.
 */
#include "core/version_info.h"

#include "core/text.h"
#include "kestrion_version.h"

namespace kestrion {
namespace {

// The title bar and the log's start line.
constexpr const char* kTitle = "%s [Version:%s]";
constexpr const char* kTitleWithBuild = "%s [Version:%s. Build:%s]";
constexpr const char* kStartedLine = "%s is started. ProductVerson: %s. ProductVersion: %s.";

// "1, 0, 0, 0" -> "1.0.0.0"
std::string VersionText(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == ',') out += '.';
    else if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

}  // namespace

VersionInfo VersionInfo::Normalised(std::string product_name, std::string product_version,
                                    std::string file_version, std::string special_build) {
  VersionInfo v;
  // Every occurrence of "Application" is removed from the name before the ends are trimmed, so
  // "Foo Application" becomes "Foo".
  std::string name = ReplaceAll(product_name, "Application", "");
  v.product_name = std::string(Trim(name));
  v.product_version = VersionText(product_version);
  v.file_version = VersionText(file_version);
  // special_build is kept exactly as given; whether it is empty alone decides the form of the
  // title.
  v.special_build = std::move(special_build);
  return v;
}

// The header constants pass through Normalised, so they get the same cleanup as any other input.
VersionInfo VersionInfo::FromBuild() {
  return Normalised(version::kProductName, version::kProductVersion, version::kFileVersion,
                    version::kSpecialBuild);
}

// The title shows the file version, not the product version, and adds the build only when
// special_build is not empty.
std::string VersionInfo::Title() const {
  if (special_build.empty()) return StrFormat(kTitle, product_name.c_str(), file_version.c_str());
  return StrFormat(kTitleWithBuild, product_name.c_str(), file_version.c_str(),
                   special_build.c_str());
}

std::string VersionInfo::StartedLine() const {
  return StrFormat(kStartedLine, product_name.c_str(), product_version.c_str(),
                   file_version.c_str());
}

}  // namespace kestrion
