// A Modbus TCP server made with libmodbus, the independent peer of the
// interoperability tests and the benchmark. It listens on 127.0.0.1:<ephemeral>
// and serves any number of connections until it is destroyed.
#pragma once

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tidewire::test {

class LibmodbusServer {
 public:
  // Coils and holding registers 0 ... 0x1FFF, input registers 0 ... 0x1FFF.
  LibmodbusServer() {
    mapping_ = modbus_mapping_new_start_address(0, 0x2000, 0, 0, 0, 0x2000, 0, 0x2000);
    context_ = modbus_new_tcp("127.0.0.1", 0);
    if (mapping_ == nullptr || context_ == nullptr) throw std::runtime_error("libmodbus");
    listen_fd_ = modbus_tcp_listen(context_, 4);
    if (listen_fd_ < 0) throw std::runtime_error("modbus_tcp_listen");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Wake up now and then to notice the end.
    modbus_set_indication_timeout(context_, 0, 100000);
    thread_ = std::thread([this] { Run(); });
  }

  ~LibmodbusServer() {
    stop_ = true;
    thread_.join();
    close(listen_fd_);
    modbus_free(context_);
    modbus_mapping_free(mapping_);
  }
  LibmodbusServer(const LibmodbusServer&) = delete;
  LibmodbusServer& operator=(const LibmodbusServer&) = delete;

  uint16_t port() const { return port_; }

  // Runs f on the register space while no request is served.
  void WithMapping(const std::function<void(modbus_mapping_t&)>& f) {
    std::lock_guard lock(mutex_);
    f(*mapping_);
  }

 private:
  void Run() {
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      for (size_t i = fds.size(); i-- > 1;) {
        if (fds[i].revents == 0) continue;
        modbus_set_socket(context_, fds[i].fd);
        const int received = modbus_receive(context_, query);
        if (received > 0) {
          std::lock_guard lock(mutex_);
          modbus_reply(context_, query, received, mapping_);
        } else if (received < 0 && errno != ETIMEDOUT) {
          close(fds[i].fd);  // the client has gone
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      if (fds[0].revents & POLLIN) {
        int listen_fd = listen_fd_;
        const int client = modbus_tcp_accept(context_, &listen_fd);
        if (client >= 0) fds.push_back({client, POLLIN, 0});
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) close(fds[i].fd);
  }

  modbus_t* context_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace tidewire::test
