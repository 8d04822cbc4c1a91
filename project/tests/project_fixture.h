// The small catalog under tests/fixtures/Products and helpers to build projects on it.
#pragma once

#include <filesystem>
#include <string>

#include "catalog/catalog.h"
#include "project/nodes.h"
#include "project/workspace.h"

namespace kestrion::test {

std::filesystem::path FixtureFolder();
// The catalog of the fixture folder, loaded once per test program.
const Catalog& TestCatalog();
// A fixture file's bytes.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace kestrion::test
