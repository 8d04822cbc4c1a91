/*
 * Checks RingBuffer's keep-the-newest behaviour and TrendRecorder's sample bound, display window
 * clamping, pausing, CSV export of the shown samples and autoscale range.
 */
#include "online/trend.h"

#include <gtest/gtest.h>

namespace kestrion {
namespace {

TEST(RingBuffer, KeepsTheNewestUpToItsCapacity) {
  RingBuffer<int> ring(4);
  for (int i = 1; i <= 10; ++i) ring.Push(i);
  ASSERT_EQ(ring.Size(), 4u);
  // Pushing 1..10 into capacity 4 leaves 7, 8, 9, 10, with index 0 the oldest.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ring[i], static_cast<int>(7 + i));
  ring.Clear();
  ring.Push(11);
  EXPECT_EQ(ring.Size(), 1u);
  EXPECT_EQ(ring[0], 11);
}

TEST(TrendRecorder, DayOfSamplesStaysBoundedAndTheWindowShowsTheNewest) {
  TrendRecorder trend(std::vector<TrendSeries>{{"AI0", "V"}}, 6100);
  // A day at 100 ms.
  for (int i = 0; i < 864000; ++i) trend.Add(i * 0.1, {i * 0.001});
  EXPECT_EQ(trend.Size(), 6100u);
  EXPECT_EQ(trend.SetWindow(5), TrendRecorder::kMinWindowSeconds);
  EXPECT_EQ(trend.SetWindow(3600), TrendRecorder::kMaxWindowSeconds);
  EXPECT_EQ(trend.Shown().size(), 6001u);   // 600 s at 10 samples a second, both ends
  trend.SetWindow(10);
  const std::vector<TrendPoint> shown = trend.Shown();
  ASSERT_EQ(shown.size(), 101u);
  // The last sample is at 86399.9 s with value 863999 × 0.001; a 10 s window reaches back to
  // 86389.9, 101 samples.
  EXPECT_NEAR(shown.front().t, 86389.9, 1e-6);
  EXPECT_NEAR(*shown.back().values[0], 863.999, 1e-9);
}

TEST(TrendRecorder, PauseHoldsTheSamplesAndCsvHasTheShownOnes) {
  TrendRecorder trend({{"AI0", "V"}, {"Input #03", ""}});
  trend.SetWindow(10);
  trend.Add(0.0, {1.5, 0.0});
  trend.Add(0.5, {std::nullopt, 1.0});
  trend.SetPaused(true);
  trend.Add(1.0, {9.0, 1.0});
  EXPECT_EQ(trend.Size(), 2u);
  // A missing value leaves its field empty, a series without unit has no brackets, and the sample
  // added while paused is absent.
  EXPECT_EQ(trend.CsvText(), "Time (s),AI0 [V],Input #03\n0.000,1.5000,0.0000\n0.500,,1.0000\n");
  trend.SetPaused(false);
  trend.Add(20.0, {2.0, 0.0});
  // Only the sample at 20.0 is within the 10 s window, so the earlier ones are no longer in the
  // CSV.
  EXPECT_EQ(trend.CsvText(), "Time (s),AI0 [V],Input #03\n20.000,2.0000,0.0000\n");
}

TEST(TrendRecorder, AutoscaleCoversTheShownValuesWithAMargin) {
  TrendRecorder empty(std::vector<TrendSeries>{{"AI0", "V"}});
  EXPECT_FALSE(empty.Autoscale().has_value());
  TrendRecorder trend({{"AI0", "V"}, {"AI1", "V"}});
  trend.Add(0.0, {2.0, std::nullopt});
  trend.Add(1.0, {4.0, -6.0});
  const auto range = trend.Autoscale();
  ASSERT_TRUE(range.has_value());
  // The missing value is skipped; the shown range -6..4 is widened here by 0.5 on each side.
  EXPECT_DOUBLE_EQ(range->low, -6.5);
  EXPECT_DOUBLE_EQ(range->high, 4.5);
  TrendRecorder flat(std::vector<TrendSeries>{{"AI0", "V"}});
  flat.Add(0.0, {3.0});
  const auto flat_range = flat.Autoscale();
  ASSERT_TRUE(flat_range.has_value());
  // A single value still gives a range of nonzero width around it.
  EXPECT_LT(flat_range->low, 3.0);
  EXPECT_GT(flat_range->high, 3.0);
}

}  // namespace
}  // namespace kestrion
