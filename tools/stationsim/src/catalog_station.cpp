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

std::vector<InputChannel> Channels(const std::vector<kestrion::ChannelDef>& defs, bool analog_module) {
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
    const bool analog = (analog_module || IsAnalogType(ch.channel_type)) && !IsBitType(ch.data_type) &&
                        !kestrion::EqualsNoCase(kestrion::Trim(ch.channel_type), "DI");
    channel.kind = analog ? ChannelKind::Ramp : ChannelKind::Counter;
    channel.is_float32 = ch.data_type == DataTypeCode::Float32 && ch.length == 1;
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
  config.own_inputs = Channels(na.inputs, false);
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
  m.inputs = Channels(io.inputs, ModuleClass(io.category) == "AI");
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
