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

// Every item the definition lists is read, one value each, with a text;
// returns how many.
size_t ExpectEveryValueReadable(const Node& node) {
  SCOPED_TRACE(node.GetModelName());
  const DeviceDef& def = *node.Definition();
  size_t expected = def.parameters.size() + def.outputs.size();
  if (const auto* na = dynamic_cast<const AdapterNode*>(&node)) expected += na->Def()->blocks[0].items.size();
  const std::vector<NodeValue> values = ReadNodeValues(node, "test");
  EXPECT_EQ(values.size(), expected);
  for (const NodeValue& value : values) {
    EXPECT_EQ(value.result, ValueResult::Done) << value.memory << " " << value.name;
    EXPECT_FALSE(value.text.empty()) << value.memory << " " << value.name;
  }
  ExpectInputsReadable(node);
  return values.size();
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
  ASSERT_FALSE(catalog.Adapters().empty());
  ASSERT_FALSE(catalog.ModulesById().empty());
  size_t adapter_values = 0, module_values = 0;
  for (const auto& na : project->Adapters()) {
    adapter_values += ExpectEveryValueReadable(*na);
    for (const auto& io : na->Modules()) module_values += ExpectEveryValueReadable(*io);
  }
  EXPECT_GT(adapter_values, catalog.Adapters().size()) << "adapters have settings and parameters";
  EXPECT_GT(module_values, 0u) << "modules have parameters or outputs";
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.category, static_cast<int>(LogCategory::Developer)) << entry.message;
  }
}

}  // namespace
}  // namespace kestrion
