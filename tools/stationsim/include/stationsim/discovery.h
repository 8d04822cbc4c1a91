// The adapters' discovery service over UDP: a network scan broadcasts one
// search datagram, and every station answers it with its addresses and its
// product code. One socket serves every station of the process; each answer
// leaves from its station's own address, as a real adapter's would.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "stationsim/station.h"

namespace stationsim {

// What a station reports about itself in its answer.
struct DiscoveryIdentity {
  std::array<uint8_t, 4> ip{};
  std::array<uint8_t, 4> mask{};
  std::array<uint8_t, 4> gateway{};
  std::array<uint8_t, 6> mac{};
  uint16_t product_code = 0;
};

// The identity of a station listening on host:port: mask 255.255.255.0, the
// gateway .254 of that net, and a locally administered MAC built from the
// address's last three bytes and the port (unique per endpoint). nullopt when
// host is not an IPv4 dotted quad.
std::optional<DiscoveryIdentity> IdentityFor(const std::string& host, uint16_t port, uint16_t product_code);

// Whether a datagram is the search request (its first six bytes).
bool IsDiscoveryRequest(std::span<const uint8_t> datagram);

// The answer datagrams of one station as its fault switches shape them: an
// 8-byte header (EE EE FF FF 0E 80, then the payload length) and the 256-byte
// payload; "short-answer N" cuts the payload to N bytes, "wrong-prefix" spoils
// the header, "duplicate-answers N" sends N more copies.
std::vector<std::vector<uint8_t>> DiscoveryAnswers(const DiscoveryIdentity& identity, const FaultSwitches& faults);

class DiscoveryResponder {
 public:
  DiscoveryResponder() = default;
  ~DiscoveryResponder();  // stops and joins
  DiscoveryResponder(const DiscoveryResponder&) = delete;
  DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

  // Binds the UDP socket on every address at port (0: a free port). Returns an
  // error text, or nullopt.
  std::optional<std::string> Open(uint16_t port);
  uint16_t Port() const { return port_; }

  // A station that answers; only while not running. A silent station does
  // not answer searches either.
  void AddStation(std::shared_ptr<Station> station, DiscoveryIdentity identity);

  std::optional<std::string> Start();
  void Stop();

  // Searches answered so far.
  uint64_t Searches() const { return searches_.load(); }

 private:
  struct Member {
    std::shared_ptr<Station> station;
    DiscoveryIdentity identity;
  };
  void Loop();
  void Answer(const sockaddr_in& to);

  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<Member> members_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> searches_{0};
  int wake_read_ = -1;
  int wake_write_ = -1;
};

}  // namespace stationsim
