/*
 * Records timestamped samples for a set of series and serves the latest time window. Add feeds
 * points_, and Shown picks the windowed slice that both Autoscale and CsvText work from, so the
 * window setting governs all three outputs.
 */
#include "online/trend.h"

#include <algorithm>
#include <cmath>

#include "core/csv.h"
#include "core/numbers.h"

namespace kestrion {

void TrendRecorder::Add(double t, std::vector<std::optional<double>> values) {
  if (paused_) return;
  // Pads with empty values or truncates, so each point has exactly one slot per series.
  values.resize(series_.size());
  points_.Push(TrendPoint{t, std::move(values)});
}

void TrendRecorder::SetPaused(bool paused) { paused_ = paused; }

int TrendRecorder::SetWindow(int seconds) {
  window_ = std::clamp(seconds, kMinWindowSeconds, kMaxWindowSeconds);
  return window_;
}

std::vector<TrendPoint> TrendRecorder::Shown() const {
  std::vector<TrendPoint> shown;
  if (points_.Size() == 0) return shown;
  // The window is measured back from the newest point, not from wall time: with a window of 60 and
  // a newest t of 100, points with t >= 40 are kept.
  const double from = points_[points_.Size() - 1].t - window_;
  for (size_t i = 0; i < points_.Size(); ++i) {
    if (points_[i].t >= from) shown.push_back(points_[i]);
  }
  return shown;
}

std::optional<TrendRecorder::Range> TrendRecorder::Autoscale() const {
  std::optional<Range> range;
  for (const TrendPoint& point : Shown()) {
    for (const std::optional<double>& v : point.values) {
      if (!v) continue;
      if (!range) range = Range{*v, *v};
      range->low = std::min(range->low, *v);
      range->high = std::max(range->high, *v);
    }
  }
  if (!range) return range;
  const double span = range->high - range->low;
  // A flat signal gets a margin that does not depend on span: all values 200 give ±10, and all
  // values 3 give ±1. Otherwise a span of 10 gives ±0.5.
  const double margin = span > 0 ? span * 0.05 : std::max(1.0, std::abs(range->high) * 0.05);
  range->low -= margin;
  range->high += margin;
  return range;
}

std::string TrendRecorder::CsvText() const {
  std::string text = "Time (s)";
  for (const TrendSeries& s : series_) {
    text += ",";
    text += CsvField(s.unit.empty() ? s.name : s.name + " [" + s.unit + "]");
  }
  text += "\n";
  for (const TrendPoint& point : Shown()) {
    text += FormatFixed(point.t, 3);
    for (const std::optional<double>& v : point.values) {
      text += ",";
      // A missing sample leaves an empty field.
      if (v) text += FormatFixed(*v, 4);
    }
    text += "\n";
  }
  return text;
}

}  // namespace kestrion
