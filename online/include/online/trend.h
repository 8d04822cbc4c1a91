// The samples behind a trend plot: the online values of a few channels over
// time, in engineering units. A ring of fixed capacity keeps the newest
// samples, so a day of monitoring costs no more memory than ten minutes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrion {

// Fixed-capacity ring; the oldest element goes when a new one comes.
template <typename T>
class RingBuffer {
 public:
  explicit RingBuffer(size_t capacity) : items_(capacity) {}

  void Push(T item) {
    if (items_.empty()) return;
    items_[(first_ + size_) % items_.size()] = std::move(item);
    if (size_ < items_.size()) ++size_;
    else first_ = (first_ + 1) % items_.size();
  }
  size_t Size() const { return size_; }
  size_t Capacity() const { return items_.size(); }
  // Oldest first.
  const T& operator[](size_t i) const { return items_[(first_ + i) % items_.size()]; }
  void Clear() { first_ = size_ = 0; }

 private:
  std::vector<T> items_;
  size_t first_ = 0;
  size_t size_ = 0;
};

struct TrendSeries {
  std::string name;   // the channel row's label
  std::string unit;
};

// One refresh: seconds since the trend began and one value per series
// (nullopt where the station gave none).
struct TrendPoint {
  double t = 0.0;
  std::vector<std::optional<double>> values;
};

class TrendRecorder {
 public:
  static constexpr int kMinWindowSeconds = 10;
  static constexpr int kMaxWindowSeconds = 600;
  // Ten minutes at the fastest view update (100 ms), with room to spare.
  static constexpr size_t kDefaultCapacity = 8192;

  explicit TrendRecorder(std::vector<TrendSeries> series, size_t capacity = kDefaultCapacity)
      : series_(std::move(series)), points_(capacity) {}

  const std::vector<TrendSeries>& Series() const { return series_; }
  // Takes a sample unless paused; values beyond the series are dropped.
  void Add(double t, std::vector<std::optional<double>> values);
  // While paused nothing is recorded and the shown span stays where it was.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  // The time span shown, clamped to 10 s .. 10 min; the span in force.
  int SetWindow(int seconds);
  int Window() const { return window_; }

  // The samples of the shown span, oldest first: those no older than the
  // window before the newest sample.
  std::vector<TrendPoint> Shown() const;
  // Lowest and highest value of the shown samples, widened by a margin (and
  // around a flat line) so that no curve sits on the frame; nullopt without values.
  struct Range {
    double low = 0.0;
    double high = 0.0;
  };
  std::optional<Range> Autoscale() const;
  // The shown samples as CSV: a header "Time (s)" and "name [unit]" per
  // series, then one line per sample; a missing value is an empty field.
  std::string CsvText() const;
  size_t Size() const { return points_.Size(); }

 private:
  std::vector<TrendSeries> series_;
  RingBuffer<TrendPoint> points_;
  bool paused_ = false;
  int window_ = 60;
};

}  // namespace kestrion
