// What the driver keeps per device: the register image of one network adapter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tidewire {

// One member of a station as the host handed it to drvSetModuleList (copied).
struct ModuleInfo {
  int16_t slot = 0;
  std::string kind;
  std::string name;
  uint16_t para_bytes = 0;
  std::string init_comm_blocks;
  std::string freq_comm_blocks;
  uint16_t input_bytes = 0;
  uint16_t output_bytes = 0;
  std::string description;
};

// The ordinal of a module that carries no data.
inline constexpr int kNoDataOrdinal = -1;

// Device status word.
inline constexpr uint16_t kStatusOpenRequested = 0;
inline constexpr uint16_t kStatusCommunicating = 1;
inline constexpr uint16_t kStatusNoResponse = 2;
inline constexpr uint16_t kStatusClosed = 3;

// Numbers of the image buffers (the sources of drvRead).
inline constexpr int kBufferPara = 0;
inline constexpr int kBufferCommInit = 1;
inline constexpr int kBufferInput = 3;
inline constexpr int kBufferOutput = 4;
inline constexpr int kSourceStatus = 5;
inline constexpr size_t kStatusBytes = 4;

// A named register block of the adapter (its information, status and
// communication settings).
struct CommBlockDef {
  std::string name;
  uint16_t address = 0;
  uint16_t size = 0;  // bytes
  std::string type;   // "Unsigned16", "ByteArea" or "IPAddr"
  std::string count;  // "1", "2", "4", "6" or "8"
  bool writable = false;
  bool monitored = false;
  int offset = 0;  // inside buffer 1, once selected
};

// One position in a process image.
struct ImagePos {
  int byte = -1;  // -1: the module has no data in this image
  int bit = 0;
  bool valid() const { return byte >= 0; }
  int BitIndex() const { return byte * 8 + bit; }
};

// One I/O channel's address (the C record's contents).
struct ChannelAddress {
  int width = 0;
  int register_address = 0;
  int bit = 0;
  int bit_address = 0;
  std::string type;
};

struct ModuleRecord {
  std::string name;      // the entry's name field
  std::string model;     // the description's first field (the module's category)
  std::string priority;  // the description's second field
  int slot = 0;
  int input_width = 0;
  int output_width = 0;
  int input_bits = 0;
  int output_bits = 0;
  int value = 0;
  std::string type_name;
  int ordinal = 0;
  uint16_t para_bytes = 0;
  uint16_t input_bytes = 0;
  uint16_t output_bytes = 0;
  int para_offset = 0;
  ImagePos input_plain, input_packed, output_plain, output_packed;
  // From the category without its first letter: type digit 1 DI, 2 DO, 3 AI,
  // 4 AO, 5 other, 0 no category; analog modules lie in the analog areas of the
  // modular family.
  int type_digit = 5;
  bool analog_in = false;
  bool analog_out = false;
};

// Register bases of the images.
struct ImageBases {
  uint16_t input_register = 0x0000;
  uint16_t input_bit = 0x0000;
  uint16_t output_register = 0x0800;
  uint16_t output_coil = 0x1000;
};

struct AdapterImage {
  std::string model;           // the adapter entry's name once the module list is set
  std::string property_model;  // the model of the device property: the model rules use it
  uint16_t comm_id = 0;
  uint16_t node = 1;  // the Modbus unit identifier
  int16_t input_mode = 2;
  int16_t output_mode = 0;
  int16_t word_mode = 1;
  uint16_t device_status = kStatusClosed;
  bool open_requested = false;
  bool failed = false;
  // 0 parameters, 1 CommInit blocks, 2 unused, 3 input image, 4 output image.
  std::array<std::vector<uint8_t>, 5> buffers;
  // Offsets of the "BusStatus" and "FieldPwrStatus" blocks in buffer 1; -1 when
  // the block is not selected.
  int bus_status_offset = -1;
  int field_power_offset = -1;
  std::vector<ModuleInfo> modules;

  // Register map (built from the model and the module list).
  ImageBases bases;
  uint16_t own_input_bits = 0;
  uint16_t own_output_bits = 0;
  uint16_t own_para_bytes = 0;
  uint16_t own_input_bytes = 0;
  uint16_t own_output_bytes = 0;
  std::vector<ChannelAddress> own_inputs, own_outputs;
  std::map<std::string, CommBlockDef> blocks;  // by upper-case name
  std::vector<CommBlockDef> selected;          // the Init-CommBlock list in order
  std::vector<ModuleRecord> records;
  // Image sizes in bytes: input modes 0..3, output modes 0..1.
  std::array<int, 4> input_size{};
  std::array<int, 2> output_size{};
  // Modular family: digital and analog area totals (own bytes included).
  int digital_input_area = 0, analog_input_area = 0;
  int digital_output_area = 0, analog_output_area = 0;
  bool read_failure_logged = false;  // one log line per failing image-read episode
};

}  // namespace tidewire
