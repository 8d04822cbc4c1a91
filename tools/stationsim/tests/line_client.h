// The client end of an RTU pseudo-terminal line for the tests: opens the
// slave side like a serial port, and frames requests with their CRC.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "raw_client.h"
#include "stationsim/rtu_line.h"

namespace stationsim::test {

// A whole frame: at least address, function and CRC, and the CRC holds.
inline bool CrcHolds(const Bytes& frame) {
  if (frame.size() < 4) return false;
  const uint16_t crc = RtuCrc(std::span<const uint8_t>(frame.data(), frame.size() - 2));
  return frame[frame.size() - 2] == (crc & 0xFF) && frame.back() == (crc >> 8);
}

inline Bytes Framed(Bytes body) {
  const uint16_t crc = RtuCrc(body);
  body.push_back(static_cast<uint8_t>(crc & 0xFF));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  return body;
}

// The client end of the line: opens the slave side like a serial port.
class LineClient {
 public:
  explicit LineClient(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << path;
    termios raw{};
    tcgetattr(fd_, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~LineClient() { close(fd_); }

  // Sends frame and collects the answer: up to a whole frame whose CRC holds,
  // else until the line is quiet for quiet_ms (no answer, or a spoiled one).
  Bytes Ask(const Bytes& frame, int quiet_ms = 150) {
    EXPECT_EQ(write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    Bytes got;
    while (got.size() < 5 || !CrcHolds(got)) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) return got;
      uint8_t buffer[300];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

 private:
  int fd_ = -1;
};

}  // namespace stationsim::test
