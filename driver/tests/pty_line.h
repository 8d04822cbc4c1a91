// A pseudo-terminal standing in for a serial line: the driver opens the slave
// side through a COM port number, the test plays the devices on the master side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tidewire::test {

class PtyLine {
 public:
  PtyLine() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    slave_path_ = name;
    // Keep the slave open so the master never sees a hang-up between opens.
    slave_ = slave;
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyLine() {
    CloseSlave();
    CloseMaster();
  }
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }
  void CloseSlave() {
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Points COM port n at this line for the driver.
  void MapAs(int n) const {
    setenv("TIDEWIRE_COM_PORTS", (std::to_string(n) + "=" + slave_path_).c_str(), 1);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// Answers every request frame arriving on the master side with what the
// handler returns (raw bytes, CRC included or not). A frame ends after 15 ms
// of silence.
class ScriptedDevice {
 public:
  using Handler = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& request)>;

  ScriptedDevice(int master, Handler handler, int byte_gap_ms = 0)
      : master_(master), handler_(std::move(handler)), byte_gap_ms_(byte_gap_ms) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedDevice() {
    stop_ = true;
    thread_.join();
  }
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  std::vector<std::vector<uint8_t>> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Run() {
    std::vector<uint8_t> frame;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      const int r = poll(&p, 1, frame.empty() ? 50 : 15);
      if (r > 0 && (p.revents & POLLIN)) {
        uint8_t buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) frame.insert(frame.end(), buffer, buffer + n);
        continue;
      }
      if (r > 0) {  // hang-up: nobody on the slave side yet
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (frame.empty()) continue;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(frame);
      }
      const std::vector<uint8_t> reply = handler_(frame);
      frame.clear();
      if (byte_gap_ms_ == 0) {
        if (!reply.empty()) (void)!write(master_, reply.data(), reply.size());
      } else {
        for (const uint8_t byte : reply) {
          std::this_thread::sleep_for(std::chrono::milliseconds(byte_gap_ms_));
          (void)!write(master_, &byte, 1);
        }
      }
    }
  }

  int master_;
  Handler handler_;
  int byte_gap_ms_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> requests_;
  std::thread thread_;
};

}  // namespace tidewire::test
