// Starting another program (the report generator, a text editor) behind an
// interface, so that the libraries never spawn processes themselves and tests
// can record what would have been started.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrion {

struct LaunchResult {
  bool started = false;
  int api_code = 0;   // errno of the failed step; 0 when started
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts program with the argument list (never through a shell) in the
  // working folder and does not wait for it.
  virtual LaunchResult Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& working_folder) = 0;
};

// Starts detached child processes with fork/exec. A program that cannot be
// executed is reported with its errno; the started program is not waited for.
class ProcessLauncher : public Launcher {
 public:
  LaunchResult Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_folder) override;
};

// Runs a program (argument list, no shell) and waits for it: its exit status
// in exit_status, or started false with the errno when it could not run.
struct RunResult {
  bool started = false;
  int api_code = 0;
  int exit_status = -1;   // -1 when it did not exit normally
};
RunResult RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_folder);

// Records every start and answers with a fixed result.
class RecordingLauncher : public Launcher {
 public:
  struct Call {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path working_folder;
  };
  LaunchResult Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_folder) override {
    calls.push_back({program, arguments, working_folder});
    return result;
  }

  LaunchResult result{true, 0};
  std::vector<Call> calls;
};

}  // namespace kestrion
