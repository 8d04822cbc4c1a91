// The shipped catalog against the value codec: every value of every shipped
// definition can be read, in a project as the program holds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "project/validation.h"
#include "project/value_listing.h"
#include "project/workspace.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

// Input channels are shown from the station's bytes; zeroed bytes of the
// module's input length stand in for them.
void ExpectInputsReadable(const Node& node) {
  const DeviceDef& def = *node.Definition();
  const std::vector<uint8_t> station_bytes(static_cast<size_t>(def.input_length), 0);
  const std::vector<uint8_t>* para = node.Memory(kMemoryPara);
  const std::span<const uint8_t> para_bytes = para ? std::span<const uint8_t>(*para) : std::span<const uint8_t>();
  for (const ChannelDef& channel : def.inputs) {
    SCOPED_TRACE(channel.name);
    const LinearMap map = ChannelMapFor(def, channel, para_bytes, node.GetMemoryOrder());
    std::string text;
    EXPECT_EQ(ReadValueFromBytes(text, station_bytes, "test", ValueForm::Normal, AddressOf(channel),
                                        node.GetMemoryOrder(), &map, channel.text_id), ValueResult::Done);
  }
}

void ExpectEveryValueReadable(const Node& node) {
  SCOPED_TRACE(node.GetModelName());
  for (const NodeValue& value : ReadNodeValues(node, "test")) {
    EXPECT_EQ(value.result, ValueResult::Done) << value.memory << " " << value.name;
  }
  ExpectInputsReadable(node);
}

TEST(ShippedCatalog, EveryValueOfEveryShippedDefinitionReads) {
  const std::filesystem::path dist = KESTRION_TEST_DIST;
  test::RecordingLog log;
  Catalog catalog;
  ASSERT_EQ(catalog.LoadAll(dist, "Eng"), 1);
  ProjectWorkspace workspace(catalog);
  ProjectNode* project = workspace.CreateProject("every", dist, "IDB_ModbusTCP");
  for (const auto& adapter : catalog.Adapters()) {
    ASSERT_NE(workspace.CreateAdapter(*project, adapter->id, adapter->name, nullptr), nullptr) << adapter->id;
  }
  // Each module goes to the first adapter of its product line.
  for (const auto& [id, module] : catalog.ModulesById()) {
    AdapterNode* home = nullptr;
    for (const auto& na : project->Adapters()) {
      if (home == nullptr && ModuleFitsAdapter(*na->Def(), *module)) home = na.get();
    }
    ASSERT_NE(home, nullptr) << "no adapter of the product line of " << id;
    ASSERT_NE(workspace.CreateModule(home, module->name, id), nullptr) << id;
  }
  for (const auto& na : project->Adapters()) {
    ExpectEveryValueReadable(*na);
    for (const auto& io : na->Modules()) ExpectEveryValueReadable(*io);
  }
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.category, static_cast<int>(LogCategory::Developer)) << entry.message;
  }
}

}  // namespace
}  // namespace kestrion
