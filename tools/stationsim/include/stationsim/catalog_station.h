// Stations built from catalog definitions: the one place where catalog objects
// are turned into a StationConfig.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "stationsim/station_config.h"

namespace stationsim {

// Reads a catalog folder (listNA.xml, listIO.xml, the definition files under
// NA/ and IO/, and the English text table when present). Null with an error
// text when the lists cannot be read.
std::unique_ptr<kestrion::Catalog> LoadCatalog(const std::filesystem::path& products_folder, std::string* error);

// A station of the adapter and the modules (in slot order), each named by its
// ID or model text. nullopt with an error text when a model is unknown or of
// the wrong kind.
std::optional<StationConfig> StationFromCatalog(const kestrion::Catalog& catalog, std::string_view adapter,
                                                const std::vector<std::string>& modules, std::string* error);

// The parts of StationFromCatalog, for one definition each.
StationConfig AdapterPart(const kestrion::NADef& adapter);
ModuleConfig ModuleFromDefinition(const kestrion::IODef& module);

}  // namespace stationsim
