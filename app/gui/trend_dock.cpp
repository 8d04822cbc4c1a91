/*
 * Shows a few channels' samples in a dock. The constructor builds a toolbar above a chart with one
 * line series per recorder series, and wires each control to the TrendRecorder followed by a
 * Redraw. Sample reads every channel, stamps the values with seconds since construction and adds
 * them to the recorder. Redraw copies the recorder's shown samples into the line series and sets
 * both axes. ExportCsv writes the recorder's CSV text.
 */
#include "trend_dock.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QSpinBox>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "core/atomic_file.h"
#include "online/process_image_model.h"
#include "ui_text.h"

namespace kestrion {
namespace {

// Keeps channel order, so recorder series s, lines_[s] and channel s all describe the same
// channel.
std::vector<TrendSeries> SeriesOf(const std::vector<TrendDock::Channel>& channels) {
  std::vector<TrendSeries> series;
  for (const TrendDock::Channel& c : channels) series.push_back(c.series);
  return series;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// recorder_ is built from channels_, not from the moved-from parameter, which relies on channels_
// being declared before recorder_; start_ is time zero for every sample.
TrendDock::TrendDock(std::vector<Channel> channels, const Clock& clock, QWidget* parent)
    : QDockWidget(UiText("Trend"), parent),
      channels_(std::move(channels)),
      clock_(clock),
      start_(clock.Now()),
      recorder_(SeriesOf(channels_)) {
  setObjectName("TrendDock");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* bar = new QHBoxLayout();
  pause_ = new QToolButton(page);
  pause_->setObjectName("TrendPause");
  pause_->setText(UiText("Pause"));
  pause_->setCheckable(true);
  window_ = new QSpinBox(page);
  window_->setObjectName("TrendWindow");
  window_->setRange(TrendRecorder::kMinWindowSeconds, TrendRecorder::kMaxWindowSeconds);
  window_->setSuffix(" s");
  // Set before the valueChanged connection below, so this first value does not call SetWindow or
  // Redraw.
  window_->setValue(recorder_.Window());
  autoscale_ = new QCheckBox(UiText("Autoscale"), page);
  autoscale_->setObjectName("TrendAutoscale");
  autoscale_->setChecked(true);
  export_ = new QToolButton(page);
  export_->setObjectName("TrendExport");
  export_->setText(UiText("Export CSV..."));
  bar->addWidget(pause_);
  bar->addWidget(new QLabel(UiText("Time window:"), page));
  bar->addWidget(window_);
  bar->addWidget(autoscale_);
  bar->addStretch(1);
  bar->addWidget(export_);
  layout->addLayout(bar);

  chart_ = new QChart();
  chart_->legend()->setAlignment(Qt::AlignBottom);
  time_axis_ = new QValueAxis(chart_);
  time_axis_->setTitleText(UiText("Time (s)"));
  value_axis_ = new QValueAxis(chart_);
  chart_->addAxis(time_axis_, Qt::AlignBottom);
  chart_->addAxis(value_axis_, Qt::AlignLeft);
  for (const TrendSeries& s : recorder_.Series()) {
    auto* line = new QLineSeries(chart_);
    line->setName(Q(s.unit.empty() ? s.name : s.name + " [" + s.unit + "]"));
    chart_->addSeries(line);
    line->attachAxis(time_axis_);
    line->attachAxis(value_axis_);
    lines_.push_back(line);
  }
  chart_view_ = new QChartView(chart_, page);
  chart_view_->setRenderHint(QPainter::Antialiasing);
  chart_view_->setMinimumSize(360, 220);
  layout->addWidget(chart_view_, 1);
  setWidget(page);

  connect(pause_, &QToolButton::toggled, this, [this](bool paused) {
    recorder_.SetPaused(paused);
    Redraw();
  });
  connect(window_, &QSpinBox::valueChanged, this, [this](int seconds) {
    recorder_.SetWindow(seconds);
    Redraw();
  });
  connect(autoscale_, &QCheckBox::toggled, this, [this] { Redraw(); });
  // A replaceable chooser; the click handler treats an empty path as a cancelled dialog and writes
  // nothing.
  choose_file = [this] {
    return QFileDialog::getSaveFileName(this, UiText("Export CSV..."), QString(), "CSV (*.csv)");
  };
  connect(export_, &QToolButton::clicked, this, [this] {
    const QString path = choose_file();
    if (!path.isEmpty()) ExportCsv(path);
  });
  // Drawn once so the axes have a range before any sample: with no samples the time axis spans 0
  // to the window length.
  Redraw();
}

void TrendDock::Sample(OnlineAreaSource& source) {
  // While paused nothing is read, but t keeps counting from start_, so the samples after resuming
  // continue at the later time.
  if (recorder_.Paused()) return;
  std::vector<std::optional<double>> values;
  for (const Channel& c : channels_) {
    // One optional per channel, in channel order; an empty one stays in the sample and is skipped
    // when drawing.
    values.push_back(ReadChannelValue(source, *c.node, *c.channel, c.input, c.tag));
  }
  // Seconds since construction: a clock 2.5 s past start_ gives t = 2.5.
  const double t = std::chrono::duration<double>(clock_.Now() - start_).count();
  recorder_.Add(t, std::move(values));
  Redraw();
}

void TrendDock::Redraw() {
  const std::vector<TrendPoint> shown = recorder_.Shown();
  for (size_t s = 0; s < lines_.size(); ++s) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(shown.size()));
    for (const TrendPoint& p : shown) {
      // A sample without a value for this series adds no point, so the line joins the neighbouring
      // points.
      if (p.values[s]) points.append(QPointF(p.t, *p.values[s]));
    }
    lines_[s]->replace(points);
  }
  const double end = shown.empty() ? 0.0 : shown.back().t;
  // Shows the last window ending at the newest sample, never starting below zero: with a 60 s
  // window, end 75 gives 15..75 and end 20 gives 0..60.
  time_axis_->setRange(std::max(0.0, end - recorder_.Window()), std::max(end, double(recorder_.Window())));
  if (autoscale_->isChecked()) {
    const auto range = recorder_.Autoscale();
    // With autoscale off, or no range from the recorder, the value axis keeps its previous range.
    if (range) value_axis_->setRange(range->low, range->high);
  }
}

bool TrendDock::ExportCsv(const QString& path) {
  const FileWriteResult result = WriteFileAtomically(path.toStdString(), recorder_.CsvText());
  // report_failure is optional; without it a failure shows only in the false return.
  if (!result.ok && report_failure) {
    report_failure(UiText("The samples cannot be saved in %1: %2").arg(path, Q(result.error_text)));
  }
  return result.ok;
}

}  // namespace kestrion
