// The small catalog under tests/fixtures/Products and helpers to build projects on it.
#pragma once

#include <filesystem>
#include <memory>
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

// Stands in for the online layer's record of a node: whether it monitors and
// how often an edit changed its module list.
struct FakeOnline : OnlineAttachment {
  bool monitoring = false;
  int module_list_edits = 0;
  bool Monitoring() const override { return monitoring; }
  void ModuleListEdited() override { ++module_list_edits; }
};

// The node's fake online record, attached on first use.
inline FakeOnline& OnlineOf(Node& node) {
  if (dynamic_cast<FakeOnline*>(node.online.get()) == nullptr) node.online = std::make_unique<FakeOnline>();
  return static_cast<FakeOnline&>(*node.online);
}

}  // namespace kestrion::test
