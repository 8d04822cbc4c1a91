// Modbus RTU for simulated stations: several stations (node addresses) share
// one pseudo-terminal line, as devices share an RS-485 bus. The line reads
// frames on the master side; a client opens the slave side like a serial port.
// A frame for a node nobody has, or with a bad CRC, gets no answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "stationsim/station.h"

namespace stationsim {

// CRC-16 of Modbus RTU frames (low byte first on the line).
uint16_t RtuCrc(std::span<const uint8_t> bytes);

class RtuLine {
 public:
  RtuLine();
  ~RtuLine();  // stops and joins
  RtuLine(const RtuLine&) = delete;
  RtuLine& operator=(const RtuLine&) = delete;

  // Creates the pseudo-terminal; the slave path is known from then on. Returns
  // an error text, or nullopt.
  std::optional<std::string> Open();
  const std::string& SlavePath() const { return slave_path_; }

  // Puts station on the line at node (1 ... 247); only while not running.
  std::optional<std::string> AddStation(std::shared_ptr<Station> station, uint8_t node);
  size_t StationCount() const { return stations_.size(); }

  // Idle time that ends a frame (3.5 characters on a real line; a pty
  // delivers whole writes, a few ms suffice). Only while not running.
  void SetFrameGapMs(int ms) { gap_ms_ = ms; }

  std::optional<std::string> Start();
  void Stop();

  // Frames with a wrong CRC that the line dropped.
  uint64_t CrcErrors() const { return crc_errors_.load(); }

 private:
  void Loop();
  void Serve(std::vector<uint8_t>& frame);

  int master_ = -1;
  int slave_ = -1;  // held so that the master never sees a hang-up
  std::string slave_path_;
  std::map<uint8_t, std::shared_ptr<Station>> stations_;
  int gap_ms_ = 4;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> crc_errors_{0};
  int wake_read_ = -1;
  int wake_write_ = -1;
};

}  // namespace stationsim
