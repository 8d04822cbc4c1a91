// Fixtures shared by the tests of every library: a scratch folder and a log that records.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"

namespace kestrion::test {

class TempFolder {
 public:
  // Each instance makes a folder under the system temp directory, named with a random number, and
  // removes it with everything in it on destruction. Errors during removal are swallowed.
  TempFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("kestrion-test-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  // Creates any intermediate folders, so name may be "a/b.xml". The stream is a temporary, so the
  // file is closed before the path is returned.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // A missing file reads as an empty string.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// Installs itself as the process-wide log writer for the life of a test.
class RecordingLog : public LogWriter {
 public:
  struct Entry {
    int category;
    std::string source;
    std::string message;
  };
  // The destructor installs null, not the writer that was there before.
  RecordingLog() { InstallLogWriter(this); }
  ~RecordingLog() override { InstallLogWriter(nullptr); }

  // The mutex lets other threads log while a test reads the entries.
  int WriteLog(int category, std::string_view source, std::string_view message) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({category, std::string(source), std::string(message)});
    return 0;
  }
  // Returns a copy, so callers can iterate without holding the lock.
  std::vector<Entry> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Entries of one category whose message contains text.
  std::vector<std::string> Matching(LogCategory category, const std::string& text) const {
    std::vector<std::string> out;
    for (const Entry& e : Entries()) {
      if (e.category == static_cast<int>(category) && e.message.find(text) != std::string::npos) {
        out.push_back(e.message);
      }
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace kestrion::test
