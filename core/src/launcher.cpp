#include "core/launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kestrion {

LaunchResult ProcessLauncher::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& working_folder) {
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  const std::string program_text = program.string();
  const std::string folder_text = working_folder.string();
  std::vector<std::string> argv_text;
  argv_text.push_back(program_text);
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The grandchild reports a failed chdir or exec through the pipe; a
  // successful exec closes it (close-on-exec) and the parent reads nothing.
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
    int error = 0;
    if (!folder_text.empty() && chdir(folder_text.c_str()) != 0) {
      error = errno;
    } else {
      execv(program_text.c_str(), argv.data());
      error = errno;
    }
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return {false, error};
  return {true, 0};
}

}  // namespace kestrion
