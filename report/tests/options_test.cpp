// The options window's enabling rules and the checks of "Make Report".
#include <gtest/gtest.h>

#include "report/options.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

using Action = MakeReportDecision::Action;

// Checking one output box unchecks the other and empties its view box and file name; the view
// boxes and the file name ignore input while their output box is off.
TEST(OptionsStateTest, MakeBoxesExcludeEachOtherAndClearTheirViewAndName) {
  OptionsState state;
  EXPECT_FALSE(state.file_name_enabled());
  EXPECT_FALSE(state.pdf_view_enabled());
  EXPECT_FALSE(state.excel_view_enabled());
  state.SetPdfView(true);   // disabled: no effect
  EXPECT_FALSE(state.choices().pdf_view);

  state.SetPdf(true);
  state.SetPdfView(true);
  state.SetFileName("/tmp/a.pdf");
  EXPECT_TRUE(state.file_name_enabled());
  EXPECT_TRUE(state.pdf_view_enabled());
  EXPECT_FALSE(state.excel_view_enabled());

  // Switching to Excel clears everything the PDF choice had set, the file name typed for it
  // included.
  state.SetExcel(true);
  EXPECT_FALSE(state.choices().pdf);
  EXPECT_FALSE(state.choices().pdf_view);
  EXPECT_TRUE(state.choices().file_name.empty());
  EXPECT_TRUE(state.excel_view_enabled());

  state.SetExcelView(true);
  state.SetFileName("/tmp/a.xlsx");
  // Unchecking the last output box also disables the name, so the SetFileName call that follows is
  // dropped.
  state.SetExcel(false);
  EXPECT_FALSE(state.choices().excel_view);
  EXPECT_TRUE(state.choices().file_name.empty());
  EXPECT_FALSE(state.file_name_enabled());
  state.SetFileName("ignored");
  EXPECT_TRUE(state.choices().file_name.empty());
}

// Each case runs DecideMakeReport with an existence callback that answers the case's exists value
// for any path. The argument is checked first: the last case also lacks a PDF name yet ends the
// program with only the count text, "1" for the empty string and "3" for two stars. An existing
// PDF is overwritten, while an existing workbook keeps the window open.
TEST(MakeReportTest, ChecksInOrderWithTheirTexts) {
  struct Case {
    OutputChoices choices;
    std::string argument;
    bool exists;
    Action action;
    std::vector<std::string> boxes;
  };
  // Two parts split at the star: the report kind and the main file.
  const std::string ok = "PROJECT*/tmp/prj.xml";
  const std::vector<Case> cases = {
      {{}, ok, false, Action::Start, {}},                                         // preview only
      {{true, false, false, false, ""}, ok, false, Action::StayOpen, {text::kNoPdfName}},
      {{true, true, false, false, "/tmp/r.pdf"}, ok, true, Action::Start, {}},   // a PDF is overwritten
      {{false, false, true, false, "/tmp/r.xlsx"}, ok, true, Action::StayOpen, {text::kWorkbookExists}},
      {{false, false, true, true, ""}, ok, false, Action::StayOpen, {text::kNoExcelName}},
      {{false, false, true, false, "/tmp/r.xlsx"}, ok, false, Action::Start, {}},
      {{}, "PROJECT*a*b", false, Action::EndProgram, {std::string(text::kArgumentCount) + "3"}},
      {{true, false, false, false, ""}, "", false, Action::EndProgram, {std::string(text::kArgumentCount) + "1"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const MakeReportDecision decision =
        DecideMakeReport(c.choices, c.argument, [&](const std::string&) { return c.exists; });
    // The case index is streamed so that a failure names its row.
    EXPECT_EQ(decision.action, c.action) << "case " << i;
    EXPECT_EQ(decision.boxes, c.boxes) << "case " << i;
  }
}

}  // namespace
}  // namespace kestrion::report
