/*
 * Simulates one Modbus station: an adapter and its modules, whose process images, parameter areas
 * and named register blocks answer the requests given to Handle. Under mutex_, Handle decodes and
 * logs the PDU and applies the fault switches. Execute then runs the function against a
 * per-request Context, in which the register paths compose each image area on first use. Inputs
 * come from fixed bytes or from live values driven by a step counter taken from the clock. Outputs
 * and parameters are kept per slot, and written image areas are split back into them. The image
 * layout is recomputed whenever the modes change.
 */
#include "stationsim/station.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/byte_order.h"
#include "core/text.h"
#include "register_map.h"
#include "stationsim/modbus.h"

namespace stationsim {

using detail::BlockContent;
using detail::ImageArea;
using detail::RegisterBlock;

namespace {

constexpr uint32_t kRampSteps = 50;      // live steps per sweep of a ramp
constexpr uint32_t kProcessSteps = 600;  // live steps per wave of a process value (a minute)
constexpr uint32_t kPatternSteps = 10;   // live steps per change of a digital pattern (a second)
constexpr double kPi = 3.14159265358979323846;

// Request fields are big-endian, most significant byte first.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void PushBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// Stores v low byte first at byte at; the caller must leave two bytes of room.
void PutLe16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Register r of a byte image in buffer order: its low byte is byte 2r.
uint16_t RegisterOf(const std::vector<uint8_t>& bytes, size_t r) {
  uint8_t lo = 2 * r < bytes.size() ? bytes[2 * r] : 0;
  uint8_t hi = 2 * r + 1 < bytes.size() ? bytes[2 * r + 1] : 0;
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Bytes past the end are skipped, so an odd-sized image keeps only the low byte of its last
// register.
void SetRegisterOf(std::vector<uint8_t>& bytes, size_t r, uint16_t v) {
  if (2 * r < bytes.size()) bytes[2 * r] = static_cast<uint8_t>(v & 0xFF);
  if (2 * r + 1 < bytes.size()) bytes[2 * r + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes value (least significant byte first) with a width of bits at
// byte_offset/bit_offset into data; whole multi-byte values follow the
// adapter's memory order.
void PutChannel(std::vector<uint8_t>& data, const InputChannel& ch, uint64_t value, int memory_order) {
  // Byte-aligned channels of whole bytes, up to 64 bits, are written as one unit in the adapter's
  // memory order. A channel that would run past the data is skipped entirely. Example: a 16-bit
  // channel holding 0x1234 becomes le = {0x34, 0x12} before reordering.
  if (ch.bit_offset == 0 && ch.bits % 8 == 0 && ch.bits >= 8 && ch.bits <= 64) {
    size_t n = ch.bits / 8;
    if (ch.byte_offset + n > data.size()) return;
    uint8_t le[8];
    for (size_t i = 0; i < n; ++i) le[i] = static_cast<uint8_t>(value >> (8 * i));
    kestrion::CopyWithMemoryOrder(std::span<const uint8_t>(le, n), std::span<uint8_t>(data.data() + ch.byte_offset, n),
                                  memory_order);
    return;
  }
  // Any other channel is written bit by bit, least significant first, and stops at the end of the
  // data. Bits of neighbouring channels are left as they were.
  for (uint32_t i = 0; i < ch.bits && i < 64; ++i) {
    uint32_t bit = ch.byte_offset * 8u + ch.bit_offset + i;
    if (bit / 8 >= data.size()) return;
    if ((value >> i) & 1) {
      data[bit / 8] = static_cast<uint8_t>(data[bit / 8] | (1u << (bit % 8)));
    } else {
      data[bit / 8] = static_cast<uint8_t>(data[bit / 8] & ~(1u << (bit % 8)));
    }
  }
}

// Gives all ones in the low bits: WidthMask(12) is 0xFFF, and a width of 64 or more gives all 64
// bits.
uint64_t WidthMask(uint16_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// The range a process channel moves in under the station's parameters.
RawRange ProcessRange(const InputChannel& ch, std::span<const uint8_t> params) {
  // The parameter byte at range_selector_byte picks a range from raw_ranges. A negative selector,
  // a byte beyond the parameters or an unlisted value falls back to raw_range.
  if (ch.range_selector_byte < 0 || static_cast<size_t>(ch.range_selector_byte) >= params.size()) return ch.raw_range;
  const auto it = ch.raw_ranges.find(params[static_cast<size_t>(ch.range_selector_byte)]);
  return it != ch.raw_ranges.end() ? it->second : ch.raw_range;
}

// A wave between the range's ends. Channel 0 starts a little above the low
// end, already rising visibly; the others are spread over the wave so that
// neighbours differ.
double ProcessValue(const RawRange& range, size_t index, uint64_t step) {
  // With 600 steps, channel 0 at step 0 has phase 50, so wave = (1 - cos 30°) / 2 ≈ 0.067. Each
  // further channel is 85 steps later. The raised cosine is at the low end at phase 0, at the high
  // end at phase 300, and back at the low end by 600.
  const uint64_t phase = (step + kProcessSteps / 12 + index * (kProcessSteps / 7)) % kProcessSteps;
  const double wave = (1.0 - std::cos(2.0 * kPi * static_cast<double>(phase) / kProcessSteps)) / 2.0;
  return range.low + (range.high - range.low) * wave;
}

// Gives the float's bit pattern, so PutChannel stores it like any 32-bit integer.
uint64_t FloatBits(float f) {
  uint32_t raw;
  std::memcpy(&raw, &f, sizeof raw);
  return raw;
}

uint64_t LiveValue(const InputChannel& ch, size_t index, uint64_t step, std::span<const uint8_t> params) {
  switch (ch.kind) {
    case ChannelKind::Counter:
      // Counts by step plus channel index and wraps at the channel width: a 4-bit channel 1 at
      // step 20 reads 21 & 0xF = 5.
      return (step + index) & WidthMask(ch.bits);
    case ChannelKind::On:
      return WidthMask(ch.bits);
    case ChannelKind::Pattern: {
      // Gray code: one bit changes per pattern step, bit i every 2^(i+1) steps.
      const uint64_t n = step / kPatternSteps + index * 3;
      return (n ^ (n >> 1)) & WidthMask(ch.bits);
    }
    case ChannelKind::Process: {
      const double value = ProcessValue(ProcessRange(ch, params), index, step);
      if (ch.is_float32) return FloatBits(static_cast<float>(value));
      // The rounded value goes through int64 so a negative value keeps its two's-complement bits,
      // cut to the width.
      return static_cast<uint64_t>(static_cast<int64_t>(std::lround(value))) & WidthMask(ch.bits);
    }
    case ChannelKind::Ramp:
      break;
  }
  // Ramps form a sawtooth over 50 steps, with channels 7 steps apart. Float channels climb to 100.
  // Integer channels of 16 bits or more climb to 32000, and narrower ones to their full range.
  // Example: phase 49 gives 49 * 32000 / 49 = 32000.
  uint32_t phase = static_cast<uint32_t>((step + index * 7) % kRampSteps);
  if (ch.is_float32) return FloatBits(static_cast<float>(phase) * 100.0f / static_cast<float>(kRampSteps - 1));
  uint64_t max = ch.bits >= 16 ? 32000 : (uint64_t{1} << ch.bits) - 1;
  return phase * max / (kRampSteps - 1);
}

// Channels of a slot without a channel list: analog modules ramp every
// 16-bit word, all others count over their whole input (at most 64 bits).
std::vector<InputChannel> DefaultChannels(std::string_view category, uint16_t bytes) {
  std::vector<InputChannel> channels;
  // Modules of class AI get one ramp per whole 16-bit word, so an odd last byte gets no channel.
  if (ModuleClass(category) == "AI") {
    for (uint16_t off = 0; off + 2 <= bytes; off += 2) {
      channels.push_back(InputChannel::At("AI", off, 0, 16, ChannelKind::Ramp));
    }
  } else if (bytes > 0) {
    // Other slots get one counter from bit 0 across the whole input, capped at 64 bits. A slot
    // without input bytes gets no channel.
    channels.push_back(InputChannel::At("", 0, 0, static_cast<uint16_t>(std::min<int>(bytes * 8, 64)), ChannelKind::Counter));
  }
  return channels;
}

// Closed ranges overlap when each starts no later than the other ends: [3, 5] and [5, 9] overlap.
bool Overlaps(uint32_t a_first, uint32_t a_last, uint32_t b_first, uint32_t b_last) {
  return a_first <= b_last && b_first <= a_last;
}

}  // namespace

// The decoded request: the log record plus what Execute needs beyond it.
struct Station::Decoded {
  RequestRecord record;
  bool has_range = false;  // address and quantity were decoded
  int byte_count = -1;     // functions 15 and 16
};

// Per request: the images as they stand for this request, composed once.
struct Station::Context {
  // The live step is fixed once per request, so every slot's live inputs come from the same
  // instant.
  uint64_t step = 0;
  std::vector<std::vector<uint8_t>> inputs;   // per input area
  std::vector<std::vector<uint8_t>> outputs;  // per output area
  // The ready flags mark areas already composed. outputs_changed marks the areas that
  // WriteRegisters must split back into the slots.
  std::vector<bool> inputs_ready, outputs_ready, outputs_changed;
};

namespace {
// A register of the map as one request sees it.
struct Cell {
  // None marks an address that no image or parameter area holds.
  enum Kind { None, Input, Output, Param } kind = None;
  int index = 0;   // area or slot
  size_t reg = 0;  // register inside it
};
}  // namespace

// When the configuration fails validation, Create returns null and, if error is given, sets
// *error. Only validated configurations reach the constructor.
std::shared_ptr<Station> Station::Create(StationConfig config, std::string* error) {
  if (std::optional<std::string> problem = ValidateConfig(config)) {
    if (error) *error = *problem;
    return nullptr;
  }
  return std::shared_ptr<Station>(new Station(std::move(config)));
}

// Slot 0 is the adapter and slots 1..n are the configured modules, so every per-slot vector has n
// + 1 entries. Parameters start from their defaults, cut or zero-filled to the declared size.
Station::Station(StationConfig config) : config_(std::move(config)), traits_(TraitsForModel(config_.adapter_model)) {
  start_ = std::chrono::system_clock::now();
  input_mode_ = config_.input_mode;
  output_mode_ = config_.output_mode;
  live_ = config_.live_inputs;
  const size_t slots = config_.modules.size() + 1;
  fixed_inputs_.resize(slots);
  outputs_.resize(slots);
  params_.resize(slots);
  outputs_[0].assign(config_.own_output_bytes, 0);
  params_[0].assign(config_.param_bytes, 0);
  std::copy_n(config_.param_defaults.begin(), std::min<size_t>(config_.param_defaults.size(), config_.param_bytes),
              params_[0].begin());
  // ordinal_slot_ maps each ordinal to a slot; ordinal 0 is the adapter and the rest are
  // communicating modules in order. Module parameter areas are addressed by ordinal, so a module
  // that does not communicate has no parameter area, and later modules move down one ordinal.
  ordinal_slot_.push_back(0);
  for (size_t i = 0; i < config_.modules.size(); ++i) {
    const ModuleConfig& m = config_.modules[i];
    outputs_[i + 1].assign(m.output_bytes, 0);
    params_[i + 1].assign(m.param_bytes, 0);
    std::copy_n(m.param_defaults.begin(), std::min<size_t>(m.param_defaults.size(), m.param_bytes),
                params_[i + 1].begin());
    if (m.communicating) ordinal_slot_.push_back(static_cast<int>(i + 1));
  }
  blocks_ = detail::BlocksForModel(traits_, config_.modules.size());
  // Configured values are matched to stored blocks by name, ignoring case, then zero-filled and
  // cut to the block size. When two entries match, the later one wins. Computed blocks ignore
  // configured values.
  for (RegisterBlock& b : blocks_) {
    if (b.content != BlockContent::Stored) continue;
    for (const auto& [name, bytes] : config_.block_values) {
      if (kestrion::EqualsNoCase(name, b.name)) {
        std::fill(b.data.begin(), b.data.end(), 0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), b.data.size()), b.data.begin());
      }
    }
  }
  Rebuild();
}

Station::~Station() = default;

// Image addresses depend on the modes, so this must run after every mode change.
void Station::Rebuild() {
  layout_ = std::make_unique<detail::ImageLayout>(
      detail::ComputeImageLayout(config_, traits_.family, input_mode_, output_mode_));
}

std::string Station::Label() const {
  std::lock_guard lock(mutex_);
  return label_;
}

void Station::SetLabel(std::string label) {
  std::lock_guard lock(mutex_);
  label_ = std::move(label);
}

FaultSwitches Station::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void Station::SetFaults(FaultSwitches faults) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
  refuse_ = faults_.refuse;
}

// The setting is applied to a copy, so a rejected setting leaves every switch as it was.
std::optional<std::string> Station::ApplyFault(std::string_view name, std::string_view value) {
  std::lock_guard lock(mutex_);
  FaultSwitches copy = faults_;
  std::optional<std::string> error = ApplyFaultSetting(copy, name, value);
  if (!error) faults_ = std::move(copy);
  refuse_ = faults_.refuse;
  return error;
}

void Station::SetLiveInputs(bool live) {
  std::lock_guard lock(mutex_);
  live_ = live;
}

// Fixed bytes replace the slot's live values. Shorter input is zero-filled to the slot's input
// size, and longer input is refused.
std::optional<std::string> Station::SetFixedInputs(int slot, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (slot < 0 || static_cast<size_t>(slot) >= fixed_inputs_.size()) {
    return kestrion::StrFormat("slot %d does not exist (0 to %zu)", slot, fixed_inputs_.size() - 1);
  }
  size_t size = slot == 0 ? config_.own_input_bytes : config_.modules[slot - 1].input_bytes;
  if (bytes.size() > size) {
    return kestrion::StrFormat("slot %d has %zu input bytes, %zu given", slot, size, bytes.size());
  }
  bytes.resize(size, 0);
  fixed_inputs_[slot] = std::move(bytes);
  return std::nullopt;
}

// Ignores slots out of range. The slot goes back to live inputs, or to zeros while live inputs are
// off.
void Station::ClearFixedInputs(int slot) {
  std::lock_guard lock(mutex_);
  if (slot >= 0 && static_cast<size_t>(slot) < fixed_inputs_.size()) fixed_inputs_[slot].reset();
}

std::vector<uint8_t> Station::Inputs(int slot) const {
  std::lock_guard lock(mutex_);
  if (slot < 0 || static_cast<size_t>(slot) >= fixed_inputs_.size()) return {};
  return LiveOrFixedInputs(slot, LiveStep());
}

void Station::SetClock(const kestrion::Clock* clock) {
  std::lock_guard lock(mutex_);
  clock_ = clock;
  // Setting a clock restarts the step count at 0.
  start_ = clock_ ? clock_->Now() : std::chrono::system_clock::now();
}

bool Station::SetImageModes(int input_mode, int output_mode) {
  std::lock_guard lock(mutex_);
  // Input modes 0 to 3 and output modes 0 and 1 are accepted. Adapters without mode registers only
  // take input mode 2 with output mode 0, and a refused pair leaves the modes unchanged.
  if (input_mode < 0 || input_mode > 3 || output_mode < 0 || output_mode > 1) return false;
  if (!traits_.has_mode_registers && (input_mode != 2 || output_mode != 0)) return false;
  input_mode_ = input_mode;
  output_mode_ = output_mode;
  Rebuild();
  return true;
}

int Station::InputMode() const {
  std::lock_guard lock(mutex_);
  return input_mode_;
}

int Station::OutputMode() const {
  std::lock_guard lock(mutex_);
  return output_mode_;
}

void Station::SetStatusWord(uint16_t value) {
  std::lock_guard lock(mutex_);
  status_word_ = value;
}

void Station::SetBusStatus(uint16_t value) {
  std::lock_guard lock(mutex_);
  bus_status_ = value;
}

// Returns the block's current bytes in buffer order, computed blocks included; lookup ignores
// case.
std::optional<std::vector<uint8_t>> Station::Block(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const RegisterBlock& b : blocks_) {
    if (kestrion::EqualsNoCase(b.name, name)) return BlockBytes(b);
  }
  return std::nullopt;
}

// Only stored blocks can be set. Shorter data is zero-filled to the block size.
std::optional<std::string> Station::SetBlock(std::string_view name, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  for (RegisterBlock& b : blocks_) {
    if (!kestrion::EqualsNoCase(b.name, name)) continue;
    if (b.content != BlockContent::Stored) {
      return kestrion::StrFormat("%s is computed by the station and cannot be set", b.name.c_str());
    }
    if (bytes.size() > b.bytes) {
      return kestrion::StrFormat("%s holds %u bytes, %zu given", b.name.c_str(), static_cast<unsigned>(b.bytes),
                                 bytes.size());
    }
    bytes.resize(b.bytes, 0);
    b.data = std::move(bytes);
    return std::nullopt;
  }
  return kestrion::StrFormat("%s has no register block %.*s", config_.adapter_model.c_str(),
                             static_cast<int>(name.size()), name.data());
}

std::vector<uint8_t> Station::Outputs(int slot) const {
  std::lock_guard lock(mutex_);
  if (slot < 0 || static_cast<size_t>(slot) >= outputs_.size()) return {};
  return outputs_[slot];
}

std::vector<uint8_t> Station::Parameters(int slot) const {
  std::lock_guard lock(mutex_);
  if (slot < 0 || static_cast<size_t>(slot) >= params_.size()) return {};
  return params_[slot];
}

std::vector<uint16_t> Station::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

DiagnosticCounters Station::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::vector<RequestRecord> Station::RequestLog() const {
  std::lock_guard lock(mutex_);
  return {log_.begin(), log_.end()};
}

// The records are copied and the log cleared under one lock, so no record is lost or returned
// twice between calls.
std::vector<RequestRecord> Station::TakeRequestLog() {
  std::lock_guard lock(mutex_);
  std::vector<RequestRecord> out(log_.begin(), log_.end());
  log_.clear();
  return out;
}

void Station::ClearRequestLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Lowering the limit drops the oldest records at once; a limit of 0 keeps none.
void Station::SetRequestLogLimit(size_t limit) {
  std::lock_guard lock(mutex_);
  log_limit_ = limit;
  while (log_.size() > log_limit_) log_.pop_front();
}

// The sink is called after mutex_ is released, using a copy taken while the record was logged.
void Station::SetRequestSink(std::function<void(const Station&, const RequestRecord&)> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

// Only bumps a counter, which DropGeneration reads; no lock is taken.
void Station::DropConnections() { drop_generation_.fetch_add(1); }

uint64_t Station::DropGeneration() const { return drop_generation_.load(); }

// Counts whole live steps since start_. Example: 2500 ms with live_step_ms 100 gives step 25. A
// clock that reads earlier than start_ gives 0.
uint64_t Station::LiveStep() const {
  auto now = clock_ ? clock_->Now() : std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  return ms <= 0 ? 0 : static_cast<uint64_t>(ms) / config_.live_step_ms;
}

// Callers hold mutex_ and pass a valid slot. Fixed bytes take precedence; with live inputs off the
// slot reads zeros. Listed channels are used as configured, otherwise DefaultChannels by category,
// with an empty category for the adapter's own inputs. A channel's position in the list offsets
// its value, so neighbours differ.
std::vector<uint8_t> Station::LiveOrFixedInputs(int slot, uint64_t step) const {
  const bool own = slot == 0;
  const size_t size = own ? config_.own_input_bytes : config_.modules[slot - 1].input_bytes;
  if (fixed_inputs_[slot]) return *fixed_inputs_[slot];
  std::vector<uint8_t> data(size, 0);
  if (!live_) return data;
  const std::vector<InputChannel>& listed = own ? config_.own_inputs : config_.modules[slot - 1].inputs;
  std::vector<InputChannel> defaults;
  if (listed.empty())
    defaults =
        DefaultChannels(own ? std::string_view() : config_.modules[slot - 1].category, static_cast<uint16_t>(size));
  const std::vector<InputChannel>& channels = listed.empty() ? defaults : listed;
  for (size_t i = 0; i < channels.size(); ++i) {
    PutChannel(data, channels[i], LiveValue(channels[i], i, step, params_[slot]), config_.memory_order);
  }
  return data;
}

// Computed blocks are built fresh, low byte first in each register and zero elsewhere. Stored
// blocks return their kept bytes.
std::vector<uint8_t> Station::BlockBytes(const RegisterBlock& b) const {
  std::vector<uint8_t> out(b.bytes, 0);
  const size_t n = config_.modules.size();
  switch (b.content) {
    case BlockContent::Stored:
      return b.data;
    case BlockContent::ProductCode:
      PutLe16(out, 0, config_.product_code);
      break;
    case BlockContent::SlotCount:
      // A slot_count fault of 0 or more replaces the real module count.
      PutLe16(out, 0, faults_.slot_count >= 0 ? static_cast<uint16_t>(faults_.slot_count) : static_cast<uint16_t>(n));
      break;
    case BlockContent::ActiveSlotCount:
      PutLe16(out, 0, static_cast<uint16_t>(n));
      break;
    case BlockContent::InactiveSlotCount:
      break;
    case BlockContent::ProductCodes:
      PutLe16(out, 0, config_.product_code);
      // Module codes follow the adapter's at two bytes each. Codes that do not fit the block are
      // left out.
      for (size_t i = 0; i < n && 2 * (i + 1) + 1 < out.size(); ++i) {
        PutLe16(out, 2 * (i + 1), config_.modules[i].product_code);
      }
      break;
    case BlockContent::InputMode:
      PutLe16(out, 0, static_cast<uint16_t>(input_mode_));
      break;
    case BlockContent::OutputMode:
      PutLe16(out, 0, static_cast<uint16_t>(output_mode_));
      break;
    case BlockContent::LiveSlots:
      // Sets bit slot - 1 for each module, up to 32: with 10 modules, bytes 0 and 1 read 0xFF and
      // 0x03.
      for (size_t slot = 1; slot <= n && slot <= 32; ++slot) {
        out[(slot - 1) / 8] = static_cast<uint8_t>(out[(slot - 1) / 8] | (1u << ((slot - 1) % 8)));
      }
      break;
    case BlockContent::InactiveSlots:
    case BlockContent::AlarmSlots:
    case BlockContent::Command:
      break;
    case BlockContent::BusStatus:
      PutLe16(out, 0, bus_status_);
      break;
  }
  return out;
}

// The time and unit are always recorded. Fields that a short PDU cannot hold are left at their
// defaults with has_range false, and everything after the function code goes to data, so the log
// shows what arrived. Diagnostics keep the sub-function in address.
Station::Decoded Station::Decode(uint8_t unit, std::span<const uint8_t> pdu) const {
  Decoded d;
  RequestRecord& r = d.record;
  r.time = clock_ ? clock_->Now() : std::chrono::system_clock::now();
  r.unit = unit;
  if (pdu.empty()) return d;
  r.function = pdu[0];
  auto rest = [&](size_t from) { return std::vector<uint8_t>(pdu.begin() + std::min(from, pdu.size()), pdu.end()); };
  switch (r.function) {
    case fc::kReadCoils:
    case fc::kReadDiscreteInputs:
    case fc::kReadHoldingRegisters:
    case fc::kReadInputRegisters:
      if (pdu.size() >= 5) {
        r.address = Be16(&pdu[1]);
        r.quantity = Be16(&pdu[3]);
        d.has_range = true;
        r.data = rest(5);
      } else {
        r.data = rest(1);
      }
      break;
    case fc::kWriteSingleCoil:
    case fc::kWriteSingleRegister:
      if (pdu.size() >= 3) {
        r.address = Be16(&pdu[1]);
        r.quantity = 1;
        d.has_range = true;
        r.data = rest(3);
      } else {
        r.data = rest(1);
      }
      break;
    case fc::kWriteMultipleCoils:
    case fc::kWriteMultipleRegisters:
      if (pdu.size() >= 6) {
        r.address = Be16(&pdu[1]);
        r.quantity = Be16(&pdu[3]);
        d.has_range = true;
        // The declared byte count is kept apart from data so Execute can check it against both the
        // quantity and the bytes received.
        d.byte_count = pdu[5];
        r.data = rest(6);
      } else {
        r.data = rest(1);
      }
      break;
    case fc::kDiagnostics:
      if (pdu.size() >= 3) {
        r.address = Be16(&pdu[1]);
        d.has_range = true;
        r.data = rest(3);
      } else {
        r.data = rest(1);
      }
      break;
    default:
      r.data = rest(1);
      break;
  }
  return d;
}

// Must be called with mutex_ held. It hands back a copy of the sink so the caller can call it
// after unlocking.
void Station::Append(const RequestRecord& record, std::function<void(const Station&, const RequestRecord&)>& sink) {
  log_.push_back(record);
  while (log_.size() > log_limit_) log_.pop_front();
  sink = sink_;
}

// Logs a request with no reply and counts it as a bus message with no response; nothing is
// executed.
void Station::RecordUnanswered(uint8_t unit, std::span<const uint8_t> pdu) {
  std::function<void(const Station&, const RequestRecord&)> sink;
  RequestRecord record;
  {
    std::lock_guard lock(mutex_);
    record = Decode(unit, pdu).record;
    record.reply = ReplyKind::None;
    ++counters_.bus_messages;
    ++counters_.no_response;
    Append(record, sink);
  }
  if (sink) sink(*this, record);
}

// Each request counts as a bus message. Strict unit filtering, an empty PDU and the silence switch
// each leave the reply unsent but logged. After those, the first exception rule that matches the
// function (0 matches any) and overlaps the request's range answers in place of the request.
// Otherwise Execute builds the reply. The fault switches then alter it, and the sink runs after
// unlocking.
Reply Station::Handle(uint8_t unit, std::span<const uint8_t> pdu) {
  Reply reply;
  std::function<void(const Station&, const RequestRecord&)> sink;
  RequestRecord record;
  {
    std::lock_guard lock(mutex_);
    Decoded d = Decode(unit, pdu);
    ++counters_.bus_messages;
    auto unanswered = [&] {
      d.record.reply = ReplyKind::None;
      record = d.record;
      Append(record, sink);
    };
    // A request for another unit is logged but is not counted as a server message.
    if (config_.unit_filter == UnitFilter::Strict && unit != config_.unit) {
      unanswered();
    } else if (pdu.empty()) {
      ++counters_.comm_errors;
      ++counters_.no_response;
      unanswered();
    } else {
      ++counters_.server_messages;
      if (faults_.silence) {
        ++counters_.no_response;
        unanswered();
      } else {
        std::vector<uint8_t> out;
        uint8_t exception = 0;
        if (d.has_range) {
          uint32_t first = d.record.address;
          // A quantity of 0 still covers its start address: address 10 with quantity 0 is checked
          // as [10, 10].
          uint32_t last = first + std::max<uint32_t>(d.record.quantity, 1) - 1;
          for (const ExceptionRule& rule : faults_.exceptions) {
            if ((rule.function == 0 || rule.function == d.record.function) &&
                Overlaps(first, last, rule.first, rule.last)) {
              exception = rule.code;
              break;
            }
          }
        }
        if (exception == 0) {
          Context ctx;
          ctx.step = LiveStep();
          ctx.inputs.resize(layout_->inputs.size());
          ctx.inputs_ready.assign(layout_->inputs.size(), false);
          ctx.outputs.resize(layout_->outputs.size());
          ctx.outputs_ready.assign(layout_->outputs.size(), false);
          ctx.outputs_changed.assign(layout_->outputs.size(), false);
          Execute(d, ctx, out);
          // Execute reports its own exceptions as a two-byte reply with bit 0x80 set, and these
          // are counted and logged like rule exceptions.
          if (out.size() == 2 && (out[0] & 0x80)) exception = out[1];
        } else {
          out = {static_cast<uint8_t>(d.record.function | 0x80), exception};
        }
        if (exception != 0) {
          ++counters_.exceptions;
          d.record.reply = ReplyKind::Exception;
          d.record.exception = exception;
        }
        if (faults_.wrong_function) {
          uint8_t f = out[0] & 0x7F;
          // Adds one to the function code and keeps the exception bit: 0x03 becomes 0x04, 0x83
          // becomes 0x84, and 0x7F wraps to 0x01.
          out[0] = static_cast<uint8_t>((out[0] & 0x80) | (f >= 0x7F ? 0x01 : f + 1));
        }
        if (faults_.truncate > 0) {
          // Truncation always leaves at least the function byte.
          size_t cut = std::min<size_t>(static_cast<size_t>(faults_.truncate), out.size() - 1);
          out.resize(out.size() - cut);
        }
        reply.send = true;
        // A wrong_unit reply comes from the next unit number; 255 wraps to 0.
        reply.unit = faults_.wrong_unit ? static_cast<uint8_t>(unit + 1) : unit;
        reply.pdu = std::move(out);
        reply.delay_ms = faults_.delay_ms;
        record = d.record;
        Append(record, sink);
      }
    }
  }
  if (sink) sink(*this, record);
  return reply;
}

// ---- request execution (under mutex_) ----

void Station::Execute(Decoded& d, Context& ctx, std::vector<uint8_t>& out) {
  // Checks the request fields, then runs the function. Every failure goes through fail, which
  // replaces out with the function code plus 0x80 and the exception code.
  const RequestRecord& r = d.record;
  const uint8_t f = r.function;
  auto fail = [&](uint8_t code) { out = {static_cast<uint8_t>(f | 0x80), code}; };
  const size_t data_size = r.data.size();

  switch (f) {
    case fc::kReadCoils:
    case fc::kReadDiscreteInputs: {
      // Read requests carry nothing after the quantity. Extra bytes, or a quantity outside 1 to
      // the limit, give an illegal data value.
      if (!d.has_range || data_size != 0 || r.quantity < 1 || r.quantity > kMaxReadBits) {
        return fail(exc::kIllegalDataValue);
      }
      std::vector<uint8_t> bits;
      if (auto e = ReadBits(ctx, f == fc::kReadDiscreteInputs, r.address, r.quantity, bits)) return fail(*e);
      out = {f, static_cast<uint8_t>(bits.size())};
      out.insert(out.end(), bits.begin(), bits.end());
      return;
    }
    case fc::kReadHoldingRegisters:
    case fc::kReadInputRegisters: {
      if (!d.has_range || data_size != 0 || r.quantity < 1 || r.quantity > kMaxReadRegisters) {
        return fail(exc::kIllegalDataValue);
      }
      std::vector<uint8_t> regs;
      if (auto e = ReadRegisters(ctx, r.address, r.quantity, regs)) return fail(*e);
      out = {f, static_cast<uint8_t>(regs.size())};
      out.insert(out.end(), regs.begin(), regs.end());
      return;
    }
    case fc::kWriteSingleCoil: {
      if (!d.has_range || data_size != 2) return fail(exc::kIllegalDataValue);
      uint16_t value = Be16(r.data.data());
      // Only 0xFF00 sets a coil and 0x0000 clears it; the reply echoes the request.
      if (value != 0xFF00 && value != 0x0000) return fail(exc::kIllegalDataValue);
      uint8_t bit = value ? 1 : 0;
      if (auto e = WriteCoils(ctx, r.address, 1, std::span<const uint8_t>(&bit, 1))) return fail(*e);
      out = {f};
      PushBe16(out, r.address);
      out.insert(out.end(), r.data.begin(), r.data.end());
      return;
    }
    case fc::kWriteSingleRegister: {
      if (!d.has_range || data_size != 2) return fail(exc::kIllegalDataValue);
      if (auto e = WriteRegisters(ctx, r.address, r.data)) return fail(*e);
      out = {f};
      PushBe16(out, r.address);
      out.insert(out.end(), r.data.begin(), r.data.end());
      return;
    }
    case fc::kWriteMultipleCoils: {
      if (!d.has_range || r.quantity < 1 || r.quantity > kMaxWriteCoils) return fail(exc::kIllegalDataValue);
      const size_t count = static_cast<size_t>(d.byte_count);
      // The byte count must fit the quantity and equal the bytes sent: 10 coils need 2 bytes.
      if (count != (r.quantity + 7u) / 8 || data_size != count) return fail(exc::kIllegalDataValue);
      if (auto e = WriteCoils(ctx, r.address, r.quantity, r.data)) return fail(*e);
      out = {f};
      PushBe16(out, r.address);
      PushBe16(out, r.quantity);
      return;
    }
    case fc::kWriteMultipleRegisters: {
      if (!d.has_range || r.quantity < 1 || r.quantity > kMaxWriteRegisters) return fail(exc::kIllegalDataValue);
      const size_t count = static_cast<size_t>(d.byte_count);
      // The byte count must be twice the quantity and equal the bytes sent: 10 registers need 20
      // bytes.
      if (count != 2u * r.quantity || data_size != count) return fail(exc::kIllegalDataValue);
      if (auto e = WriteRegisters(ctx, r.address, r.data)) return fail(*e);
      out = {f};
      PushBe16(out, r.address);
      PushBe16(out, r.quantity);
      return;
    }
    case fc::kDiagnostics: {
      if (!d.has_range) return fail(exc::kIllegalDataValue);
      const uint16_t sub = r.address;
      auto echo = [&] {
        out = {f};
        PushBe16(out, sub);
        out.insert(out.end(), r.data.begin(), r.data.end());
      };
      if (sub == diag::kReturnQueryData) return echo();
      // Sub-functions other than echo take a single two-byte data field.
      const bool two = data_size == 2;
      const uint16_t value = two ? Be16(r.data.data()) : 0;
      switch (sub) {
        case diag::kRestartCommunications: {
          if (!two || (value != 0x0000 && value != 0xFF00)) return fail(exc::kIllegalDataValue);
          // A restart clears every counter, keeps the restart count and adds one to it.
          int restarts = counters_.restarts + 1;
          counters_ = DiagnosticCounters{};
          counters_.restarts = restarts;
          return echo();
        }
        case diag::kClearCounters: {
          // Clearing counters needs a data field of 0 and leaves the restart count as it was.
          if (!two || value != 0) return fail(exc::kIllegalDataValue);
          int restarts = counters_.restarts;
          counters_ = DiagnosticCounters{};
          counters_.restarts = restarts;
          return echo();
        }
        case diag::kBusMessageCount:
        case diag::kBusCommErrorCount:
        case diag::kExceptionErrorCount:
        case diag::kServerMessageCount:
        case diag::kServerNoResponseCount: {
          if (!two || value != 0) return fail(exc::kIllegalDataValue);
          // The chosen counter is sent as a 16-bit value after the echoed sub-function.
          uint16_t n = sub == diag::kBusMessageCount       ? counters_.bus_messages
                       : sub == diag::kBusCommErrorCount   ? counters_.comm_errors
                       : sub == diag::kExceptionErrorCount ? counters_.exceptions
                       : sub == diag::kServerMessageCount  ? counters_.server_messages
                                                           : counters_.no_response;
          out = {f};
          PushBe16(out, sub);
          PushBe16(out, n);
          return;
        }
        default:
          return fail(exc::kIllegalFunction);
      }
    }
    default:
      return fail(exc::kIllegalFunction);
  }
}

namespace {

// Among [start, start + count) areas that cover address, the one that starts
// last wins (areas that overlap are answered by their start address).
template <typename Fn>
void Covers(uint32_t start, uint32_t count, uint16_t address, uint32_t& best_start, Fn take) {
  // Only a candidate that becomes the best calls take. Example: areas starting at 0x2000 and
  // 0x2010 both cover 0x2012; the one at 0x2010 wins whichever comes first.
  if (address >= start && address - start < count && (best_start == UINT32_MAX || start > best_start)) {
    best_start = start;
    take();
  }
}

}  // namespace

// Finds what holds one register of the images and parameter areas, which are
// addressed register by register. The named blocks are not found here: they are
// addressed by block (BlockAt).
static Cell Locate(const detail::ImageLayout& layout, const std::vector<std::vector<uint8_t>>& params,
                   const std::vector<int>& ordinal_slot, uint16_t address) {
  // Input areas are searched first, then output areas; the first image area holding the address
  // wins. Only if none does are parameter areas searched, and among those the latest start wins.
  // Ordinal k's parameters start at 0x1FF1 + 0x20 × k, so ordinal 2 starts at 0x2031. Each area
  // spans its bytes rounded up to whole registers.
  Cell cell;
  for (size_t i = 0; i < layout.inputs.size(); ++i) {
    if (layout.inputs[i].HoldsRegister(address)) {
      return {Cell::Input, static_cast<int>(i), static_cast<size_t>(address - layout.inputs[i].first_register)};
    }
  }
  for (size_t i = 0; i < layout.outputs.size(); ++i) {
    if (layout.outputs[i].HoldsRegister(address)) {
      return {Cell::Output, static_cast<int>(i), static_cast<size_t>(address - layout.outputs[i].first_register)};
    }
  }
  uint32_t best = UINT32_MAX;
  auto param_area = [&](int slot, uint32_t start) {
    uint32_t regs = (params[slot].size() + 1) / 2;
    Covers(start, regs, address, best, [&] { cell = {Cell::Param, slot, address - start}; });
  };
  param_area(0, detail::kAdapterParameters);
  for (size_t k = 1; k < ordinal_slot.size(); ++k) {
    param_area(ordinal_slot[k], detail::kModuleParametersBase + detail::kModuleParametersStride * k);
  }
  return cell;
}

// The named block that starts at address, or null. A station answers a request
// for its information, status and settings registers from the block that
// starts at the request's address; a request that starts inside a block, or
// runs past the end of the block it starts at, gets exception 02.
static const RegisterBlock* BlockAt(const std::vector<RegisterBlock>& blocks, uint16_t address) {
  // Returns the first block in list order with exactly that start.
  for (const RegisterBlock& b : blocks) {
    if (b.address == address) return &b;
  }
  return nullptr;
}

// Lays each slot's bytes at its bit position in a zeroed area. When asked, and if the area has
// one, it then writes the status word over the bytes at status_offset.
static std::vector<uint8_t> ComposeArea(const ImageArea& area,
                                        const std::function<std::vector<uint8_t>(int)>& slot_data, bool with_status,
                                        uint16_t status) {
  std::vector<uint8_t> bytes(area.bytes, 0);
  for (const detail::Placement& p : area.slots) detail::PutBits(bytes, p.bit, slot_data(p.slot), p.bits);
  if (with_status && area.status_word) PutLe16(bytes, area.status_offset, status);
  return bytes;
}

std::optional<uint8_t> Station::ReadRegisters(Context& ctx, uint16_t address, uint16_t count,
                                              std::vector<uint8_t>& out) {
  // The range must stay inside the 16-bit address space: address 0xFFFF with count 2 is refused.
  if (static_cast<uint32_t>(address) + count > 0x10000) return exc::kIllegalDataAddress;
  // Areas are composed on first use and kept in ctx, so a request spanning many registers of one
  // area builds it only once.
  auto input_area = [&](int i) -> const std::vector<uint8_t>& {
    if (!ctx.inputs_ready[i]) {
      ctx.inputs[i] = ComposeArea(
          layout_->inputs[i], [&](int slot) { return LiveOrFixedInputs(slot, ctx.step); }, true, status_word_);
      ctx.inputs_ready[i] = true;
    }
    return ctx.inputs[i];
  };
  auto output_area = [&](int i) -> const std::vector<uint8_t>& {
    if (!ctx.outputs_ready[i]) {
      ctx.outputs[i] = ComposeArea(
          layout_->outputs[i], [&](int slot) { return outputs_[slot]; }, false, 0);
      ctx.outputs_ready[i] = true;
    }
    return ctx.outputs[i];
  };

  // A request starting at a block's address is answered wholly from that block, even where image
  // areas share the address. Fewer registers than the block holds are allowed.
  if (const RegisterBlock* b = BlockAt(blocks_, address)) {
    // A command block cannot be read. A block of 3 bytes has 2 registers, so count 3 is refused.
    if (!b->Readable() || count > b->Registers()) return exc::kIllegalDataAddress;
    std::vector<uint8_t> bytes = BlockBytes(*b);
    // Each register's low byte is the block's even byte, but it is sent second: bytes {0x34, 0x12}
    // go out as 0x12 0x34.
    for (uint16_t r = 0; r < count; ++r) PushBe16(out, RegisterOf(bytes, r));
    return std::nullopt;
  }
  // Values are gathered first, so an unheld register fails the request with nothing added to out.
  std::vector<uint16_t> values;
  values.reserve(count);
  for (uint32_t a = address; a < static_cast<uint32_t>(address) + count; ++a) {
    Cell c = Locate(*layout_, params_, ordinal_slot_, static_cast<uint16_t>(a));
    switch (c.kind) {
      case Cell::None:
        return exc::kIllegalDataAddress;
      case Cell::Input:
        values.push_back(RegisterOf(input_area(c.index), c.reg));
        break;
      case Cell::Output:
        values.push_back(RegisterOf(output_area(c.index), c.reg));
        break;
      case Cell::Param:
        values.push_back(RegisterOf(params_[c.index], c.reg));
        break;
    }
  }
  for (uint16_t v : values) PushBe16(out, v);
  return std::nullopt;
}

std::optional<uint8_t> Station::WriteRegisters(Context& ctx, uint16_t address, std::span<const uint8_t> data) {
  const size_t count = data.size() / 2;
  // The range must stay inside the 16-bit address space, as for reads.
  if (address + count > 0x10000) return exc::kIllegalDataAddress;
  auto value = [&](size_t i) { return Be16(&data[2 * i]); };

  // A write that starts at a block's address goes to that block. A command block records only the
  // first value. Writable stored blocks take the registers, and every other block refuses the
  // write.
  if (const RegisterBlock* found = BlockAt(blocks_, static_cast<uint16_t>(address))) {
    RegisterBlock& b = blocks_[static_cast<size_t>(found - blocks_.data())];
    if (count > b.Registers()) return exc::kIllegalDataAddress;
    if (b.content == BlockContent::Command) {
      commands_.push_back(value(0));
      return std::nullopt;
    }
    if (!b.writable || b.content != BlockContent::Stored) return exc::kIllegalDataAddress;
    for (size_t i = 0; i < count; ++i) SetRegisterOf(b.data, i, value(i));
    return std::nullopt;
  }

  // Every register must be writable before anything is written.
  std::vector<Cell> cells;
  for (size_t i = 0; i < count; ++i) {
    Cell c = Locate(*layout_, params_, ordinal_slot_, static_cast<uint16_t>(address + i));
    bool writable = c.kind == Cell::Output || c.kind == Cell::Param;
    if (!writable) return exc::kIllegalDataAddress;
    cells.push_back(c);
  }
  // Output registers are written into the composed area rather than into the slots, so a register
  // whose bits span two slots reaches both.
  for (size_t i = 0; i < count; ++i) {
    const Cell& c = cells[i];
    if (c.kind == Cell::Output) {
      if (!ctx.outputs_ready[c.index]) {
        ctx.outputs[c.index] = ComposeArea(
            layout_->outputs[c.index], [&](int slot) { return outputs_[slot]; }, false, 0);
        ctx.outputs_ready[c.index] = true;
      }
      SetRegisterOf(ctx.outputs[c.index], c.reg, value(i));
      ctx.outputs_changed[c.index] = true;
    } else {
      SetRegisterOf(params_[c.index], c.reg, value(i));
    }
  }
  // Each changed area is split back into its slots' output bytes. GetBits leaves slot bytes beyond
  // each placement untouched.
  for (size_t i = 0; i < layout_->outputs.size(); ++i) {
    if (!ctx.outputs_changed[i]) continue;
    for (const detail::Placement& p : layout_->outputs[i].slots) {
      detail::GetBits(ctx.outputs[i], p.bit, outputs_[p.slot], p.bits);
    }
  }
  return std::nullopt;
}

std::optional<uint8_t> Station::ReadBits(Context& ctx, bool inputs, uint16_t address, uint16_t count,
                                         std::vector<uint8_t>& out) {
  const std::vector<ImageArea>& areas = inputs ? layout_->inputs : layout_->outputs;
  // The first area holding both the first and last bit answers, so a range must lie in one area.
  // The range must also end within 0xFFFF.
  uint32_t last = static_cast<uint32_t>(address) + count - 1;
  if (last > 0xFFFF) return exc::kIllegalDataAddress;
  for (const ImageArea& area : areas) {
    if (!area.HoldsBit(address) || !area.HoldsBit(static_cast<uint16_t>(last))) continue;
    // Discrete inputs come from the input areas, status word included. Coils come from the output
    // areas.
    std::vector<uint8_t> bytes =
        inputs ? ComposeArea(
                     area, [&](int slot) { return LiveOrFixedInputs(slot, ctx.step); }, true, status_word_)
               : ComposeArea(
                     area, [&](int slot) { return outputs_[slot]; }, false, 0);
    // Packs count bits from bit 0 of byte 0; the unused bits of the last byte stay zero.
    out.assign((count + 7) / 8, 0);
    detail::GetBits(bytes, address - area.first_bit, out, count);
    return std::nullopt;
  }
  return exc::kIllegalDataAddress;
}

std::optional<uint8_t> Station::WriteCoils(Context&, uint16_t address, uint16_t count, std::span<const uint8_t> bits) {
  // The range must end within 0xFFFF, and the first output area holding both ends takes it.
  uint32_t last = static_cast<uint32_t>(address) + count - 1;
  if (last > 0xFFFF) return exc::kIllegalDataAddress;
  for (const ImageArea& area : layout_->outputs) {
    if (!area.HoldsBit(address) || !area.HoldsBit(static_cast<uint16_t>(last))) continue;
    // The area is composed from the current outputs and the coils are laid over it. It is then
    // split back into every slot's bytes, so neighbouring bits keep their values.
    std::vector<uint8_t> bytes = ComposeArea(
        area, [&](int slot) { return outputs_[slot]; }, false, 0);
    detail::PutBits(bytes, address - area.first_bit, std::vector<uint8_t>(bits.begin(), bits.end()), count);
    for (const detail::Placement& p : area.slots) detail::GetBits(bytes, p.bit, outputs_[p.slot], p.bits);
    return std::nullopt;
  }
  return exc::kIllegalDataAddress;
}

}  // namespace stationsim
