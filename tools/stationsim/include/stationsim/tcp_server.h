// Modbus TCP for simulated stations: one listening socket per station, all
// served by one event loop (epoll) on a thread of its own. A pass of the loop
// costs only the sockets that have something to do, so one server holds a
// thousand stations polled ten times a second.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "stationsim/station.h"

namespace stationsim {

// What a user can do when a listening socket cannot be bound, for the error
// number of bind(): empty when there is nothing to add to the system's text.
std::string ListenAdvice(int error_number, const std::string& host, uint16_t port);

class TcpServer {
 public:
  TcpServer();
  ~TcpServer();  // stops and joins

  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds a listening socket for the station on host (IPv4 dotted quad or
  // "localhost") and port (0: a free port chosen by the system), so that Port()
  // is known at once. Only while the server is not running. Returns an error text, or nullopt. The station's label
  // becomes "host:port" unless it has one.
  std::optional<std::string> AddStation(std::shared_ptr<Station> station, const std::string& host, uint16_t port);

  size_t StationCount() const { return listeners_.size(); }
  const std::shared_ptr<Station>& StationAt(size_t index) const;
  std::string Host(size_t index) const;
  uint16_t Port(size_t index) const;  // the bound port
  // Connections the station has open now.
  size_t ConnectionCount(size_t index) const;
  // Connections the station could not accept for want of descriptors or memory.
  size_t AcceptFailures(size_t index) const;

  // Connections that neither sent nor received anything for this long are
  // closed, so that idle clients cannot use up the descriptors a working one
  // needs (default 60 s; zero keeps them). Only while the server is not running.
  void SetIdleTimeout(std::chrono::milliseconds timeout);
  // Time source of the idle and back-off timers (null: a monotonic clock).
  // Only while the server is not running.
  void SetClock(const kestrion::Clock* clock);

  // Starts the loop thread, listening again where a Stop() closed the sockets
  // (same ports). Returns an error text, or nullopt.
  std::optional<std::string> Start();
  // Closes every connection and listening socket and joins the thread; the
  // stations are unreachable until the next Start(). Safe to call more than once.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  struct Listener;
  struct Connection;
  class EventLoop;
  void Loop();

  std::vector<std::unique_ptr<Listener>> listeners_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::chrono::milliseconds idle_timeout_{std::chrono::seconds(60)};
  const kestrion::Clock* clock_ = nullptr;
  int wake_read_ = -1;
  int wake_write_ = -1;
  int epoll_fd_ = -1;   // made with the server: a full descriptor table cannot stop the loop
};

}  // namespace stationsim
