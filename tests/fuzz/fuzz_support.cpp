/*
 * Backs the fuzz targets' shared helpers: a log writer that drops entries, a scratch folder per
 * process that is removed at exit, whole-file write and read helpers, and a catalog loaded once
 * from the shipped data folder. WriteScratch builds on ScratchFolder, so the first call of either
 * creates the folder and registers its removal. ShippedCatalog installs the quiet log before
 * loading, so the load writes no log entries.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "catalog/catalog.h"
#include "core/log.h"

namespace kestrion::fuzz {
namespace {

class DroppingLog : public LogWriter {
 public:
  // Accepts every entry, keeps nothing and reports 0.
  int WriteLog(int, std::string_view, std::string_view) override { return 0; }
};

}  // namespace

void QuietLog() {
  static DroppingLog log;
  // The comma expression runs the install inside a static initializer, so any number of calls
  // installs the writer only once.
  static const bool installed = (InstallLogWriter(&log), true);
  (void)installed;
}

const std::filesystem::path& ScratchFolder() {
  // Never destroyed, so that the exit handler can still remove it.
  static const std::filesystem::path* folder = [] {
    // Named by process id, so fuzz processes running side by side get separate folders.
    auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("kestrion-fuzz-" + std::to_string(getpid())));
    std::filesystem::create_directories(*path);
    // Registered inside the initializer, so only once; the handler calls ScratchFolder again,
    // which returns the path already built.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return path;
  }();
  return *folder;
}

std::filesystem::path WriteScratch(const std::filesystem::path& relative, std::string_view bytes) {
  const std::filesystem::path path = ScratchFolder() / relative;
  std::filesystem::create_directories(path.parent_path());
  // Truncates, so a short input leaves no bytes of a longer earlier one; the stream is a
  // temporary, closed at the end of this statement, before the path is returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file byte for byte; a file that does not open gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path& ShippedData() {
  static const std::filesystem::path data = KESTRION_FUZZ_DATA;
  return data;
}

const Catalog& ShippedCatalog() {
  static const Catalog* catalog = [] {
    QuietLog();
    auto* loaded = new Catalog();
    // Any LoadAll result other than 1 aborts the process.
    if (loaded->LoadAll(ShippedData(), "Eng") != 1) std::abort();
    return loaded;
  }();
  return *catalog;
}

}  // namespace kestrion::fuzz
