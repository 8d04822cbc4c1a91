// The request log: one record per request a station received.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace stationsim {

enum class ReplyKind {
  Normal,     // served
  Exception,  // answered with an exception code
  None,       // not answered (silence, another unit, dropped connection)
};

struct RequestRecord {
  std::chrono::system_clock::time_point time;
  uint8_t unit = 0;
  uint8_t function = 0;
  // Start address; for function 8 the sub-function.
  uint16_t address = 0;
  // Registers, coils or inputs; 1 for functions 5 and 6; 0 when the request has none.
  uint16_t quantity = 0;
  // Written values as on the wire (functions 5, 6, 15 and 16, without the byte
  // count), the data field of function 8, or the rest of a request that could
  // not be decoded.
  std::vector<uint8_t> data;
  ReplyKind reply = ReplyKind::Normal;
  uint8_t exception = 0;  // with ReplyKind::Exception
};

// "12:30:05.123 unit=1 fc=16 addr=0x111A qty=1 data=0400 reply=ok", with the
// station's label in front when it is not empty. reply is ok, exc=N or none.
std::string FormatRequestRecord(const RequestRecord& record, const std::string& station_label = {});

}  // namespace stationsim
