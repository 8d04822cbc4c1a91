/*
 * Tests WriteFileAtomically, each test in a fresh folder made by mkdtemp. The tests cover new and
 * replaced contents, leaving no temporary after success or a failed rename, keeping the file mode,
 * the creation mode under a umask, and the ok, opened, error_number and error_text fields. They
 * also cover the removal of stale temporaries named ".<name>.tmp" followed by six letters or
 * digits.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrion {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Sorted, so the comparisons do not depend on directory order.
std::vector<std::string> EntryNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrion-atomic-XXXXXX").string();
    // mkdtemp fills in XXXXXX in place and creates the folder; a failed ASSERT in SetUp stops the
    // test.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
};

// Saves killed between creating and renaming their temporary file leave it
// behind; the next successful save of that file removes exactly those.
TEST_F(AtomicFileTest, SuccessfulSaveRemovesStaleTemporariesOfItsFile) {
  const fs::path target = dir_ / "plant.kpj";
  // Writes a file and sets its modification time back by age_seconds; a negative age puts it in
  // the future.
  const auto put = [&](const std::string& name, int age_seconds) {
    std::ofstream(dir_ / name) << "partial";
    fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
  };
  put(".plant.kpj.tmpA1b2C3", 3600);      // stale: removed
  put(".plant.kpj.tmpzzzzzz", 5);         // stale: removed
  put(".plant.kpj.tmpNEWER0", -3600);     // written after this save began (a save running now): kept
  put(".plant.kpj.tmpABCDE", 3600);       // not mkstemp's pattern: kept
  // Seven characters after "tmp", or a hyphen among them, do not fit the pattern, so these files
  // are kept.
  put(".plant.kpj.tmpABCDEFG", 3600);
  put(".plant.kpj.tmpAB-DEF", 3600);
  put(".other.kpj.tmpABCDEF", 3600);      // another file's: kept
  put("plant.kpj.tmpABCDEF", 3600);
  // A folder and a symlink whose names fit the pattern are kept as well, as the expected list
  // shows.
  fs::create_directory(dir_ / ".plant.kpj.tmpFOLDER");
  fs::create_symlink(dir_ / "plant.kpj", dir_ / ".plant.kpj.tmpLINK00");

  ASSERT_TRUE(WriteFileAtomically(target, "saved").ok);
  EXPECT_EQ(EntryNames(dir_), (std::vector<std::string>{".other.kpj.tmpABCDEF", ".plant.kpj.tmpAB-DEF",
                                                        ".plant.kpj.tmpABCDE", ".plant.kpj.tmpABCDEFG",
                                                        ".plant.kpj.tmpFOLDER", ".plant.kpj.tmpLINK00",
                                                        ".plant.kpj.tmpNEWER0", "plant.kpj",
                                                        "plant.kpj.tmpABCDEF"}));
  EXPECT_EQ(ReadAll(target), "saved");
}

// A save that fails never reaches the cleanup, so the stale temporary survives.
TEST_F(AtomicFileTest, FailedSaveLeavesStaleTemporaries) {
  const fs::path target = dir_ / "plant.kpj";
  const fs::path stale = dir_ / ".plant.kpj.tmpA1b2C3";
  std::ofstream(stale) << "partial";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::create_directories(target / "inside");   // renaming over a folder that is not empty fails
  EXPECT_FALSE(WriteFileAtomically(target, "saved").ok);
  EXPECT_TRUE(fs::exists(stale));
}

TEST_F(AtomicFileTest, CreatesAndReplacesLeavingNoTemporaryFile) {
  const fs::path target = dir_ / "Kestrion.xml";
  // 3 MiB plus 7 bytes, each set to i*31 mod 251 (byte 9 is 279 mod 251 = 28). It includes NUL
  // bytes, so a chunk that is dropped or misplaced changes the content.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);

  // Create, grow, empty, then shrink. Each round replaces the previous content, and the empty
  // round checks a zero-length write.
  const std::string contents[] = {"first version\n", big, "", "short"};
  for (const std::string& bytes : contents) {
    SCOPED_TRACE(bytes.size());
    const FileWriteResult result = WriteFileAtomically(target, bytes);
    EXPECT_TRUE(result.ok) << result.error_text;
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.error_number, 0);
    EXPECT_EQ(ReadAll(target), bytes);
    EXPECT_EQ(EntryNames(dir_), std::vector<std::string>{"Kestrion.xml"});
  }
}

TEST_F(AtomicFileTest, ReplacementKeepsTheFileMode) {
  const fs::path target = dir_ / "shared.xml";
  std::ofstream(target) << "old";
  // The replaced file must keep a mode that was set before the save.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);

  ASSERT_TRUE(WriteFileAtomically(target, "new").ok);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualCreationMode) {
  // With umask 027 a new file gets 0666 & ~027 = 0640. The umask is restored before any assertion
  // so a failure cannot leave it changed.
  const mode_t saved = umask(027);
  const FileWriteResult result = WriteFileAtomically(dir_ / "new.xml", "x");
  umask(saved);
  ASSERT_TRUE(result.ok);
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "new.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(AtomicFileTest, MissingFolderFailsBeforeOpening) {
  // The parent folder does not exist, so the temporary cannot be created: opened stays false and
  // errno is ENOENT.
  const FileWriteResult result = WriteFileAtomically(dir_ / "no-such-folder" / "a.xml", "x");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.error_number, ENOENT);
  EXPECT_FALSE(result.error_text.empty());
  EXPECT_TRUE(EntryNames(dir_).empty());
}

TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndRemovesTemporary) {
  // A folder in the way makes the final rename fail after the data was written.
  const fs::path target = dir_ / "Kestrion.xml";
  // Renaming onto a folder fails with EISDIR after the data was written, so opened is true.
  fs::create_directory(target);
  std::ofstream(target / "inside.txt") << "keep me";

  const FileWriteResult result = WriteFileAtomically(target, "replacement");
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.error_number, EISDIR);
  EXPECT_FALSE(result.error_text.empty());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(ReadAll(target / "inside.txt"), "keep me");
  EXPECT_EQ(EntryNames(dir_), std::vector<std::string>{"Kestrion.xml"});
}

TEST_F(AtomicFileTest, BareFileNameWritesInTheCurrentFolder) {
  // A bare name has an empty parent path. The working folder is changed for the call and restored
  // before the assertions.
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  const FileWriteResult result = WriteFileAtomically("bare.txt", "here");
  fs::current_path(saved);
  ASSERT_TRUE(result.ok) << result.error_text;
  EXPECT_EQ(ReadAll(dir_ / "bare.txt"), "here");
  EXPECT_EQ(EntryNames(dir_), std::vector<std::string>{"bare.txt"});
}

}  // namespace
}  // namespace kestrion
