/*
 * Serves several simulated stations on one Modbus RTU line carried by a pseudo-terminal: a client
 * opens slave_path_ and the line reads the master side. Stations are added by node address before
 * Start, which opens the terminal, creates a wake pipe and runs Loop on its own thread. Loop
 * gathers bytes until the line stays quiet for gap_ms_, then hands the frame to Serve. Serve
 * checks the CRC, passes the PDU to the addressed station, or to every station on broadcast, and
 * writes back the framed reply. Stop signals the pipe and joins the thread.
 */
#include "stationsim/rtu_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace stationsim {

namespace {

// Builds the lookup table for the reflected polynomial 0xA001. Entry i is byte i shifted through
// eight rounds, so RtuCrc handles a whole byte per lookup.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i;
    for (int k = 0; k < 8; ++k) v = (v & 1u) ? (v >> 1) ^ 0xA001u : v >> 1;
    table[i] = static_cast<uint16_t>(v);
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

// Loops until every byte is written to the non-blocking master side. It retries when interrupted
// and waits up to 100 ms for room when the terminal is full. On any other error, or on a write of
// zero bytes, it returns silently and the rest of the frame is lost.
void WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    return;
  }
}

}  // namespace

// The CRC starts at 0xFFFF. Serve compares its low byte with the first CRC byte of a frame and its
// high byte with the second.
uint16_t RtuCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (const uint8_t b : bytes) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF]);
  return crc;
}

RtuLine::RtuLine() = default;

// Stop joins the thread before the descriptors are closed, so Loop never polls a closed
// descriptor.
RtuLine::~RtuLine() {
  Stop();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Only the first call opens anything; later calls keep the existing terminal. The slave side is
// put in raw mode so bytes pass unaltered. The master side is made non-blocking so that reads in
// Loop and writes in WriteAll never block.
std::optional<std::string> RtuLine::Open() {
  if (master_ >= 0) return std::nullopt;
  char name[128] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return std::string("cannot create a pseudo-terminal");
  slave_path_ = name;
  termios raw{};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return std::nullopt;
}

// Stations can only be added while no thread runs, because Loop and Serve read stations_ without a
// lock. A station without a label gets one such as rtu:5 for node 5.
std::optional<std::string> RtuLine::AddStation(std::shared_ptr<Station> station, uint8_t node) {
  if (thread_.joinable()) return std::string("the line is running");
  if (node < 1 || node > 247) return "node " + std::to_string(node) + " is not a station address (1 to 247)";
  if (stations_.count(node)) return "node " + std::to_string(node) + " is taken";
  if (station->Label().empty()) station->SetLabel("rtu:" + std::to_string(node));
  stations_[node] = std::move(station);
  return std::nullopt;
}

// The wake pipe lets Stop interrupt Loop's poll, which waits without a timeout while no frame is
// pending.
std::optional<std::string> RtuLine::Start() {
  if (thread_.joinable()) return std::nullopt;
  if (std::optional<std::string> e = Open()) return e;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::string("cannot create a pipe");
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return std::nullopt;
}

void RtuLine::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  const uint8_t one = 1;
  (void)!write(wake_write_, &one, 1);
  thread_.join();
  close(wake_read_);
  close(wake_write_);
  wake_read_ = wake_write_ = -1;
}

void RtuLine::Loop() {
  std::vector<uint8_t> frame;
  while (!stop_) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    // While no bytes are held the poll waits indefinitely. Once part of a frame is held, a silence
    // of gap_ms_ ends the frame.
    const int n = poll(fds, 2, frame.empty() ? -1 : gap_ms_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A byte on the wake pipe means Stop was called, and any partial frame is dropped.
    if (fds[1].revents & POLLIN) return;
    if (n == 0) {  // the line fell silent: the frame is complete
      Serve(frame);
      frame.clear();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      uint8_t buffer[512];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) frame.insert(frame.end(), buffer, buffer + got);
      // A frame longer than any RTU frame is noise.
      if (frame.size() > 256) frame.clear();
    }
  }
}

// Frames shorter than four bytes (address, function and two CRC bytes) are ignored, and frames
// with a wrong CRC are only counted. On broadcast each station handles the PDU with its own node
// as unit, so a strict unit filter still accepts it. Every reply is discarded. Requests for nodes
// not on this line are ignored.
void RtuLine::Serve(std::vector<uint8_t>& frame) {
  if (frame.size() < 4) return;
  const size_t body = frame.size() - 2;
  const uint16_t crc = RtuCrc(std::span<const uint8_t>(frame.data(), body));
  if (frame[body] != (crc & 0xFF) || frame[body + 1] != (crc >> 8)) {
    ++crc_errors_;
    return;
  }
  const uint8_t node = frame[0];
  const std::span<const uint8_t> pdu(frame.data() + 1, body - 1);
  if (node == 0) {  // broadcast: every station acts, none answers
    for (auto& [address, station] : stations_) station->Handle(address, pdu);
    return;
  }
  const auto it = stations_.find(node);
  if (it == stations_.end()) return;  // another device's request
  const FaultSwitches faults = it->second->Faults();
  const Reply reply = it->second->Handle(node, pdu);
  if (!reply.send) return;
  std::vector<uint8_t> out;
  out.reserve(reply.pdu.size() + 3);
  out.push_back(reply.unit);
  out.insert(out.end(), reply.pdu.begin(), reply.pdu.end());
  uint16_t reply_crc = RtuCrc(out);
  // The bad_crc switch flips bits of the CRC so the client receives a corrupt frame.
  if (faults.bad_crc) reply_crc ^= 0x5A5A;
  out.push_back(static_cast<uint8_t>(reply_crc & 0xFF));
  out.push_back(static_cast<uint8_t>(reply_crc >> 8));
  // The delay is spent waiting on the wake pipe, so Stop can cut it short; the reply is then never
  // sent.
  if (reply.delay_ms > 0) {
    // The bus belongs to the answering device until it has answered.
    pollfd p{wake_read_, POLLIN, 0};
    if (poll(&p, 1, reply.delay_ms) > 0) return;
  }
  WriteAll(master_, out.data(), out.size());
}

}  // namespace stationsim
