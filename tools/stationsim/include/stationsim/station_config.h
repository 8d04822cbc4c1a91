// What one simulated station is made of: an adapter and the modules in its slots,
// with the sizes, product codes and channels the register map is built from.
// A StationConfig is plain data; catalog_station.h fills one from catalog
// definitions, tests build them directly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stationsim {

// How live input values move.
enum class ChannelKind {
  Counter,  // counts up by one per live step, wrapping at its width
  Ramp,     // sawtooth from 0 to its maximum and back to 0
  Process,  // a slow smooth wave inside the channel's raw range (a measured value)
  Pattern,  // digital inputs: bits that change about once a second, each at its own pace
  On,       // every bit set (a supply that is present)
};

// The raw values a Process channel moves between (both included).
struct RawRange {
  double low = 0;
  double high = 0;
};

// One input channel inside the input bytes of a module (or of the adapter's
// built-in I/O). Offsets count in the module's own input bytes.
struct InputChannel {
  std::string type;  // channel type text as the catalog names it ("DI", "AI", ...)
  uint16_t byte_offset = 0;
  uint8_t bit_offset = 0;  // first bit inside the byte at byte_offset (bit channels)
  uint16_t bits = 0;       // width of the value in bits
  ChannelKind kind = ChannelKind::Counter;
  bool is_float32 = false;  // IEEE single: Ramp 0.0 .. 100.0; Process moves the value itself
  // Process: the range the wave stays in. When range_selector_byte names a
  // byte of the module's parameters (its range or sensor-type setting), the
  // station's current value of that byte picks one of raw_ranges instead, so
  // that the values stay plausible after a download changes the range.
  RawRange raw_range;
  int range_selector_byte = -1;
  std::map<uint8_t, RawRange> raw_ranges;

  // A channel of its own width and kind at a place in the slot's inputs.
  static InputChannel At(std::string type, uint16_t byte_offset, uint8_t bit_offset, uint16_t bits, ChannelKind kind,
                         bool is_float32 = false) {
    InputChannel channel;
    channel.type = std::move(type);
    channel.byte_offset = byte_offset;
    channel.bit_offset = bit_offset;
    channel.bits = bits;
    channel.kind = kind;
    channel.is_float32 = is_float32;
    return channel;
  }
};

// One module in a slot.
struct ModuleConfig {
  std::string model;  // the module's ID text ("ZX-1218")
  uint16_t product_code = 0;
  std::string category;       // the module's Category ("SDI"); its class is Category without the first letter
  std::string priority;       // address-map priority character ("A", "B", "8", "16", "4", "2")
  bool communicating = true;  // only communicating modules get a parameter area (ordinal 1, 2, ...)
  uint16_t param_bytes = 0;
  std::vector<uint8_t> param_defaults;  // factory parameter bytes; shorter is padded with zeros
  uint16_t input_bytes = 0;
  uint16_t output_bytes = 0;
  // Bits the module takes in the process images; 0 means 8 x the byte count.
  uint16_t input_bits = 0;
  uint16_t output_bits = 0;
  std::vector<InputChannel> inputs;  // empty: live values by module class

  uint16_t InputBits() const { return input_bits ? input_bits : static_cast<uint16_t>(input_bytes * 8); }
  uint16_t OutputBits() const { return output_bits ? output_bits : static_cast<uint16_t>(output_bytes * 8); }
};

// How a station answers requests addressed to other unit identifiers.
enum class UnitFilter {
  Any,     // answers every unit identifier (usual for network adapters)
  Strict,  // answers only its own unit; other requests get no reply
};

struct StationConfig {
  std::string adapter_model;  // model text ("ZX-3171"); decides the adapter's traits
  uint16_t product_code = 0;
  int memory_order = 0;  // how multi-byte channel values lie in the byte images (0, 1, 2)
  uint16_t param_bytes = 0;
  std::vector<uint8_t> param_defaults;
  uint16_t own_input_bytes = 0;  // built-in I/O of the adapter
  uint16_t own_output_bytes = 0;
  std::vector<InputChannel> own_inputs;
  std::vector<ModuleConfig> modules;  // slot 1 first

  uint8_t unit = 1;
  UnitFilter unit_filter = UnitFilter::Any;
  int input_mode = 2;   // 0..3
  int output_mode = 0;  // 0..1
  bool live_inputs = true;
  unsigned live_step_ms = 100;

  // Initial contents of named register blocks in buffer byte order (the order
  // the program's byte images use), e.g. from the catalog's MON_INIT defaults.
  // Names are matched without regard to case.
  std::map<std::string, std::vector<uint8_t>> block_values;
};

// Adapter families as the register map distinguishes them.
enum class AdapterFamily {
  Standard,  // one input and one output image
  Modular,   // separate digital and analog images
};

// What the model text decides about an adapter.
struct AdapterTraits {
  std::string product_number;  // the four characters after the first '-'
  std::string family_letters;  // the two characters before it
  AdapterFamily family = AdapterFamily::Standard;
  bool group_b = false;            // serial/multi-protocol register group
  bool has_mode_registers = true;  // false: no image-mode, watchdog-time and update-time registers
  bool has_serial_method = false;  // SerialconnectionMethod register (group B)
  bool has_ethercat = false;       // EtherCAT type and size registers
};

AdapterTraits TraitsForModel(std::string_view model);

// Class of a module from its category: "DI", "DO", "AI", "AO" or "" for others.
std::string ModuleClass(std::string_view category);

// Address-map priority characters the compressed images accept.
bool IsValidPriority(std::string_view priority);

// Checks a configuration; returns an error text, or nullopt when it is usable.
std::optional<std::string> ValidateConfig(const StationConfig& config);

}  // namespace stationsim
