// One simulated station: the adapter's register map over its modules, served one
// request PDU at a time. The station knows nothing about the transport; the TCP
// server or the RTU line (rtu_line.h) unwraps the frames, hands the PDU to Handle()
// and sends back the reply it returns.
//
// Register map (protocol addresses; function 3 and function 4 read the same
// register space):
//   0x1002            product code of the adapter
//   0x1003, 0x1010 .. the named register blocks of the adapter model
//   0x1110 .. 0x111A  status blocks: slot count 0x1110, active 0x1111, inactive
//                     0x1112, product codes 0x1113 (adapter, then slot 1..n:
//                     n + 1 registers), image modes 0x1114/0x1115, slot bit maps
//                     0x1116..0x1118 (two registers each), bus status 0x1119,
//                     command register 0x111A (write only)
//   0x1FF1 + 32 k     parameters of the k-th communicating module
//   0x2811            parameters of the adapter
//   input image       from register 0 (discrete inputs from bit 0)
//   output image      from register 0x0800 (coils from 0x1000)
// The named blocks are addressed by block, as the stations do it: a request is
// answered from the block that starts at its address, even where blocks overlap,
// and a request that starts elsewhere or runs past that block's end gets
// exception 02. The images and parameter areas are addressed register by
// register (a request may start anywhere inside them).
// The modular adapter family keeps its digital images at 0x8000 (inputs) and
// 0x8800 (outputs, registers and coils) and its analog images at 0x0000 and
// 0x0800.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "stationsim/faults.h"
#include "stationsim/request_log.h"
#include "stationsim/station_config.h"

namespace stationsim {

namespace detail {
struct RegisterBlock;
struct ImageLayout;
}  // namespace detail

// What a station sends back for one request.
struct Reply {
  bool send = false;
  uint8_t unit = 0;
  std::vector<uint8_t> pdu;  // function code first
  int delay_ms = 0;          // the reply is due this much after the request
};

struct DiagnosticCounters {
  uint16_t bus_messages = 0;     // requests seen
  uint16_t comm_errors = 0;      // requests that could not be decoded
  uint16_t exceptions = 0;       // exception replies sent
  uint16_t server_messages = 0;  // requests addressed to this station
  uint16_t no_response = 0;      // requests left unanswered
  int restarts = 0;              // restart-communications requests served
};

// Records a station keeps in memory unless told otherwise.
inline constexpr size_t kDefaultRequestLogLimit = 1000;

class Station {
 public:
  // Builds a station; null with an error text when the configuration is not usable.
  static std::shared_ptr<Station> Create(StationConfig config, std::string* error = nullptr);
  ~Station();

  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const StationConfig& Config() const { return config_; }
  const AdapterTraits& Traits() const { return traits_; }

  // Name in front of the station's request log lines (the listen address).
  std::string Label() const;
  void SetLabel(std::string label);

  // Serves one request PDU addressed to unit. Thread-safe.
  Reply Handle(uint8_t unit, std::span<const uint8_t> pdu);
  // Logs a request that the transport took in but did not pass on (reply none).
  void RecordUnanswered(uint8_t unit, std::span<const uint8_t> pdu);

  // Fault switches; they take effect with the next request.
  FaultSwitches Faults() const;
  void SetFaults(FaultSwitches faults);
  std::optional<std::string> ApplyFault(std::string_view name, std::string_view value);

  // Inputs: live (moving as their channel kind does) or fixed. Fixed bytes set for a slot
  // (0 = the adapter's built-in inputs) keep that slot fixed while others move.
  void SetLiveInputs(bool live);
  std::optional<std::string> SetFixedInputs(int slot, std::vector<uint8_t> bytes);
  void ClearFixedInputs(int slot);
  // The input bytes of a slot as the next read would serve them.
  std::vector<uint8_t> Inputs(int slot) const;
  // Time source of live values and log records (null: the system clock). The
  // clock must outlive the station.
  void SetClock(const kestrion::Clock* clock);

  // Image modes (input 0..3, output 0..1); false when out of range or the model
  // has no image-mode registers.
  bool SetImageModes(int input_mode, int output_mode);
  int InputMode() const;
  int OutputMode() const;
  void SetStatusWord(uint16_t value);  // leads the input image in modes 0 and 1
  void SetBusStatus(uint16_t value);   // the BusStatus register

  // Named register blocks (names without regard to case), buffer byte order.
  std::optional<std::vector<uint8_t>> Block(std::string_view name) const;
  std::optional<std::string> SetBlock(std::string_view name, std::vector<uint8_t> bytes);

  // State that requests change. Slot 0 is the adapter.
  std::vector<uint8_t> Outputs(int slot) const;
  std::vector<uint8_t> Parameters(int slot) const;
  // Values written to the command register, oldest first.
  std::vector<uint16_t> Commands() const;
  DiagnosticCounters Counters() const;

  // Request log: every request in order of arrival. The log keeps the newest
  // `limit` records (kDefaultRequestLogLimit unless set), so that a station
  // serving a demo plant all day stays small.
  std::vector<RequestRecord> RequestLog() const;
  std::vector<RequestRecord> TakeRequestLog();
  void ClearRequestLog();
  void SetRequestLogLimit(size_t limit);
  // Called with every record as it is logged, outside the station's lock.
  void SetRequestSink(std::function<void(const Station&, const RequestRecord&)> sink);

  // The refuse switch, readable without the station's lock (the transport
  // looks at it often).
  bool RefusesConnections() const { return refuse_.load(); }

  // Asks the transport to close the station's open connections.
  void DropConnections();
  uint64_t DropGeneration() const;

 private:
  explicit Station(StationConfig config);
  struct Decoded;
  struct Context;

  Decoded Decode(uint8_t unit, std::span<const uint8_t> pdu) const;
  void Execute(Decoded& request, Context& ctx, std::vector<uint8_t>& reply);
  void Rebuild();  // blocks and layout after a mode change
  void Append(const RequestRecord& record, std::function<void(const Station&, const RequestRecord&)>& sink);

  // register access (under mutex_)
  std::optional<uint8_t> ReadRegisters(Context& ctx, uint16_t address, uint16_t count, std::vector<uint8_t>& out);
  std::optional<uint8_t> WriteRegisters(Context& ctx, uint16_t address, std::span<const uint8_t> data);
  std::optional<uint8_t> ReadBits(Context& ctx, bool inputs, uint16_t address, uint16_t count,
                                  std::vector<uint8_t>& out);
  std::optional<uint8_t> WriteCoils(Context& ctx, uint16_t address, uint16_t count, std::span<const uint8_t> bits);
  std::vector<uint8_t> BlockBytes(const detail::RegisterBlock& block) const;
  std::vector<uint8_t> LiveOrFixedInputs(int slot, uint64_t step) const;
  uint64_t LiveStep() const;

  const StationConfig config_;
  const AdapterTraits traits_;

  mutable std::mutex mutex_;
  std::string label_;
  FaultSwitches faults_;
  const kestrion::Clock* clock_ = nullptr;
  std::chrono::system_clock::time_point start_;
  int input_mode_ = 2;
  int output_mode_ = 0;
  bool live_ = true;
  uint16_t status_word_ = 0;
  uint16_t bus_status_ = 0;
  std::vector<std::optional<std::vector<uint8_t>>> fixed_inputs_;  // per slot
  std::vector<std::vector<uint8_t>> outputs_;                      // per slot
  std::vector<std::vector<uint8_t>> params_;                       // per slot
  std::vector<int> ordinal_slot_;                                  // ordinal k -> slot (index 0 unused)
  std::vector<detail::RegisterBlock> blocks_;
  std::unique_ptr<detail::ImageLayout> layout_;
  std::vector<uint16_t> commands_;
  DiagnosticCounters counters_;
  std::deque<RequestRecord> log_;
  size_t log_limit_ = kDefaultRequestLogLimit;
  std::function<void(const Station&, const RequestRecord&)> sink_;
  std::atomic<uint64_t> drop_generation_{0};
  std::atomic<bool> refuse_{false};
};

}  // namespace stationsim
