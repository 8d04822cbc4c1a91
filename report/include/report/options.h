// The options window's rules without widgets: which controls are enabled, and
// the checks "Make Report" makes before it starts.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrion::report {

struct OutputChoices {
  bool pdf = false;
  bool pdf_view = false;
  bool excel = false;
  bool excel_view = false;
  std::string file_name;
};

class OptionsState {
 public:
  // The two make boxes exclude each other; clearing one, also by ticking the
  // other, clears its view box and empties the file name.
  void SetPdf(bool on);
  void SetExcel(bool on);
  void SetPdfView(bool on);
  void SetExcelView(bool on);
  void SetFileName(std::string name);

  const OutputChoices& choices() const { return choices_; }
  bool file_name_enabled() const { return choices_.pdf || choices_.excel; }
  bool pdf_view_enabled() const { return choices_.pdf; }
  bool excel_view_enabled() const { return choices_.excel; }

 private:
  OutputChoices choices_;
};

struct MakeReportDecision {
  enum class Action { Start, StayOpen, EndProgram };
  Action action = Action::Start;
  std::vector<std::string> boxes;   // shown in order, each with an OK button
};

// "Make Report": the argument count first, then the target checks.
MakeReportDecision DecideMakeReport(const OutputChoices& choices, const std::string& argument,
                                    const std::function<bool(const std::string&)>& file_exists);

}  // namespace kestrion::report
