/*
 * Sends ICMP echo requests to one host and waits for replies through WaitForDescriptor, which
 * yields on a monitor loop task and blocks elsewhere. PingHost sends one 8-byte request per echo,
 * tagged with the low 16 bits of the process id and a sequence counted from 1, and AwaitReply
 * reads until a matching reply arrives or that echo's deadline passes. PingLine turns the
 * resulting code into a log line.
 */
#include "ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "core/text.h"
#include "messages.h"
#include "monitor_loop.h"

namespace tidewire {
namespace {

// Internet checksum: bytes are summed as big-endian 16-bit words, an odd last byte counting as a
// high byte padded with zero, then carries are folded back into the low 16 bits and the sum is
// complemented.
uint16_t Checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>((data[i] << 8) | data[i + 1]);
  if (size % 2) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // The loop is told before close, so a later descriptor given the same number is not taken for
  // this one.
  ~Fd() {
    if (fd_ >= 0) {
      ReleaseDescriptor(fd_);
      close(fd_);
    }
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Waits for an echo reply with sequence; a datagram socket gets the ICMP
// message alone (the kernel matches its id), a raw socket gets the IP header too.
bool AwaitReply(int fd, bool raw, uint16_t id, uint16_t sequence, const in_addr& from, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  uint8_t buffer[1500];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    if (WaitForDescriptor(fd, POLLIN, deadline) <= 0) continue;
    sockaddr_in peer{};
    socklen_t peer_size = sizeof peer;
    // MSG_DONTWAIT keeps a read that finds nothing from blocking; the loop then waits again.
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &peer_size);
    if (n <= 0) continue;
    size_t offset = 0;
    if (raw) {
      if (n < 20) continue;
      // The IP header length sits in the low nibble, counted in 32-bit words: 0x45 gives 20 bytes.
      offset = static_cast<size_t>(buffer[0] & 0x0F) * 4;
    }
    // The datagram must hold the full 8-byte ICMP header past the IP header, and it must come from
    // the target.
    if (static_cast<size_t>(n) < offset + 8 || peer.sin_addr.s_addr != from.s_addr) continue;
    const uint8_t* icmp = buffer + offset;
    if (icmp[0] != ICMP_ECHOREPLY) continue;
    const uint16_t got_id = static_cast<uint16_t>((icmp[4] << 8) | icmp[5]);
    const uint16_t got_sequence = static_cast<uint16_t>((icmp[6] << 8) | icmp[7]);
    if (got_sequence != sequence || (raw && got_id != id)) continue;
    return true;
  }
}

}  // namespace

int PingHost(const std::string& host, int timeout_ms, int echoes) {
  if (host.empty()) return -4;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return -3;
  sockaddr_in target{};
  std::memcpy(&target, found->ai_addr, sizeof target);
  freeaddrinfo(found);

  bool raw = false;
  // The datagram socket is tried first; only its failure leads to the raw socket.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw = true;
  }
  if (fd < 0) return -1;
  Fd guard(fd);
  const int ttl = 255;
  setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
  const auto id = static_cast<uint16_t>(getpid() & 0xFFFF);
  for (int echo = 0; echo < echoes; ++echo) {
    const auto sequence = static_cast<uint16_t>(echo + 1);
    uint8_t request[8] = {ICMP_ECHO, 0, 0, 0, static_cast<uint8_t>(id >> 8),
                          static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(sequence >> 8),
                          static_cast<uint8_t>(sequence & 0xFF)};
    const uint16_t sum = Checksum(request, sizeof request);
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum & 0xFF);
    if (sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) < 0) {
      // A failed send uses up that echo without waiting for a reply.
      continue;
    }
    // For example, with echoes 3 and the first reply to sequence 2, the result is 2.
    if (AwaitReply(fd, raw, id, sequence, target.sin_addr, timeout_ms)) return echo == 0 ? 1 : 2;
  }
  return kPingNoAnswer;
}

std::string PingLine(int result, const std::string& host) {
  using kestrion::StrFormat;
  if (result == 1) return StrFormat(msg::kPingSuccess, host.c_str());
  if (result == 2) return StrFormat(msg::kPingUnstable, host.c_str());
  if (result == -4) return StrFormat(msg::kPingNoAddress, result);
  // kPingNoAnswer is below -11000, so no answer logs this line; -1 and other codes fall through to
  // the last one.
  if (result == -3 || result < -11000) return StrFormat(msg::kPingFailedLine, host.c_str(), result);
  return StrFormat(msg::kPingUnavailable, host.c_str(), result);
}

}  // namespace tidewire
