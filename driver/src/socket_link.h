// One socket of the system's sockets interface: address resolution, bind and a
// bounded connect, timed send and receive, the reaction to socket errors and the
// reconnect timer. Sends never raise SIGPIPE.
#pragma once

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace tidewire {

// Longest address text a link accepts; longer texts are refused, never cut.
inline constexpr size_t kMaxAddressText = 32;

// Resolves an address text of a link into an IPv4 address. local: the PC side
// (empty, "127.0.0.1" and "(null)" mean any address; "localhost" is the PC's first
// non-loopback IPv4 address); otherwise the device side. Returns 1, or -9106
// (local) / -9108 (device) for a text that is too long, has characters other than
// digits, dots and letters, or cannot be resolved.
int ResolveLinkAddress(std::string_view text, bool local, bool broadcast_datagram, in_addr* out);

// The PC's first non-loopback IPv4 address that is up; false when it has none.
bool FirstOwnAddress(in_addr* out);

// The reconnect period a link keeps for a setting in seconds: 5 s to 1800 s.
int ClampedReconnectPeriod(int seconds);

class SocketLink {
 public:
  using Clock = std::chrono::steady_clock;

  SocketLink(std::string local_address, std::string device_address, int port, int socket_type,
             int local_port);
  ~SocketLink();
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;

  // 1 when constructed correctly, else -9114 (an address missing, a port out of range).
  int status() const { return status_; }

  // Response timeout in ms; reconnect period in s, clamped to 5 ... 1800.
  void SetTiming(int response_timeout_ms, int reconnect_period_s);
  void SetBroadcast(int flag) { broadcast_ = flag; }
  int response_timeout_ms() const { return timeout_ms_; }
  int reconnect_period_s() const { return reconnect_period_s_; }

  // Creates the socket, resolves, binds and connects within max(timeout, 1 s).
  // 1, or a negative code (-10060 when the connect timed out).
  int Connect();
  // Closes the socket. Returns 1.
  int Close();
  bool connected() const { return connected_; }

  // Sends every byte within the response timeout: the byte count, or a negative code.
  int Send(std::span<const uint8_t> bytes);
  // Receives exactly size bytes before deadline: 1, 0 when the peer closed, or a
  // negative code (-9103 on timeout). data_waiting: the bytes are expected to be
  // there already, so try reading before waiting.
  int ReceiveExact(uint8_t* buffer, size_t size, Clock::time_point deadline, bool data_waiting);
  // One datagram (or one read) within the response timeout: bytes, or a negative
  // code. No error reaction.
  int ReceiveDatagram(uint8_t* buffer, size_t size);
  // One datagram within timeout_ms, its sender's address in *from (when given).
  int ReceiveDatagramFrom(uint8_t* buffer, size_t size, int timeout_ms, sockaddr_in* from);
  // Reads and discards whatever arrives within the response timeout.
  void Drain();

  // The bound local endpoint of the open socket (tests).
  bool LocalEndpoint(sockaddr_in* out) const;

 private:
  int ConnectSocket();
  // The reaction to a failed send or receive: a timeout closes the socket, a
  // dropped connection only clears the connected flag.
  void ErrorReaction(int code);
  void CloseSocket();

  int status_ = 1;
  std::string local_address_;
  std::string device_address_;
  int port_ = 0;
  int socket_type_ = 1;
  int local_port_ = 0;
  int broadcast_ = 0;
  int timeout_ms_ = 2000;
  int reconnect_period_s_ = 5;

  int fd_ = -1;
  bool connected_ = false;
  // What a read of the stream took in beyond what was asked for.
  struct Received {
    std::array<uint8_t, 512> bytes{};
    size_t begin = 0;
    size_t end = 0;
    bool drained = false;  // the last read found the socket empty
  } received_;
  sockaddr_in broadcast_to_{};

  std::mutex io_mutex_;
};

}  // namespace tidewire
