/*
 * Manages one IPv4 socket to a device. The free helpers turn address text into an in_addr, either
 * as a literal, as the first own interface address or through the resolver. SocketLink checks its
 * parameters once in the constructor and keeps the result in status_, which blocks every I/O call
 * when it is not 1. Connect builds the socket through ConnectSocket: it binds when needed, then
 * either enables broadcast or connects with a bounded wait. Send, ReceiveExact and
 * ReceiveDatagramFrom run under io_mutex_, and ErrorReaction decides whether a failure closes the
 * socket or only clears connected_. For stream sockets ReceiveExact buffers whole chunks in
 * received_, which CloseSocket empties.
 */
#include "socket_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text.h"
#include "messages.h"
#include "monitor_loop.h"
#include "socket_errors.h"

namespace tidewire {
namespace {

using kestrion::EqualsNoCase;

// Returns true for empty text, but the caller rejects empty text before it gets here.
bool IsDigitsAndDots(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Allows only letters, digits and dots, so a name such as "my-host" is refused before it reaches
// the resolver.
bool HasOnlyAddressCharacters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// Takes the first result only. The AF_INET hint guarantees ai_addr is a sockaddr_in, and the list
// is freed after the copy.
bool ResolveName(const std::string& name, in_addr* out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return false;
  *out = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

}  // namespace

bool FirstOwnAddress(in_addr* out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* it = list; it != nullptr && !found; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    if ((it->ifa_flags & IFF_UP) == 0 || (it->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const in_addr addr = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr;
    if ((ntohl(addr.s_addr) >> 24) == 127) continue;
    *out = addr;
    found = true;
  }
  freeifaddrs(list);
  return found;
}

int ResolveLinkAddress(std::string_view text, bool local, bool broadcast_datagram, in_addr* out) {
  const int invalid = local ? code::kLocalAddressInvalid : code::kDeviceAddressInvalid;
  const std::string_view trimmed = kestrion::Trim(text);
  if (text.size() > kMaxAddressText) return invalid;
  if (local && !broadcast_datagram &&
      (trimmed.empty() || trimmed == "127.0.0.1" || EqualsNoCase(trimmed, "(null)"))) {
    out->s_addr = htonl(INADDR_ANY);
    return code::kOk;
  }
  if (trimmed.empty() || !HasOnlyAddressCharacters(trimmed)) return invalid;
  const std::string name(trimmed);
  if (IsDigitsAndDots(trimmed)) {
    return inet_pton(AF_INET, name.c_str(), out) == 1 ? code::kOk : invalid;
  }
  // For the local side, "localhost" means the first own non-loopback address. A device "localhost"
  // goes through the resolver instead.
  if (local && EqualsNoCase(trimmed, "localhost")) {
    return FirstOwnAddress(out) ? code::kOk : invalid;
  }
  return ResolveName(name, out) ? code::kOk : invalid;
}

// 3 gives 5, and 3600 gives 1800.
int ClampedReconnectPeriod(int seconds) { return std::clamp(seconds, 5, 1800); }

SocketLink::SocketLink(std::string local_address, std::string device_address, int port,
                       int socket_type, int local_port)
    : local_address_(std::move(local_address)),
      device_address_(std::move(device_address)),
      port_(port),
      socket_type_(socket_type),
      local_port_(local_port) {
  // When this check fails, Connect, Send and the receive calls return status_ without touching a
  // socket.
  if (device_address_.empty() || port_ < 0 || port_ > 0xFFFF || local_port_ < 0 ||
      local_port_ > 0xFFFF) {
    status_ = code::kConstructionParameters;
  }
}

SocketLink::~SocketLink() { CloseSocket(); }

void SocketLink::SetTiming(int response_timeout_ms, int reconnect_period_s) {
  timeout_ms_ = response_timeout_ms;
  reconnect_period_s_ = ClampedReconnectPeriod(reconnect_period_s);
}

int SocketLink::Connect() {
  if (status_ != 1) return status_;
  std::lock_guard lock(io_mutex_);
  const int result = ConnectSocket();
  // ConnectSocket returns early with the socket still open, so this close ensures fd_ is -1 after
  // any failure.
  if (result != code::kOk) CloseSocket();
  return result;
}

int SocketLink::ConnectSocket() {
  CloseSocket();
  int type = 0;
  // 1 and 2 are kStreamSocket and kDatagramSocket from the settings.
  if (socket_type_ == 1) type = SOCK_STREAM;
  else if (socket_type_ == 2) type = SOCK_DGRAM;
  else return SocketErrorFromErrno(ESOCKTNOSUPPORT);
  fd_ = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return SocketErrorFromErrno(errno);

  const bool datagram = socket_type_ == 2;
  const bool broadcast = broadcast_ != 0 && datagram;
  in_addr local{}, device{};
  int r = ResolveLinkAddress(local_address_, true, broadcast, &local);
  if (r != code::kOk) return r;
  r = ResolveLinkAddress(device_address_, false, false, &device);
  if (r != code::kOk) return r;

  sockaddr_in local_end{};
  local_end.sin_family = AF_INET;
  local_end.sin_addr = local;
  local_end.sin_port = htons(static_cast<uint16_t>(datagram ? local_port_ : 0));
  // Binds only for a specific address or a nonzero port. A stream socket on any address skips
  // bind, and the kernel picks the endpoint at connect.
  if (local_end.sin_addr.s_addr != htonl(INADDR_ANY) || local_end.sin_port != 0) {
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local_end), sizeof local_end) != 0) {
      return SocketErrorFromErrno(errno);
    }
  }

  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr = device;
  remote.sin_port = htons(static_cast<uint16_t>(port_));
  // With broadcast there is no connect; Send passes broadcast_to_ to sendto for every frame.
  if (broadcast) {
    const int on = 1;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      return SocketErrorFromErrno(errno);
    }
    // The device address names the broadcast address (255.255.255.255, or a
    // subnet's broadcast address).
    broadcast_to_ = remote;
    connected_ = true;
    return code::kOk;
  }

  if (!datagram) {
    const int on = 1;
    // Turns off send coalescing so short frames go out at once. A failure here is ignored.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  // A datagram connect only fixes the peer. A nonblocking stream connect usually returns
  // EINPROGRESS and is finished by the wait below.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return SocketErrorFromErrno(errno);
    // The wait is never shorter than 1000 ms, so a 250 ms response timeout still waits 1000 ms for
    // the connection.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms_, 1000));
    const int ready = WaitForDescriptor(fd_, POLLOUT, deadline);
    if (ready < 0) return SocketErrorFromErrno(-ready);
    if (ready == 0) return code::kConnectionTimedOut;
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the outcome of the connect.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) return SocketErrorFromErrno(error);
  }
  connected_ = true;
  return code::kOk;
}

void SocketLink::CloseSocket() {
  // Empties the stream buffer so bytes from an old connection are never served on a new one.
  received_ = {};
  if (fd_ >= 0) {
    ReleaseDescriptor(fd_);
    ::close(fd_);
  }
  fd_ = -1;
  connected_ = false;
}

int SocketLink::Close() {
  std::lock_guard lock(io_mutex_);
  CloseSocket();
  return code::kOk;
}

void SocketLink::ErrorReaction(int code) {
  // A timeout closes the whole socket and drops any partial reply. A peer close (0) and the codes
  // listed (EINVAL, ENETRESET, ECONNABORTED, ECONNRESET and EPIPE in the table) only clear
  // connected_ and keep fd_. Any other code leaves the state unchanged.
  if (code == code::kTimeout) {
    CloseSocket();
  } else if (code == 0 || code == -10022 || code == -10052 || code == -10053 || code == -10054) {
    connected_ = false;
  }
}

int SocketLink::Send(std::span<const uint8_t> bytes) {
  if (status_ != 1) return status_;
  std::lock_guard lock(io_mutex_);
  if (bytes.empty()) return code::kInvalidParameter;
  if (!connected_ || fd_ < 0) return code::kNotConnected;
  // A single deadline covers the whole frame, however many partial sends it takes.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
  const bool to_broadcast = broadcast_ != 0 && socket_type_ == 2;
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n;
    if (to_broadcast) {
      // MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a SIGPIPE signal.
      n = sendto(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&broadcast_to_), sizeof broadcast_to_);
    } else {
      n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = WaitForDescriptor(fd_, POLLOUT, deadline);
      if (ready > 0) continue;
      const int code = ready == 0 ? code::kTimeout : SocketErrorFromErrno(-ready);
      ErrorReaction(code);
      return code;
    }
    // A send that returns 0 is treated as EPIPE.
    const int code = SocketErrorFromErrno(n < 0 ? errno : EPIPE);
    ErrorReaction(code);
    return code;
  }
  return static_cast<int>(sent);
}

int SocketLink::ReceiveExact(uint8_t* buffer, size_t size, Clock::time_point deadline,
                             bool data_waiting) {
  if (status_ != 1) return status_;
  std::lock_guard lock(io_mutex_);
  if (buffer == nullptr && size > 0) return code::kInvalidParameter;
  if (!connected_ || fd_ < 0) return code::kNotConnected;
  // A stream is read in whole chunks, so that one read usually takes a reply
  // at once; a datagram is read as before, exactly what is asked for.
  const bool stream = socket_type_ == 1;
  size_t got = 0;
  // data_waiting skips the first poll when the caller already knows bytes are ready.
  bool wait_first = !data_waiting;
  while (got < size) {
    // Buffered bytes are served first. If a 6-byte reply arrives in one recv and the caller asks
    // for 2 and then 4, the second call makes no system call.
    if (received_.begin < received_.end) {
      const size_t n = std::min(size - got, received_.end - received_.begin);
      std::memcpy(buffer + got, received_.bytes.data() + received_.begin, n);
      received_.begin += n;
      got += n;
      continue;
    }
    if (wait_first) {
      const int ready = WaitForDescriptor(fd_, POLLIN, deadline, received_.drained);
      if (ready <= 0) {
        const int code = ready == 0 ? code::kTimeout : SocketErrorFromErrno(-ready);
        ErrorReaction(code);
        return code;
      }
    }
    // A stream reads a whole chunk into received_.bytes; a datagram goes straight into the
    // caller's buffer, limited to the room left.
    uint8_t* into = stream ? received_.bytes.data() : buffer + got;
    const size_t room = stream ? received_.bytes.size() : size - got;
    const ssize_t n = recv(fd_, into, room, MSG_DONTWAIT);
    if (n > 0) {
      if (stream) {
        received_.begin = 0;
        received_.end = static_cast<size_t>(n);
        // A short read emptied the socket: only new data can make it readable.
        received_.drained = static_cast<size_t>(n) < room;
      } else {
        got += static_cast<size_t>(n);
      }
      wait_first = true;
      continue;
    }
    // Returns 0 here, which differs from the kOk a complete read returns.
    if (n == 0) {  // the peer closed the connection
      ErrorReaction(0);
      return 0;
    }
    // After an interrupt it retries recv at once without polling.
    if (errno == EINTR) {
      wait_first = false;
      continue;
    }
    // Marks the socket drained and polls again against the same deadline.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      received_.drained = true;
      wait_first = true;
      continue;
    }
    const int code = SocketErrorFromErrno(errno);
    ErrorReaction(code);
    return code;
  }
  // Returns kOk rather than a byte count, because success always means exactly size bytes.
  return code::kOk;
}

int SocketLink::ReceiveDatagram(uint8_t* buffer, size_t size) {
  return ReceiveDatagramFrom(buffer, size, timeout_ms_, nullptr);
}

// from may be null; the address length is passed only when from is given. It returns the datagram
// length, which is 0 for an empty datagram. It never calls ErrorReaction, so the connection state
// stays as it is.
int SocketLink::ReceiveDatagramFrom(uint8_t* buffer, size_t size, int timeout_ms, sockaddr_in* from) {
  if (status_ != 1) return status_;
  std::lock_guard lock(io_mutex_);
  if (buffer == nullptr) return code::kInvalidParameter;
  if (!connected_ || fd_ < 0) return code::kNotConnected;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    const int ready = WaitForDescriptor(fd_, POLLIN, deadline);
    if (ready == 0) return code::kTimeout;
    if (ready < 0) return SocketErrorFromErrno(-ready);
    socklen_t from_length = sizeof(sockaddr_in);
    // EAGAIN after a wake-up loops back to poll with the same deadline.
    const ssize_t n = recvfrom(fd_, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from),
                               from ? &from_length : nullptr);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return SocketErrorFromErrno(errno);
    }
  }
}

// Stops at the first ReceiveDatagram call that does not return a positive length. Each call may
// wait up to the response timeout.
void SocketLink::Drain() {
  uint8_t chunk[2048];
  while (ReceiveDatagram(chunk, sizeof chunk) > 0) {
  }
}

// getsockname reports the address the kernel bound, including one it chose at connect when no bind
// was made.
bool SocketLink::LocalEndpoint(sockaddr_in* out) const {
  if (fd_ < 0) return false;
  socklen_t length = sizeof *out;
  return getsockname(fd_, reinterpret_cast<sockaddr*>(out), &length) == 0;
}

}  // namespace tidewire
