// A Modbus RTU server made with libmodbus on a pseudo-terminal line. libmodbus
// opens a serial device by name, and so does the driver; two pty pairs joined
// by a relay give each its own device node:
//   driver -> client_path() | master A <-relay-> master B | device node <- libmodbus
#pragma once

#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tidewire::test {

class LibmodbusRtuServer {
 public:
  // node is the unit libmodbus answers to. Both pty pairs must exist before modbus_connect opens
  // the server's device node, and the threads start last because they use every member set up
  // here.
  explicit LibmodbusRtuServer(int node, int baud = 115200) {
    OpenPair(client_master_, client_slave_, client_path_);
    OpenPair(server_master_, server_slave_, server_path_);
    // All four tables start at address 0: 0x2000 coils, no discrete inputs, 0x2000 holding
    // registers and 0x2000 input registers.
    mapping_ = modbus_mapping_new_start_address(0, 0x2000, 0, 0, 0, 0x2000, 0, 0x2000);
    context_ = modbus_new_rtu(server_path_.c_str(), baud, 'N', 8, 1);
    if (mapping_ == nullptr || context_ == nullptr) throw std::runtime_error("libmodbus");
    modbus_set_slave(context_, node);
    if (modbus_connect(context_) != 0) throw std::runtime_error("modbus_connect");
    // Without an indication timeout modbus_receive would wait for a request forever; with 100 ms
    // it returns, so Serve sees stop_ within that time.
    modbus_set_indication_timeout(context_, 0, 100000);
    relay_ = std::thread([this] { Relay(); });
    server_ = std::thread([this] { Serve(); });
  }
  // Both threads are joined before the context, the mapping and the descriptors they use are freed
  // or closed.
  ~LibmodbusRtuServer() {
    stop_ = true;
    server_.join();
    relay_.join();
    modbus_close(context_);
    modbus_free(context_);
    modbus_mapping_free(mapping_);
    for (int fd : {client_master_, client_slave_, server_master_, server_slave_}) close(fd);
  }
  LibmodbusRtuServer(const LibmodbusRtuServer&) = delete;
  LibmodbusRtuServer& operator=(const LibmodbusRtuServer&) = delete;

  // The device node the driver opens.
  const std::string& client_path() const { return client_path_; }

  // f runs under the lock that Serve holds while it replies, so a test's edits and checks never
  // interleave with a reply.
  void WithMapping(const std::function<void(modbus_mapping_t&)>& f) {
    std::lock_guard lock(mutex_);
    f(*mapping_);
  }

 private:
  // Raw mode on the slave keeps the line discipline from echoing or translating bytes of binary
  // frames; the non-blocking master lets the relay read only what poll reported without hanging.
  static void OpenPair(int& master, int& slave, std::string& path) {
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    path = name;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }

  // Copies whatever arrives on one master to the other in both directions, which joins the
  // driver's device node to libmodbus's; the 50 ms poll lets the loop notice stop_.
  void Relay() {
    while (!stop_) {
      pollfd fds[2] = {{client_master_, POLLIN, 0}, {server_master_, POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        uint8_t buffer[512];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) (void)!write(fds[1 - i].fd, buffer, static_cast<size_t>(n));
      }
    }
  }

  void Serve() {
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
      const int received = modbus_receive(context_, query);
      if (received > 0) {
        std::lock_guard lock(mutex_);
        modbus_reply(context_, query, received, mapping_);
      }
    }
  }

  int client_master_ = -1, client_slave_ = -1, server_master_ = -1, server_slave_ = -1;
  std::string client_path_, server_path_;
  modbus_t* context_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::thread relay_;
  std::thread server_;
};

}  // namespace tidewire::test
