// The library's log: the host's callback and the four category switches.
// Everything the driver logs goes through Deliver; nothing else writes a line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tidewire.h"

namespace tidewire {

class LogSink {
 public:
  static void SetCallback(TidewireLogCallback callback);
  // general: category 1; error: category 0; communication: 2 and 3; developer: 4.
  static void SetSwitches(bool general, bool error, bool communication, bool developer);

  // Delivers one line when its category is 0 to 4 and switched on, or when it is
  // 50 or more (taken as unsigned). Failures inside the callback are swallowed.
  static void Deliver(int category, const std::string& message);

  // Whether a line of this category would reach the callback.
  static bool Enabled(int category);

  // The library's own file name without folder; the source of every line.
  static const char* SourceName();
};

// Holds back the lines of the current thread while one of these lives and
// delivers them, in order, when the outermost one ends. Every entry into the
// driver (an exported call, a monitoring pass) opens one before it takes any
// lock, so the host's callback never runs under a driver lock and may call the
// driver again.
class DeferredLines {
 public:
  DeferredLines();
  ~DeferredLines();
  DeferredLines(const DeferredLines&) = delete;
  DeferredLines& operator=(const DeferredLines&) = delete;

  // Makes holder the thread's outermost one and gives back the previous: the
  // monitoring loop keeps one per task, since its tasks take turns on a thread.
  static DeferredLines* ExchangeCurrent(DeferredLines* holder);

 private:
  friend class LogSink;
  struct HeldLine {
    int category;
    std::string message;
  };
  void Hold(int category, const std::string& message);
  std::vector<HeldLine> held_;
};

// Where an object that belongs to an instance writes its lines (the instance adds
// its "[channel]" prefix).
using LogFn = std::function<void(int category, const std::string& line)>;

// Categories the driver emits.
inline constexpr int kLogError = TIDEWIRE_LOG_ERROR;
inline constexpr int kLogGeneral = TIDEWIRE_LOG_GENERAL;
inline constexpr int kLogDeveloper = TIDEWIRE_LOG_DEVELOPER;

}  // namespace tidewire
