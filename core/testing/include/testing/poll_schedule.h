// Strict counting of periodic polls for the monitoring benchmarks: each
// station's polls are held against the station's own schedule, and every
// scheduled instant counts, including those at which no poll came.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kestrion::test {

struct ScheduleCounts {
  int64_t scheduled = 0;   // poll instants in the window, over all stations
  int64_t seen = 0;        // polls the stations saw in the window
  int64_t on_time = 0;     // scheduled instants with a poll within the tolerance
  int64_t median_us = 0;   // distance of a matched poll from its instant
  int64_t p99_us = 0;
};

// times: per station, the sorted instants (microseconds) at which it saw a
// poll. A station's first poll in [begin, end] fixes its schedule (then one
// instant every period_us); the poll nearest an instant, within half a
// period, is its match. A station that saw no poll in the window is held
// against a schedule starting at begin, so its silence counts as late.
inline ScheduleCounts CountAgainstSchedule(const std::vector<std::vector<int64_t>>& times, int64_t begin,
                                           int64_t end, int64_t period_us, int64_t tolerance_us) {
  ScheduleCounts counts;
  std::vector<int64_t> distances;
  for (const auto& t : times) {
    auto first = std::lower_bound(t.begin(), t.end(), begin);
    const int64_t anchor = first == t.end() ? begin : *first;
    for (int64_t at : t) counts.seen += at >= begin && at <= end;
    auto next = first;
    for (int64_t instant = anchor; instant <= end; instant += period_us) {
      ++counts.scheduled;
      next = std::lower_bound(next, t.end(), instant - period_us / 2);
      int64_t best = -1;
      for (auto it = next; it != t.end() && *it <= instant + period_us / 2; ++it) {
        const int64_t d = std::llabs(*it - instant);
        if (best < 0 || d < best) best = d;
      }
      if (best < 0) continue;
      distances.push_back(best);
      counts.on_time += best <= tolerance_us;
    }
  }
  if (!distances.empty()) {
    std::sort(distances.begin(), distances.end());
    counts.median_us = distances[distances.size() / 2];
    counts.p99_us = distances[std::min(distances.size() - 1, distances.size() * 99 / 100)];
  }
  return counts;
}

}  // namespace kestrion::test
