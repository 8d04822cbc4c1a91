#include "log_sink.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace tidewire {
namespace {

std::atomic<TidewireLogCallback> g_callback{nullptr};
// Bit n set: category n (0 to 4) is delivered. All on until the host says otherwise.
std::atomic<unsigned> g_switches{0x1Fu};

// The source name lives in plain storage, not in an object with a destructor:
// monitoring threads may still log while the library is being unloaded.
std::once_flag g_source_once;
char g_source[256] = "libtidewire.so";

void FindSourceName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&FindSourceName), &info) == 0 || !info.dli_fname) return;
  std::string_view path(info.dli_fname);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty() || path.size() >= sizeof g_source) return;
  std::memcpy(g_source, path.data(), path.size());
  g_source[path.size()] = '\0';
}

// The outermost DeferredLines of the thread, which holds its lines. A plain
// pointer: a thread_local object with a destructor would keep the library from
// ever being unloaded.
thread_local DeferredLines* t_outermost = nullptr;

void DeliverNow(int category, const std::string& message) {
  const TidewireLogCallback callback = g_callback.load();
  if (callback == nullptr || !LogSink::Enabled(category)) return;
  try {
    callback(category, LogSink::SourceName(), message.c_str());
  } catch (...) {
    // A failing host callback must not take the driver down.
  }
}

}  // namespace

DeferredLines::DeferredLines() {
  if (t_outermost == nullptr) t_outermost = this;
}

DeferredLines::~DeferredLines() {
  if (t_outermost != this) return;
  t_outermost = nullptr;
  // The callback may enter the driver again; its lines then go out when that
  // call ends, after the ones held here.
  for (const HeldLine& line : held_) DeliverNow(line.category, line.message);
}

DeferredLines* DeferredLines::ExchangeCurrent(DeferredLines* holder) {
  return std::exchange(t_outermost, holder);
}

void DeferredLines::Hold(int category, const std::string& message) {
  held_.push_back({category, message});
}

void LogSink::SetCallback(TidewireLogCallback callback) { g_callback.store(callback); }

void LogSink::SetSwitches(bool general, bool error, bool communication, bool developer) {
  unsigned bits = 0;
  if (error) bits |= 1u << 0;
  if (general) bits |= 1u << 1;
  if (communication) bits |= (1u << 2) | (1u << 3);
  if (developer) bits |= 1u << 4;
  g_switches.store(bits);
}

bool LogSink::Enabled(int category) {
  const auto c = static_cast<unsigned>(category);
  if (c >= 50) return true;
  if (c > 4) return false;
  return (g_switches.load() >> c) & 1u;
}

void LogSink::Deliver(int category, const std::string& message) {
  if (g_callback.load() == nullptr || !Enabled(category)) return;
  if (t_outermost != nullptr) {
    t_outermost->Hold(category, message);
    return;
  }
  DeliverNow(category, message);
}

const char* LogSink::SourceName() {
  std::call_once(g_source_once, FindSourceName);
  return g_source;
}

}  // namespace tidewire
