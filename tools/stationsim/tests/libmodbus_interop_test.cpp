// An independent Modbus implementation (libmodbus) as the client of a station.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <memory>

#include "station_fixtures.h"
#include "stationsim/tcp_server.h"

namespace stationsim::test {
namespace {

// The fixture starts a TcpServer for one station on loopback with port 0, so the system picks the
// port. It then connects a libmodbus TCP context to it as unit 1.
class LibmodbusClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station_ = MakeStation(StandardConfig());
    ASSERT_FALSE(server_.AddStation(station_, "127.0.0.1", 0));
    ASSERT_FALSE(server_.Start());
    // Port(0) is read after Start, because only then is the port that the system picked known.
    ctx_.reset(modbus_new_tcp("127.0.0.1", server_.Port(0)));
    ASSERT_TRUE(ctx_);
    modbus_set_slave(ctx_.get(), 1);
    modbus_set_response_timeout(ctx_.get(), 2, 0);
    // An exception reply is shorter than the answer libmodbus waits for; it
    // gives up on the missing bytes after the byte timeout (500 ms unless set).
    modbus_set_byte_timeout(ctx_.get(), 0, 50'000);
    ASSERT_EQ(modbus_connect(ctx_.get()), 0) << modbus_strerror(errno);
  }
  void TearDown() override {
    // ctx_ is null when modbus_new_tcp failed. The Free deleter then releases the context after
    // this close.
    if (ctx_) modbus_close(ctx_.get());
  }

  // unique_ptr needs this deleter so the context is released with modbus_free and not with delete.
  struct Free {
    void operator()(modbus_t* ctx) const { modbus_free(ctx); }
  };
  std::shared_ptr<Station> station_;
  TcpServer server_;
  std::unique_ptr<modbus_t, Free> ctx_;
};

TEST_F(LibmodbusClientTest, ReadsInputAndHoldingRegisters) {
  uint16_t regs[9] = {};
  ASSERT_EQ(modbus_read_input_registers(ctx_.get(), 0x1110, 1, regs), 1) << modbus_strerror(errno);
  EXPECT_EQ(regs[0], 8);
  ASSERT_EQ(modbus_read_input_registers(ctx_.get(), 0x1113, 9, regs), 9) << modbus_strerror(errno);
  EXPECT_EQ(regs[0], 0x3301);
  EXPECT_EQ(regs[8], 0x4102);

  // Each register takes its low byte from the earlier image byte. Slot 5's first byte 0x34 lands
  // in the high half of register 1, giving 0x3400, and the next register pairs 0x12 (low) with
  // 0x78 (high).
  station_->SetFixedInputs(5, {0x34, 0x12, 0x78, 0x56});
  ASSERT_EQ(modbus_read_input_registers(ctx_.get(), 0x0001, 3, regs), 3);
  EXPECT_EQ(regs[0], 0x3400);
  EXPECT_EQ(regs[1], 0x7812);

  ASSERT_EQ(modbus_read_input_registers(ctx_.get(), 0x2811, 2, regs), 2);
  EXPECT_EQ(regs[1], 0x03E8);

  ASSERT_EQ(modbus_read_registers(ctx_.get(), 0x0800, 3, regs), 3);
  EXPECT_EQ(regs[0], 0);

  // An exception reaches libmodbus as its own error number.
  EXPECT_EQ(modbus_read_input_registers(ctx_.get(), 0x3000, 1, regs), -1);
  // Nothing answers at 0x3000, so the station replies with an exception that libmodbus reports as
  // an illegal data address.
  EXPECT_EQ(errno, EMBXILADD);
}

TEST_F(LibmodbusClientTest, WritesCoilsAndRegisters) {
  // Slot 7's eight outputs start at coil 0x1008.
  const uint8_t bits[8] = {1, 0, 1, 0, 0, 1, 0, 1};
  // The first coil is the lowest bit of the output byte: bits 1,0,1,0,0,1,0,1 read from bit 0
  // upward give 0xA5.
  ASSERT_EQ(modbus_write_bits(ctx_.get(), 0x1008, 8, bits), 8) << modbus_strerror(errno);
  EXPECT_EQ(station_->Outputs(7), (Bytes{0xA5}));
  uint16_t regs[3] = {};
  ASSERT_EQ(modbus_read_registers(ctx_.get(), 0x0800, 1, regs), 1);
  // The same byte sits in the high half of holding register 0x0800, so it reads back as 0xA500.
  EXPECT_EQ(regs[0], 0xA500);
  uint8_t back[8] = {};
  ASSERT_EQ(modbus_read_bits(ctx_.get(), 0x1008, 8, back), 8);
  EXPECT_EQ(Bytes(back, back + 8), Bytes(bits, bits + 8));

  const uint16_t values[2] = {0x1234, 0x5678};
  ASSERT_EQ(modbus_write_registers(ctx_.get(), 0x0801, 2, values), 2) << modbus_strerror(errno);
  // Registers are stored low byte first, so 0x1234, 0x5678 become slot 8's bytes 34 12 78 56.
  EXPECT_EQ(station_->Outputs(8), (Bytes{0x34, 0x12, 0x78, 0x56}));

  // A write at 0x111A is kept as a command word. 0x2011 stores slot 1's parameters, again low byte
  // first (0xBEEF gives EF BE).
  ASSERT_EQ(modbus_write_registers(ctx_.get(), 0x111A, 1, values), 1);
  EXPECT_EQ(station_->Commands(), (std::vector<uint16_t>{0x1234}));
  ASSERT_EQ(modbus_write_register(ctx_.get(), 0x2011, 0xBEEF), 1);
  EXPECT_EQ(station_->Parameters(1), (Bytes{0xEF, 0xBE}));

  // 0x1110 reads fine as an input register but refuses a write with an illegal address.
  EXPECT_EQ(modbus_write_registers(ctx_.get(), 0x1110, 1, values), -1);
  EXPECT_EQ(errno, EMBXILADD);

  // The oldest record is this test's first request, the coil write: function 15 with its eight
  // bits packed into the one byte 0xA5.
  std::vector<RequestRecord> log = station_->RequestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().function, 15);
  EXPECT_EQ(log.front().address, 0x1008);
  EXPECT_EQ(log.front().quantity, 8);
  EXPECT_EQ(log.front().data, (Bytes{0xA5}));
}

}  // namespace
}  // namespace stationsim::test
