#include "core/launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kestrion {

namespace {

// Everything the child needs, prepared before fork: after it only
// async-signal-safe calls are made.
struct ChildCommand {
  ChildCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& working_folder)
      : program_text(program.string()), folder_text(working_folder.string()) {
    argv_text.push_back(program_text);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  // In the child: changes folder and executes; on failure the errno goes
  // through the pipe.
  [[noreturn]] void Exec(int report) {
    int error = 0;
    if (!folder_text.empty() && chdir(folder_text.c_str()) != 0) {
      error = errno;
    } else {
      execv(program_text.c_str(), argv.data());
      error = errno;
    }
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
  }

  std::string program_text, folder_text;
  std::vector<std::string> argv_text;
  std::vector<char*> argv;
};

// The errno a child reported, or 0 when its exec succeeded (the pipe was
// closed by close-on-exec without a word).
int ReadChildError(int report) {
  int error = 0;
  ssize_t got;
  do {
    got = read(report, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

LaunchResult ProcessLauncher::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& working_folder) {
  ChildCommand command(program, arguments, working_folder);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {false, errno};
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return {false, error};
  }
  if (child == 0) {
    close(report[0]);
    // The intermediate child exits at once, so the started program is
    // adopted by init and never left as a zombie of ours.
    if (fork() != 0) _exit(0);
    setsid();
    command.Exec(report[1]);
  }
  close(report[1]);
  WaitFor(child);
  const int error = ReadChildError(report[0]);
  return {error == 0, error};
}

RunResult RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_folder) {
  ChildCommand command(program, arguments, working_folder);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {false, errno, -1};
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return {false, error, -1};
  }
  if (child == 0) {
    close(report[0]);
    command.Exec(report[1]);
  }
  close(report[1]);
  const int error = ReadChildError(report[0]);
  const int status = WaitFor(child);
  if (error != 0) return {false, error, -1};
  return {true, 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace kestrion
