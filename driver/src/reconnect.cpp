/*
 * Due tests the sum before adding the latest step: with period 5000, calls at 0, 3000, 6000 and
 * 6001 first become due at 6001.
 */
#include "reconnect.h"

namespace tidewire {

bool ReconnectTimer::Due(MonoClock::TimePoint now, std::chrono::milliseconds period) {
  if (!running_) {
    running_ = true;
    accumulated_ = {};
    last_ = now;
    return false;
  }
  if (accumulated_ >= period) {
    accumulated_ = {};
    last_ = now;
    return true;
  }
  if (now >= last_) accumulated_ += now - last_;
  last_ = now;
  return false;
}

}  // namespace tidewire
