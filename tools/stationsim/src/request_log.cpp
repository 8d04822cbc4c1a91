/*
 * Formats one logged request as a single text line: local time to the millisecond, unit, function
 * code, the address in hex, the quantity, the remaining request bytes in hex and the kind of
 * reply. The station's label goes in front when it has one.
 */
#include "stationsim/request_log.h"

#include "core/clock.h"
#include "core/hex.h"
#include "core/text.h"

namespace stationsim {

std::string FormatRequestRecord(const RequestRecord& r, const std::string& station_label) {
  kestrion::LocalTime t = kestrion::ToLocalTime(r.time);
  // Exception replies show their code, such as exc=2; requests that got no reply show none.
  std::string reply = r.reply == ReplyKind::Normal ? std::string("ok")
                      : r.reply == ReplyKind::Exception
                          ? kestrion::StrFormat("exc=%u", static_cast<unsigned>(r.exception))
                          : std::string("none");
  std::string line =
      kestrion::StrFormat("%02d:%02d:%02d.%03d unit=%u fc=%u addr=0x%04X qty=%u data=%s reply=%s", t.tm.tm_hour,
                          t.tm.tm_min, t.tm.tm_sec, t.milliseconds, static_cast<unsigned>(r.unit),
                          static_cast<unsigned>(r.function), static_cast<unsigned>(r.address),
                          static_cast<unsigned>(r.quantity), kestrion::BytesToHex(r.data).c_str(), reply.c_str());
  return station_label.empty() ? line : station_label + " " + line;
}

}  // namespace stationsim
