// An adapter or module definition file from outside (FUZZ_DEFINITION_IO
// selects the module kind): parse it and, when it loads, read every value of a
// node built on it and run the station check over it.
#include "catalog/catalog.h"
#include "core/prompter.h"
#include "fuzz_support.h"
#include "project/validation.h"
#include "project/value_listing.h"
#include "project/workspace.h"

using namespace kestrion;

namespace {

void Exercise(const Catalog& catalog, const NADef& adapter, const IODef* module) {
  ProjectWorkspace workspace(catalog);
  ProjectNode* project = workspace.CreateProject("fuzz", fuzz::ScratchFolder(), adapter.bus_type);
  AdapterNode* na = workspace.CreateAdapter(*project, adapter.id, "na", nullptr);
  if (na == nullptr) return;
  ReadNodeValues(*na, "fuzz");
  if (module != nullptr) {
    if (ModuleNode* io = workspace.CreateModule(na, "io", module->id)) ReadNodeValues(*io, "fuzz");
  }
  ValidateProject(*project, kViewProductDesc, catalog.Errors());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  Catalog catalog;
  const std::filesystem::path file = fuzz::WriteScratch("Products/Fuzzed.xml", fuzz::AsText(data, size));
#ifdef FUZZ_DEFINITION_IO
  static const std::filesystem::path adapter_file = fuzz::ShippedData() / "Products" / "NA" / "ZX-3140.xml";
  if (catalog.ParseNA(adapter_file, 0) != 1) return 0;
  const IODef* module = nullptr;
  if (catalog.ParseIO(file, &module, 0) != 1 || module == nullptr) return 0;
  Exercise(catalog, *catalog.Adapters().front(), module);
#else
  if (catalog.ParseNA(file, 0) != 1) return 0;
  Exercise(catalog, *catalog.Adapters().front(), nullptr);
#endif
  return 0;
}
