// Opens, saves and reopens a generated project of 64 adapters with 32 modules
// each and prints the times. Goal: open + save under 0.2 s together.
#include <chrono>
#include <cstdio>

#include "core/prompter.h"
#include "project/file_commands.h"
#include "project/project_file.h"
#include "project_fixture.h"
#include "testing/test_support.h"

int main() {
  using namespace kestrion;
  using Clock = std::chrono::steady_clock;
  // Converts a steady clock interval to fractional milliseconds for printing.
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

  test::RecordingLog log;
  test::TempFolder temp;
  ScriptedPrompter prompter;
  const Catalog& catalog = test::TestCatalog();
  // The generated modules cycle through these three definitions in turn.
  const char* modules[] = {"ZA-3104", "ZD-2008", "ZX-9999"};

  ProjectWorkspace build(catalog);
  RecentFiles recent;
  ProjectCommands builder(build, prompter, recent, temp.path(), ProjectAppVersion());
  // Building uses its own workspace and commands; the timed steps below run in a second, empty
  // pair.
  ProjectNode* generated = builder.CreateNewProject({"generated", "ModbusTCP", temp.path().string()});
  for (int a = 0; a < 64; ++a) {
    AdapterNode* na = build.CreateAdapter(*generated, "ZN-9001", "adapter " + std::to_string(a));
    na->SetCommunication("192.168.1." + std::to_string(a + 1), "", "", "");
    for (int m = 0; m < 32; ++m) build.CreateModule(na, "module " + std::to_string(m), modules[m % 3]);
  }
  if (builder.OnFileSave(*generated) != EditResult::Done) {
    std::fprintf(stderr, "could not write the generated project\n");
    return 1;
  }
  const std::filesystem::path path = generated->FilePath();

  ProjectWorkspace ws(catalog);
  ProjectCommands commands(ws, prompter, recent, temp.path(), ProjectAppVersion());
  const auto t0 = Clock::now();
  ProjectNode* opened = commands.OpenPath(path);
  const auto t1 = Clock::now();
  // Any failed open or size mismatch ends with exit code 1 before times are printed.
  if (opened == nullptr || opened->Adapters().size() != 64) return 1;
  // The timed save runs with the project marked modified.
  opened->SetModified(true);
  if (commands.OnFileSave(*opened) != EditResult::Done) return 1;
  const auto t2 = Clock::now();
  // The close falls between t2 and t3, so none of the printed times include it.
  commands.CloseProject(*opened, true, false);
  const auto t3 = Clock::now();
  ProjectNode* again = commands.OpenPath(path);
  const auto t4 = Clock::now();
  if (again == nullptr || again->Adapters().back()->Modules().size() != 32) return 1;

  std::printf("project of 64 adapters x 32 modules, %ju bytes\n",
              static_cast<uintmax_t>(std::filesystem::file_size(path)));
  std::printf("open    %8.2f ms\n", ms(t1 - t0));
  std::printf("save    %8.2f ms\n", ms(t2 - t1));
  std::printf("reopen  %8.2f ms\n", ms(t4 - t3));
  // t2 - t0 covers the timed open and save together, which is the figure compared with the 200 ms
  // goal.
  std::printf("open + save %8.2f ms (goal < 200 ms)\n", ms(t2 - t0));
  return 0;
}
