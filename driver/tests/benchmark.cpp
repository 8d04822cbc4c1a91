// One read of 125 input registers (function 4) through the Tidewire engine and
// through libmodbus's client, against the same libmodbus server on loopback,
// 10,000 round trips each. Both clients stay connected and take turns in blocks
// of 500, so that a change in machine load falls on both alike. Prints both
// times and their ratio.
#include <modbus/modbus.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "libmodbus_server.h"
#include "modbus_tcp.h"

namespace {

// kRoundTrips is a multiple of kBlock, so the loop runs 20 full blocks per client.
constexpr int kRoundTrips = 10000;
constexpr int kBlock = 500;
// 125 registers make 250 data bytes per answer.
constexpr int kRegisters = 125;

using Clock = std::chrono::steady_clock;

}  // namespace

int main() {
  tidewire::test::LibmodbusServer server;
  // Register i holds i*3, so the last one holds 372; the check after the loop depends on this.
  server.WithMapping([](modbus_mapping_t& m) {
    for (int i = 0; i < kRegisters; ++i) m.tab_input_registers[i] = static_cast<uint16_t>(i * 3);
  });

  tidewire::TcpSetting setting;
  setting.device_address = "127.0.0.1";
  setting.port = server.port();
  setting.response_timeout_ms = 1000;
  auto channel = tidewire::MakeTcpChannel(setting, nullptr);
  // OpenConnection and Read signal success with 1.
  if (channel->OpenConnection(tidewire::OpenMode::Plain) != 1) {
    std::fprintf(stderr, "tidewire: cannot connect\n");
    return 1;
  }
  modbus_t* client = modbus_new_tcp("127.0.0.1", server.port());
  if (client == nullptr || modbus_connect(client) != 0) {
    std::fprintf(stderr, "libmodbus: cannot connect\n");
    return 1;
  }

  // The Tidewire read fills raw bytes, two per register; libmodbus fills registers.
  std::vector<uint8_t> bytes(2 * kRegisters);
  std::vector<uint16_t> registers(kRegisters);
  Clock::duration tidewire_time{}, libmodbus_time{};
  // Each block times the Tidewire client first, then libmodbus, and adds each span to that
  // client's total.
  for (int done = 0; done < kRoundTrips; done += kBlock) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (channel->Read(1, tidewire::fc::kReadInputRegisters, 0, kRegisters, bytes.data(),
                        bytes.size()) != 1) {
        std::fprintf(stderr, "tidewire: read failed\n");
        return 1;
      }
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (modbus_read_input_registers(client, 0, kRegisters, registers.data()) != kRegisters) {
        std::fprintf(stderr, "libmodbus: read failed\n");
        return 1;
      }
    }
    const auto t2 = Clock::now();
    tidewire_time += t1 - t0;
    libmodbus_time += t2 - t1;
  }
  // Checks the last register through both clients. Byte 249 is its low byte, and (uint8_t)372 is
  // 116; registers[124] must be 372.
  if (bytes[2 * 124 + 1] != static_cast<uint8_t>(124 * 3) || registers[124] != 124 * 3) {
    std::fprintf(stderr, "wrong data\n");
    return 1;
  }
  channel->Close();
  modbus_close(client);
  modbus_free(client);

  const double tidewire_s = std::chrono::duration<double>(tidewire_time).count();
  const double libmodbus_s = std::chrono::duration<double>(libmodbus_time).count();
  std::printf("FC4 read of %d input registers, %d round trips each, loopback, libmodbus server\n",
              kRegisters, kRoundTrips);
  std::printf("tidewire:  %.3f s  (%.1f us per round trip)\n", tidewire_s,
              1e6 * tidewire_s / kRoundTrips);
  std::printf("libmodbus: %.3f s  (%.1f us per round trip)\n", libmodbus_s,
              1e6 * libmodbus_s / kRoundTrips);
  // A ratio above 1 means Tidewire took longer.
  std::printf("ratio tidewire/libmodbus: %.3f\n", tidewire_s / libmodbus_s);
  return 0;
}
