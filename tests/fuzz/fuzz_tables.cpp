// The catalog's table and list files from outside. FUZZ_TABLE selects the
// kind: 1 text table, 2 error table, 3 adapter list, 4 module list. The lists
// are read beside the shipped definition folders, as at start-up.
#include "catalog/catalog.h"
#include "core/prompter.h"
#include "fuzz_support.h"

using namespace kestrion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  ScriptedPrompter prompter;
  Catalog catalog(&prompter);
  const std::string_view bytes = fuzz::AsText(data, size);
  const std::filesystem::path products = fuzz::ShippedData() / "Products";
#if FUZZ_TABLE == 1
  if (catalog.ParseTextIdFile(fuzz::WriteScratch("listTextIdEng.xml", bytes)) == 1) {
    catalog.Texts().GetTextIdValue("T_ZX3140");
  }
#elif FUZZ_TABLE == 2
  if (catalog.ParseErrorFile(fuzz::WriteScratch("listErrorEng.xml", bytes)) == 1) {
    std::string error_class, description, action;
    catalog.Errors().GetErrInfo(kGeneratorKestrion, -101, &error_class, &description, &action);
  }
#elif FUZZ_TABLE == 3
  // The list names definitions relative to its own folder: it is read from
  // the shipped Products folder's copy in the scratch folder.
  static const bool copied = [&] {
    std::filesystem::copy(products / "NA", fuzz::ScratchFolder() / "NA",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    return true;
  }();
  (void)copied;
  catalog.ParseNAFiles(fuzz::WriteScratch("listNA.xml", bytes));
#elif FUZZ_TABLE == 4
  static const bool copied = [&] {
    std::filesystem::copy(products / "IO", fuzz::ScratchFolder() / "IO",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    return true;
  }();
  (void)copied;
  catalog.ParseIOFiles(fuzz::WriteScratch("listIO.xml", bytes));
#endif
  return 0;
}
