/*
 * A Qt window that gathers output choices into an OptionsState, lets DecideMakeReport judge a
 * click on Make Report, and runs the report on a worker thread. Check boxes and the file field
 * write into state_, and ShowState writes state_ back with signals blocked so the echo does not
 * loop. StartReport freezes the choices in started_with_ and starts worker_; a one-second timer
 * polls done_, moves the progress bar and, once the worker is done, joins it and runs the end
 * steps. These end the program, open the written file and quit, or hand the printed report and
 * pictures_ to a PreviewWindow.
 */
#include "options_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "headless.h"
#include "preview_window.h"
#include "report/file_set.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

// Progress is not measured: each tick adds kProgressStep, so the bar reaches 100 after 20 ticks of
// one second and then waits there for the worker.
constexpr int kStatusPeriodMs = 1000;
constexpr int kProgressStep = 5;

// The box is parented to parent, so Qt deletes it with the window; the caller keeps only a raw
// pointer.
QCheckBox* NamedCheckBox(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

// ShowState runs after BuildControls, so the controls start from the rules' initial state rather
// than widget defaults.
OptionsWindow::OptionsWindow(std::string argument, QWidget* parent)
    : QWidget(parent), argument_(std::move(argument)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QString::fromUtf8(text::kOptionsCaption));
  BuildControls();
  ShowState();
}

// The worker writes outcome_ and done_ and uses pictures_, all members of this window, so it must
// end before they are destroyed.
OptionsWindow::~OptionsWindow() {
  if (worker_.joinable()) worker_.join();
}

void OptionsWindow::BuildControls() {
  pdf_check_ = NamedCheckBox("PdfCheck", text::kMakePdf, this);
  pdf_view_ = NamedCheckBox("PdfView", text::kViewPdf, this);
  excel_check_ = NamedCheckBox("ExcelCheck", text::kMakeExcel, this);
  excel_view_ = NamedCheckBox("ExcelView", text::kViewExcel, this);
  file_name_ = new QLineEdit(this);
  file_name_->setObjectName(QStringLiteral("TextFileName"));
  file_name_->setMinimumWidth(320);
  select_file_ = NamedButton("SelFile", text::kSelectFile, this);
  select_file_->setMaximumWidth(32);
  make_report_ = NamedButton("MakeReport", text::kMakeReport, this);
  cancel_ = NamedButton("Cancel", text::kCancel, this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("RptProgress"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  status_timer_ = new QTimer(this);
  status_timer_->setObjectName(QStringLiteral("reportStatusTimer"));
  status_timer_->setInterval(kStatusPeriodMs);

  auto* boxes = new QGridLayout;
  boxes->addWidget(pdf_check_, 0, 0);
  boxes->addWidget(pdf_view_, 0, 1);
  boxes->addWidget(excel_check_, 1, 0);
  boxes->addWidget(excel_view_, 1, 1);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file_name_, 1);
  file_row->addWidget(select_file_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(make_report_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes);
  layout->addLayout(file_row);
  layout->addWidget(progress_);
  layout->addLayout(buttons);

  // Each toggle goes through state_, then ShowState redraws all four boxes and their enabled state
  // from it, so whatever the state made of the change is shown at once.
  connect(pdf_check_, &QCheckBox::toggled, this, [this](bool on) { state_.SetPdf(on); ShowState(); });
  connect(excel_check_, &QCheckBox::toggled, this, [this](bool on) { state_.SetExcel(on); ShowState(); });
  connect(pdf_view_, &QCheckBox::toggled, this, [this](bool on) { state_.SetPdfView(on); ShowState(); });
  connect(excel_view_, &QCheckBox::toggled, this, [this](bool on) { state_.SetExcelView(on); ShowState(); });
  // textEdited fires only on typing, not on setText, so ShowState's own updates of the field do
  // not come back here.
  connect(file_name_, &QLineEdit::textEdited, this,
          [this](const QString& name) { state_.SetFileName(name.toStdString()); });
  connect(select_file_, &QPushButton::clicked, this, &OptionsWindow::OnSelectFile);
  connect(make_report_, &QPushButton::clicked, this, &OptionsWindow::OnMakeReport);
  // Cancel makes the event loop return 0 without waiting for a running report; the destructor then
  // joins the worker.
  connect(cancel_, &QPushButton::clicked, this, [] { QCoreApplication::exit(0); });
  connect(status_timer_, &QTimer::timeout, this, &OptionsWindow::OnStatusTick);
}

// Shows the rules' state in the controls without feeding it back as edits.
void OptionsWindow::ShowState() {
  const OutputChoices& choices = state_.choices();
  // The blockers live until the function returns, so setChecked emits no toggled signal and state_
  // is not rewritten from its own echo.
  const QSignalBlocker blocks[] = {QSignalBlocker(pdf_check_), QSignalBlocker(pdf_view_),
                                   QSignalBlocker(excel_check_), QSignalBlocker(excel_view_)};
  pdf_check_->setChecked(choices.pdf);
  pdf_view_->setChecked(choices.pdf_view);
  excel_check_->setChecked(choices.excel);
  excel_view_->setChecked(choices.excel_view);
  pdf_view_->setEnabled(state_.pdf_view_enabled());
  excel_view_->setEnabled(state_.excel_view_enabled());
  file_name_->setEnabled(state_.file_name_enabled());
  select_file_->setEnabled(state_.file_name_enabled());
  // The text is replaced only when it differs, so a ShowState after a toggle leaves the user's
  // typing and cursor alone.
  if (file_name_->text().toStdString() != choices.file_name) {
    file_name_->setText(QString::fromStdString(choices.file_name));
  }
}

void OptionsWindow::OnSelectFile() {
  // The filter and the default suffix follow the PDF choice; with PDF off the dialog offers a
  // workbook name.
  const bool pdf = state_.choices().pdf;
  const QString filter = QString::fromUtf8(pdf ? text::kPdfFilter : text::kExcelFilter);
  QFileDialog dialog(this, QString(), file_name_->text(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
  dialog.exec();
  // A cancelled dialog leaves its current file name, possibly none.
  const QStringList chosen = dialog.selectedFiles();
  state_.SetFileName(chosen.isEmpty() ? std::string() : chosen.front().toStdString());
  ShowState();
}

void OptionsWindow::Box(const QString& text) {
  QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

void OptionsWindow::OnMakeReport() {
  // Taking the field's text first makes the decision use exactly what is shown.
  state_.SetFileName(file_name_->text().toStdString());
  // The existence test is passed in as a callback; each message box the decision asks for is shown
  // modally, in order, before its action runs.
  const MakeReportDecision decision = DecideMakeReport(
      state_.choices(), argument_, [](const std::string& file) { return std::filesystem::exists(file); });
  for (const std::string& text : decision.boxes) Box(QString::fromStdString(text));
  switch (decision.action) {
    case MakeReportDecision::Action::EndProgram:
      // EndProgram exits with kExitUsage (2), the code the headless path uses for a wrong command
      // line.
      QCoreApplication::exit(kExitUsage);
      return;
    case MakeReportDecision::Action::StayOpen:
      return;
    case MakeReportDecision::Action::Start:
      StartReport();
      return;
  }
}

void OptionsWindow::StartReport() {
  // Nothing here enables the button again, so one window starts at most one worker.
  make_report_->setEnabled(false);
  // started_with_ freezes the choices, so the end steps follow what was asked for even if the
  // boxes change while the report runs.
  started_with_ = state_.choices();
  const ReportArgument argument = ParseReportArgument(argument_);
  ReportRequest request{argument.kind, argument.main_file, std::nullopt, std::nullopt};
  // With neither box checked both optionals stay empty, and RunEndSteps falls through to the
  // preview.
  if (started_with_.pdf) request.pdf = started_with_.file_name;
  if (started_with_.excel) request.workbook = started_with_.file_name;
  // The lambda copies request and captures this; outcome_ is written before the atomic done_ is
  // set, and the GUI thread reads outcome_ only after seeing done_ true, so the atomic orders the
  // two.
  worker_ = std::thread([this, request] {
    outcome_ = RunReport(request, pictures_);
    done_ = true;
  });
  progress_->setValue(0);
  status_timer_->start();
}

void OptionsWindow::OnStatusTick() {
  if (!done_) {
    progress_->setValue(std::min(100, progress_->value() + kProgressStep));
    return;
  }
  progress_->setValue(100);
  status_timer_->stop();
  // done_ is the worker's last step, so this join returns almost at once.
  worker_.join();
  RunEndSteps(outcome_);
}

// Chooses the program's end from started_with_ and the outcome; e.g. workbook and its view checked
// with a good run opens the workbook and exits 0, a workbook alone exits 0 or 1 at once.
void OptionsWindow::RunEndSteps(const ReportOutcome& outcome) {
  if (!outcome.ok) Box(QString::fromStdString(outcome.message));
  if (started_with_.excel) {
    // With a workbook asked for, the program ends once it is written: no
    // preview that would vanish with the program.
    if (outcome.ok && started_with_.excel_view) {
      OpenAndQuit(started_with_.file_name, QString::fromStdString(StrFormat(text::kNoWorkbookViewer,
                                                                            started_with_.file_name.c_str())));
      return;
    }
    QCoreApplication::exit(outcome.ok ? kExitOk : kExitFailed);
    // exit only makes the event loop return, so finished still reaches directly connected slots.
    emit finished();
    return;
  }
  // Without a printed report there is nothing to show, so the program ends with kExitFailed; a
  // failed run has already shown its message box.
  if (!outcome.printed) {
    QCoreApplication::exit(kExitFailed);
    emit finished();
    return;
  }
  // A PDF run that failed but still printed falls through to the preview.
  if (started_with_.pdf && started_with_.pdf_view && outcome.ok) {
    OpenAndQuit(started_with_.file_name, QString::fromUtf8(text::kNoPdfViewer));
    return;
  }
  ShowPreview(outcome);
}

void OptionsWindow::ShowPreview(const ReportOutcome& outcome) {
  // The preview shares the printed report and borrows pictures_, which belongs to this window;
  // preview_ is also owned here, so closing this window does not destroy it.
  preview_ = std::make_unique<PreviewWindow>(outcome.printed, pictures_);
  // The preview is shown before this window closes, or the application would
  // see its last window close and quit.
  preview_->show();
  close();
  emit finished();
}

// The file is complete on disk here: the writers replace it in one rename.
void OptionsWindow::OpenAndQuit(const std::string& file, const QString& failure_box) {
  // openUrl hands the file to the desktop's default application; if that fails the box says so,
  // and the program still exits 0 because the file was written.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)))) Box(failure_box);
  close();
  QCoreApplication::exit(kExitOk);
  emit finished();
}

}  // namespace kestrion::report
