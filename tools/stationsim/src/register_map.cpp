/*
 * Describes a simulated adapter's register space and the layout of its process images.
 * BlocksForModel lists named register blocks for given adapter traits: stored blocks hold their
 * own bytes, while computed blocks carry only a BlockContent kind whose value is produced
 * elsewhere. ComputeImageLayout places module input and output bits either into one area per
 * direction or into separate digital and analog areas, depending on the family and the image
 * modes. PutBits and GetBits copy bit ranges between a module's bytes and an image buffer at the
 * offsets those areas give.
 */
#include "register_map.h"

#include <algorithm>
#include <functional>

namespace stationsim::detail {

namespace {

// The initial bytes are zero-padded or cut to exactly bytes. For example, Firmware's two bytes
// stay as given, and a block with no initial value starts as all zeros.
RegisterBlock Stored(const char* name, uint16_t address, uint16_t bytes, bool writable,
                     std::vector<uint8_t> initial = {}) {
  RegisterBlock b{name, address, bytes, writable, BlockContent::Stored, std::move(initial)};
  b.data.resize(bytes, 0);
  return b;
}

// A computed block has no data of its own; its value comes from the content kind.
RegisterBlock Computed(const char* name, uint16_t address, uint16_t bytes, BlockContent content,
                       bool writable = false) {
  return RegisterBlock{name, address, bytes, writable, content, {}};
}

}  // namespace

// Mode registers appear only with has_mode_registers. The network and serial settings come from
// one of two sets, chosen by group_b.
std::vector<RegisterBlock> BlocksForModel(const AdapterTraits& traits, size_t slot_count) {
  std::vector<RegisterBlock> blocks;
  const bool modes = traits.has_mode_registers;

  blocks.push_back(Computed("ProductCode", kProductCodeRegister, 2, BlockContent::ProductCode));
  blocks.push_back(Stored("Firmware", 0x1003, 2, false, {0x00, 0x01}));
  blocks.push_back(Stored("FirmwareDate", 0x1010, 4, false, {0x01, 0x01, 0xE8, 0x07}));
  if (modes) {
    blocks.push_back(Stored("WatchdogTime", 0x1020, 2, true));
    blocks.push_back(Stored("IOUpdateTime", 0x1028, 2, false, {0x01, 0x00}));
  }
  blocks.push_back(Stored("TCPConnectionTimeOut", 0x1041, 2, true, {0x3C, 0x00}));
  blocks.push_back(Stored("HotSwap", 0x1060, 2, true));
  blocks.push_back(Stored("DipSwitch", 0x1101, 2, false));

  blocks.push_back(Computed("ExpansionSlotNo", kSlotCountRegister, 2, BlockContent::SlotCount));
  blocks.push_back(Computed("ActiveSlotNo", 0x1111, 2, BlockContent::ActiveSlotCount));
  blocks.push_back(Computed("InactiveSlotNo", 0x1112, 2, BlockContent::InactiveSlotCount));
  // Two bytes for the adapter plus two per slot; for example, 4 slots give 10 bytes.
  blocks.push_back(Computed("ProductCodes", kProductCodesRegister, static_cast<uint16_t>(2 * (slot_count + 1)),
                            BlockContent::ProductCodes));
  if (modes) {
    blocks.push_back(Computed("InputMode", 0x1114, 2, BlockContent::InputMode));
    blocks.push_back(Computed("OutputMode", 0x1115, 2, BlockContent::OutputMode));
  }
  blocks.push_back(Computed("InactiveSlots", 0x1116, 4, BlockContent::InactiveSlots));
  blocks.push_back(Computed("LiveSlots", 0x1117, 4, BlockContent::LiveSlots));
  blocks.push_back(Computed("AlarmSlots", 0x1118, 4, BlockContent::AlarmSlots));
  blocks.push_back(Computed("BusStatus", 0x1119, 2, BlockContent::BusStatus));
  blocks.push_back(Computed("Command", kCommandRegister, 2, BlockContent::Command, true));

  if (!traits.group_b) {
    blocks.push_back(Stored("IPSettingMethod", 0x1045, 2, true));
    blocks.push_back(Stored("SubnetMask", 0x1051, 4, false, {255, 255, 255, 0}));
    blocks.push_back(Stored("GatewayAddress", 0x1052, 4, false));
    blocks.push_back(Stored("MacAddress", 0x1053, 6, false, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}));
    const bool zg = traits.family_letters == "ZG";
    // ZG adapters keep the network number at a different address; the station register is the same
    // for both.
    blocks.push_back(Stored("CCLink_IE_Network_No", zg ? 0x1501 : 0x1630, 2, true, {0x01, 0x00}));
    blocks.push_back(Stored("CCLink_IE_Station", 0x1631, 2, true, {0x01, 0x00}));
  } else {
    blocks.push_back(Stored("IPaddress", 0x1600, 4, false, {127, 0, 0, 1}));
    blocks.push_back(Stored("SubnetMask", 0x1602, 4, false, {255, 0, 0, 0}));
    blocks.push_back(Stored("GatewayAddress", 0x1604, 4, false));
    blocks.push_back(Stored("RS232C_Baudrate", 0x1606, 2, true));
    blocks.push_back(Stored("RS232C_Setting", 0x1607, 2, true));
    blocks.push_back(Stored("RS485_Baudrate", 0x1608, 2, true));
    blocks.push_back(Stored("RS485_Setting", 0x1609, 2, true));
    blocks.push_back(Stored("ModbusStation", 0x160A, 2, true, {0x01, 0x00}));
    blocks.push_back(Stored("IPsettingMethod", 0x160B, 2, true));
    blocks.push_back(Stored("MacAddress", 0x1610, 6, false, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}));
    if (traits.has_serial_method) blocks.push_back(Stored("SerialconnectionMethod", 0x1614, 2, false));
    blocks.push_back(Stored("RTC", 0x1620, 8, true));
    if (traits.has_ethercat) {
      blocks.push_back(Stored("EtherCAT_TypeSetting", 0x1616, 2, true));
      blocks.push_back(Stored("Non_ModulerType_InputSize", 0x1617, 2, false));
      blocks.push_back(Stored("Non_Moduler_OutputSize", 0x1618, 2, false));
      blocks.push_back(Stored("EtherCAT_ID", 0x1619, 2, false));
    }
  }
  return blocks;
}

namespace {

// Rounds up to an even byte count so an area covers whole 16-bit registers: 5 gives 6, and 6 stays
// 6.
uint32_t Even(uint32_t bytes) { return (bytes + 1) & ~1u; }

bool IsDigitalArea(const ModuleConfig& m, bool input) { return ModuleClass(m.category) == (input ? "DI" : "DO"); }

// Module positions of one direction in one area: uncompressed modules start
// at whole bytes; compressed ones follow each other bit by bit.
void PlaceModules(const StationConfig& config, bool input, bool compressed, uint32_t data_offset,
                  const std::function<bool(const ModuleConfig&)>& member, ImageArea& area) {
  // position counts bits after data_offset. With a 3-bit and a 4-bit module at offset 0,
  // uncompressed placement puts them at bits 0 and 8; compressed placement puts them at bits 0 and
  // 3.
  uint32_t position = 0;  // bits from data_offset
  for (size_t i = 0; i < config.modules.size(); ++i) {
    const ModuleConfig& m = config.modules[i];
    uint32_t bits = input ? m.InputBits() : m.OutputBits();
    if (bits == 0 || !member(m)) continue;
    // Compressed images leave out modules without a valid priority.
    if (compressed && !IsValidPriority(m.priority)) continue;
    // The slot number is the 1-based module index; slot 0 is kept for the adapter's own data.
    area.slots.push_back({static_cast<int>(i + 1), data_offset * 8 + position, bits});
    position += compressed ? bits : (bits + 7) / 8 * 8;
  }
  area.bytes = Even(data_offset + (position + 7) / 8);
}

// In modes 0 and 1 a 2-byte status word follows the adapter's own bytes; modes 1 and 3 pack the
// modules bit by bit. For example, with 3 own bytes the own slot covers bits 0 to 23, the status
// word sits at byte 4 and modules start at byte 6.
ImageArea InputArea(const StationConfig& config, int mode, uint16_t first_register, uint16_t first_bit, bool with_own,
                    const std::function<bool(const ModuleConfig&)>& member) {
  ImageArea area;
  area.first_register = first_register;
  area.first_bit = first_bit;
  uint32_t offset = 0;
  if (with_own && config.own_input_bytes > 0) {
    area.slots.push_back({0, 0, config.own_input_bytes * 8u});
    offset = Even(config.own_input_bytes);
  }
  if (mode == 0 || mode == 1) {
    area.status_word = true;
    area.status_offset = offset;
    offset += 2;
  }
  PlaceModules(config, true, mode == 1 || mode == 3, offset, member, area);
  return area;
}

// Output images never carry a status word, and only mode 1 packs the modules.
ImageArea OutputArea(const StationConfig& config, int mode, uint16_t first_register, uint16_t first_bit, bool with_own,
                     const std::function<bool(const ModuleConfig&)>& member) {
  ImageArea area;
  area.first_register = first_register;
  area.first_bit = first_bit;
  uint32_t offset = 0;
  if (with_own && config.own_output_bytes > 0) {
    area.slots.push_back({0, 0, config.own_output_bytes * 8u});
    offset = Even(config.own_output_bytes);
  }
  PlaceModules(config, false, mode == 1, offset, member, area);
  return area;
}

}  // namespace

// Standard adapters get one area per direction that includes the adapter's own bytes. Other
// families get a digital and an analog area per direction without own bytes, and their digital
// areas use one constant for both the register start and the bit start.
ImageLayout ComputeImageLayout(const StationConfig& config, AdapterFamily family, int input_mode, int output_mode) {
  ImageLayout layout;
  if (family == AdapterFamily::Standard) {
    auto all = [](const ModuleConfig&) { return true; };
    layout.inputs.push_back(InputArea(config, input_mode, kInputRegisters, kInputBits, true, all));
    layout.outputs.push_back(OutputArea(config, output_mode, kOutputRegisters, kOutputCoils, true, all));
  } else {
    // Digital modules in the digital images, all others in the analog ones.
    auto digital_in = [](const ModuleConfig& m) { return IsDigitalArea(m, true); };
    auto analog_in = [](const ModuleConfig& m) { return !IsDigitalArea(m, true); };
    auto digital_out = [](const ModuleConfig& m) { return IsDigitalArea(m, false); };
    auto analog_out = [](const ModuleConfig& m) { return !IsDigitalArea(m, false); };
    layout.inputs.push_back(
        InputArea(config, input_mode, kDigitalInputRegisters, kDigitalInputRegisters, false, digital_in));
    layout.inputs.push_back(InputArea(config, input_mode, kInputRegisters, kInputBits, false, analog_in));
    layout.outputs.push_back(
        OutputArea(config, output_mode, kDigitalOutputRegisters, kDigitalOutputRegisters, false, digital_out));
    layout.outputs.push_back(OutputArea(config, output_mode, kOutputRegisters, kOutputRegisters, false, analog_out));
  }
  return layout;
}

// dst must already hold at + bits bits. The aligned path copies whole bytes and zero-fills past
// the end of src. The bit path likewise clears any bit that src does not reach, so a short source
// never leaves stale bits behind.
void PutBits(std::vector<uint8_t>& dst, uint32_t at, const std::vector<uint8_t>& src, uint32_t bits) {
  if (at % 8 == 0 && bits % 8 == 0) {
    size_t n = std::min<size_t>(bits / 8, src.size());
    std::copy_n(src.begin(), n, dst.begin() + at / 8);
    std::fill_n(dst.begin() + at / 8 + n, bits / 8 - n, 0);
    return;
  }
  for (uint32_t i = 0; i < bits; ++i) {
    bool on = i / 8 < src.size() && ((src[i / 8] >> (i % 8)) & 1);
    uint32_t d = at + i;
    if (on) {
      dst[d / 8] = static_cast<uint8_t>(dst[d / 8] | (1u << (d % 8)));
    } else {
      dst[d / 8] = static_cast<uint8_t>(dst[d / 8] & ~(1u << (d % 8)));
    }
  }
}

// Stops once dst is full, so bits past dst's size are never read; src must hold every bit up to at
// + bits within that limit.
void GetBits(const std::vector<uint8_t>& src, uint32_t at, std::vector<uint8_t>& dst, uint32_t bits) {
  for (uint32_t i = 0; i < bits && i / 8 < dst.size(); ++i) {
    uint32_t s = at + i;
    bool on = (src[s / 8] >> (s % 8)) & 1;
    if (on) {
      dst[i / 8] = static_cast<uint8_t>(dst[i / 8] | (1u << (i % 8)));
    } else {
      dst[i / 8] = static_cast<uint8_t>(dst[i / 8] & ~(1u << (i % 8)));
    }
  }
}

}  // namespace stationsim::detail
