// One serial port: opening with the line settings, purging, exact-length reads
// with a per-byte timeout and bounded writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct stat;

namespace tidewire {

struct SerialLine {
  int baud_rate = 9600;  // one of the supported rates; any other gives 9600
  int data_bits = 8;     // 5 ... 8
  int parity = 0;        // 0 none, 1 odd, 2 even, 3 mark, 4 space; other values 0
  int stop_bits = 0;     // 2 two stop bits, any other value one
  int read_timeout_ms = 500;   // for each byte of a response
  int write_timeout_ms = 500;  // for the whole frame
};

// The rate the port is set to for baud (9600 for a rate not supported).
int EffectiveBaudRate(int baud);

class SerialLink {
 public:
  SerialLink() = default;
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // Opens COM port com_port exclusively with line: 1, or 0 when the port is
  // missing, busy, not a device or refuses the settings.
  int Open(int com_port, const SerialLine& line);
  // Closes the port. Returns 1.
  int Close();
  bool is_open() const;

  // Sends length bytes: length, -9105 when not all went out within the write
  // timeout, -9110 on an error, -9114 when not open. Discards unread input first.
  int Write(const uint8_t* data, size_t length);
  // Reads exactly expected bytes, waiting at most the read timeout for each:
  // expected, -9119 on a timeout, -9111 on an error, -9102 when size < expected,
  // -9114 when not open. *received (if given) grows by every byte read.
  int Read(uint8_t* buffer, size_t size, size_t expected, size_t* received = nullptr);

  // "%d,%d,%s,%d": baud rate, data bits, parity name, stop bits.
  std::string SettingText() const;
  const std::string& device_path() const { return path_; }
  // Whether the last open found a pseudo-terminal that cannot hold the parity
  // setting and went on without it.
  bool parity_dropped() const { return parity_dropped_; }

 private:
  enum class Applied { Fully, WithoutParity, Failed };
  Applied ApplyLine(int fd, const struct stat& st) const;
  int OpenLocked();
  void CloseLocked();
  void CloseOnLostDevice(int error);

  mutable std::mutex mutex_;
  int fd_ = -1;
  int com_port_ = 1;
  SerialLine line_;
  std::string path_;
  bool parity_dropped_ = false;
};

// Sets a rate termios has no constant for (kernel termios2, BOTHER). 0 on success.
int SetCustomBaudRate(int fd, int baud);
// The output rate of the terminal behind fd as the kernel holds it, or -1.
int ReadBaudRate(int fd);

}  // namespace tidewire
