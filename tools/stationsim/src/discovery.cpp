/*
 * Answers UDP search datagrams for a set of simulated stations. A background thread waits on one
 * UDP socket, keeps only datagrams with the request prefix, and sends each registered station's
 * answer back to the searcher from that station's own address. The order is Open to bind the
 * socket, AddStation for each station with an identity from IdentityFor, then Start to run the
 * thread; Stop wakes the thread through a pipe and joins it. Each answer is built by
 * DiscoveryAnswers and shaped by the station's fault switches read when the search arrives.
 */
#include "stationsim/discovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text.h"

namespace stationsim {

namespace {

constexpr std::array<uint8_t, 6> kRequestPrefix = {0xFF, 0xFF, 0xEE, 0xEE, 0x0E, 0x00};
constexpr std::array<uint8_t, 6> kAnswerPrefix = {0xEE, 0xEE, 0xFF, 0xFF, 0x0E, 0x80};
// Only the first 24 payload bytes carry data; the rest stays zero.
constexpr size_t kPayloadBytes = 256;
// Longer requests are cut by recvfrom, which is harmless because only the prefix is checked.
constexpr size_t kMaxRequest = 512;

// Offsets inside the answer payload.
constexpr size_t kIpOffset = 0;
constexpr size_t kMaskOffset = 4;
constexpr size_t kGatewayOffset = 8;
constexpr size_t kMacOffset = 12;
// Stored low byte first: product code 0x1234 puts 0x34 at offset 22 and 0x12 at offset 23.
constexpr size_t kProductCodeOffset = 22;  // low byte first

// Resets fd to -1, so a second call on the same descriptor does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Sends one datagram to `to` from the address `from` (a local address of this
// machine), so that the answer shows the station's own source address.
void SendFrom(int fd, const std::vector<uint8_t>& datagram, const sockaddr_in& to, in_addr from) {
  iovec iov{const_cast<uint8_t*>(datagram.data()), datagram.size()};
  // The buffer is aligned for cmsghdr, as the CMSG macros require.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = const_cast<sockaddr_in*>(&to);
  message.msg_namelen = sizeof to;
  message.msg_iov = &iov;
  message.msg_iovlen = 1;
  // With INADDR_ANY no control message is attached, and the system picks the source address.
  if (from.s_addr != htonl(INADDR_ANY)) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = from;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
  }
  // The one retry happens only when a control message was attached, and the retry's own failure is
  // ignored.
  if (sendmsg(fd, &message, MSG_NOSIGNAL) < 0 && message.msg_control != nullptr) {
    // The address is not one of ours: answer from wherever the system sends.
    message.msg_control = nullptr;
    message.msg_controllen = 0;
    sendmsg(fd, &message, MSG_NOSIGNAL);
  }
}

}  // namespace

std::optional<DiscoveryIdentity> IdentityFor(const std::string& host, uint16_t port, uint16_t product_code) {
  in_addr addr{};
  const std::string h = kestrion::EqualsNoCase(host, "localhost") ? std::string("127.0.0.1") : host;
  if (inet_pton(AF_INET, h.c_str(), &addr) != 1) return std::nullopt;
  DiscoveryIdentity id;
  // s_addr is in network order, so the copy keeps the octets in written order.
  std::memcpy(id.ip.data(), &addr, 4);
  id.mask = {255, 255, 255, 0};
  id.gateway = {id.ip[0], id.ip[1], id.ip[2], 254};
  id.mac = {0x02, id.ip[1], id.ip[2], id.ip[3], static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)};
  id.product_code = product_code;
  return id;
}

// Only the leading prefix decides; any bytes after it are ignored.
bool IsDiscoveryRequest(std::span<const uint8_t> datagram) {
  return datagram.size() >= kRequestPrefix.size() &&
         std::equal(kRequestPrefix.begin(), kRequestPrefix.end(), datagram.begin());
}

// Each datagram is the answer prefix, then a big-endian payload length, then the payload. A
// short_answer of 10 gives length 0x000A and only the address, the mask and two gateway bytes. A
// duplicate_answers of n gives n+1 identical datagrams, and a negative value counts as 0.
std::vector<std::vector<uint8_t>> DiscoveryAnswers(const DiscoveryIdentity& identity, const FaultSwitches& faults) {
  std::vector<uint8_t> payload(kPayloadBytes, 0);
  std::copy(identity.ip.begin(), identity.ip.end(), payload.begin() + kIpOffset);
  std::copy(identity.mask.begin(), identity.mask.end(), payload.begin() + kMaskOffset);
  std::copy(identity.gateway.begin(), identity.gateway.end(), payload.begin() + kGatewayOffset);
  std::copy(identity.mac.begin(), identity.mac.end(), payload.begin() + kMacOffset);
  payload[kProductCodeOffset] = static_cast<uint8_t>(identity.product_code & 0xFF);
  payload[kProductCodeOffset + 1] = static_cast<uint8_t>(identity.product_code >> 8);
  if (faults.short_answer > 0) payload.resize(std::min<size_t>(payload.size(), faults.short_answer));

  std::vector<uint8_t> datagram(kAnswerPrefix.begin(), kAnswerPrefix.end());
  datagram.push_back(static_cast<uint8_t>(payload.size() >> 8));
  datagram.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
  if (faults.wrong_prefix) datagram[5] = 0x81;
  datagram.insert(datagram.end(), payload.begin(), payload.end());
  return std::vector<std::vector<uint8_t>>(1 + static_cast<size_t>(std::max(0, faults.duplicate_answers)), datagram);
}

// Stop runs first, so the thread has ended before its socket closes.
DiscoveryResponder::~DiscoveryResponder() {
  Stop();
  CloseFd(fd_);
}

// Opening again closes the previous socket. A failed bind leaves fd_ at -1, so Start then reports
// "not open".
std::optional<std::string> DiscoveryResponder::Open(uint16_t port) {
  CloseFd(fd_);
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return std::string("discovery: cannot create a UDP socket: ") + std::strerror(errno);
  const int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const std::string error = std::strerror(errno);
    CloseFd(fd_);
    return kestrion::StrFormat("discovery: cannot bind UDP port %u: %s", static_cast<unsigned>(port), error.c_str());
  }
  socklen_t length = sizeof local;
  // Reads the bound port back, so port 0 becomes the port the system chose.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
  return std::nullopt;
}

void DiscoveryResponder::AddStation(std::shared_ptr<Station> station, DiscoveryIdentity identity) {
  members_.push_back({std::move(station), identity});
}

std::optional<std::string> DiscoveryResponder::Start() {
  if (fd_ < 0) return std::string("discovery: not open");
  // A second Start while the thread runs changes nothing.
  if (thread_.joinable()) return std::nullopt;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::string("discovery: cannot create a pipe");
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return std::nullopt;
}

void DiscoveryResponder::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  const char byte = 1;
  // The byte wakes the poll in Loop; stop_ alone would not, because poll waits without a timeout.
  [[maybe_unused]] ssize_t n = write(wake_write_, &byte, 1);
  thread_.join();
  CloseFd(wake_read_);
  CloseFd(wake_write_);
}

void DiscoveryResponder::Loop() {
  std::vector<uint8_t> buffer(kMaxRequest);
  while (!stop_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe ends the loop, even if a search is waiting on the socket.
    if (fds[1].revents != 0) return;
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    // The socket is non-blocking, so a wake with no datagram returns an error and the loop waits
    // again.
    if (n <= 0) continue;
    if (!IsDiscoveryRequest(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)))) continue;
    // Counts only datagrams that carry the request prefix.
    ++searches_;
    Answer(from);
  }
}

void DiscoveryResponder::Answer(const sockaddr_in& to) {
  for (const Member& member : members_) {
    // The faults are read once for each search, so a control command takes effect from the next
    // search.
    const FaultSwitches faults = member.station->Faults();
    // A refusing station still answers here: its discovery service is not
    // its Modbus server.
    if (faults.silence) continue;
    in_addr from{};
    std::memcpy(&from, member.identity.ip.data(), 4);
    for (const std::vector<uint8_t>& datagram : DiscoveryAnswers(member.identity, faults)) {
      SendFrom(fd_, datagram, to, from);
    }
  }
}

}  // namespace stationsim
