// A project file from outside: open it, read every value, run the
// configuration check, then save, reopen and save again: the two saved files
// must be byte-equal.
#include <cstdlib>

#include "catalog/catalog.h"
#include "core/prompter.h"
#include "fuzz_support.h"
#include "project/project_file.h"
#include "project/validation.h"
#include "project/value_listing.h"
#include "project/workspace.h"

using namespace kestrion;

namespace {

void ReadEverything(const ProjectNode& project, const Catalog& catalog) {
  for (const auto& adapter : project.Adapters()) {
    ReadNodeValues(*adapter, "fuzz");
    for (const auto& module : adapter->Modules()) ReadNodeValues(*module, "fuzz");
  }
  ValidateProject(project, kViewUser, catalog.Errors());
  for (const auto& adapter : project.Adapters()) ValidateAdapter(*adapter, kViewProduct, catalog.Errors());
}

// Opens path in a workspace of its own and saves it to target; false when it does not open.
bool OpenAndSave(const std::filesystem::path& path, const std::filesystem::path& target, const Catalog& catalog,
                 bool read_everything) {
  ProjectWorkspace workspace(catalog);
  ScriptedPrompter prompter;
  OpenReport report;
  if (OpenProject(workspace, path, prompter, &report) != OpenResult::Opened) return false;
  if (read_everything) ReadEverything(*report.project, catalog);
  return WriteProjectFile(*report.project, target, "1.0.0.0", prompter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Catalog& catalog = fuzz::ShippedCatalog();
  const std::filesystem::path input = fuzz::WriteScratch("input.kpj", fuzz::AsText(data, size));
  const std::filesystem::path first = fuzz::ScratchFolder() / "first" / "saved.kpj";
  const std::filesystem::path second = fuzz::ScratchFolder() / "second" / "saved.kpj";
  std::filesystem::create_directories(first.parent_path());
  std::filesystem::create_directories(second.parent_path());
  if (!OpenAndSave(input, first, catalog, true)) return 0;
  // What a save wrote must open again and save to the same bytes.
  if (!OpenAndSave(first, second, catalog, false)) std::abort();
  if (fuzz::ReadFile(first) != fuzz::ReadFile(second)) std::abort();
  return 0;
}
