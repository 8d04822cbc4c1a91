// Stations built from catalog definitions.
#include "stationsim/catalog_station.h"

#include <gtest/gtest.h>

#include "station_fixtures.h"
#include "tiny_catalog.h"

namespace stationsim::test {
namespace {

TEST(CatalogStation, BuiltFromTheDefinitions) {
  TinyCatalog files;
  std::string error;
  std::unique_ptr<kestrion::Catalog> catalog = LoadCatalog(files.Products(), &error);
  ASSERT_TRUE(catalog) << error;
  std::optional<StationConfig> config =
      StationFromCatalog(*catalog, "zx-3179", {"ZX-1104", "ZX-3102", "ZX-7001", "ZX-2108"}, &error);
  ASSERT_TRUE(config) << error;

  EXPECT_EQ(config->adapter_model, "ZX-3179");
  EXPECT_EQ(config->product_code, 0x3179);
  EXPECT_EQ(config->param_bytes, 4);
  EXPECT_EQ(config->param_defaults, (Bytes{0x34, 0x12, 0x56, 0x78}));
  EXPECT_EQ(config->block_values["WatchdogTime"], (Bytes{0xF4, 0x01}));
  EXPECT_EQ(config->block_values["IPaddress"], (Bytes{192, 168, 0, 10}));
  ASSERT_EQ(config->modules.size(), 4u);

  const ModuleConfig& di = config->modules[0];
  EXPECT_EQ(di.product_code, 0x1104);
  EXPECT_EQ(di.category, "SDI");
  EXPECT_EQ(di.priority, "A");
  EXPECT_TRUE(di.communicating);
  EXPECT_EQ(di.param_defaults, (Bytes{0x05}));
  EXPECT_EQ(di.input_bytes, 1);
  EXPECT_EQ(di.InputBits(), 4) << "digital channels count their bits";
  ASSERT_EQ(di.inputs.size(), 1u);
  EXPECT_EQ(di.inputs[0].kind, ChannelKind::Counter);
  EXPECT_EQ(di.inputs[0].bits, 4);

  const ModuleConfig& ai = config->modules[1];
  EXPECT_EQ(ai.InputBits(), 32);
  ASSERT_EQ(ai.inputs.size(), 2u);
  EXPECT_EQ(ai.inputs[1].byte_offset, 2);
  EXPECT_EQ(ai.inputs[1].bits, 16);
  EXPECT_EQ(ai.inputs[1].kind, ChannelKind::Ramp);

  EXPECT_FALSE(config->modules[2].communicating);
  EXPECT_EQ(config->modules[2].input_bytes + config->modules[2].output_bytes + config->modules[2].param_bytes, 0);
  EXPECT_EQ(config->modules[3].output_bytes, 1);
  EXPECT_EQ(config->modules[3].OutputBits(), 8);

  // The station serves what the catalog defines.
  config->live_inputs = false;
  auto station = MakeStation(*config);
  EXPECT_EQ(Read(*station, 4, 0x1113, 5), (std::vector<uint16_t>{0x3179, 0x1104, 0x3102, 0x7001, 0x2108}));
  EXPECT_EQ(Read(*station, 4, 0x1020, 1), (std::vector<uint16_t>{500}));
  EXPECT_EQ(Read(*station, 4, 0x1600, 2), (std::vector<uint16_t>{0xA8C0, 0x0A00}));
  EXPECT_EQ(Read(*station, 4, 0x2811, 2), (std::vector<uint16_t>{0x1234, 0x7856}));
  EXPECT_EQ(Read(*station, 4, 0x2011, 1), (std::vector<uint16_t>{0x0005}));
  EXPECT_EQ(Read(*station, 4, 0x2031, 1), (std::vector<uint16_t>{0x0300}));
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(4, 0x2051, 1))), 2) << "the power feed takes no ordinal";
  station->Handle(1, WriteCoilsPdu(0x1000, 8, {0x81}));
  EXPECT_EQ(station->Outputs(4), (Bytes{0x81}));
}

TEST(CatalogStation, UnknownOrMisplacedModels) {
  TinyCatalog files;
  std::string error;
  std::unique_ptr<kestrion::Catalog> catalog = LoadCatalog(files.Products(), &error);
  ASSERT_TRUE(catalog) << error;
  struct Case {
    const char* adapter;
    std::vector<std::string> modules;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{"ZX-9999", {}, "unknown adapter 'ZX-9999'"},
                                         {"ZX-1104", {}, "'ZX-1104' is a module, not an adapter"},
                                         {"ZX-3179", {"ZX-1104", "ZX-0000"}, "unknown module 'ZX-0000'"},
                                         {"ZX-3179", {"ZX-3179"}, "'ZX-3179' is an adapter, not a module"}}) {
    EXPECT_FALSE(StationFromCatalog(*catalog, c.adapter, c.modules, &error));
    EXPECT_EQ(error, c.message);
  }

  kestrion::test::TempFolder empty;
  EXPECT_FALSE(LoadCatalog(empty.path(), &error));
  EXPECT_NE(error.find("cannot read the catalog lists"), std::string::npos);
}

// Every adapter of the shipped catalog, with every module behind it, makes a
// station that reports the catalog's product codes.
TEST(CatalogStation, ShippedCatalogBuildsStations) {
  const std::filesystem::path products = STATIONSIM_SHIPPED_PRODUCTS;
  if (!std::filesystem::exists(products / "listNA.xml")) GTEST_SKIP() << "no shipped catalog at " << products;
  std::string error;
  std::unique_ptr<kestrion::Catalog> catalog = LoadCatalog(products, &error);
  ASSERT_TRUE(catalog) << error;
  std::vector<std::string> modules;
  std::vector<uint16_t> codes;
  for (const auto& [id, io] : catalog->ModulesById()) {
    modules.push_back(id);
    codes.push_back(io->product_id);
  }
  ASSERT_FALSE(modules.empty());
  ASSERT_FALSE(catalog->Adapters().empty());
  for (const auto& na : catalog->Adapters()) {
    SCOPED_TRACE(na->id);
    std::optional<StationConfig> config = StationFromCatalog(*catalog, na->id, modules, &error);
    ASSERT_TRUE(config) << error;
    auto station = MakeStation(*config);
    ASSERT_TRUE(station);
    std::vector<uint16_t> expected = {na->product_id};
    expected.insert(expected.end(), codes.begin(), codes.end());
    EXPECT_EQ(Read(*station, 4, 0x1113, static_cast<uint16_t>(expected.size())), expected);
  }
}

}  // namespace
}  // namespace stationsim::test
