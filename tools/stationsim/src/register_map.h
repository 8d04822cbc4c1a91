// Inside the station: the named register blocks of an adapter model and the
// layout of the process images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stationsim/station_config.h"

namespace stationsim::detail {

// Fixed addresses of the register map.
inline constexpr uint16_t kProductCodeRegister = 0x1002;
inline constexpr uint16_t kSlotCountRegister = 0x1110;
inline constexpr uint16_t kProductCodesRegister = 0x1113;
inline constexpr uint16_t kCommandRegister = 0x111A;
inline constexpr uint16_t kAdapterParameters = 0x2811;
inline constexpr uint16_t kModuleParametersBase = 0x1FF1;  // + 0x20 x ordinal
inline constexpr uint16_t kModuleParametersStride = 0x20;

inline constexpr uint16_t kInputRegisters = 0x0000;
inline constexpr uint16_t kInputBits = 0x0000;
inline constexpr uint16_t kOutputRegisters = 0x0800;
inline constexpr uint16_t kOutputCoils = 0x1000;
// Modular family: digital images apart from the analog ones.
inline constexpr uint16_t kDigitalInputRegisters = 0x8000;
inline constexpr uint16_t kDigitalOutputRegisters = 0x8800;

// What a block holds.
enum class BlockContent {
  Stored,       // bytes kept by the station (written by requests when writable)
  ProductCode,  // the adapter's product code
  SlotCount,    // number of modules (or the slot-count fault value)
  ActiveSlotCount,
  InactiveSlotCount,
  ProductCodes,  // adapter, then slot 1..n
  InputMode,
  OutputMode,
  InactiveSlots,  // bit maps, slot k at bit k-1
  LiveSlots,
  AlarmSlots,
  BusStatus,
  Command,  // write only
};

struct RegisterBlock {
  std::string name;
  uint16_t address = 0;
  uint16_t bytes = 0;
  bool writable = false;
  BlockContent content = BlockContent::Stored;
  std::vector<uint8_t> data;  // Stored blocks, buffer byte order

  uint16_t Registers() const { return static_cast<uint16_t>((bytes + 1) / 2); }
  bool Readable() const { return content != BlockContent::Command; }
};

// The blocks of an adapter model with their initial contents. slot_count sizes
// the product-code block. Blocks are addressed by their start: a request must
// begin at a block and stay inside it, even where blocks overlap (the product
// codes run over the mode registers).
std::vector<RegisterBlock> BlocksForModel(const AdapterTraits& traits, size_t slot_count);

// Where one slot's data lie in an image area, in bits from the area's start.
struct Placement {
  int slot = 0;  // 0 = the adapter's built-in I/O
  uint32_t bit = 0;
  uint32_t bits = 0;
};

struct ImageArea {
  uint16_t first_register = 0;
  uint16_t first_bit = 0;      // first coil or discrete input
  bool status_word = false;    // input areas in modes 0 and 1
  uint32_t status_offset = 0;  // byte offset of the status word
  std::vector<Placement> slots;
  uint32_t bytes = 0;  // whole registers

  uint32_t Registers() const { return bytes / 2; }
  bool HoldsRegister(uint16_t address) const {
    return address >= first_register && static_cast<uint32_t>(address - first_register) < Registers();
  }
  bool HoldsBit(uint16_t address) const {
    return address >= first_bit && static_cast<uint32_t>(address - first_bit) < bytes * 8;
  }
};

struct ImageLayout {
  std::vector<ImageArea> inputs;
  std::vector<ImageArea> outputs;
};

ImageLayout ComputeImageLayout(const StationConfig& config, AdapterFamily family, int input_mode, int output_mode);

// Copies bits from src (starting at bit 0) to dst at bit position at.
void PutBits(std::vector<uint8_t>& dst, uint32_t at, const std::vector<uint8_t>& src, uint32_t bits);
// Copies bits from src at bit position at into dst (starting at bit 0); bits of dst
// beyond the copied ones stay as they are.
void GetBits(const std::vector<uint8_t>& src, uint32_t at, std::vector<uint8_t>& dst, uint32_t bits);

}  // namespace stationsim::detail
