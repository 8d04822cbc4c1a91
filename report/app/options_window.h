// The options window: what to make (PDF, workbook, or the preview only), the
// target file name, and the progress while the report is produced.
#pragma once

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "picture_cache.h"
#include "report/options.h"
#include "report_job.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kestrion::report {

class PreviewWindow;

class OptionsWindow : public QWidget {
  Q_OBJECT

 public:
  // argument: the command line as one text, "KIND*<main file>".
  explicit OptionsWindow(std::string argument, QWidget* parent = nullptr);
  ~OptionsWindow() override;

  // The preview shown at the end, if any (for tests and screenshots).
  PreviewWindow* preview() const { return preview_.get(); }

 signals:
  // The report has been produced and the end steps have run.
  void finished();

 private:
  void BuildControls();
  void ShowState();
  void OnMakeReport();
  void OnSelectFile();
  void OnStatusTick();
  void StartReport();
  void RunEndSteps(const ReportOutcome& outcome);
  void ShowPreview(const ReportOutcome& outcome);
  void OpenAndQuit(const std::string& file, const QString& failure_box);
  void Box(const QString& text);

  std::string argument_;
  OptionsState state_;
  QCheckBox* pdf_check_ = nullptr;
  QCheckBox* pdf_view_ = nullptr;
  QCheckBox* excel_check_ = nullptr;
  QCheckBox* excel_view_ = nullptr;
  QLineEdit* file_name_ = nullptr;
  QPushButton* select_file_ = nullptr;
  QPushButton* make_report_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTimer* status_timer_ = nullptr;

  OutputChoices started_with_;
  PictureCache pictures_;
  std::thread worker_;
  std::atomic<bool> done_{false};
  ReportOutcome outcome_;
  std::unique_ptr<PreviewWindow> preview_;
};

}  // namespace kestrion::report
