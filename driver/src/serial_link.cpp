/*
 * Drives one serial port through SerialLink. Open stores the port number and line settings, and
 * OpenLocked resolves the device path, opens it nonblocking, takes an flock and a TIOCEXCL hold,
 * and applies the settings through ApplyLine. ApplyLine composes raw termios bits and, for rates
 * that have no termios constant, finishes with SetCustomBaudRate. Write and Read move bytes with
 * poll-based waits and close the descriptor when an error shows the device is lost. The open,
 * close and I/O methods take mutex_, and the Locked helpers expect the caller to already hold it.
 * After a failed open fd_ stays -1, which Write and Read report as not opened.
 */
#include "serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "com_ports.h"
#include "core/text.h"
#include "messages.h"
#include "monitor_loop.h"
#include "serial_termios.h"
#include "settings.h"

namespace tidewire {

namespace {

struct Rate {
  int baud;
  speed_t constant;  // B0: set through termios2
};
// Lists the only rates SerialLink accepts. Index 6 is the 9600 entry, which RateOf returns for any
// rate not listed.
constexpr Rate kRates[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200}, {2400, B2400},
    {4800, B4800},   {9600, B9600},   {14400, B0},       {19200, B19200}, {38400, B38400},
    {56000, B0},     {57600, B57600}, {115200, B115200}, {128000, B0},  {256000, B0},
};

// Searches kRates in order. For 12345 nothing matches, so the 9600 entry comes back and the port
// runs at 9600 without reporting an error.
const Rate& RateOf(int baud) {
  for (const Rate& rate : kRates) {
    if (rate.baud == baud) return rate;
  }
  return kRates[6];
}

// Errors after which the device is gone or no longer ours.
bool DeviceLost(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EACCES || error == EBADF ||
         error == EPERM;
}

// The order matters. tcsetattr first writes the standard settings with B38400 as a placeholder,
// and only after that does SetCustomBaudRate replace the rate. The other way round, tcsetattr
// would overwrite the custom rate. On failure it returns -1 and leaves errno from the failing
// call, which ApplyLine then inspects.
int ApplyTermios(int fd, const SerialLine& line) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return -1;
  int custom_baud = 0;
  if (ComposeLineSettings(line, &tio, &custom_baud) != 0) return -1;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return -1;
  if (custom_baud != 0 && SetCustomBaudRate(fd, custom_baud) != 0) return -1;
  tcflush(fd, TCIOFLUSH);
  return 0;
}

// Unix 98 pseudo-terminal slaves (the kernel's majors 136 to 143).
bool IsPseudoTerminal(const struct stat& st) {
  const unsigned device_major = major(st.st_rdev);
  return device_major >= 136 && device_major <= 143;
}

}  // namespace

SerialLink::Applied SerialLink::ApplyLine(int fd, const struct stat& st) const {
  if (ApplyTermios(fd, line_) == 0) return Applied::Fully;
  // A pseudo-terminal drops the parity flag and then refuses every later
  // change that sets it (EINVAL). It carries no bits, so the line works
  // without it; a real port keeps the failure.
  if (errno != EINVAL || !IsPseudoTerminal(st) || line_.parity == 0) return Applied::Failed;
  SerialLine without_parity = line_;
  without_parity.parity = 0;
  return ApplyTermios(fd, without_parity) == 0 ? Applied::WithoutParity : Applied::Failed;
}

namespace {

// Returns the milliseconds left until deadline. A deadline already past gives 0, and the value is
// capped at INT_MAX so it fits poll's int argument.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return left <= 0 ? 0 : static_cast<int>(left > INT_MAX ? INT_MAX : left);
}

}  // namespace

int ComposeLineSettings(const SerialLine& line, termios* tio, int* custom_baud) {
  cfmakeraw(tio);
  tio->c_cflag |= CLOCAL | CREAD;
  tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (line.data_bits) {
    case 5: tio->c_cflag |= CS5; break;
    case 6: tio->c_cflag |= CS6; break;
    case 7: tio->c_cflag |= CS7; break;
    case 8: tio->c_cflag |= CS8; break;
    default: return -1;
  }
  switch (line.parity) {
    case 1: tio->c_cflag |= PARENB | PARODD; break;
    case 2: tio->c_cflag |= PARENB; break;
    case 3: tio->c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio->c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // A byte with a parity error arrives as 0 and fails the frame's CRC.
  if (tio->c_cflag & PARENB) tio->c_iflag |= INPCK;
  if (line.stop_bits == 2) tio->c_cflag |= CSTOPB;
  // With VMIN and VTIME at 0, read returns at once with whatever is buffered, so all waiting
  // happens in the poll calls of Read and Write.
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  // Example: 14400 maps to B0, so *custom_baud becomes 14400 and the termios speed is B38400.
  // 115200 gives B115200 and *custom_baud 0.
  const Rate& rate = RateOf(line.baud_rate);
  *custom_baud = rate.constant == B0 ? rate.baud : 0;
  const speed_t speed = rate.constant == B0 ? B38400 : rate.constant;
  if (cfsetispeed(tio, speed) != 0 || cfsetospeed(tio, speed) != 0) return -1;
  return 0;
}

int EffectiveBaudRate(int baud) { return RateOf(baud).baud; }

SerialLink::~SerialLink() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

int SerialLink::Open(int com_port, const SerialLine& line) {
  std::lock_guard lock(mutex_);
  com_port_ = com_port;
  line_ = line;
  return OpenLocked();
}

// Calls CloseLocked first so that a reopen replaces any open descriptor. Every failure returns 0
// with fd_ at -1, while path_ keeps the configured path even then.
int SerialLink::OpenLocked() {
  CloseLocked();
  const std::optional<std::string> path = ComPortPath(com_port_);
  if (!path) return 0;
  path_ = *path;
  // Symbolic links (by-id names) must lead to a device under /dev as well.
  char* real = realpath(path_.c_str(), nullptr);
  if (real == nullptr) return 0;
  const bool allowed = DevicePathAllowed(real);
  const std::string target = real;
  std::free(real);
  if (!allowed) return 0;
  // Opens the resolved target, so the path that passed the check is the one opened. O_NONBLOCK
  // lets the poll loops bound every wait, and O_NOCTTY keeps the port from becoming a controlling
  // terminal.
  const int fd = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  // Exclusivity is taken twice: flock guards against other flock users, and TIOCEXCL refuses
  // further opens of the tty. The checks short-circuit, so the first one that fails skips the
  // rest.
  const bool usable = fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && isatty(fd) == 1 &&
                      flock(fd, LOCK_EX | LOCK_NB) == 0 && ioctl(fd, TIOCEXCL) == 0;
  const Applied applied = usable ? ApplyLine(fd, st) : Applied::Failed;
  if (applied == Applied::Failed) {
    ::close(fd);
    return 0;
  }
  parity_dropped_ = applied == Applied::WithoutParity;
  fd_ = fd;
  return 1;
}

void SerialLink::CloseLocked() {
  if (fd_ < 0) return;
  // Releases the exclusive hold and the lock before closing. Setting fd_ to -1 turns any later
  // call into a no-op.
  ioctl(fd_, TIOCNXCL);
  flock(fd_, LOCK_UN);
  ReleaseDescriptor(fd_);
  ::close(fd_);
  fd_ = -1;
}

// Only the errors listed in DeviceLost close the port; after any other error the port stays open
// for the next call.
void SerialLink::CloseOnLostDevice(int error) {
  if (DeviceLost(error)) CloseLocked();
}

int SerialLink::Close() {
  std::lock_guard lock(mutex_);
  CloseLocked();
  return code::kOk;
}

bool SerialLink::is_open() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

int SerialLink::Write(const uint8_t* data, size_t length) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return code::serial::kPortNotOpened;
  if (data == nullptr && length > 0) return code::serial::kInvalidParameter;
  // TCIOFLUSH discards unread input and unsent output alike, so a reply read after this write
  // cannot be a leftover from an earlier exchange.
  tcflush(fd_, TCIOFLUSH);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(line_.write_timeout_ms);
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = ::write(fd_, data + sent, length - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      CloseOnLostDevice(errno);
      return code::serial::kWriteError;
    }
    // Reached when write returned 0 or EAGAIN. An expired deadline reports a timeout without
    // polling again.
    if (RemainingMs(deadline) == 0) return code::serial::kWriteTimeout;
    const int r = WaitForDescriptor(fd_, POLLOUT, deadline);
    if (r < 0) return code::serial::kWriteError;
    if (r == 0) return code::serial::kWriteTimeout;
    // POLLERR or POLLNVAL closes the port without any errno check.
    if (r & (POLLERR | POLLNVAL)) {
      CloseLocked();
      return code::serial::kWriteError;
    }
  }
  return static_cast<int>(sent);
}

int SerialLink::Read(uint8_t* buffer, size_t size, size_t expected, size_t* received) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return code::serial::kPortNotOpened;
  // *received is never reset here, so the caller must initialise it.
  if (buffer == nullptr || size < expected) return code::serial::kInvalidParameter;
  size_t got = 0;
  while (got < expected) {
    // Every byte position gets the whole read timeout.
    const int r = WaitForDescriptor(
        fd_, POLLIN, std::chrono::steady_clock::now() + std::chrono::milliseconds(line_.read_timeout_ms));
    if (r < 0) return code::serial::kReadError;
    if (r == 0) return code::serial::kReadTimeout;
    // Asks only for the bytes still missing, so it never reads past expected even when size is
    // larger.
    const ssize_t n = ::read(fd_, buffer + got, expected - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      if (received) *received += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 bytes after a wake-up or an error: the other end is gone.
    CloseOnLostDevice(n < 0 ? errno : EIO);
    return code::serial::kReadError;
  }
  return static_cast<int>(expected);
}

// Reports the effective rate, so a configured 12345 shows as 9600.
std::string SerialLink::SettingText() const {
  std::lock_guard lock(mutex_);
  return SerialSettingText(EffectiveBaudRate(line_.baud_rate), line_.data_bits, line_.parity,
                           line_.stop_bits);
}

}  // namespace tidewire
