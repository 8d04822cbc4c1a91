// The one list of driver entry points against what the library really
// exports (its version script) and declares (tidewire.h).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "online/driver_api.h"
#include "online/driver_functions.h"

namespace kestrion {
namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> Listed() {
#define KESTRION_LISTED(name) #name,
  return {KESTRION_DRIVER_FUNCTIONS(KESTRION_LISTED)};
#undef KESTRION_LISTED
}

// The names between "global:" and "local:" of a linker version script.
std::set<std::string> Exported(const std::string& script) {
  const size_t begin = script.find("global:");
  const size_t end = script.find("local:");
  std::set<std::string> names;
  if (begin == std::string::npos || end == std::string::npos) return names;
  const std::string block = script.substr(begin + 7, end - begin - 7);
  const std::regex symbol(R"(([A-Za-z_]\w*)\s*;)");
  for (std::sregex_iterator it(block.begin(), block.end(), symbol), last; it != last; ++it) names.insert((*it)[1]);
  return names;
}

TEST(DriverFunctions, TheListIsWhatTheLibraryExportsAndDeclares) {
  const std::set<std::string> listed = Listed();
  EXPECT_EQ(listed.size(), 24u);

  const std::string script = ReadText(KESTRION_DRIVER_VERSION_SCRIPT);
  ASSERT_FALSE(script.empty()) << KESTRION_DRIVER_VERSION_SCRIPT;
  EXPECT_EQ(Exported(script), listed);

  const std::string header = ReadText(KESTRION_DRIVER_HEADER);
  ASSERT_FALSE(header.empty()) << KESTRION_DRIVER_HEADER;
  for (const std::string& name : listed) {
    EXPECT_TRUE(std::regex_search(header, std::regex("\\b" + name + "\\s*\\("))) << name << " is not declared";
  }
}

TEST(DriverFunctions, EveryEntryIsBoundByItsOwnName) {
  const std::set<std::string> listed = Listed();
  // A distinct address per name, so that an entry filled under another
  // entry's name shows.
  static char addresses[24];
  const auto address_of = [&](const std::string& name) -> void* {
    return &addresses[std::distance(listed.begin(), listed.find(name))];
  };
  DriverApi api;
  BindDriverApi(api, [&](const char* name) { return address_of(name); });
  std::set<std::string> visited;
  VisitDriverApi(api, [&](const char* name, auto& entry) {
    visited.insert(name);
    EXPECT_EQ(reinterpret_cast<void*>(entry), address_of(name)) << name;
  });
  EXPECT_EQ(visited, listed);
}

}  // namespace
}  // namespace kestrion
