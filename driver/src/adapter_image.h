// What the driver keeps per device: the register image of one network adapter.
#pragma once

#include <array>
#include <cstdint>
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

struct AdapterImage {
  std::string model;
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
};

}  // namespace tidewire
