/*
 * Tests how the program folder is found and how a file name is looked up in one folder regardless
 * of case. ProgramFolder follows kProgramFolderEnv when it is non-empty and otherwise the running
 * executable's folder. FindFileNoCase prefers the exact name, then the first case variant in byte
 * order, and never resolves outside the folder. HomeSetting and the fixture restore the
 * environment and remove the scratch tree, so tests leave nothing behind.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <stdlib.h>

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// Sets or clears KESTRION_HOME and restores it afterwards.
class HomeSetting {
 public:
  explicit HomeSetting(const char* value) {
    // The old value is copied before setenv or unsetenv runs, since those may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(kProgramFolderEnv)) saved_ = old;
    if (value) {
      setenv(kProgramFolderEnv, value, 1);
    } else {
      unsetenv(kProgramFolderEnv);
    }
  }
  ~HomeSetting() {
    // Restores the exact earlier state: a variable that was unset stays unset instead of becoming
    // empty.
    if (saved_) {
      setenv(kProgramFolderEnv, saved_->c_str(), 1);
    } else {
      unsetenv(kProgramFolderEnv);
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(ProgramFolder, ExecutableFolderUnlessOverridden) {
  const fs::path exe_folder = ExecutableFolder();
  EXPECT_TRUE(exe_folder.is_absolute());
  // The test binary is expected to be named core_tests, which ties ExecutableFolder to the folder
  // of the running executable.
  EXPECT_TRUE(fs::is_regular_file(exe_folder / "core_tests"));

  {
    HomeSetting home("/opt/kestrion-test");
    EXPECT_EQ(ProgramFolder(), fs::path("/opt/kestrion-test"));
  }
  {
    // An empty setting is treated like an absent one and falls back to the executable's folder.
    HomeSetting home("");
    EXPECT_EQ(ProgramFolder(), exe_folder);
  }
  {
    HomeSetting home(nullptr);
    EXPECT_EQ(ProgramFolder(), exe_folder);
  }
}

class FindFileNoCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrion-paths-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own buffer. It
    // creates a fresh, uniquely named folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "Products");
    std::ofstream(dir_ / "Products" / "Station.XML") << "x";
    std::ofstream(dir_ / "Products" / "Exact.xml") << "x";
    // Exact.xml and exact.XML differ only in case, as do b.txt and B.TXT, so these files can only
    // coexist on a case-sensitive file system.
    std::ofstream(dir_ / "Products" / "exact.XML") << "x";
    std::ofstream(dir_ / "Products" / "b.txt") << "x";
    std::ofstream(dir_ / "Products" / "B.TXT") << "x";
    std::ofstream(dir_ / "outside.xml") << "x";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
};

TEST_F(FindFileNoCaseTest, ExactNameFirstThenAnyCase) {
  const fs::path folder = dir_ / "Products";
  struct Case {
    std::string name;
    std::optional<std::string> found;  // entry name
  };
  // In byte order 'B' (0x42) sorts before 'b' (0x62), which is why "b.Txt" finds B.TXT rather than
  // b.txt.
  const Case cases[] = {
      {"Station.XML", "Station.XML"},
      {"station.xml", "Station.XML"},
      {"STATION.xml", "Station.XML"},
      {"exact.XML", "exact.XML"},  // the exact name wins over a case variant
      {"Exact.xml", "Exact.xml"},
      {"b.Txt", "B.TXT"},          // several variants: the first in byte order
      {"Station", std::nullopt},
      {"missing.xml", std::nullopt},
      {"", std::nullopt},
      {"../outside.xml", std::nullopt},  // never outside the folder
      {"..", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\"");
    const std::optional<fs::path> found = FindFileNoCase(folder, c.name);
    if (c.found) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, folder / *c.found);
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

TEST_F(FindFileNoCaseTest, MissingFolderFindsNothing) {
  EXPECT_EQ(FindFileNoCase(dir_ / "none", "station.xml"), std::nullopt);
  // A path that names a file rather than a folder also finds nothing.
  EXPECT_EQ(FindFileNoCase(dir_ / "outside.xml", "x"), std::nullopt);
}

}  // namespace
}  // namespace kestrion
