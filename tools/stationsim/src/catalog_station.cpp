#include "stationsim/catalog_station.h"

#include <algorithm>

#include "catalog/text_tables.h"
#include "core/text.h"

namespace stationsim {

using kestrion::DataTypeCode;

namespace {

// The model text the register map is chosen by: the definition's name when it
// reads like a model ("ZX-3171"), else its ID.
std::string ModelText(const kestrion::DeviceDef& def) {
  return def.name.find('-') != std::string::npos ? def.name : def.id;
}

bool IsBitType(DataTypeCode t) { return t == DataTypeCode::Bit || t == DataTypeCode::BitArea; }

bool IsAnalogType(std::string_view channel_type) {
  for (std::string_view t : {"AI", "RTD", "TC"}) {
    if (kestrion::EqualsNoCase(kestrion::Trim(channel_type), t)) return true;
  }
  return false;
}

// Bits a channel takes in the process image: digital channels their bit
// count, every other channel its bytes.
uint32_t ImageBits(const kestrion::ChannelDef& ch, std::string_view digital_type) {
  if (kestrion::EqualsNoCase(kestrion::Trim(ch.channel_type), digital_type)) {
    if (IsBitType(ch.data_type)) return std::max<uint32_t>(ch.length, 1);
  }
  return 8u * static_cast<uint32_t>(kestrion::DataTypeByteSize(ch.data_type, ch.length));
}

bool IsTemperature(std::string_view channel_type) {
  return kestrion::EqualsNoCase(kestrion::Trim(channel_type), "RTD") ||
         kestrion::EqualsNoCase(kestrion::Trim(channel_type), "TC");
}

// A power feed module ("SPW"): its status inputs report the supplies present.
bool IsPowerModule(std::string_view category) {
  const std::string_view rest = category.size() > 2 ? category.substr(1) : category;
  return kestrion::EqualsNoCase(rest, "PW");
}

// Where a measured value plausibly moves, in engineering units: a process
// temperature, or the middle of an input's range (never right at its ends).
struct Span {
  double low, high;
};
constexpr Span kTemperature = {15.0, 90.0};
constexpr Span kFixedPointRange = {0.0, 100.0};  // inputs without a conversion

Span EngineeringSpan(double y1, double y2, bool temperature) {
  const double lo = std::min(y1, y2), hi = std::max(y1, y2);
  if (temperature) return {std::clamp(kTemperature.low, lo, hi), std::clamp(kTemperature.high, lo, hi)};
  return {lo + 0.1 * (hi - lo), lo + 0.9 * (hi - lo)};
}

// The raw values of an engineering span under the map raw x1..x2 onto y1..y2.
RawRange RawSpan(double x1, double x2, double y1, double y2, bool temperature) {
  if (y2 == y1) return {x1 + 0.1 * (x2 - x1), x1 + 0.9 * (x2 - x1)};
  const Span eng = EngineeringSpan(y1, y2, temperature);
  const auto raw = [&](double v) { return x1 + (v - y1) * (x2 - x1) / (y2 - y1); };
  return {std::min(raw(eng.low), raw(eng.high)), std::max(raw(eng.low), raw(eng.high))};
}

// Raw 12.4 fixed point (value x 16), or the value itself for IEEE floats.
RawRange UnconvertedSpan(bool temperature, bool is_float) {
  const Span eng = temperature ? kTemperature : EngineeringSpan(kFixedPointRange.low, kFixedPointRange.high, false);
  const double scale = is_float ? 1.0 : 16.0;
  return {eng.low * scale, eng.high * scale};
}

// The ranges of a measured channel: from its conversion, one per value of the
// parameter that selects its range when it has one.
void SetProcessRanges(const kestrion::DeviceDef& def, const kestrion::ChannelDef& ch, InputChannel& channel) {
  const bool temperature = IsTemperature(ch.channel_type);
  const kestrion::ChannelConversion& conversion = ch.conversion;
  const kestrion::LinearMap& base = conversion.base;
  if (channel.is_float32 || conversion.kind == kestrion::ConversionKind::None ||
      conversion.kind == kestrion::ConversionKind::Invalid) {
    channel.raw_range = UnconvertedSpan(temperature, channel.is_float32);
    return;
  }
  channel.raw_range = RawSpan(base.x1, base.x2, base.y1, base.y2, temperature);
  if (conversion.kind != kestrion::ConversionKind::ByParaVal) return;
  const kestrion::ParaDef* selector = def.ConversionSelector(ch);
  if (selector == nullptr || kestrion::DataTypeByteSize(selector->data_type, selector->length) != 1) return;
  channel.range_selector_byte = selector->byte_offset;
  for (const auto& [content, rule] : conversion.rules) {
    if (content > 0xFF) continue;
    channel.raw_ranges[static_cast<uint8_t>(content)] = RawSpan(rule.x1, rule.x2, rule.y1, rule.y2, temperature);
  }
}

// Live behaviour by channel kind: measured values move smoothly inside their
// range, digital inputs change in slow patterns, a power module's status
// inputs are on, and anything else (counters) counts.
std::vector<InputChannel> Channels(const kestrion::DeviceDef& def, const std::vector<kestrion::ChannelDef>& defs,
                                   bool analog_module, bool power_module) {
  std::vector<InputChannel> out;
  for (const kestrion::ChannelDef& ch : defs) {
    InputChannel channel;
    channel.type = ch.channel_type;
    channel.byte_offset = ch.byte_offset;
    if (ch.data_type == DataTypeCode::Bit) {
      channel.bits = 1;
    } else if (ch.data_type == DataTypeCode::BitArea) {
      channel.bits = ch.length;
    } else {
      channel.bits = static_cast<uint16_t>(std::min(8 * kestrion::DataTypeByteSize(ch.data_type, ch.length), 64));
    }
    if (channel.bits == 0) continue;
    const bool digital = kestrion::EqualsNoCase(kestrion::Trim(ch.channel_type), "DI");
    const bool analog = (analog_module || IsAnalogType(ch.channel_type)) && !IsBitType(ch.data_type) && !digital;
    channel.is_float32 = ch.data_type == DataTypeCode::Float32 && ch.length == 1;
    if (analog) {
      channel.kind = ChannelKind::Process;
      SetProcessRanges(def, ch, channel);
    } else if (power_module) {
      channel.kind = ChannelKind::On;
    } else if (digital || IsBitType(ch.data_type)) {
      channel.kind = ChannelKind::Pattern;
    } else {
      channel.kind = ChannelKind::Counter;
    }
    out.push_back(channel);
  }
  return out;
}

uint16_t TotalBits(const std::vector<kestrion::ChannelDef>& defs, std::string_view digital_type, int bytes) {
  uint32_t bits = 0;
  for (const kestrion::ChannelDef& ch : defs) bits += ImageBits(ch, digital_type);
  bits &= 0xFFFF;
  // A module never takes more of the image than its data bytes hold.
  return static_cast<uint16_t>(std::min<uint32_t>(bits, static_cast<uint32_t>(std::max(bytes, 0)) * 8));
}

}  // namespace

std::unique_ptr<kestrion::Catalog> LoadCatalog(const std::filesystem::path& products_folder, std::string* error) {
  auto catalog = std::make_unique<kestrion::Catalog>();
  std::filesystem::path texts = kestrion::TextTablePath(products_folder, "Eng");
  if (std::filesystem::exists(texts)) catalog->ParseTextIdFile(texts);
  if (catalog->ParseNAFiles(products_folder / "listNA.xml") != 1 ||
      catalog->ParseIOFiles(products_folder / "listIO.xml") != 1) {
    if (error) {
      *error = kestrion::StrFormat("cannot read the catalog lists in %s", products_folder.string().c_str());
    }
    return nullptr;
  }
  return catalog;
}

StationConfig AdapterPart(const kestrion::NADef& na) {
  StationConfig config;
  config.adapter_model = ModelText(na);
  config.product_code = na.product_id;
  config.memory_order = na.memory_order;
  config.param_bytes = static_cast<uint16_t>(std::max(na.para_length, 0));
  config.param_defaults = na.default_para_image;
  config.own_input_bytes = static_cast<uint16_t>(std::max(na.input_length, 0));
  config.own_output_bytes = static_cast<uint16_t>(std::max(na.output_length, 0));
  config.own_inputs = Channels(na, na.inputs, false, false);
  // The factory values of the adapter's settings blocks.
  for (const kestrion::ParaDef& item : na.blocks[0].items) {
    int size = kestrion::DataTypeByteSize(item.data_type, item.length);
    if (item.type.empty() || size <= 0 || item.byte_offset + size > static_cast<int>(na.comm_init_image.size())) {
      continue;
    }
    auto first = na.comm_init_image.begin() + item.byte_offset;
    config.block_values[item.type] = std::vector<uint8_t>(first, first + size);
  }
  return config;
}

ModuleConfig ModuleFromDefinition(const kestrion::IODef& io) {
  ModuleConfig m;
  m.model = ModelText(io);
  m.product_code = io.product_id;
  m.category = io.category;
  m.priority = io.addr_map_priority;
  m.communicating = io.can_communication;
  m.param_bytes = static_cast<uint16_t>(std::max(io.para_length, 0));
  m.param_defaults = io.DefaultParaBytes();
  m.input_bytes = static_cast<uint16_t>(std::max(io.input_length, 0));
  m.output_bytes = static_cast<uint16_t>(std::max(io.output_length, 0));
  m.input_bits = TotalBits(io.inputs, "DI", io.input_length);
  m.output_bits = TotalBits(io.outputs, "DO", io.output_length);
  m.inputs = Channels(io, io.inputs, ModuleClass(io.category) == "AI", IsPowerModule(io.category));
  return m;
}

std::optional<StationConfig> StationFromCatalog(const kestrion::Catalog& catalog, std::string_view adapter,
                                                const std::vector<std::string>& modules, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<StationConfig> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  const kestrion::DeviceDef* def = catalog.FindByModel(adapter);
  if (!def)
    return fail(kestrion::StrFormat("unknown adapter '%.*s'", static_cast<int>(adapter.size()), adapter.data()));
  if (def->Kind() != kestrion::DefKind::NA) {
    return fail(
        kestrion::StrFormat("'%.*s' is a module, not an adapter", static_cast<int>(adapter.size()), adapter.data()));
  }
  StationConfig config = AdapterPart(static_cast<const kestrion::NADef&>(*def));
  for (const std::string& model : modules) {
    const kestrion::DeviceDef* m = catalog.FindByModel(model);
    if (!m) return fail(kestrion::StrFormat("unknown module '%s'", model.c_str()));
    if (m->Kind() != kestrion::DefKind::IO) {
      return fail(kestrion::StrFormat("'%s' is an adapter, not a module", model.c_str()));
    }
    config.modules.push_back(ModuleFromDefinition(static_cast<const kestrion::IODef&>(*m)));
  }
  return config;
}

}  // namespace stationsim
