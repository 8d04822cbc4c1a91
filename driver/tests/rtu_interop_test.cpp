// The Tidewire RTU engine against libmodbus, an independent implementation, on
// a pseudo-terminal line: the engine as the client, libmodbus as the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "com_ports.h"
#include "libmodbus_rtu_server.h"
#include "messages.h"
#include "modbus_rtu.h"

namespace tidewire {
namespace {

using test::LibmodbusRtuServer;
constexpr int kCom = 21;
constexpr int kNode = 17;

class RtuInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(kComPortsEnv, (std::to_string(kCom) + "=" + server_.client_path()).c_str(), 1);
    SerialSetting setting;
    setting.com_port = kCom;
    setting.baud_rate = 115200;
    setting.response_timeout_ms = 300;
    channel_ = MakeSerialChannel(setting, nullptr);
    ASSERT_EQ(channel_->OpenConnection(OpenMode::Plain), 1);
  }
  void TearDown() override { unsetenv(kComPortsEnv); }

  LibmodbusRtuServer server_{kNode};
  std::unique_ptr<ModbusChannel> channel_;
};

TEST_F(RtuInteropTest, ReadsRegistersAndBits) {
  server_.WithMapping([](modbus_mapping_t& m) {
    for (int i = 0; i < 125; ++i) m.tab_input_registers[0x100 + i] = static_cast<uint16_t>(0x0103 * i + 9);
    m.tab_registers[0x1002] = 0x3140;
    for (int i = 0; i < 20; ++i) m.tab_bits[0x40 + i] = (i % 3) == 0;
  });
  std::vector<uint8_t> data(250);
  ASSERT_EQ(channel_->Read(kNode, fc::kReadInputRegisters, 0x100, 125, data.data(), data.size()), 1);
  for (int i = 0; i < 125; ++i) {
    const uint16_t want = static_cast<uint16_t>(0x0103 * i + 9);
    ASSERT_EQ(data[2 * i], want >> 8) << i;
    ASSERT_EQ(data[2 * i + 1], want & 0xFF) << i;
  }
  uint8_t code[2];
  ASSERT_EQ(channel_->Read(kNode, fc::kReadHoldingRegisters, 0x1002, 1, code, 2), 1);
  EXPECT_EQ(code[0], 0x31);
  EXPECT_EQ(code[1], 0x40);
  uint8_t bits[3];
  ASSERT_EQ(channel_->Read(kNode, fc::kReadCoils, 0x40, 20, bits, 3), 1);
  EXPECT_EQ(bits[0], 0b01001001);
  EXPECT_EQ(bits[1], 0b10010010);
  EXPECT_EQ(bits[2], 0b0100);
}

TEST_F(RtuInteropTest, WritesOneHundredTwentyEightBytesAndCoils) {
  std::vector<uint8_t> data(128);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(255 - i);
  ASSERT_EQ(channel_->Write(kNode, fc::kWriteMultipleRegisters, 0x800, 64, data.data(), data.size()), 1);
  const uint8_t coils[2] = {0xA5, 0x03};
  ASSERT_EQ(channel_->Write(kNode, fc::kWriteMultipleCoils, 0x10, 10, coils, 2), 1);
  const uint8_t one[2] = {0x12, 0x34};
  ASSERT_EQ(channel_->Generic(kNode, fc::kWriteSingleRegister, 0x900, 0, GenericMode::AddressAndData, nullptr, 0, one, 2), 1);
  server_.WithMapping([&](modbus_mapping_t& m) {
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(m.tab_registers[0x800 + i], (data[2 * i] << 8) | data[2 * i + 1]) << i;
    }
    const int want[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.tab_bits[0x10 + i], want[i]) << i;
    EXPECT_EQ(m.tab_registers[0x900], 0x1234);
  });
}

TEST_F(RtuInteropTest, ExceptionRepliesEndRequestsAtOnce) {
  uint8_t data[4];

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(channel_->Read(kNode, fc::kReadInputRegisters, 0x1FFF, 2, data, 4), code::kIllegalDataAddress);
  EXPECT_EQ(channel_->Generic(kNode, fc::kReadInputRegisters, 0x3000, 1, GenericMode::Header, data, 2, nullptr, 0),
            code::kIllegalDataAddress);
  // An unsupported write of one coil value (not 0x0000/0xFF00): illegal data value.
  const uint8_t odd_value[2] = {0x12, 0x34};
  EXPECT_EQ(channel_->Generic(kNode, fc::kWriteSingleCoil, 0x10, 0, GenericMode::AddressAndData, nullptr, 0, odd_value, 2),
            code::kIllegalDataValue);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  // (Requests for other nodes are left to the stationsim line: after one of
  // them, this server takes the next frame for the other node's answer.)
  server_.WithMapping([](modbus_mapping_t& m) { m.tab_input_registers[1] = 0xBEEF; });
  ASSERT_EQ(channel_->Read(kNode, fc::kReadInputRegisters, 0, 2, data, 4), 1);
  EXPECT_EQ(data[2], 0xBE);
  EXPECT_EQ(data[3], 0xEF);
}

// One FC4 read of 10 registers at 115200 baud, back to back. Every request
// waits for the line's 10 ms of silence after the previous reply, so no round
// may take less; what lies above it is the software path over a pty (which
// moves bytes without the line's bit timing), compared here with the time the
// frames take on a real line and printed for the record.
TEST_F(RtuInteropTest, BackToBackReadsKeepTheLineSilence) {
  constexpr int kRounds = 50;
  uint8_t data[20];
  std::vector<double> ms;
  ASSERT_EQ(channel_->Read(kNode, fc::kReadInputRegisters, 0, 10, data, sizeof data), 1);
  for (int i = 0; i < kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(channel_->Read(kNode, fc::kReadInputRegisters, 0, 10, data, sizeof data), 1);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  EXPECT_GE(ms.front(), 10.0) << "a request went out before 10 ms of silence";
  const double exchange_ms = ms[ms.size() / 2] - 10.0;
  EXPECT_LT(exchange_ms, 5.0) << "the exchange itself should take a fraction of a millisecond";
  // 8 request bytes + 25 reply bytes, 10 bits each (start, 8 data, stop), and
  // the 3.5-character silence after each frame.
  const double bit_ms = 1000.0 / 115200;
  const double frames_ms = (8 + 25) * 10 * bit_ms;
  const double gaps_ms = 2 * 3.5 * 10 * bit_ms;
  std::printf("FC4 x 10 registers at 115200 8N1 over a pty, back to back: median %.3f ms "
              "(10 ms silence + %.3f ms exchange), min %.3f ms, max %.3f ms\n",
              ms[ms.size() / 2], exchange_ms, ms.front(), ms.back());
  std::printf("theoretical on the line: frames %.3f ms + silences %.3f ms = %.3f ms (without the device's "
              "turnaround)\n",
              frames_ms, gaps_ms, frames_ms + gaps_ms);
  RecordProperty("exchange_us", static_cast<int>(exchange_ms * 1000));
}

}  // namespace
}  // namespace tidewire
