/*
 * Applies the options window's tick-box rules and the Make Report checks as plain state changes.
 * SetPdf and SetExcel call each other to keep at most one make box ticked. The view and file-name
 * setters only take effect while their enabling box is ticked. DecideMakeReport checks the
 * argument first and then collects every box to show.
 */
#include "report/options.h"

#include "report/file_set.h"
#include "report/texts.h"

namespace kestrion::report {

void OptionsState::SetPdf(bool on) {
  // SetExcel(false) clears the Excel view and the shared file name. It does not call back here,
  // because it only calls SetPdf when its own on is true.
  if (on && choices_.excel) SetExcel(false);
  if (!on && choices_.pdf) {
    choices_.pdf_view = false;
    choices_.file_name.clear();
  }
  choices_.pdf = on;
}

void OptionsState::SetExcel(bool on) {
  if (on && choices_.pdf) SetPdf(false);
  if (!on && choices_.excel) {
    choices_.excel_view = false;
    choices_.file_name.clear();
  }
  choices_.excel = on;
}

// Asking for the view while its make box is clear stores false.
void OptionsState::SetPdfView(bool on) { choices_.pdf_view = on && choices_.pdf; }
void OptionsState::SetExcelView(bool on) { choices_.excel_view = on && choices_.excel; }

void OptionsState::SetFileName(std::string name) {
  if (file_name_enabled()) choices_.file_name = std::move(name);
}

MakeReportDecision DecideMakeReport(const OutputChoices& choices, const std::string& argument,
                                    const std::function<bool(const std::string&)>& file_exists) {
  MakeReportDecision decision;
  const ReportArgument parsed = ParseReportArgument(argument);
  if (!parsed.ok()) {
    decision.action = MakeReportDecision::Action::EndProgram;
    // Ends with one box and skips the target checks. For example, three parts give "...Count: 3".
    decision.boxes.push_back(text::kArgumentCount + std::to_string(parsed.part_count));
    return decision;
  }
  const bool workbook_target_set = choices.excel && !choices.file_name.empty();
  if (choices.pdf && choices.file_name.empty()) decision.boxes.push_back(text::kNoPdfName);
  // An existing workbook shows kWorkbookExists instead of kNoExcelName, so the two never appear
  // together.
  if (workbook_target_set && file_exists(choices.file_name)) {
    decision.boxes.push_back(text::kWorkbookExists);
  } else if (choices.excel && choices.file_name.empty()) {
    decision.boxes.push_back(text::kNoExcelName);
  }
  if (!decision.boxes.empty()) decision.action = MakeReportDecision::Action::StayOpen;
  return decision;
}

}  // namespace kestrion::report
