// Stations built from catalog definitions.
#include "stationsim/catalog_station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catalog/value_codec.h"
#include "core/byte_order.h"
#include "core/clock.h"
#include "core/numbers.h"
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
  // product_code follows the model's digits read as hex, so "ZX-3179" gives 0x3179; the adapter
  // was asked for as "zx-3179" yet reported as "ZX-3179", so the lookup does not depend on case.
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
  // InputBits counts channel bits, not whole bytes: one input byte here carries only 4 bits.
  EXPECT_EQ(di.InputBits(), 4) << "digital channels count their bits";
  ASSERT_EQ(di.inputs.size(), 1u);
  EXPECT_EQ(di.inputs[0].kind, ChannelKind::Pattern);
  EXPECT_EQ(di.inputs[0].bits, 4);

  const ModuleConfig& ai = config->modules[1];
  // Two 16-bit channels give 32 bits; the second starts at byte 2 of the module's input bytes.
  EXPECT_EQ(ai.InputBits(), 32);
  ASSERT_EQ(ai.inputs.size(), 2u);
  EXPECT_EQ(ai.inputs[1].byte_offset, 2);
  EXPECT_EQ(ai.inputs[1].bits, 16);
  EXPECT_EQ(ai.inputs[1].kind, ChannelKind::Process);

  // Slot 3 neither communicates nor has any input, output or parameter bytes, which the parameter
  // read further down depends on.
  EXPECT_FALSE(config->modules[2].communicating);
  EXPECT_EQ(config->modules[2].input_bytes + config->modules[2].output_bytes + config->modules[2].param_bytes, 0);
  EXPECT_EQ(config->modules[3].output_bytes, 1);
  EXPECT_EQ(config->modules[3].OutputBits(), 8);

  // The station serves what the catalog defines.
  config->live_inputs = false;
  auto station = MakeStation(*config);
  // From register 0x1113 the station lists the adapter's product code, then each module's in slot
  // order.
  EXPECT_EQ(Read(*station, 4, 0x1113, 5), (std::vector<uint16_t>{0x3179, 0x1104, 0x3102, 0x7001, 0x2108}));
  EXPECT_EQ(Read(*station, 4, 0x1020, 1), (std::vector<uint16_t>{500}));
  EXPECT_EQ(Read(*station, 4, 0x1600, 2), (std::vector<uint16_t>{0xA8C0, 0x0A00}));
  // The adapter's parameter defaults 34 12 56 78 read as 0x1234, 0x7856 by the same pairing.
  EXPECT_EQ(Read(*station, 4, 0x2811, 2), (std::vector<uint16_t>{0x1234, 0x7856}));
  // Module parameters start at 0x2011 for slot 1 and lie 0x20 further per slot (0x2031 slot 2,
  // 0x2051 slot 3); slot 1's default byte 05 reads as 0x0005.
  EXPECT_EQ(Read(*station, 4, 0x2011, 1), (std::vector<uint16_t>{0x0005}));
  EXPECT_EQ(Read(*station, 4, 0x2031, 1), (std::vector<uint16_t>{0x0300}));
  // Slot 3 has no parameter bytes, so asking for its first parameter register ends in exception
  // code 2 instead of data.
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(4, 0x2051, 1))), 2) << "the power feed takes no ordinal";
  // Eight coils from 0x1000 carrying 0x81 come out as slot 4's output byte.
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

// Stations built from the catalog this repository ships.
class ShippedCatalogStation : public ::testing::Test {
 protected:
  // Without listNA.xml in the shipped products folder each test of this fixture is skipped, not
  // failed; a catalog that is there but does not load fails the test.
  void SetUp() override {
    const std::filesystem::path products = STATIONSIM_SHIPPED_PRODUCTS;
    if (!std::filesystem::exists(products / "listNA.xml")) GTEST_SKIP() << "no shipped catalog at " << products;
    catalog_ = LoadCatalog(products, &error);
    ASSERT_TRUE(catalog_) << error;
  }
  std::unique_ptr<kestrion::Catalog> catalog_;
  std::string error;
};

// Every adapter of the shipped catalog, with every module behind it, makes a
// station that reports the catalog's product codes.
TEST_F(ShippedCatalogStation, EveryAdapterWithEveryModuleReportsItsProductCodes) {
  // ModulesById yields ids and product codes together, so codes[i] belongs to modules[i], which is
  // placed in slot i + 1.
  kestrion::Catalog* catalog = catalog_.get();
  std::vector<std::string> modules;
  std::vector<uint16_t> codes;
  for (const auto& [id, io] : catalog->ModulesById()) {
    modules.push_back(id);
    codes.push_back(io->product_id);
  }
  ASSERT_FALSE(modules.empty());
  ASSERT_FALSE(catalog->Adapters().empty());
  // Each adapter is given every catalog module at once, so its product-code registers must reach
  // over the whole module count.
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

// What the program shows for a module's input channel: the raw value read
// under the adapter's memory order, converted under the station's own range
// setting as the Process Image converts it.
class ShownValues {
 public:
  // Holds references only: catalog, config and station must outlive the object, and the config
  // must be the one the station was built from, since slots and memory order come from it.
  ShownValues(const kestrion::Catalog& catalog, const StationConfig& config, Station& station)
      : catalog_(catalog), config_(config), station_(station) {}

  // slot counts from 1 and indexes modules[slot - 1]; the module's model must be in the catalog
  // because the lookup is dereferenced. The raw value is the channel's two bytes at byte_offset,
  // put into low-byte-first order under the config's memory order and joined as le[0] | le[1] <<
  // 8.
  double Value(int slot, size_t channel) const {
    const kestrion::DeviceDef& def = *catalog_.FindByModel(config_.modules[static_cast<size_t>(slot - 1)].model);
    const kestrion::ChannelDef& ch = def.inputs[channel];
    const Bytes inputs = station_.Inputs(slot);
    uint8_t le[2] = {};
    EXPECT_TRUE(kestrion::CopyWithMemoryOrder(std::span<const uint8_t>(inputs.data() + ch.byte_offset, 2), le,
                                              config_.memory_order));
    // The map is rebuilt from the station's current parameters on every call, so a range or sensor
    // type written over the bus changes the conversion at once.
    const Bytes params = station_.Parameters(slot);
    const kestrion::LinearMap map = kestrion::ChannelMapFor(def, ch, params, config_.memory_order);
    const std::optional<double> value =
        kestrion::ParseDouble(kestrion::ConvRawToFloatStr(static_cast<uint16_t>(le[0] | le[1] << 8), &map));
    EXPECT_TRUE(value.has_value()) << def.id << " channel " << channel << " shows no number";
    // A value that does not parse becomes -1e9, which fails every range check in these tests.
    return value.value_or(-1e9);
  }

 private:
  const kestrion::Catalog& catalog_;
  const StationConfig& config_;
  Station& station_;
};

// The demo plant's kinds of input from the shipped catalog, sampled every
// live step over a whole minute: temperatures stay between 15 and 90 °C under
// either sensor resolution, analog inputs move smoothly inside the range the
// station is set to, digital inputs change at most once a second, the power
// module reports its supplies on, and the same moment gives the same bytes.
TEST_F(ShippedCatalogStation, LiveInputsArePlausibleProcessValues) {
  kestrion::Catalog* catalog = catalog_.get();
  std::optional<StationConfig> config =
      StationFromCatalog(*catalog, "ZX-3140", {"ZX-3214", "ZX-3204", "ZX-1208", "ZX-5201"}, &error);
  ASSERT_TRUE(config) << error;
  config->live_inputs = true;
  config->live_step_ms = 100;
  // A manual clock fixed 500 hours after the epoch gives every run the same times, and both
  // stations share it so they sample the same moment.
  kestrion::ManualClock clock(std::chrono::system_clock::time_point{} + std::chrono::hours(500));
  auto station = MakeStation(*config);
  auto twin = MakeStation(*config);
  station->SetClock(&clock);
  twin->SetClock(&clock);
  const ShownValues shown(*catalog, *config, *station);

  // The analog module's channel 0 set to 4~20 mA (range byte 0 = 3), as a download would.
  ASSERT_FALSE(station->Handle(1, WriteRegistersPdu(0x2031, {0x0003})).pdu.empty());
  ASSERT_EQ(station->Parameters(2)[0], 3);

  struct Extremes {
    // Starting with low high and high low lets the first Add set both.
    double low = 1e9, high = -1e9;
    void Add(double v) { low = std::min(low, v); high = std::max(high, v); }
  };
  // 600 steps of 100 ms make one minute; each step is checked before the clock moves on.
  auto sample_minute = [&](auto&& each) {
    for (int step = 0; step < 600; ++step) {
      each(step);
      clock.Advance(std::chrono::milliseconds(100));
    }
  };

  Extremes temperature, current;
  // Baseline taken at the first sampled moment, so the first jump check compares a value with
  // itself.
  double last_current = shown.Value(2, 0);
  Bytes last_digital = station->Inputs(3);
  int digital_changes = 0;
  sample_minute([&](int step) {
    for (size_t ch = 0; ch < 4; ++ch) {
      const double t = shown.Value(1, ch);
      EXPECT_TRUE(t >= 15.0 && t <= 90.0) << "RTD " << ch << " shows " << t << " °C at step " << step;
      if (ch == 0) temperature.Add(t);
    }
    const double mA = shown.Value(2, 0);
    EXPECT_TRUE(mA >= 4.0 && mA <= 20.0) << mA << " mA at step " << step;
    // Less than 0.2 mA between samples 100 ms apart counts as smooth.
    EXPECT_LT(std::abs(mA - last_current), 0.2) << "a jump at step " << step;
    current.Add(mA);
    last_current = mA;
    const double volts = shown.Value(2, 1);
    EXPECT_TRUE(volts >= 0.0 && volts <= 10.0) << volts << " V at step " << step;
    const Bytes digital = station->Inputs(3);
    // At most one change is counted per sample; the bound of 60 below is what holds it to once a
    // second.
    if (digital != last_digital) ++digital_changes;
    last_digital = digital;
    // Both low bits of slot 4's first input byte must be set: the supplies reported on.
    EXPECT_EQ(station->Inputs(4)[0] & 0x03, 0x03) << "power status at step " << step;
    // The twin has the same config and clock, so equal bytes show the inputs depend only on the
    // moment, not on being read.
    EXPECT_EQ(station->Inputs(1), twin->Inputs(1));
    EXPECT_EQ(station->Inputs(2), twin->Inputs(2));
  });
  EXPECT_LT(temperature.low, 25.0) << "temperatures move over their range";
  EXPECT_GT(temperature.high, 80.0);
  EXPECT_LT(current.low, 6.0);
  EXPECT_GT(current.high, 18.0);
  // Over 60 seconds, 30 to 60 changes: at least one every other second, at most one a second.
  EXPECT_GE(digital_changes, 30) << "digital inputs change";
  EXPECT_LE(digital_changes, 60) << "at most once a second";

  // The high-resolution sensor type (0.01 K) keeps the values plausible.
  ASSERT_FALSE(station->Handle(1, WriteRegistersPdu(0x2011, {0x0001})).pdu.empty());
  ASSERT_EQ(station->Parameters(1)[0], 1);
  sample_minute([&](int step) {
    // Only every tenth step, once a simulated second, is checked, while the clock still advances
    // all 600 steps.
    if (step % 10 != 0) return;
    const double t = shown.Value(1, 2);
    EXPECT_TRUE(t >= 15.0 && t <= 90.0) << "high-resolution RTD shows " << t << " °C at step " << step;
  });
}

}  // namespace
}  // namespace stationsim::test
