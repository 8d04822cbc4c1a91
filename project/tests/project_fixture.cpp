/*
 * Supplies the fixture folder from the KESTRION_PROJECT_FIXTURES build definition, loads that
 * folder's catalog once in a function-local static, and reads whole files as raw bytes.
 */
#include "project_fixture.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace kestrion::test {

std::filesystem::path FixtureFolder() { return KESTRION_PROJECT_FIXTURES; }

const Catalog& TestCatalog() {
  static const std::unique_ptr<Catalog> catalog = [] {
    auto c = std::make_unique<Catalog>();
    c->LoadAll(FixtureFolder(), "Eng");
    return c;
  }();
  return *catalog;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kestrion::test
