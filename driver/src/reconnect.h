// Re-establishing a lost connection, the same for every kind of link: a timer
// that makes an attempt due once per reconnect period, then (for network links)
// a ping that tells why a connect fails, then a new open of the transport.
#pragma once

#include <chrono>

#include "mono_clock.h"

namespace tidewire {

// How one kind of link is re-established.
struct ReconnectRule {
  std::chrono::milliseconds period{5000};
  int failure_code = 0;  // the result of a failed attempt (-9111 socket, -9112 serial)
  bool ping = false;     // network links ping the device before the connect
};

// What one call of the reconnect step found. code is the number the log lines
// and the monitoring cycle use: 1 reconnected, 2 waiting, 3 connected, or the
// failure's (negative) code.
struct ReconnectOutcome {
  enum class Kind { Reconnected, Waiting, Connected, Failed };
  Kind kind = Kind::Waiting;
  int code = 2;

  static ReconnectOutcome Reconnected() { return {Kind::Reconnected, 1}; }
  static ReconnectOutcome Waiting() { return {Kind::Waiting, 2}; }
  static ReconnectOutcome Connected() { return {Kind::Connected, 3}; }
  static ReconnectOutcome Failed(int code) { return {Kind::Failed, code}; }
};

// The reconnect timer. The first call after a loss starts it; each later call
// is due when the time accumulated so far has reached the period, and
// otherwise adds the time since the previous call. A due call restarts the
// timer. A clock that went back adds nothing.
class ReconnectTimer {
 public:
  bool Due(MonoClock::TimePoint now, std::chrono::milliseconds period);
  void Stop() { running_ = false; }
  bool running() const { return running_; }

 private:
  bool running_ = false;
  MonoClock::Duration accumulated_{};
  MonoClock::TimePoint last_{};
};

}  // namespace tidewire
