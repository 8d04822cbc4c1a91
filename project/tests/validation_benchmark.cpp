// Times the configuration check of a 64-module station: the whole project
// check with labels and error-table texts, and the edit check of the Add IO
// Modules dialog. Exits 1 when one check takes 10 ms or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "project/validation.h"
#include "station_kit.h"

namespace {

using namespace kestrion;
using Clock = std::chrono::steady_clock;

constexpr int kModules = 64;
constexpr int kRuns = 200;
constexpr double kLimitMs = 10.0;

template <typename F>
double MedianMs(F&& run) {
  std::vector<double> times;
  times.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  test::StationKit kit;
  auto project = kit.Project(kCommTcp);
  // A budget that a power module every 16 slots keeps up with, mixed field
  // groups with feed modules, and one group change without a feed so that the
  // check has findings to label and look up.
  AdapterNode& na = kit.Place(*project, kit.Adapter({.max_power = 1500, .max_expansion = 63, .input_max = 512,
                                                 .output_max = 512, .cutoff = true}),
                         "Station", {.ip_address = "192.168.0.10"});
  kit.Place(*project, kit.Adapter({}), "Other", {.ip_address = "192.168.0.11"});
  for (int i = 0; i < kModules; ++i) {
    test::ModuleSpec spec{.power = 80, .input = 2, .output = 2};
    if (i % 16 == 0) spec = {.power = 10, .expansion = 1500, .communicating = false, .field = "24", .cutoff = true};
    if (i == 40) spec.field = "230";
    kit.Place(na, kit.Module(spec), "Module " + std::to_string(i + 1));
  }
  std::vector<const IODef*> defs;
  for (const auto& m : na.Modules()) defs.push_back(m->Def());

  std::vector<ValidationGroup> groups;
  int findings = 0;
  const double project_ms = MedianMs([&] {
    groups.clear();
    CheckProjectConfig(*project, kViewUser, kit.errors, groups);
    findings = 0;
    for (const ValidationGroup& g : groups) findings += static_cast<int>(g.rows.size());
  });
  const double edit_ms = MedianMs([&] {
    CheckFieldPowerInDialog(*na.Def(), defs, kModules - 1, "ADD", defs[1], kit.errors, nullptr);
  });

  std::printf("validation_benchmark: %d-module station, median of %d runs\n", kModules, kRuns);
  std::printf("  project check (%d finding(s)): %.4f ms\n", findings, project_ms);
  std::printf("  Add IO Modules edit check:    %.4f ms\n", edit_ms);
  if (findings == 0 || project_ms >= kLimitMs || edit_ms >= kLimitMs) {
    std::printf("FAILED: a check took %.1f ms or more, or the station had no findings\n", kLimitMs);
    return 1;
  }
  return 0;
}
