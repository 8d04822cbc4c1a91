/*
 * Routes log lines to one process-wide writer, held in an atomic pointer so that any thread can
 * log; with no writer installed, WriteLog returns 1.
 */
#include "core/log.h"

#include <atomic>

namespace kestrion {
namespace {

std::atomic<LogWriter*> g_writer{nullptr};

}  // namespace

// Release pairs with the acquire in WriteLog, so a thread that sees the pointer also sees the
// writer fully built.
void InstallLogWriter(LogWriter* writer) { g_writer.store(writer, std::memory_order_release); }

int WriteLog(int category, std::string_view source, std::string_view message) {
  LogWriter* writer = g_writer.load(std::memory_order_acquire);
  if (writer == nullptr) return 1;
  return writer->WriteLog(category, source, message);
}

}  // namespace kestrion
