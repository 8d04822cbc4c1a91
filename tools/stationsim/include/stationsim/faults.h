// Fault switches of a simulated station: ways to misbehave on purpose so that
// the driver's handling of bad peers can be tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stationsim {

// Answer requests of one function (0: any) whose address range touches
// [first, last] with an exception code instead of serving them.
struct ExceptionRule {
  uint8_t function = 0;
  uint16_t first = 0;
  uint16_t last = 0xFFFF;
  uint8_t code = 4;
};

struct FaultSwitches {
  int delay_ms = 0;      // every reply leaves this much later
  bool silence = false;  // requests are read and never answered (nor executed)
  int drop_after = 0;    // > 0: a connection is closed on its (N+1)-th request, unanswered
  bool refuse = false;   // new connections are refused (the listening socket is closed)
  std::vector<ExceptionRule> exceptions;
  int truncate = 0;             // bytes cut from the end of every reply; the framing says the shorter length
  std::vector<int> split_at;    // a reply is sent in pieces, cut at these byte offsets of the frame
  int split_gap_ms = 20;        // pause between the pieces
  bool stale_tid = false;       // each reply is preceded by a frame with the previous transaction id
  bool wrong_unit = false;      // replies carry another unit identifier
  bool wrong_function = false;  // replies carry another function code
  bool bad_crc = false;         // serial line: every reply carries a corrupted CRC
  int slot_count = -1;          // >= 0: the slot-count register reports this instead of the real count
  // Discovery answers (discovery.h).
  int short_answer = 0;         // > 0: the answer carries only this many payload bytes
  bool wrong_prefix = false;    // the answer's header does not start as an answer's does
  int duplicate_answers = 0;    // the answer is sent this many more times

  bool Any() const;
};

// Applies one fault setting by name, as the command line (--NAME VALUE) and the
// control input (NAME VALUE) spell it:
//   delay MS | silence [on|off] | drop-after N | refuse [on|off]
//   exception FC:FIRST[-LAST]:CODE (FC "*" or 0 = any; repeatable) | exception clear
//   truncate N | split N[,N...] | split-gap MS | stale-tid [on|off]
//   wrong-unit [on|off] | wrong-function [on|off] | bad-crc [on|off] | slot-count N (-1 = real count)
//   short-answer N (0 = full) | wrong-prefix [on|off] | duplicate-answers N
//   clear (every switch off)
// Switches without a value are turned on. Returns an error text, or nullopt.
std::optional<std::string> ApplyFaultSetting(FaultSwitches& faults, std::string_view name, std::string_view value);

// True when name is a fault setting known to ApplyFaultSetting.
bool IsFaultSetting(std::string_view name);

// True for fault settings that take no value on the command line.
bool IsFaultSwitch(std::string_view name);

// One line describing the switches that are on ("silence, delay 200 ms"), or "none".
std::string DescribeFaults(const FaultSwitches& faults);

}  // namespace stationsim
