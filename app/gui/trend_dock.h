// A dockable plot of a few channels' online values over time, in
// engineering units: pause, a time span of 10 s to 10 min, automatic or
// fixed value axis, and the shown samples saved as CSV. The samples live in
// the widget-free TrendRecorder; this window draws them.
#pragma once

#include <QDockWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "online/online_values.h"
#include "online/trend.h"

class QCheckBox;
class QChart;
class QChartView;
class QLineSeries;
class QSpinBox;
class QToolButton;
class QValueAxis;

namespace kestrion {

class TrendDock : public QDockWidget {
  Q_OBJECT
 public:
  // One plotted channel: the node, the channel and the row's tag.
  struct Channel {
    Node* node = nullptr;
    const ChannelDef* channel = nullptr;
    bool input = true;
    std::string tag;
    TrendSeries series;
  };
  TrendDock(std::vector<Channel> channels, const Clock& clock, QWidget* parent);

  // Takes one sample of every channel (the tab's online refresh).
  void Sample(OnlineAreaSource& source);
  const std::vector<Channel>& Channels() const { return channels_; }
  TrendRecorder& Recorder() { return recorder_; }
  // Saves the shown samples; false (reported) when the file cannot be written.
  bool ExportCsv(const QString& path);

  // Where Export asks for the file; the tests replace it.
  std::function<QString()> choose_file;
  // Tells the user why the samples could not be saved.
  std::function<void(const QString&)> report_failure;

  QToolButton* PauseButton() const { return pause_; }
  QSpinBox* WindowBox() const { return window_; }
  QCheckBox* AutoscaleBox() const { return autoscale_; }
  QChart* Chart() const { return chart_; }

 private:
  void Redraw();

  std::vector<Channel> channels_;
  const Clock& clock_;
  TimePoint start_;
  TrendRecorder recorder_;
  QChart* chart_ = nullptr;
  QChartView* chart_view_ = nullptr;
  QValueAxis* time_axis_ = nullptr;
  QValueAxis* value_axis_ = nullptr;
  std::vector<QLineSeries*> lines_;
  QToolButton* pause_ = nullptr;
  QSpinBox* window_ = nullptr;
  QCheckBox* autoscale_ = nullptr;
  QToolButton* export_ = nullptr;
};

}  // namespace kestrion
