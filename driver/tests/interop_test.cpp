// The Tidewire engine against libmodbus, an independent implementation, over
// loopback: the engine as the client, libmodbus as the server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmodbus_server.h"
#include "messages.h"
#include "modbus_tcp.h"
#include "online/driver_api.h"
#include "tidewire.h"

namespace tidewire {
namespace {

using test::LibmodbusServer;

// Each test gets its own libmodbus server on loopback and an engine channel to its port; SetUp
// stops the test unless the open returns 1, the value these engine calls give on success.
class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TcpSetting setting;
    setting.device_address = "127.0.0.1";
    setting.port = server_.port();
    setting.response_timeout_ms = 1000;
    channel_ = MakeTcpChannel(setting, nullptr);
    ASSERT_EQ(channel_->OpenConnection(OpenMode::Plain), 1);
  }
  LibmodbusServer server_;
  std::unique_ptr<ModbusChannel> channel_;
};

TEST_F(InteropTest, ReadsAFullBlockOfInputRegisters) {
  server_.WithMapping([](modbus_mapping_t& m) {
    // Each of the 125 registers holds 0x0101 * i + 7, so high and low bytes differ from register
    // to register (i = 2 gives 0x0209) and a swapped or shifted byte fails the check below.
    for (int i = 0; i < 125; ++i) m.tab_input_registers[0x100 + i] = static_cast<uint16_t>(0x0101 * i + 7);
  });
  std::vector<uint8_t> data(250);
  ASSERT_EQ(channel_->Read(1, fc::kReadInputRegisters, 0x100, 125, data.data(), data.size()), 1);
  for (int i = 0; i < 125; ++i) {
    // The destination holds the registers big-endian: data[2 * i] is the high byte.
    EXPECT_EQ((data[2 * i] << 8) | data[2 * i + 1], 0x0101 * i + 7) << i;
  }
}

TEST_F(InteropTest, WritesRegistersAndCoils) {
  const uint8_t registers[] = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0x01};
  ASSERT_EQ(channel_->Write(1, fc::kWriteMultipleRegisters, 0x0800, 3, registers, 6), 1);
  // Bit n of byte k is coil 8 * k + n: 0x05 sets bits 0 and 2 of the first byte, 0x80 sets bit 7
  // of the second, which is coil 15.
  const uint8_t coils[] = {0x05, 0x80};  // coils 0, 2 and 15
  uint8_t echoed[2];
  ASSERT_EQ(channel_->Generic(1, fc::kWriteMultipleCoils, 0x1000, 16, GenericMode::HeaderCountAndData, echoed, 2, coils, 2), 1);
  // The confirmed quantity arrives big-endian, so 16 is the bytes 0x00, 0x10.
  EXPECT_EQ(echoed[0], 0);
  EXPECT_EQ(echoed[1], 16);  // the quantity the server confirms
  const uint8_t value[] = {0x55, 0xAA};
  ASSERT_EQ(channel_->Generic(1, fc::kWriteSingleRegister, 0x0900, 0, GenericMode::AddressAndData, echoed, 2, value, 2), 1);
  // The server's tables are checked directly, not through the engine.
  server_.WithMapping([](modbus_mapping_t& m) {
    EXPECT_EQ(m.tab_registers[0x0800], 0x1234);
    EXPECT_EQ(m.tab_registers[0x0801], 0xABCD);
    EXPECT_EQ(m.tab_registers[0x0802], 0x0001);
    EXPECT_EQ(m.tab_registers[0x0900], 0x55AA);
    EXPECT_EQ(m.tab_bits[0x1000], 1);
    EXPECT_EQ(m.tab_bits[0x1001], 0);
    EXPECT_EQ(m.tab_bits[0x1002], 1);
    EXPECT_EQ(m.tab_bits[0x100F], 1);
  });
  // Written registers read back through function 3.
  uint8_t back[6];
  ASSERT_EQ(channel_->Generic(1, fc::kReadHoldingRegisters, 0x0800, 3, GenericMode::Header, back, 6, nullptr, 0), 1);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(registers, registers + 6));
}

TEST_F(InteropTest, ExceptionRepliesOfTheServer) {
  uint8_t data[4];
  // Outside the server's register space.
  EXPECT_EQ(channel_->Read(1, fc::kReadInputRegisters, 0x3000, 2, data, 4), -8002);
  // This server does not implement diagnostics.
  EXPECT_EQ(channel_->EchoTest(1), -8001);
  EXPECT_EQ(channel_->DiagCommand(1, 1), -8001);
  // Exceptions leave the connection usable.
  EXPECT_TRUE(channel_->IsConnected());
  // A normal read right after the exception replies, on the same channel.
  EXPECT_EQ(channel_->Read(1, fc::kReadInputRegisters, 0, 2, data, 4), 1);
}

// The whole library, loaded from the program folder, against the same server.
TEST(InteropLibrary, ReadsTheStationConfiguration) {
  LibmodbusServer server;
  server.WithMapping([](modbus_mapping_t& m) {
    // These are the values the record below is checked against: the module count at 0x1110, the
    // station's product code at 0x1113 and one module code per register from 0x1114.
    m.tab_input_registers[0x1110] = 2;
    m.tab_input_registers[0x1113] = 0x3540;
    m.tab_input_registers[0x1114] = 0x0401;
    m.tab_input_registers[0x1115] = 0x0402;
  });
  std::string error;
  // On failure the loader returns null and fills error, which the next assertion prints.
  const std::shared_ptr<const kestrion::DriverApi> tw =
      kestrion::DlopenDriverLoader().Load(KESTRION_TEST_DIST "/libtidewire.so", &error);
  ASSERT_NE(tw, nullptr) << error;
  auto initialize = tw->drvInitialize;
  auto channel = tw->drvSetChannelProperty;
  auto device = tw->drvSetDeviceProperty;
  auto get = tw->drvGetIOConfig;
  auto release = tw->drvFreeGetIOConfig;
  auto uninitialize = tw->drvUninitialize;
  TidewireHandle h = initialize();
  // The bus type, a tab, then comma-separated fields starting with the host and the server's
  // ephemeral port; the remaining fields are left empty.
  const std::string property = "TCP\t127.0.0.1," + std::to_string(server.port()) + ",1000,,,,";
  ASSERT_EQ(channel(h, "Station", property.c_str()), 1);
  ASSERT_EQ(device(h, 1, "ZX-3172", "500\t3540,1"), 1);
  ConfigRecord* record = get(h, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->product_code, 0x3540);
  ASSERT_EQ(record->module_count, 2u);
  EXPECT_EQ(record->modules[0].product_code, 0x0401);
  EXPECT_EQ(record->modules[1].product_code, 0x0402);
  // The record is handed back through the library's own release call before the handle is
  // uninitialized.
  release(h, record);
  uninitialize(h);
}

}  // namespace
}  // namespace tidewire
