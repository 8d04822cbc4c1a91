// A copy of the hand-written documentation file set in a fresh folder, with
// the folder attributes pointing at the copy.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/text.h"

namespace kestrion::report::testing {

// Name of the main file of the set; main_file() joins it to docs(), so every test opens the copy
// rather than the fixture folder itself.
inline constexpr const char* kFixtureMainName = "prj20260312 143005_027.xml";
// Station name as the tests expect it after loading; in the fixture file the same name is stored
// in EUC-KR.
inline constexpr const char* kKoreanStationName = "포장 라인";

class FixtureSet {
 public:
  FixtureSet() {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name joins the process id and the running test's name, so tests in separate
    // processes get separate folders; outside a test the name ends in "set".
    root_ = fs::temp_directory_path() /
            ("pagewright_" + std::to_string(getpid()) + "_" + (info ? info->name() : "set"));
    // Clears a folder left behind by an earlier run with the same id and test name before anything
    // is copied into it.
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(fs::path(REPORT_FIXTURES) / "docset", docs(), fs::copy_options::recursive);
    fs::copy(fs::path(REPORT_FIXTURES) / "Image", images(), fs::copy_options::recursive);
    // Only .xml files lying directly in docs are rewritten, because directory_iterator does not
    // descend into subfolders.
    for (const auto& entry : fs::directory_iterator(docs())) {
      if (entry.path().extension() == ".xml") FillFolders(entry.path());
    }
  }
  ~FixtureSet() { std::filesystem::remove_all(root_); }
  // Copying is deleted so that only one object removes the folder in its destructor.
  FixtureSet(const FixtureSet&) = delete;
  FixtureSet& operator=(const FixtureSet&) = delete;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path docs() const { return root_ / "docs"; }
  std::filesystem::path images() const { return root_ / "Image"; }
  std::filesystem::path main_file() const { return docs() / kFixtureMainName; }

 private:
  // The placeholders are ASCII, so replacing them in the EUC-KR bytes is safe.
  void FillFolders(const std::filesystem::path& file) const {
    // Reads the whole file as raw bytes and writes it back truncated, so every byte outside a
    // placeholder stays as it was.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes = ReplaceAll(ReplaceAll(bytes, "@IMAGE@", images().string()), "@DOCDIR@", docs().string());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::filesystem::path root_;
};

}  // namespace kestrion::report::testing
