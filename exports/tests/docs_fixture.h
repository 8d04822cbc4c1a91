// The shipped catalog of the program folder and stations built on it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "project/workspace.h"

namespace kestrion::test {

// The catalog of the assembled program folder in a language, loaded once.
const Catalog& ShippedCatalog(const std::string& language = "Eng");
std::filesystem::path ProgramFolder();

// A workspace with one project on a bus type and a helper to add stations.
class DocsProject {
 public:
  explicit DocsProject(const std::string& bus_type = "IDB_ModbusTCP", const std::string& language = "Eng");
  // An adapter with modules (catalog IDs such as "IO_ZX-1204"); the adapter
  // gets the user name and the IP address when given.
  AdapterNode& AddStation(const std::string& na_id, const std::vector<std::string>& io_ids,
                     const std::string& user_name = "", const std::string& ip = "");

  ProjectWorkspace workspace;
  ProjectNode* project = nullptr;
};

}  // namespace kestrion::test
