// A small Modbus TCP server for tests, with its own framing (nothing from the
// driver), a register space, a request log and switchable faults.
//
//   tidewire::test::FakeModbusServer server;        // listens on 127.0.0.1:<ephemeral>
//   server.SetInputRegisters(0x1110, {3});
//   server.SetFault(FakeModbusServer::Fault::Split);
//   ... talk to 127.0.0.1:server.port() ...
//   server.Requests();                               // what arrived, in order
//
// One connection is served at a time; the next is accepted when it ends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tidewire::test {

class FakeModbusServer {
 public:
  enum class Fault {
    None,
    Exception,      // an exception reply with exception_code
    WrongUnit,      // the reply names another unit
    WrongFunction,  // the reply names another (non-exception) function
    Split,          // the reply leaves in several TCP segments
    Stale,          // a copy with an older transaction id goes first
    Silence,        // no reply
    Close,          // the connection is closed instead of a reply
    ShortData,      // a read reply carries one register less than asked (LEN fits)
    UnitOnly,       // the reply is the MBAP header with LEN 1 (7 bytes)
    BadProtocol,    // the protocol id of the reply is not 0
  };

  struct Request {
    uint16_t transaction;
    uint16_t protocol;
    uint8_t unit;
    uint8_t function;
    std::vector<uint8_t> data;  // the PDU after the function code
  };

  FakeModbusServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket");
    const int on = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd_, 4) != 0) {
      close(listen_fd_);
      throw std::runtime_error("bind/listen");
    }
    socklen_t length = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    input_.assign(65536, 0);
    holding_.assign(65536, 0);
    thread_ = std::thread([this] { Run(); });
  }

  ~FakeModbusServer() { Stop(); }
  FakeModbusServer(const FakeModbusServer&) = delete;
  FakeModbusServer& operator=(const FakeModbusServer&) = delete;

  uint16_t port() const { return port_; }

  // Stops serving and closes the listening socket: later connects are refused.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
  }

  void SetInputRegisters(uint16_t address, const std::vector<uint16_t>& values) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < values.size(); ++i) input_[(address + i) & 0xFFFF] = values[i];
  }
  uint16_t HoldingRegister(uint16_t address) const {
    std::lock_guard lock(mutex_);
    return holding_[address];
  }

  // The fault applies to every following request until it is set to None.
  void SetFault(Fault fault, uint8_t exception_code = 0) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    exception_code_ = exception_code;
  }

  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_; }

 private:
  static bool ReadAll(int fd, uint8_t* buffer, size_t size, const std::atomic<bool>& stop) {
    size_t got = 0;
    while (got < size) {
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, 20);
      if (stop) return false;
      if (ready <= 0) continue;
      const ssize_t n = recv(fd, buffer + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  static void SendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  static void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
  }
  static uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

  void Run() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      Serve(fd);
      close(fd);
    }
  }

  void Serve(int fd) {
    while (!stop_) {
      uint8_t header[7];
      if (!ReadAll(fd, header, sizeof header, stop_)) return;
      const uint16_t length = Get16(header + 4);
      if (length < 2) return;
      std::vector<uint8_t> body(length - 1u);
      if (!ReadAll(fd, body.data(), body.size(), stop_)) return;
      Request request{Get16(header), Get16(header + 2), header[6], body[0],
                      std::vector<uint8_t>(body.begin() + 1, body.end())};
      Fault fault;
      uint8_t exception_code;
      std::vector<uint8_t> pdu;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        fault = fault_;
        exception_code = exception_code_;
        pdu = Answer(request);
      }
      if (fault == Fault::Silence) continue;
      if (fault == Fault::Close) return;
      uint8_t unit = request.unit;
      switch (fault) {
        case Fault::Exception:
          pdu = {static_cast<uint8_t>(request.function | 0x80), exception_code};
          break;
        case Fault::WrongUnit:
          unit = static_cast<uint8_t>(unit + 1);
          break;
        case Fault::WrongFunction:
          pdu[0] = static_cast<uint8_t>(pdu[0] == 0x7F ? 0x01 : pdu[0] + 1);
          break;
        case Fault::ShortData:
          if (pdu.size() >= 4 && (pdu[0] == 3 || pdu[0] == 4)) pdu.resize(pdu.size() - 2);
          break;
        case Fault::UnitOnly:
          pdu.clear();
          break;
        default:
          break;
      }
      const uint16_t protocol = fault == Fault::BadProtocol ? 1 : 0;
      auto frame = [&](uint16_t transaction) {
        std::vector<uint8_t> out;
        Put16(out, transaction);
        Put16(out, protocol);
        Put16(out, static_cast<uint16_t>(pdu.size() + 1));
        out.push_back(unit);
        out.insert(out.end(), pdu.begin(), pdu.end());
        return out;
      };
      if (fault == Fault::Stale) SendAll(fd, frame(static_cast<uint16_t>(request.transaction - 1)));
      const std::vector<uint8_t> reply = frame(request.transaction);
      if (fault == Fault::Split) {
        // Three segments: part of the header, the rest of the header, the data.
        const size_t cuts[] = {3, 7, reply.size()};
        size_t from = 0;
        for (size_t cut : cuts) {
          SendAll(fd, std::vector<uint8_t>(reply.begin() + from, reply.begin() + cut));
          from = cut;
          std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
      } else {
        SendAll(fd, reply);
      }
    }
  }

  // The normal reply PDU (function code first).
  std::vector<uint8_t> Answer(const Request& r) {
    const uint8_t* d = r.data.data();
    std::vector<uint8_t> pdu{r.function};
    switch (r.function) {
      case 3:
      case 4: {
        if (r.data.size() < 4) return {static_cast<uint8_t>(r.function | 0x80), 3};
        const uint16_t address = Get16(d), quantity = Get16(d + 2);
        if (quantity < 1 || quantity > 125) return {static_cast<uint8_t>(r.function | 0x80), 3};
        const std::vector<uint16_t>& space = r.function == 3 ? holding_ : input_;
        pdu.push_back(static_cast<uint8_t>(quantity * 2));
        for (uint16_t i = 0; i < quantity; ++i) Put16(pdu, space[(address + i) & 0xFFFF]);
        return pdu;
      }
      case 5:
      case 6:
      case 8:
        if (r.function == 6 && r.data.size() >= 4) holding_[Get16(d)] = Get16(d + 2);
        pdu.insert(pdu.end(), r.data.begin(), r.data.end());
        return pdu;
      case 15:
      case 16:
        if (r.data.size() < 5) return {static_cast<uint8_t>(r.function | 0x80), 3};
        if (r.function == 16) {
          const uint16_t address = Get16(d), quantity = Get16(d + 2);
          for (uint16_t i = 0; i < quantity && 5u + 2 * i + 1 < r.data.size(); ++i) {
            holding_[(address + i) & 0xFFFF] = Get16(d + 5 + 2 * i);
          }
        }
        pdu.insert(pdu.end(), r.data.begin(), r.data.begin() + 4);
        return pdu;
      default:
        return {static_cast<uint8_t>(r.function | 0x80), 1};
    }
  }

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<uint16_t> input_;
  std::vector<uint16_t> holding_;
  Fault fault_ = Fault::None;
  uint8_t exception_code_ = 0;
  std::vector<Request> requests_;
};

}  // namespace tidewire::test
