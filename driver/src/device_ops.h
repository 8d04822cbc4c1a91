// The device operations on one adapter over an open channel: the named register
// blocks, parameters, inputs, outputs, the image modes and the monitoring image
// reads. The caller owns the channel (a private one-shot channel, or the
// monitoring thread's) and the locking of the image.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adapter_image.h"
#include "log_sink.h"
#include "modbus_channel.h"

namespace tidewire {

// Module argument: 0 the adapter, -1 the adapter and every module, n the module
// with ordinal n.
inline constexpr int kAllModules = -1;

class DeviceOps {
 public:
  using TextFn = std::function<std::string(int code)>;

  DeviceOps(AdapterImage& image, ModbusChannel& channel, uint8_t unit, bool tcp, std::string label,
            LogFn log, TextFn text)
      : image_(image), channel_(channel), unit_(unit), tcp_(tcp), label_(std::move(label)),
        log_(std::move(log)), text_(std::move(text)) {}

  // Blocks of the Init-CommBlock list into out (buffer 1's layout). 1 or 0.
  int ReadCommInit(int module, std::vector<uint8_t>& out, bool monitored_only);
  // Writes the writable blocks from data (buffer 1's layout): 1, or the first failure.
  int WriteCommInit(const std::vector<uint8_t>& data);
  // Parameters into out (0: the adapter's; -1: buffer 0's layout; n: the module's). 1 or 0.
  int ReadParas(int module, std::vector<uint8_t>& out);
  int WriteParas(int module, const uint8_t* data, size_t length);
  // Inputs and outputs into out (the adapter's bytes, then each module's). 1, 0 or a code.
  int ReadInput(int module, std::vector<uint8_t>& out);
  int ReadOutput(int module, std::vector<uint8_t>& out);
  int WriteOutput(int module, const uint8_t* data, size_t length);
  // Adopts the adapter's image modes. 1.
  int GetAssignProcessImgMode(bool input, bool output);

  // Monitoring: reads the images and stores them into in/out (buffers 3 and 4's
  // layouts). The result of the last image read.
  int ReadImages(std::vector<uint8_t>& in, std::vector<uint8_t>& out, bool& input_read,
                 bool& output_read);

  // Register access as the operations do it: bytes swapped per register (the
  // image's byte order), split into requests the protocol allows, answered by
  // the driver for the registers some models lack.
  int ReadRegisters(uint8_t function, uint16_t address, size_t bytes, std::vector<uint8_t>& out);
  int WriteRegisters(uint16_t address, const uint8_t* data, size_t bytes);
  int WriteCoils(uint16_t address, const uint8_t* data, size_t bits);

 private:
  // Register blocks read with one request: first register, count, and the
  // blocks it holds (several only when they are the same registers).
  struct BlockSpan {
    uint16_t first = 0;
    size_t registers = 0;
    std::vector<const CommBlockDef*> blocks;
  };
  static std::vector<BlockSpan> SingleSpans(const std::vector<const CommBlockDef*>& blocks);
  static std::vector<BlockSpan> SharedSpans(const std::vector<const CommBlockDef*>& blocks);

  const ModuleRecord* Module(int ordinal) const;
  void Log(int category, const std::string& line) const {
    if (log_) log_(category, line);
  }
  std::string Text(int code) const { return text_ ? text_(code) : std::string(); }
  int ReadImage(uint16_t address, size_t bytes, std::vector<uint8_t>& out, const char* failure);
  int ReadModuleData(bool input, int module, std::vector<uint8_t>& out);

  AdapterImage& image_;
  ModbusChannel& channel_;
  uint8_t unit_;
  bool tcp_;
  std::string label_;
  LogFn log_;
  TextFn text_;
};

}  // namespace tidewire
