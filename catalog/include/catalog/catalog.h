// The product catalog: every adapter and module definition, the module
// categories, the bus types, the text and error tables, and the tool box
// content, loaded once at start-up from the Products folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/definitions.h"
#include "catalog/text_tables.h"

namespace kestrion {

class Prompter;

// One entry of the "NA && IO List" tool box.
struct ToolBoxEntry {
  std::string text_id;
  std::string caption;
  int icon_index = 0;
  std::string definition_id;   // ID of the loaded definition; empty when it failed
};

// One folder of the tool box (a group of listNA.xml or listIO.xml).
struct ToolBoxFolder {
  DefKind kind = DefKind::NA;
  std::string category_text_id;
  std::string caption;
  int icon_index = 0;
  std::vector<ToolBoxEntry> entries;
};

// Result of a lookup by product number.
struct ProductLookup {
  const NADef* na = nullptr;
  const IODef* io = nullptr;
  int icon_index = 0;
  std::string name;
  bool bus_mismatch = false;
  const DeviceDef* def() const { return na ? static_cast<const DeviceDef*>(na) : io; }
};

class Catalog {
 public:
  // The prompter shows the boxes of list files that cannot be opened and of
  // lookups with the show flag; null shows nothing.
  explicit Catalog(Prompter* prompter = nullptr);
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // --- Loading (each logs its Start and End lines) ---
  int ParseTextIdFile(const std::filesystem::path& path) { return texts_.ParseTextIdFile(path, prompter_); }
  int ParseErrorFile(const std::filesystem::path& path) { return errors_.ParseErrorFile(path, prompter_); }
  // listNA.xml; definitions are read from "NA/" beside it. 1, or 0 when the
  // list cannot be opened.
  int ParseNAFiles(const std::filesystem::path& list_path);
  // listIO.xml; definitions are read from "IO/" beside it.
  int ParseIOFiles(const std::filesystem::path& list_path);
  // One adapter file: 1 added; -4000 missing reported element or too many
  // drivers; -6001 stopped by a missing required item or a parse error;
  // -1027 file missing. Only a result of 1 adds the definition.
  int ParseNA(const std::filesystem::path& path, int icon_index);
  // One module file: as ParseNA; 0 when DeviceInfo is missing. On 1, out
  // points at the added definition.
  int ParseIO(const std::filesystem::path& path, const IODef** out, int icon_index);
  // The whole chain from a program folder: text table, error table, listNA,
  // listIO, each only when the previous returned 1. Returns the first result
  // that is not 1, else 1.
  int LoadAll(const std::filesystem::path& program_folder, std::string_view language);

  // --- Content ---
  const std::vector<std::unique_ptr<NADef>>& Adapters() const { return adapters_; }
  const std::map<std::string, const IODef*, LessNoCase>& ModulesById() const { return modules_by_id_; }
  const std::map<uint16_t, const IODef*>& ModulesByProductId() const { return modules_by_product_; }
  const std::vector<IOCategory>& Categories() const { return categories_; }
  const std::vector<std::string>& BusTypes() const { return bus_types_; }
  const std::vector<ToolBoxFolder>& ToolBox() const { return tool_box_; }
  const TextTable& Texts() const { return texts_; }
  const ErrorTable& Errors() const { return errors_; }

  // --- Lookups ---
  const NADef* FindNADefById(std::string_view id) const;
  const IODef* FindIODefById(std::string_view id) const;
  // Adapter or module whose model text (Name) or ID equals model (any case).
  const DeviceDef* FindByModel(std::string_view model) const;

  // By product number. kind "NA": the first adapter with the number whose bus
  // types include bus_type; a matching adapter with one bus of another type
  // sets bus_mismatch and gives none; nothing matching gives the placeholder
  // adapter (ProductId 0) after logging -1044. kind "IO": the module with the
  // number, or none after logging -1045. Any other kind logs -1046. With show,
  // failures are also shown.
  ProductLookup FindDefByProductNumber(std::string_view kind, std::string_view bus_type,
                                       uint16_t product_id, std::string_view func, bool show) const;
  // Module with the number whose Category begins with category_letter (case
  // sensitive), walking the modules by ID; -1045 when none.
  ProductLookup FindIODefByProductNumber(std::string_view category_letter, uint16_t product_id,
                                         std::string_view func, bool show) const;
  // The comparison's form: the module map by product number with the same
  // Category test; -1047 when none.
  const IODef* FindIODefForCompare(uint16_t product_id, std::string_view category_letter,
                                   std::string_view func) const;

 private:
  struct Impl;
  friend struct Impl;
  Prompter* prompter_;
  TextTable texts_;
  ErrorTable errors_;
  std::vector<std::unique_ptr<NADef>> adapters_;
  std::vector<std::unique_ptr<IODef>> modules_;   // owner of every IODef read
  std::map<std::string, const IODef*, LessNoCase> modules_by_id_;
  std::map<uint16_t, const IODef*> modules_by_product_;
  std::vector<IOCategory> categories_;
  std::vector<std::string> bus_types_;
  std::vector<ToolBoxFolder> tool_box_;
};

}  // namespace kestrion
