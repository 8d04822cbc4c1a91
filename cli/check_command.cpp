/*
 * Runs the check command. It reads the arguments, opens the project through a workspace built on
 * the catalog, and validates either the whole project or one adapter. It then prints the report as
 * JSON, the valid message, or one tab-separated line per finding. The parts of the file that were
 * not read are passed to the validation, and the exit code separates a clean result from one with
 * findings.
 */
#include "check_command.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "exit_codes.h"
#include "catalog/catalog.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/text.h"
#include "json_text.h"
#include "online_cli.h"
#include "project/project_file.h"
#include "project/validation.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

constexpr const char* kUsageText = "usage: check FILE.kpj [--adapter N] [--json]";

int Usage() {
  std::cerr << "kestrion-cli: " << kUsageText << '\n';
  return kExitUsage;
}

// code, category, target, description, action; tab-separated.
void PrintFindings(const std::vector<ValidationGroup>& groups) {
  for (const ValidationGroup& group : groups) {
    for (const ValidationError& row : group.rows) {
      std::printf("%d\t%s\t%s\t%s\t%s\n", row.code, row.category.c_str(), row.label.c_str(),
                  row.description.c_str(), row.action.c_str());
    }
  }
}

// One document: the target, the result and every finding with its group.
void PrintJson(const ValidationReport& report) {
  JsonWriter json;
  json.BeginObject()
      .String("target", report.target_kind)
      .String("label", report.target_label)
      .Bool("valid", report.valid)
      .String("result", Trim(report.valid ? report.valid_message : report.result_text));
  json.BeginArray("findings");
  for (const ValidationGroup& group : report.groups) {
    for (const ValidationError& row : group.rows) {
      json.BeginObject()
          .String("group", group.head)
          .Number("code", row.code)
          .String("category", row.category)
          .String("target", row.label)
          .String("text", row.description)
          .String("action", row.action)
          .EndObject();
    }
  }
  json.EndArray().EndObject();
  std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int RunCheckCommand(const std::vector<std::string_view>& args, const Catalog& catalog) {
  std::string file;
  int adapter_no = 0;
  bool json = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // --adapter takes the next argument as a number counted from 1. A --adapter at the end with no
    // value falls through to the usage error.
    if (a == "--adapter" && i + 1 < args.size()) {
      const std::optional<int64_t> n = ParseInt(args[++i]);
      if (!n || *n < 1) return Usage();
      adapter_no = static_cast<int>(*n);
    } else if (a == "--json") {
      json = true;
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      file = a;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();

  ProjectWorkspace workspace(catalog);
  StreamPrompter prompter;
  OpenReport opened;
  // Any result other than Opened ends with the failure code before validation starts.
  if (OpenProject(workspace, file, prompter, &opened) != OpenResult::Opened) return kExitFailure;
  const ProjectNode& project = *opened.project;
  const int view = workspace.ViewMode();

  ValidationReport report;
  if (adapter_no > 0) {
    // The number is checked against the project's adapters before indexing, and the index counts
    // from 0, so adapter 1 is element 0.
    if (!AdapterNumberFits(project, adapter_no)) return kExitFailure;
    const AdapterNode& adapter = *project.Adapters()[static_cast<size_t>(adapter_no - 1)];
    report = ValidateAdapter(adapter, view, catalog.Errors(), opened.not_read);
  } else {
    report = ValidateProject(project, view, catalog.Errors(), opened.not_read);
  }
  if (json) {
    PrintJson(report);
  } else if (report.valid) {
    std::printf("%s\n", report.valid_message.c_str());
  } else {
    PrintFindings(report.groups);
  }
  return report.valid ? kExitOk : kExitFindings;
}

}  // namespace kestrion
