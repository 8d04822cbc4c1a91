/*
 * Carries out one adapter's operations over a ModbusChannel. ReadRegisters, WriteRegisters and
 * WriteCoils split transfers into protocol-sized requests and swap each register's bytes into the
 * image's order; some models get a few registers answered without the station. The block,
 * parameter, input and output operations turn a module argument (0, kAllModules or an ordinal)
 * into addresses from the AdapterImage and read or write through those three. They lay results out
 * in the image's buffer layouts. ReadInput and ReadOutput first adopt the station's image modes,
 * since module positions depend on them.
 */
#include "device_ops.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "adapter_map.h"
#include "core/byte_order.h"
#include "core/text.h"
#include "messages.h"
#include "modbus_pdu.h"

namespace tidewire {
namespace {

using kestrion::StrFormat;

// These are the Modbus per-request limits: 125 registers per read, 123 per multiple-register write
// and 1968 coils per multiple-coil write. 1968 is a multiple of 8, so every coil request after the
// first starts on a whole byte of the caller's data.
constexpr size_t kMaxReadRegs = 125;
constexpr size_t kMaxWriteRegs = 123;
constexpr size_t kMaxWriteCoils = 1968;
constexpr size_t kImageChunkRegs = 100;
// Pause before and after the parameter write that WriteParas brackets between two commands.
constexpr auto kCommandPause = std::chrono::milliseconds(20);

// Whole registers for a byte count, rounding up: 5 bytes need 3 registers.
size_t Registers(size_t bytes) { return (bytes + 1) / 2; }

// Whether the requests after a failed one are still sent.
enum class AfterFailure { Stop, GoOn };

// Splits count registers or coils into requests of at most per_request, in
// order: send(first, n) for each. The result is the first failure, or 1.
template <typename Send>
int InRequests(size_t count, size_t per_request, AfterFailure after_failure, Send&& send) {
  // A count of 0 sends nothing and gives kOk. With 300 registers and 125 per request the sends are
  // (0,125), (125,125), (250,50). Only the first failure is kept, even when GoOn sends the rest.
  int result = code::kOk;
  for (size_t first = 0; first < count; first += per_request) {
    const int r = send(first, std::min(per_request, count - first));
    if (r == code::kOk) continue;
    if (result == code::kOk) result = r;
    if (after_failure == AfterFailure::Stop) break;
  }
  return result;
}

// The first bytes of from into to, as many as both hold (a station without own
// I/O copies nothing).
void CopyPrefix(std::vector<uint8_t>& to, const std::vector<uint8_t>& from, size_t bytes) {
  const size_t n = std::min({bytes, from.size(), to.size()});
  if (n > 0) std::memcpy(to.data(), from.data(), n);
}

uint16_t SwappedValue(const std::vector<uint8_t>& bytes) {
  // Assembles a register that ReadRegisters has already swapped, low byte first. A station value
  // of 2 arrives as {0x00, 0x02}, is swapped to {0x02, 0x00} and gives 2.
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The value the driver answers for a register the model lacks; -1 when the
// register is read from the station.
int FakedValue(uint16_t address) {
  switch (address) {
    case reg::kWatchdogTime:
    case reg::kIoUpdateTime:
    case reg::kOutputMode:
      return 0;
    case reg::kInputMode:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// Linear search by ordinal. The pointer points into image_.records and is nullptr for an unknown
// ordinal.
const ModuleRecord* DeviceOps::Module(int ordinal) const {
  for (const ModuleRecord& m : image_.records) {
    if (m.ordinal == ordinal) return &m;
  }
  return nullptr;
}

int DeviceOps::ReadRegisters(uint8_t function, uint16_t address, size_t bytes,
                             std::vector<uint8_t>& out) {
  const size_t registers = Registers(bytes);
  // out always holds whole registers, so an odd byte count gets one extra zero byte. It is cleared
  // before any request.
  out.assign(registers * 2, 0);
  if (registers == 0) return code::kOk;
  // Only single-register reads are faked. The value goes into out low byte first, the order the
  // swap below produces, and the station is not asked; for example kInputMode gives {2, 0}.
  if (registers == 1 && FakesMissingRegisters(image_.property_model)) {
    const int value = FakedValue(address);
    if (value >= 0) {
      out[0] = static_cast<uint8_t>(value & 0xFF);
      out[1] = static_cast<uint8_t>(value >> 8);
      return code::kOk;
    }
  }
  // Each request lands at byte 2*first of out. The first failure stops the rest and returns before
  // the swap, leaving the bytes that did arrive in wire order.
  const int result = InRequests(registers, kMaxReadRegs, AfterFailure::Stop,
                                [&](size_t first, size_t count) {
                                  return channel_.Read(unit_, function,
                                                       static_cast<uint16_t>(address + first),
                                                       static_cast<uint16_t>(count),
                                                       out.data() + 2 * first, 2 * count);
                                });
  if (result != code::kOk) return result;
  kestrion::SwapRegisterBytes(out);
  return code::kOk;
}

int DeviceOps::WriteRegisters(uint16_t address, const uint8_t* data, size_t bytes) {
  const size_t registers = Registers(bytes);
  if (registers == 0) return code::kOk;
  // A faked register is never written: the call reports kOk without sending a request.
  if (registers == 1 && FakesMissingRegisters(image_.property_model) && FakedValue(address) >= 0) {
    return code::kOk;
  }
  // The wire copy is padded to whole registers, so 3 bytes give 4 with a zero last byte before the
  // swap. The caller's data is not changed.
  std::vector<uint8_t> wire(registers * 2, 0);
  std::memcpy(wire.data(), data, bytes);
  kestrion::SwapRegisterBytes(wire);
  return InRequests(registers, kMaxWriteRegs, AfterFailure::Stop, [&](size_t first, size_t count) {
    return channel_.Write(unit_, fc::kWriteMultipleRegisters, static_cast<uint16_t>(address + first),
                          static_cast<uint16_t>(count), wire.data() + 2 * first, 2 * count);
  });
}

int DeviceOps::WriteCoils(uint16_t address, const uint8_t* data, size_t bits) {
  // 2000 coils become 1968 coils from data[0] at address, then 32 coils from data[246] at address
  // + 1968. Each request takes (count + 7) / 8 bytes.
  return InRequests(bits, kMaxWriteCoils, AfterFailure::Stop, [&](size_t first, size_t count) {
    return channel_.Write(unit_, fc::kWriteMultipleCoils, static_cast<uint16_t>(address + first),
                          static_cast<uint16_t>(count), data + first / 8, (count + 7) / 8);
  });
}

// ---- Register blocks ----------------------------------------------------------------

int DeviceOps::ReadCommInit(int module, std::vector<uint8_t>& out, bool monitored_only) {
  static constexpr char kOperation[] = "ReadCommInit";
  if (module != 0) {
    Log(kLogError, StrFormat(msg::kCommInitOnlyAdapter, label_.c_str(), module, kOperation));
    return code::kFailed;
  }
  if (image_.selected.empty()) {
    Log(kLogError, StrFormat(msg::kCommBlockListUndefined, label_.c_str(), kOperation));
    return code::kFailed;
  }
  size_t total = 0;
  // out grows to the sum of the selected block sizes but never shrinks, so a longer caller buffer
  // keeps its tail. Each block is copied to its own offset.
  for (const CommBlockDef& block : image_.selected) total += block.size;
  if (out.size() < total) out.resize(total, 0);
  std::vector<const CommBlockDef*> blocks;
  for (const CommBlockDef& block : image_.selected) {
    if (!monitored_only || block.monitored) blocks.push_back(&block);
  }
  // Every monitoring cycle reads the monitored blocks; blocks with the same
  // address and size share one request there, so the status register that three
  // blocks view is read once. Blocks that start at different addresses are never
  // read together: a station answers a read from the block that starts at the
  // read's address. The other reads keep one request per block.
  const std::vector<BlockSpan> spans = monitored_only ? SharedSpans(blocks) : SingleSpans(blocks);
  std::vector<uint8_t> data;
  for (const BlockSpan& span : spans) {
    // Each span is one ReadRegisters call, which may still split it into several requests. The
    // first failing span is logged under its first block's name and ends the read with kFailed.
    // Spans already copied stay in out.
    const int result = ReadRegisters(fc::kReadInputRegisters, span.first, span.registers * 2, data);
    if (result != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotReadCommInit, label_.c_str(), span.blocks.front()->name.c_str(),
                               result, Text(result).c_str()));
      return code::kFailed;
    }
    for (const CommBlockDef* block : span.blocks) {
      // Both span builders put a block only into a span that starts at the block's own address, so
      // at is 0 here.
      const size_t at = 2 * static_cast<size_t>(block->address - span.first);
      std::memcpy(out.data() + block->offset, data.data() + at, block->size);
    }
  }
  return code::kOk;
}

std::vector<DeviceOps::BlockSpan> DeviceOps::SingleSpans(const std::vector<const CommBlockDef*>& blocks) {
  std::vector<BlockSpan> spans;
  for (const CommBlockDef* block : blocks) spans.push_back({block->address, Registers(block->size), {block}});
  return spans;
}

std::vector<DeviceOps::BlockSpan> DeviceOps::SharedSpans(const std::vector<const CommBlockDef*>& blocks) {
  std::vector<BlockSpan> spans;
  for (const CommBlockDef* block : blocks) {
    const auto same = std::find_if(spans.begin(), spans.end(), [&](const BlockSpan& span) {
      // Spans match on address and register count. Three one-register blocks at the same address
      // become one span holding all three, read once. The search is linear over the spans so far
      // and keeps first-seen order.
      return span.first == block->address && span.registers == Registers(block->size);
    });
    if (same != spans.end()) {
      same->blocks.push_back(block);
    } else {
      spans.push_back({block->address, Registers(block->size), {block}});
    }
  }
  return spans;
}

int DeviceOps::WriteCommInit(const std::vector<uint8_t>& data) {
  int result = code::kOk;
  for (const CommBlockDef& block : image_.selected) {
    if (!block.writable) continue;
    // Non-writable blocks are skipped. The first writable block that runs past the end of data
    // stops the loop, so later blocks are not written even if they would fit. A failed block is
    // logged and the rest are still written; the result is the first failure.
    if (static_cast<size_t>(block.offset) + block.size > data.size()) break;
    const int r = WriteRegisters(block.address, data.data() + block.offset, block.size);
    if (r != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotWriteCommInit, label_.c_str(), block.name.c_str(), r,
                               Text(r).c_str()));
      if (result == code::kOk) result = r;
    }
  }
  return result;
}

// ---- Parameters -------------------------------------------------------------------------

int DeviceOps::ReadParas(int module, std::vector<uint8_t>& out) {
  static constexpr char kOperation[] = "ReadParas";
  // The adapter alone is refused when it has no parameters, while kAllModules still goes on to the
  // modules.
  if (module == 0 && image_.own_para_bytes == 0) {
    Log(kLogError, StrFormat(msg::kNoAdapterParas, label_.c_str(), kOperation));
    return code::kFailed;
  }
  std::vector<uint8_t> data;
  bool failed = false;
  if (module == 0 || module == kAllModules) {
    // For kAllModules, out takes buffer 0's whole layout: the adapter's parameters at offset 0 and
    // each module at its para_offset. For module 0, out holds only the adapter's bytes.
    const size_t total = module == 0 ? image_.own_para_bytes : image_.buffers[kBufferPara].size();
    out.assign(total, 0);
    if (image_.own_para_bytes > 0) {
      const int r = ReadRegisters(fc::kReadInputRegisters, reg::kAdapterParameters,
                                  image_.own_para_bytes, data);
      if (r != code::kOk) {
        Log(kLogError, StrFormat(msg::kCannotReadParas, label_.c_str(), image_.own_para_bytes, r,
                                 Text(r).c_str()));
        failed = true;
      } else {
        std::memcpy(out.data(), data.data(), image_.own_para_bytes);
      }
    }
    // A failed adapter read still lets kAllModules read every module. The overall result is
    // kFailed if any read failed.
    if (module == 0) return failed ? code::kFailed : code::kOk;
  } else {
    const ModuleRecord* m = Module(module);
    // An unknown ordinal gives an empty out. The loop then finds nothing, so the result is
    // kFailed.
    out.assign(m ? m->para_bytes : 0, 0);
  }
  bool any = false;
  for (const ModuleRecord& m : image_.records) {
    if (module != kAllModules && m.ordinal != module) continue;
    if (m.para_bytes == 0) continue;
    any = true;
    const int r = ReadRegisters(fc::kReadInputRegisters, ModuleParameterRegister(m.ordinal),
                                m.para_bytes, data);
    // A single module's bytes start at offset 0 of out. A read whose bytes do not fit out is
    // dropped without an error.
    const size_t offset = module == kAllModules ? static_cast<size_t>(m.para_offset) : 0;
    if (r != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotReadParasSlot, label_.c_str(), m.ordinal, r,
                               Text(r).c_str()));
      failed = true;
    } else if (offset + m.para_bytes <= out.size()) {
      std::memcpy(out.data() + offset, data.data(), m.para_bytes);
    }
  }
  // A named module without parameters fails. kAllModules with no module that has parameters still
  // succeeds.
  if (module != kAllModules && !any) return code::kFailed;
  return failed ? code::kFailed : code::kOk;
}

int DeviceOps::WriteParas(int module, const uint8_t* data, size_t length) {
  static constexpr char kOperation[] = "WriteParas";
  if (module == kAllModules) {
    Log(kLogError, StrFormat(msg::kWriteParasAll, label_.c_str(), kOperation));
    return code::kFailed;
  }
  if (module == 0) {
    if (image_.own_para_bytes == 0) {
      Log(kLogError, StrFormat(msg::kNoAdapterParas, label_.c_str(), kOperation));
      return code::kFailed;
    }
    // Bytes beyond the adapter's parameter size are ignored. A shorter length writes only its own
    // registers, the last one zero-padded.
    const size_t bytes = std::min<size_t>(length, image_.own_para_bytes);
    const int r = WriteRegisters(reg::kAdapterParameters, data, bytes);
    if (r != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotWriteParasNA, label_.c_str(), r, Text(r).c_str()));
    }
    return r;
  }
  const ModuleRecord* m = Module(module);
  if (m == nullptr || m->para_bytes == 0) return code::kFailed;
  const size_t bytes = std::min<size_t>(length, m->para_bytes);
  auto fail = [&](int r) {
    Log(kLogError, StrFormat(msg::kCannotWriteParasIO, label_.c_str(), m->ordinal, r, Text(r).c_str()));
    return r;
  };
  // Over TCP with the bracketed comm id, the write is wrapped in a begin and an end command. Every
  // other combination writes the module's parameter registers directly.
  if (!(tcp_ && image_.comm_id == kBracketedCommId)) {
    const int r = WriteRegisters(ModuleParameterRegister(m->ordinal), data, bytes);
    return r == code::kOk ? r : fail(r);
  }
  // The station takes module parameters only between the two commands; once
  // the first was accepted the closing one is always sent.
  auto command = [&](uint16_t value) {
    // The command value goes in low byte first, the image order that WriteRegisters swaps back
    // into one register.
    const uint8_t swapped[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    return WriteRegisters(reg::kCommand, swapped, 2);
  };
  int r = command(reg::kCommandParaBegin);
  if (r != code::kOk) return fail(r);
  std::this_thread::sleep_for(kCommandPause);
  // If the begin command fails, nothing else is sent. A failed parameter write is logged but the
  // end command is still sent. The result is the write's failure if any, else the end command's.
  int result = WriteRegisters(ModuleParameterRegister(m->ordinal), data, bytes);
  if (result != code::kOk) fail(result);
  std::this_thread::sleep_for(kCommandPause);
  r = command(reg::kCommandParaEnd);
  if (r != code::kOk) {
    fail(r);
    if (result == code::kOk) result = r;
  }
  return result;
}

// ---- Inputs and outputs ----------------------------------------------------------------

int DeviceOps::ReadModuleData(bool input, int module, std::vector<uint8_t>& out) {
  // out is sized first. For kAllModules it holds the adapter's own bytes, then every module's; for
  // an ordinal, that module's bytes; for an unknown ordinal, nothing.
  const int own_bytes = input ? image_.own_input_bytes : image_.own_output_bytes;
  size_t total = 0;
  if (module == kAllModules) {
    total = own_bytes;
    for (const ModuleRecord& m : image_.records) total += input ? m.input_bytes : m.output_bytes;
  } else if (const ModuleRecord* m = Module(module)) {
    total = input ? m->input_bytes : m->output_bytes;
  }
  out.assign(total, 0);
  int result = code::kOk;
  std::vector<uint8_t> data;
  // The adapter's own bytes are read only for inputs with kAllModules; for outputs they stay zero.
  // They start own_input_bits / 16 registers below the input base, so 32 own bits with base 0x10
  // give register 0x0E.
  if (input && module == kAllModules && own_bytes > 0) {
    const int r = ReadRegisters(fc::kReadInputRegisters,
                                static_cast<uint16_t>(image_.bases.input_register -
                                                      image_.own_input_bits / 16),
                                own_bytes, data);
    if (r != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotReadInputNA, label_.c_str(), own_bytes, r, Text(r).c_str()));
      result = r;
    } else {
      std::memcpy(out.data(), data.data(), own_bytes);
    }
  }
  // offset walks the module slots in record order. It also advances past modules that are skipped,
  // so each module keeps its slot.
  size_t offset = module == kAllModules ? own_bytes : 0;
  // u is the number of bits per address step: 16 in word mode, 8 otherwise.
  const int u = image_.word_mode ? 16 : 8;
  for (const ModuleRecord& m : image_.records) {
    if (module != kAllModules && m.ordinal != module) continue;
    const size_t bytes = input ? m.input_bytes : m.output_bytes;
    if (bytes == 0) continue;
    const int module_bits = input ? m.input_bits : m.output_bits;
    const std::optional<ImagePos> pos = input ? InputPosition(image_, m, image_.input_mode)
                                              : OutputPosition(image_, m, image_.output_mode);
    const std::optional<ImageBases> bases = OperationBases(image_, &m);
    if (!bases) {
      // A module without operation bases sets the result to -1, unless an earlier failure is
      // already kept.
      if (result == code::kOk) result = -1;
      offset += bytes;
      continue;
    }
    // A module without a valid position keeps its zeroed slot and leaves the result unchanged.
    if (pos && pos->valid()) {
      const int p = pos->BitIndex();
      // Input modes with a status word put it in the first register, so module inputs start one
      // register later.
      const int base = input ? bases->input_register + (HasStatusWord(image_.input_mode) ? 1 : 0)
                             : bases->output_register;
      // In word mode, a module at bit p = 37 with 12 bits reads from register base + 2 starting at
      // bit r = 5. That is (5 + 12 + 7) / 8 = 3 bytes, so 2 registers, and CopyBits takes bits 5
      // to 16.
      const size_t r = static_cast<size_t>(p % u);
      // bits is the module's bit count capped by its byte slot, or the whole slot when the bit
      // count is 0 or less.
      const size_t bits = module_bits > 0 ? std::min<size_t>(module_bits, bytes * 8) : bytes * 8;
      const int rc = ReadRegisters(input ? fc::kReadInputRegisters : fc::kReadHoldingRegisters,
                                   static_cast<uint16_t>(base + p / u), (r + bits + 7) / 8, data);
      if (rc != code::kOk) {
        Log(kLogError, StrFormat(input ? msg::kCannotReadInputSlot : msg::kCannotReadOutputSlot,
                                 label_.c_str(), m.ordinal, rc, Text(rc).c_str()));
        if (result == code::kOk) result = rc;
      } else if (offset + bytes <= out.size()) {
        CopyBits(data.data(), data.size(), r, bits, out.data() + offset, bytes);
      }
    }
    offset += bytes;
  }
  return result;
}

int DeviceOps::ReadInput(int module, std::vector<uint8_t>& out) {
  static constexpr char kOperation[] = "ReadInput";
  if (module == 0 && image_.own_input_bytes == 0) {
    Log(kLogError, StrFormat(msg::kNoOwnInputs, label_.c_str(), kOperation));
    return code::kFailed;
  }
  // The input mode is adopted before any position is computed, since ReadModuleData derives module
  // bit positions from image_.input_mode.
  GetAssignProcessImgMode(true, false);
  if (module == 0) {
    std::vector<uint8_t> data;
    out.assign(image_.own_input_bytes, 0);
    const int r = ReadRegisters(fc::kReadInputRegisters,
                                static_cast<uint16_t>(image_.bases.input_register -
                                                      image_.own_input_bits / 16),
                                image_.own_input_bytes, data);
    if (r != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotReadInputNA, label_.c_str(), image_.own_input_bytes, r,
                               Text(r).c_str()));
      return r;
    }
    std::memcpy(out.data(), data.data(), out.size());
    return code::kOk;
  }
  return ReadModuleData(true, module, out);
}

int DeviceOps::ReadOutput(int module, std::vector<uint8_t>& out) {
  static constexpr char kOperation[] = "ReadOutput";
  if (module == 0) {
    if (image_.own_output_bytes == 0) {
      Log(kLogError, StrFormat(msg::kNoOwnOutputs, label_.c_str(), kOperation));
      return code::kFailed;
    }
    // The adapter's own outputs are not read back.
    out.assign(image_.own_output_bytes, 0);
    return code::kOk;
  }
  // Only the output mode is refreshed, since output positions depend on it alone.
  GetAssignProcessImgMode(false, true);
  return ReadModuleData(false, module, out);
}

int DeviceOps::WriteOutput(int module, const uint8_t* data, size_t length) {
  if (module == 0) {
    // Only the adapter's own coils: without own outputs the coils there belong
    // to the first modules.
    if (image_.own_output_bytes == 0) {
      Log(kLogError, StrFormat(msg::kNoOwnOutputs, label_.c_str(), "WriteOutput"));
      return code::kFailed;
    }
    // Whole bytes are written, at most own_output_bytes of them, starting own_output_bits coils
    // below output_coil.
    const size_t bytes = std::min<size_t>(length, image_.own_output_bytes);
    const int r = WriteCoils(static_cast<uint16_t>(image_.bases.output_coil - image_.own_output_bits),
                             data, bytes * 8);
    if (r != code::kOk) {
      Log(kLogError, StrFormat(msg::kCannotWriteOutputNA, label_.c_str(), r, Text(r).c_str()));
    }
    return r;
  }
  const ModuleRecord* m = Module(module);
  if (m == nullptr || m->output_bits <= 0) return code::kFailed;
  const std::optional<ImageBases> bases = OperationBases(image_, m);
  // The result is -1 when no operation bases exist. It is kFailed for an unknown module, one
  // without outputs, or one without a valid position.
  if (!bases) return -1;
  const std::optional<ImagePos> pos = OutputPosition(image_, *m, image_.output_mode);
  if (!pos || !pos->valid()) return code::kFailed;
  // Exactly the module's own coils: the neighbours in a packed image stay untouched.
  const size_t bits = std::min<size_t>(m->output_bits, length * 8);
  // With output_coil 512, bit index 20 and 6 output bits, this writes coils 532 to 537, even when
  // length offers more bytes.
  const int r = WriteCoils(static_cast<uint16_t>(bases->output_coil + pos->BitIndex()), data, bits);
  if (r != code::kOk) {
    Log(kLogError, StrFormat(msg::kCannotWriteOutputIO, label_.c_str(), m->ordinal, r, Text(r).c_str()));
  }
  return r;
}

int DeviceOps::GetAssignProcessImgMode(bool input, bool output) {
  static constexpr char kOperation[] = "GetAssignProcessImgMode";
  std::vector<uint8_t> data;
  auto adopt = [&](const char* key, const char* read_failure, const char* invalid, const char* changed,
                   int max, int16_t& mode) {
    const auto it = image_.blocks.find(key);
    if (it == image_.blocks.end()) return;
    const int r = ReadRegisters(fc::kReadInputRegisters, it->second.address, 2, data);
    if (r != code::kOk) {
      Log(kLogError, StrFormat(read_failure, label_.c_str(), key, r, Text(r).c_str()));
      return;
    }
    const int value = SwappedValue(data);
    if (value > max) {
      Log(kLogError, StrFormat(invalid, label_.c_str(), value, kOperation));
      return;
    }
    if (value != mode) {
      Log(kLogGeneral, StrFormat(changed, label_.c_str(), mode, value, kOperation));
      mode = static_cast<int16_t>(value);
    }
  };
  if (input) {
    // Input modes 0 to 3 and output modes 0 to 1 are accepted, the same ranges ReadImages checks.
    adopt("INPUTMODE", msg::kCannotReadInputMode, msg::kBadInputMode, msg::kInputModeChanged, 3,
          image_.input_mode);
  }
  if (output) {
    adopt("OUTPUTMODE", msg::kCannotReadOutputMode, msg::kBadOutputMode, msg::kOutputModeChanged, 1,
          image_.output_mode);
  }
  return code::kOk;
}

// ---- Monitoring images -----------------------------------------------------------------

int DeviceOps::ReadImage(uint16_t address, size_t bytes, std::vector<uint8_t>& out,
                         const char* failure) {
  const size_t registers = Registers(bytes);
  out.assign(registers * 2, 0);
  std::vector<uint8_t> data;
  // Up to 200 bytes in one request, longer images in requests of 100 registers;
  // a failed request does not keep the others from being sent.
  const size_t chunk = registers <= kImageChunkRegs ? registers : kImageChunkRegs;
  return InRequests(registers, std::max<size_t>(chunk, 1), AfterFailure::GoOn,
                    [&](size_t first, size_t count) {
                      const int r = ReadRegisters(fc::kReadInputRegisters,
                                                  static_cast<uint16_t>(address + first),
                                                  2 * count, data);
                      if (r != code::kOk) {
                        // Only the first failure since the last complete ReadImages pass is
                        // logged; ReadImages clears the flag after a success.
                        if (!image_.read_failure_logged) {
                          Log(kLogError, StrFormat(failure, label_.c_str(), r, Text(r).c_str()));
                          image_.read_failure_logged = true;
                        }
                        return r;
                      }
                      // Successful chunks are copied into place. A failed chunk's bytes stay zero,
                      // and the result is the first failure.
                      std::memcpy(out.data() + 2 * first, data.data(), 2 * count);
                      return code::kOk;
                    });
}

int DeviceOps::ReadImages(std::vector<uint8_t>& in, std::vector<uint8_t>& out, bool& input_read,
                          bool& output_read) {
  input_read = output_read = false;
  const int in_mode = image_.input_mode, out_mode = image_.output_mode;
  // Modes out of range are refused before any request, with both flags left false.
  if (in_mode < 0 || in_mode > 3 || out_mode < 0 || out_mode > 1) return code::kFailed;
  // status is the 2-byte status word that the input modes with one place between the adapter's own
  // bytes and the modules.
  const size_t status = HasStatusWord(in_mode) ? 2 : 0;
  std::vector<uint8_t> raw;
  in.assign(image_.buffers[kBufferInput].size(), 0);
  // store copies one module's bits from a raw image into its slot at offset of in or out. The bit
  // position is counted from skip bytes in. A module without a valid position, or whose slot does
  // not fit, is left zero.
  auto store = [&](const std::vector<uint8_t>& from, size_t skip, bool input, const ModuleRecord& m,
                   size_t offset) {
    const size_t bytes = input ? m.input_bytes : m.output_bytes;
    const int module_bits = input ? m.input_bits : m.output_bits;
    const std::optional<ImagePos> pos =
        input ? InputPosition(image_, m, in_mode) : OutputPosition(image_, m, out_mode);
    if (!pos || !pos->valid() || offset + bytes > (input ? in : out).size()) return;
    const size_t bits = module_bits > 0 ? std::min<size_t>(module_bits, bytes * 8) : bytes * 8;
    CopyBits(from.data(), from.size(), skip * 8 + pos->BitIndex(), bits,
             (input ? in : out).data() + offset, bytes);
  };

  if (IsModularFamily(image_.property_model)) {
    // Digital and analog modules lie in separate areas.
    const size_t digital = image_.digital_input_area - 2 - image_.own_input_bytes + status;
    const size_t analog = image_.analog_input_area - 2 - image_.own_input_bytes + status;
    std::vector<uint8_t> digital_raw, analog_raw;
    // Both areas are always requested. The result is the first failure, and nothing is stored
    // unless both succeed.
    int result = ReadImage(0x8000, digital, digital_raw, msg::kInputMonitoringFail);
    const int r = ReadImage(0x0000, analog, analog_raw, msg::kInputMonitoringFail);
    if (result == code::kOk) result = r;
    if (result != code::kOk) return result;
    size_t offset = image_.own_input_bytes;
    for (const ModuleRecord& m : image_.records) {
      // Each module comes from the analog or the digital image according to its analog_in flag,
      // with the status word skipped.
      store(m.analog_in ? analog_raw : digital_raw, status, true, m, offset);
      offset += m.input_bytes;
    }
    input_read = true;
    image_.read_failure_logged = false;
    return code::kOk;
  }

  // The input image starts own_input_bits / 16 registers below the input base, so it begins with
  // the adapter's own inputs. Its length is input_size for the current mode.
  int result = ReadImage(
      static_cast<uint16_t>(image_.bases.input_register - image_.own_input_bits / 16),
      image_.input_size[in_mode], raw, msg::kInputMonitoringFail);
  // A failed input read returns with in zeroed and both flags false.
  if (result != code::kOk) return result;
  // [own inputs][status word in modes 0 and 1][modules]
  CopyPrefix(in, raw, image_.own_input_bytes);
  size_t offset = image_.own_input_bytes;
  for (const ModuleRecord& m : image_.records) {
    // Module bit positions count from after the adapter's own bytes and the status word: with 4
    // own bytes and a status word they start at byte 6.
    store(raw, image_.own_input_bytes + status, true, m, offset);
    offset += m.input_bytes;
  }
  input_read = true;

  out.assign(image_.buffers[kBufferOutput].size(), 0);
  // The output image has no status word, so modules count from right after the adapter's own
  // output bytes.
  result = ReadImage(
      static_cast<uint16_t>(image_.bases.output_register - image_.own_output_bits / 16),
      image_.output_size[out_mode], raw, msg::kOutputMonitoringFail);
  // A failed output read returns its failure with input_read already true and the failure flag
  // still set.
  if (result != code::kOk) return result;
  CopyPrefix(out, raw, image_.own_output_bytes);
  offset = image_.own_output_bytes;
  for (const ModuleRecord& m : image_.records) {
    store(raw, image_.own_output_bytes, false, m, offset);
    offset += m.output_bytes;
  }
  output_read = true;
  // The logged-failure flag is cleared only when both images were read.
  image_.read_failure_logged = false;
  return code::kOk;
}

}  // namespace tidewire
