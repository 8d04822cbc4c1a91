/*
 * Implements the windowless path: IsHeadless spots an output flag, ParseHeadless turns the
 * arguments into HeadlessOptions, and RunHeadless checks the KIND*<main file> argument, refuses an
 * existing workbook, then hands a ReportRequest to RunReport and maps its outcome to an exit code.
 */
#include "headless.h"

#include <filesystem>
#include <iostream>

#include "report/file_set.h"
#include "report/texts.h"
#include "report_job.h"

namespace kestrion::report {

bool IsHeadless(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--pdf" || argument == "--xlsx") return true;
  }
  return false;
}

std::optional<HeadlessOptions> ParseHeadless(const std::vector<std::string>& arguments, std::string* usage_error) {
  HeadlessOptions options;
  bool have_argument = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--pdf" || argument == "--xlsx") {
      // A flag given as the last argument, or followed by an empty one, is a usage error; e.g.
      // {"KIND*a", "--pdf"} fails with "--pdf needs a file name". A repeated flag keeps its last
      // file name.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        *usage_error = argument + " needs a file name";
        return std::nullopt;
      }
      (argument == "--pdf" ? options.pdf : options.workbook) = arguments[++i];
    } else if (!have_argument) {
      // The first argument that is neither a flag nor a flag's file name becomes the report
      // argument; a second one is refused. With none given it stays empty for ParseReportArgument
      // to judge.
      options.argument = argument;
      have_argument = true;
    } else {
      *usage_error = "unexpected argument \"" + argument + "\"";
      return std::nullopt;
    }
  }
  return options;
}

int RunHeadless(const HeadlessOptions& options) {
  const ReportArgument argument = ParseReportArgument(options.argument);
  if (!argument.ok()) {
    // A malformed argument prints the number of parts found and exits with kExitUsage (2).
    std::cerr << text::kArgumentCount << argument.part_count << "\n";
    return kExitUsage;
  }
  // The same refusal as the options window: a workbook is never overwritten.
  if (options.workbook && std::filesystem::exists(*options.workbook)) {
    std::cerr << text::kWorkbookExists << " " << *options.workbook << "\n";
    return kExitFailed;
  }
  ReportRequest request{argument.kind, argument.main_file, std::nullopt, std::nullopt};
  if (options.pdf) request.pdf = *options.pdf;
  if (options.workbook) request.workbook = *options.workbook;
  PictureCache pictures;
  const ReportOutcome outcome = RunReport(request, pictures);
  if (!outcome.ok) {
    std::cerr << outcome.message << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace kestrion::report
