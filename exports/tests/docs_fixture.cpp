/*
 * Provides the shared fixtures for the documentation tests. The catalog for each language is
 * loaded from the program folder on first request and then kept for the rest of the process.
 * DocsProject builds a workspace over that catalog with one project named Plant in the temp
 * folder. It then adds stations, each an adapter with its modules, and renumbers the project after
 * each one.
 */
#include "docs_fixture.h"

#include <map>

namespace kestrion::test {

std::filesystem::path ProgramFolder() { return KESTRION_TEST_DIST; }

const Catalog& ShippedCatalog(const std::string& language) {
  // Entries are held on the heap, so a reference already returned stays valid when a catalog for
  // another language is added later; only the first call per language loads files.
  static std::map<std::string, std::unique_ptr<Catalog>> catalogs;
  std::unique_ptr<Catalog>& catalog = catalogs[language];
  if (!catalog) {
    catalog = std::make_unique<Catalog>();
    catalog->LoadAll(ProgramFolder(), language);
  }
  return *catalog;
}

DocsProject::DocsProject(const std::string& bus_type, const std::string& language)
    : workspace(ShippedCatalog(language)) {
  project = workspace.CreateProject("Plant", std::filesystem::temp_directory_path(), bus_type);
}

AdapterNode& DocsProject::AddStation(const std::string& na_id, const std::vector<std::string>& io_ids,
                                const std::string& user_name, const std::string& ip) {
  // An empty user name falls back to the catalog ID, so the adapter always gets a non-empty name.
  AdapterNode* adapter = workspace.CreateAdapter(*project, na_id, user_name.empty() ? na_id : user_name);
  if (!ip.empty()) adapter->SetCommunication(ip, "", "", "");
  // Each module is created from its full catalog ID plus the ID without its first three
  // characters, so "IO_ZX-1204" also passes "ZX-1204".
  for (const std::string& id : io_ids) workspace.CreateModule(adapter, id.substr(3), id);
  // Renumbering runs once, after all of this station's modules are created, so the numbering
  // covers the whole station.
  workspace.RenumberProject(*project, false);
  return *adapter;
}

}  // namespace kestrion::test
