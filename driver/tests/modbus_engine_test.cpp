// The protocol engine against a scripted transport: the request bytes of every
// request kind, the validation of replies and what a bad reply does to the link.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages.h"
#include "modbus_channel.h"
#include "modbus_tcp.h"

namespace tidewire {
namespace {

using Bytes = std::vector<uint8_t>;

// Records each request and its expected length, then answers with the scripted reply and result or
// throws when asked; Close counts calls and leaves open unchanged.
class ScriptedTransport : public Transport {
 public:
  const char* Name() const override { return "Scripted"; }
  int Open(OpenMode) override {
    open = true;
    return 1;
  }
  int Close() override {
    ++closes;
    return 1;
  }
  bool IsOpen() const override { return open; }
  int Exchange(std::span<const uint8_t> request, size_t expected_length, std::vector<uint8_t>& reply) override {
    sent.emplace_back(request.begin(), request.end());
    expected_lengths.push_back(expected_length);
    if (throw_on_exchange) throw std::runtime_error("transfer failed");
    reply = next_reply;
    return next_result;
  }
  ReconnectRule Reconnection() const override { return {}; }
  std::string ErrorText(int code) const override { return "transport " + std::to_string(code); }

  std::vector<Bytes> sent;
  std::vector<size_t> expected_lengths;
  Bytes next_reply;
  int next_result = 1;
  int closes = 0;
  bool open = true;
  bool throw_on_exchange = false;
};

// One call, the reply it receives, and the result, bytes sent, bytes copied out and closes it must
// produce.
struct EngineCase {
  const char* name;
  std::function<int(ModbusChannel&, uint8_t* data)> call;
  Bytes reply;
  int expected;
  Bytes request;      // what must have been sent (unit + PDU)
  Bytes data;         // what the call must have copied out
  int closes;         // how often the connection was closed
};

// The channel owns the transport; transport_ is a raw pointer that stays valid as long as channel_
// lives.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    auto transport = std::make_unique<ScriptedTransport>();
    transport_ = transport.get();
    channel_ = std::make_unique<ModbusChannel>(std::move(transport), nullptr);
  }
  ScriptedTransport* transport_;
  std::unique_ptr<ModbusChannel> channel_;
};

// Unit 1, FC4, with room for two bytes per register.
auto ReadFc4(uint16_t address, uint16_t quantity) {
  return [=](ModbusChannel& c, uint8_t* d) {
    return c.Read(1, fc::kReadInputRegisters, address, quantity, d, quantity * 2u);
  };
}

// The results show how faults are treated: a reply from another unit (-8007) closes the
// connection, as does another function code for reads and Generic (-8009), while Modbus exceptions
// (-8000 minus the code) and replies of the wrong length (-8014) keep it. A read copies out only
// the bytes after the byte count.
TEST_F(EngineTest, RequestsAndReplies) {
  const Bytes write_data{0x01, 0x02, 0x03, 0x04};
  const Bytes coil_data{0xFF, 0x01};
  const Bytes value{0x12, 0x34};
  // EchoTest sends sub-function 0000 with AB CD and accepts any two bytes back; DiagCommand 0
  // sends sub-function 0001 and 1 sends 000A; a write answered only with its unit returns 0.
  const EngineCase cases[] = {
      {"read", ReadFc4(0x1113, 2), {1, 4, 4, 0x35, 0x40, 0x00, 0x01}, 1,
       {1, 4, 0x11, 0x13, 0x00, 0x02}, {0x35, 0x40, 0x00, 0x01}, 0},
      {"read from another unit", ReadFc4(0x1113, 2), {2, 4, 4, 0, 0, 0, 0}, -8007,
       {1, 4, 0x11, 0x13, 0x00, 0x02}, {}, 1},
      {"read answered by another function", ReadFc4(0, 1), {1, 3, 2, 0, 0}, -8009,
       {1, 4, 0, 0, 0, 1}, {}, 1},
      {"read exception keeps the connection", ReadFc4(0, 1), {1, 0x84, 0x02}, -8002,
       {1, 4, 0, 0, 0, 1}, {}, 0},
      {"read exception without its code", ReadFc4(0, 1), {1, 0x84}, -8014, {1, 4, 0, 0, 0, 1}, {}, 0},
      {"read one byte short", ReadFc4(0, 2), {1, 4, 4, 0, 1, 0}, -8014, {1, 4, 0, 0, 0, 2}, {}, 0},
      {"read one byte long", ReadFc4(0, 1), {1, 4, 2, 0, 1, 9}, -8014, {1, 4, 0, 0, 0, 1}, {}, 0},
      {"write",
       [&](ModbusChannel& c, uint8_t*) {
         return c.Write(1, fc::kWriteMultipleRegisters, 0x2811, 2, write_data.data(), 4);
       },
       {1, 16, 0x28, 0x11, 0, 2}, 1, {1, 16, 0x28, 0x11, 0, 2, 4, 1, 2, 3, 4}, {}, 0},
      {"write answered with the unit only",
       [&](ModbusChannel& c, uint8_t*) {
         return c.Write(1, fc::kWriteMultipleRegisters, 0x2811, 2, write_data.data(), 4);
       },
       {1}, 0, {1, 16, 0x28, 0x11, 0, 2, 4, 1, 2, 3, 4}, {}, 0},
      {"write exception",
       [&](ModbusChannel& c, uint8_t*) {
         return c.Write(1, fc::kWriteMultipleRegisters, 0x2811, 2, write_data.data(), 4);
       },
       {1, 0x90, 0x03}, -8003, {1, 16, 0x28, 0x11, 0, 2, 4, 1, 2, 3, 4}, {}, 0},
      {"echo accepts any two bytes", [](ModbusChannel& c, uint8_t*) { return c.EchoTest(1); },
       {1, 8, 0, 0, 0x12, 0x34}, 1, {1, 8, 0, 0, 0xAB, 0xCD}, {}, 0},
      {"echo from another unit", [](ModbusChannel& c, uint8_t*) { return c.EchoTest(1); },
       {5, 8, 0, 0, 0xAB, 0xCD}, -8007, {1, 8, 0, 0, 0xAB, 0xCD}, {}, 1},
      {"echo answered by another function keeps the connection",
       [](ModbusChannel& c, uint8_t*) { return c.EchoTest(1); }, {1, 7, 0, 0, 0xAB, 0xCD}, -8009,
       {1, 8, 0, 0, 0xAB, 0xCD}, {}, 0},
      {"restart communications", [](ModbusChannel& c, uint8_t*) { return c.DiagCommand(1, 0); },
       {1, 8, 0, 1, 0, 0}, 1, {1, 8, 0, 0x01, 0, 0}, {}, 0},
      {"clear counters", [](ModbusChannel& c, uint8_t*) { return c.DiagCommand(1, 1); },
       {1, 8, 0, 0x0A, 0, 0}, 1, {1, 8, 0, 0x0A, 0, 0}, {}, 0},
      {"diagnostic reply one byte short", [](ModbusChannel& c, uint8_t*) { return c.DiagCommand(1, 0); },
       {1, 8, 0, 1, 0}, -8014, {1, 8, 0, 0x01, 0, 0}, {}, 0},
      {"generic read",
       [](ModbusChannel& c, uint8_t* d) { return c.Generic(1, 3, 0x0800, 2, GenericMode::Header, d, 4, nullptr, 0); },
       {1, 3, 4, 0xA, 0xB, 0xC, 0xD}, 1, {1, 3, 0x08, 0x00, 0, 2}, {0xA, 0xB, 0xC, 0xD}, 0},
      {"generic read with a reply shorter than its data",
       [](ModbusChannel& c, uint8_t* d) { return c.Generic(1, 3, 0x0800, 2, GenericMode::Header, d, 4, nullptr, 0); },
       {1, 3, 2, 0xA, 0xB}, -8014, {1, 3, 0x08, 0x00, 0, 2}, {}, 0},
      {"generic single register",
       [&](ModbusChannel& c, uint8_t* d) { return c.Generic(1, 6, 5, 0, GenericMode::AddressAndData, d, 2, value.data(), 2); },
       {1, 6, 0, 5, 0x12, 0x34}, 1, {1, 6, 0, 5, 0x12, 0x34}, {0x12, 0x34}, 0},
      {"generic coils",
       [&](ModbusChannel& c, uint8_t* d) {
         // HeaderCountAndData sends quantity, byte count and data; the reply's echoed quantity, 00
         // 10, is what is copied out.
         return c.Generic(1, 15, 0x1000, 16, GenericMode::HeaderCountAndData, d, 2, coil_data.data(), 2);
       },
       {1, 15, 0x10, 0x00, 0, 16}, 1, {1, 15, 0x10, 0x00, 0, 16, 2, 0xFF, 0x01}, {0, 16}, 0},
      {"generic answered by another function",
       [](ModbusChannel& c, uint8_t* d) { return c.Generic(1, 3, 0, 1, GenericMode::Header, d, 2, nullptr, 0); },
       {1, 4, 2, 0, 0}, -8009, {1, 3, 0, 0, 0, 1}, {}, 1},
  };
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent bytes and closes are reset for each case; open and next_result carry over.
    transport_->sent.clear();
    transport_->closes = 0;
    transport_->next_reply = c.reply;
    // Sixteen zeroed bytes; only the first c.data.size() are compared, so an empty expectation
    // checks nothing.
    uint8_t data[16] = {};
    EXPECT_EQ(c.call(*channel_, data), c.expected);
    ASSERT_EQ(transport_->sent.size(), 1u);
    EXPECT_EQ(transport_->sent[0], c.request);
    EXPECT_EQ(Bytes(data, data + c.data.size()), c.data);
    EXPECT_EQ(transport_->closes, c.closes);
  }
}

// Exception codes 1 to 6 become -8001 to -8006, each with its own text.
TEST_F(EngineTest, ExceptionCodesGiveTheirResultsAndTexts) {
  const char* texts[] = {text::kIllegalFunction, text::kIllegalDataAddress, text::kIllegalDataValue,
                         text::kAdapterFailure,  text::kAcknowledge,        text::kAdapterBusy};
  for (uint8_t exception = 1; exception <= 6; ++exception) {
    SCOPED_TRACE(exception);
    transport_->next_reply = {1, 0x84, exception};
    uint8_t data[2];
    const int result = channel_->Read(1, 4, 0, 1, data, 2);
    EXPECT_EQ(result, -8000 - exception);
    EXPECT_EQ(channel_->ErrorText(result), texts[exception - 1]);
  }
  // Codes the engine does not know are the transport's.
  EXPECT_EQ(channel_->ErrorText(-8008), "transport -8008");
  EXPECT_EQ(channel_->ErrorText(-9103), "transport -9103");
}

// 124 registers exceed the FC16 limit of 123, so Write refuses before sending; DiagCommand with 2,
// beyond the two commands used above, returns 0, and the transport never sees either.
TEST_F(EngineTest, RefusesWithoutSendingWhatCannotBeSent) {
  const Bytes too_much(247, 0);
  EXPECT_EQ(channel_->Write(1, 16, 0, 124, too_much.data(), too_much.size()), code::kInvalidParameter);
  EXPECT_EQ(channel_->DiagCommand(1, 2), 0);
  EXPECT_TRUE(transport_->sent.empty());
}

TEST_F(EngineTest, TransportFailuresReachTheCaller) {
  uint8_t data[2];
  // A transport error code is passed through unchanged, and an exception thrown by Exchange
  // becomes kCommunicationException.
  transport_->next_result = code::kTimeout;
  EXPECT_EQ(channel_->Read(1, 4, 0, 1, data, 2), code::kTimeout);
  transport_->throw_on_exchange = true;
  EXPECT_EQ(channel_->Read(1, 4, 0, 1, data, 2), code::kCommunicationException);
  // The channel stays usable after a failure raised during a transfer.
  transport_->throw_on_exchange = false;
  transport_->next_result = 1;
  transport_->next_reply = {1, 4, 2, 0x12, 0x34};
  EXPECT_EQ(channel_->Read(1, 4, 0, 1, data, 2), 1);
  // What a normal reply to each kind of request is, for framings without a length.
  transport_->expected_lengths.clear();
  const uint8_t one[2] = {0, 1};
  uint8_t four[4];
  channel_->Read(1, 4, 0, 2, four, 4);
  channel_->Write(1, 16, 0, 1, one, 2);
  channel_->EchoTest(1);
  channel_->Generic(1, 6, 0, 0, GenericMode::AddressAndData, four, 2, one, 2);
  EXPECT_EQ(transport_->expected_lengths, (std::vector<size_t>{7, 6, 6, 6}));
}

// The ID never becomes 0 or 0xFFFF: after 0xFFFE it wraps to 1.
TEST(TransactionId, RunsFromOneToFFFEAndWraps) {
  EXPECT_EQ(TcpTransport::NextTransactionId(0), 1);
  EXPECT_EQ(TcpTransport::NextTransactionId(1), 2);
  EXPECT_EQ(TcpTransport::NextTransactionId(0xFFFD), 0xFFFE);
  EXPECT_EQ(TcpTransport::NextTransactionId(0xFFFE), 1);
}

}  // namespace
}  // namespace tidewire
