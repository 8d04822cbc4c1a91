// The Modbus messenger's model: the checks in their order, the requests on the
// wire, the display formats and the built-in message files; and one send to a
// simulated station over a real socket.
#include "messenger.h"

#include <gtest/gtest.h>

#include "core/hex.h"
#include "in_process_transport.h"
#include "station_fixture.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"

namespace tidewire {
namespace {

MessengerForm Tcp(int function_index, std::string address, std::string quantity, std::string data = "") {
  MessengerForm f;
  f.protocol = MessengerProtocol::Tcp;
  f.ip_address = "127.0.0.1";
  f.slave_id = "1";
  f.function_index = function_index;
  f.address = std::move(address);
  f.quantity = std::move(quantity);
  f.send_data = std::move(data);
  return f;
}

// Function indexes in the list.
constexpr int kFc1 = 0, kFc3 = 2, kFc4 = 3, kFc5 = 4, kFc6 = 5, kFc8 = 6, kFc15 = 7, kFc16 = 8;

// An empty text means the form was accepted, so comparing with "" asserts acceptance and prints
// the refusal when it fails.
std::string RefusalOf(const MessengerForm& form) {
  const MessengerCheck check = BuildMessengerRequest(form);
  return check.refusal ? check.refusal->text : "";
}

// Each case starts from an accepted FC4 form, breaks one or two fields and expects a refusal that
// names the field to focus. Cases with two faults fix the order of the checks: "no slave id before
// no address" empties both and expects the slave ID text, and "no quantity before a bad slave id"
// shows that an empty quantity is reported before a slave ID that is not a number.
TEST(MessengerChecks, RefusalsComeInTheWindowsOrderWithTheirField) {
  struct Case {
    const char* name;
    std::function<void(MessengerForm&)> edit;
    std::string text;
    MessengerField field;
  };
  // The limits depend on protocol and function: slave ID below 256 on TCP but below 248 on RTU,
  // quantity below 126 for FC4, 2001 for FC1, 1969 for FC15 and 124 for FC16. Ten FC15 coils take
  // two bytes, so "FF" is too short and "0003FF" too long, while "3FF" passes in the next test.
  // FC5 and FC6 share the length refusal, and FC5 refuses a four-digit value such as 1234 with its
  // own text.
  const Case cases[] = {
      {"RTU without port", [](MessengerForm& f) { f.protocol = MessengerProtocol::Rtu; f.slave_id = ""; },
       msgr::kFillComPort, MessengerField::ComPort},
      {"RTU port text", [](MessengerForm& f) { f.protocol = MessengerProtocol::Rtu; f.com_port = "COM1"; },
       msgr::kComPortInteger, MessengerField::ComPort},
      {"bad address", [](MessengerForm& f) { f.ip_address = "10.0.0"; f.slave_id = ""; }, msgr::kBadIpAddress,
       MessengerField::IpAddress},
      {"octet above 255", [](MessengerForm& f) { f.ip_address = "10.0.0.256"; }, msgr::kBadIpAddress,
       MessengerField::IpAddress},
      {"port 0", [](MessengerForm& f) { f.ip_address = "10.0.0.1:0"; }, msgr::kBadIpAddress, MessengerField::IpAddress},
      {"no slave id before no address", [](MessengerForm& f) { f.slave_id = ""; f.address = ""; },
       msgr::kFillSlaveId, MessengerField::SlaveId},
      {"no address", [](MessengerForm& f) { f.address = " "; }, msgr::kFillAddress, MessengerField::Address},
      {"no quantity before a bad slave id", [](MessengerForm& f) { f.quantity = ""; f.slave_id = "x"; },
       msgr::kFillQuantity, MessengerField::Quantity},
      {"slave id text", [](MessengerForm& f) { f.slave_id = "1a"; }, msgr::kSlaveIdInteger, MessengerField::SlaveId},
      {"slave id -1", [](MessengerForm& f) { f.slave_id = "-1"; }, msgr::kSlaveIdNegative, MessengerField::SlaveId},
      {"slave id 256 on TCP", [](MessengerForm& f) { f.slave_id = "256"; }, "Slave ID must be less than 256.",
       MessengerField::SlaveId},
      {"slave id 248 on RTU", [](MessengerForm& f) { f.protocol = MessengerProtocol::Rtu; f.com_port = "1"; f.slave_id = "248"; },
       "Slave ID must be less than 248.", MessengerField::SlaveId},
      {"address not hex", [](MessengerForm& f) { f.address = "11G0"; }, msgr::kAddressHex, MessengerField::Address},
      {"address above FFFF", [](MessengerForm& f) { f.address = "10000"; }, msgr::kAddressTooLarge,
       MessengerField::Address},
      {"quantity text", [](MessengerForm& f) { f.quantity = "1.5"; }, msgr::kQuantityInteger, MessengerField::Quantity},
      {"quantity 0", [](MessengerForm& f) { f.quantity = "0"; }, msgr::kQuantityTooSmall, MessengerField::Quantity},
      {"FC4 quantity 126", [](MessengerForm& f) { f.quantity = "126"; }, "Quantity must be less than 126.",
       MessengerField::Quantity},
      {"FC1 quantity 2001", [](MessengerForm& f) { f.function_index = kFc1; f.quantity = "2001"; },
       "Quantity must be less than 2001.", MessengerField::Quantity},
      {"FC15 quantity 1969", [](MessengerForm& f) { f.function_index = kFc15; f.quantity = "1969"; },
       "Quantity must be less than 1969.", MessengerField::Quantity},
      {"FC16 quantity 124", [](MessengerForm& f) { f.function_index = kFc16; f.quantity = "124"; },
       "Quantity must be less than 124.", MessengerField::Quantity},
      {"FC5 1234", [](MessengerForm& f) { f.function_index = kFc5; f.send_data = "1234"; }, msgr::kFc5Value,
       MessengerField::SendData},
      {"FC5 FF", [](MessengerForm& f) { f.function_index = kFc5; f.send_data = "FF"; }, msgr::kFc5Length,
       MessengerField::SendData},
      {"FC6 six digits", [](MessengerForm& f) { f.function_index = kFc6; f.send_data = "123456"; }, msgr::kFc5Length,
       MessengerField::SendData},
      {"FC15 q10 with 2 digits", [](MessengerForm& f) { f.function_index = kFc15; f.quantity = "10"; f.send_data = "FF"; },
       msgr::kDataMismatch, MessengerField::SendData},
      {"FC15 q10 with 6 digits", [](MessengerForm& f) { f.function_index = kFc15; f.quantity = "10"; f.send_data = "0003FF"; },
       msgr::kDataMismatch, MessengerField::SendData},
      {"FC16 q2 with 4 digits", [](MessengerForm& f) { f.function_index = kFc16; f.quantity = "2"; f.send_data = "1234"; },
       msgr::kDataMismatch, MessengerField::SendData},
      {"data not hex", [](MessengerForm& f) { f.function_index = kFc8; f.send_data = "12Z4"; }, msgr::kDataHex,
       MessengerField::SendData},
      {"FC8 data beyond the send area", [](MessengerForm& f) { f.function_index = kFc8; f.send_data = std::string(258, 'A'); },
       "The length of send data must be less than 257 character.", MessengerField::SendData},
  };
  // SCOPED_TRACE names the failing case, since one loop checks them all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessengerForm form = Tcp(kFc4, "1110", "1");
    c.edit(form);
    const MessengerCheck check = BuildMessengerRequest(form);
    // ASSERT rather than EXPECT, because the lines below dereference refusal.
    ASSERT_TRUE(check.refusal.has_value());
    EXPECT_FALSE(check.request.has_value());
    EXPECT_EQ(check.refusal->text, c.text);
    EXPECT_EQ(check.refusal->field, c.field);
  }
}

TEST(MessengerChecks, AcceptedEdgesOfTheRanges) {
  // 125 registers is the largest FC4 quantity; expected_bytes 250 is those 125 registers at two
  // bytes each.
  MessengerForm zero = Tcp(kFc4, "0", "125");
  // Slave ID 0 is accepted and sent as unit 0, not replaced by a default.
  zero.slave_id = "0";
  const MessengerCheck check = BuildMessengerRequest(zero);
  ASSERT_TRUE(check.request.has_value()) << check.refusal->text;
  EXPECT_EQ(check.request->unit, 0);   // slave ID 0 is sent
  EXPECT_EQ(check.request->expected_bytes, 250u);
  // Eight digits whose value is FFFF pass, so the address limit goes by value, not by digit count.
  EXPECT_EQ(RefusalOf(Tcp(kFc4, "0000FFFF", "1")), "");   // leading zeros
  // Three digits for ten coils pass: the data is taken as if a leading 0 made it "03FF".
  EXPECT_EQ(RefusalOf(Tcp(kFc15, "0", "10", "3FF")), "");   // odd digits: a leading 0
  // Lowercase hex and an empty quantity are both accepted for FC5.
  EXPECT_EQ(RefusalOf(Tcp(kFc5, "0", "", "ff00")), "");
  EXPECT_EQ(RefusalOf(Tcp(kFc5, "0", "", "00 00")), "");   // blanks removed
  // An address with ":port" yields the device address and port separately; without it the port is
  // 502, the Modbus TCP port.
  MessengerForm port = Tcp(kFc3, "0", "1");
  port.ip_address = "192.168.0.7:1502";
  const MessengerCheck with_port = BuildMessengerRequest(port);
  ASSERT_TRUE(with_port.request.has_value());
  EXPECT_EQ(with_port.request->tcp.device_address, "192.168.0.7");
  EXPECT_EQ(with_port.request->tcp.port, 1502);
  EXPECT_EQ(BuildMessengerRequest(Tcp(kFc3, "0", "1")).request->tcp.port, 502);
}

// A transport that keeps each request and answers as a station would, echoing
// the address and value of writes and returning counted data for reads.
class RecordingTransport : public Transport {
 public:
  // Holds a reference, so the vector must outlive the transport and every channel built on it.
  explicit RecordingTransport(std::vector<std::vector<uint8_t>>& requests) : requests_(requests) {}
  const char* Name() const override { return "Recording"; }
  // The comma expression sets the flag and then returns 1, the success code every method here
  // returns.
  int Open(OpenMode) override { return open_ = true, 1; }
  int Close() override { return open_ = false, 1; }
  bool IsOpen() const override { return open_; }
  // Answers by the function code in request[1]; request[0] is the unit, as requests arrive as unit
  // plus PDU.
  int Exchange(std::span<const uint8_t> request, size_t expected, std::vector<uint8_t>& reply) override {
    requests_.emplace_back(request.begin(), request.end());
    const uint8_t fc = request[1];
    if (fc >= 1 && fc <= 4) {
      // A read reply is unit, function, byte count and filler bytes whose values are their own
      // positions; for FC1 with ten coils expected is 5, so the count is 2 and the data is 03 04,
      // as the send test expects.
      reply = {request[0], fc, static_cast<uint8_t>(expected - 3)};
      for (size_t i = 3; i < expected; ++i) reply.push_back(static_cast<uint8_t>(i));
    } else if (fc == 8) {
      // FC8 replies echo the whole request.
      reply.assign(request.begin(), request.end());
    } else {
      // Writes get the first six request bytes back: unit, function, address and the quantity or
      // value, which is then what the display receives, 00 02 for FC16 with two registers and 12
      // 34 for FC6.
      reply.assign(request.begin(), request.begin() + 6);
    }
    return 1;
  }
  ReconnectRule Reconnection() const override { return {}; }
  std::string ErrorText(int) const override { return "error"; }

 private:
  std::vector<std::vector<uint8_t>>& requests_;
  bool open_ = false;
};

// A sender whose channels keep every request in requests.
MessengerSender RecordingSender(std::vector<std::vector<uint8_t>>& requests,
                                std::function<void(int ms)> wait = nullptr) {
  // Every channel the sender asks for gets a fresh RecordingTransport over the same vector,
  // whatever the ChannelRequest holds; requests is captured by reference and must outlive the
  // sender, and wait is passed to the sender unchanged.
  return MessengerSender(
      [&requests](const ChannelRequest&, LogFn log, MonoClock& clock) {
        return std::make_unique<ModbusChannel>(std::make_unique<RecordingTransport>(requests), log, clock);
      },
      SteadyClock(), std::move(wait));
}

// Sends each accepted form once through a recording channel and checks the bytes on the wire and
// the bytes given to the display.
TEST(MessengerSend, RequestsOnTheWireAndTheResponseBytes) {
  struct Case {
    const char* name;
    MessengerForm form;
    const char* wire;       // unit + PDU
    const char* response;   // data bytes handed to the display
  };
  // Send data is entered with its last value on the left: FC16 "12345678" goes out as 56 78 12 34,
  // and FC15 "03FF" as FF 03, so the rightmost digits are value zero.
  const Case cases[] = {
      {"FC6", Tcp(kFc6, "1000", "", "1234"), "01 06 10 00 12 34", "12 34"},
      {"FC16 rightmost first", Tcp(kFc16, "2", "2", "12345678"), "01 10 00 02 00 02 04 56 78 12 34", "00 02"},
      {"FC8 restart", Tcp(kFc8, "0001", "", "0000"), "01 08 00 01 00 00", "00 00"},
      {"FC15 ten coils", Tcp(kFc15, "0", "10", "03FF"), "01 0F 00 00 00 0A 02 FF 03", "00 0A"},
      {"FC5 on", Tcp(kFc5, "3", "", "FF00"), "01 05 00 03 FF 00", "FF 00"},
      {"FC1 ten coils", Tcp(kFc1, "10", "10"), "01 01 00 10 00 0A", "03 04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<uint8_t>> requests;
    int waited = 0;
    MessengerSender sender = RecordingSender(requests, [&](int ms) { waited += ms; });
    const MessengerCheck check = BuildMessengerRequest(c.form);
    ASSERT_TRUE(check.request.has_value()) << check.refusal->text;
    const MessengerResult result = sender.Send(*check.request);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.log_line, msgr::kSuccess);
    // Each send adds up to 500 ms through the wait function, even though the recording transport
    // answers at once.
    EXPECT_EQ(waited, 500);
    ASSERT_EQ(requests.size(), 1u);
    // The one recorded request shows that a send makes exactly one exchange.
    EXPECT_EQ(kestrion::BytesToHex(requests[0], " "), c.wire);
    EXPECT_EQ(kestrion::BytesToHex(result.response, " "), c.response);
  }
}

// SendDataFromValues turns a comma-separated list in wire order into send data that
// BuildMessengerRequest reverses back to that order on the wire: "1,0x1234" goes out as 00 01 12
// 34.
TEST(MessengerSend, ValuesInWireOrderBecomeTheSendData) {
  struct Case {
    int function_index;
    const char* quantity;
    const char* values;
    const char* wire;  // unit + PDU; empty when the values are refused
  };
  // Values may be decimal or 0x hex with blanks around them, and FC5 maps 1 to FF 00 and 0 to 00
  // 00. For FC15 the first value is coil 0, the lowest bit of the first byte: 1,0,1,1,0,0,0,0
  // gives 0x0D and the last two, 0,1, give 0x02. Values above 65535, negative or fractional
  // values, empty items, coil values other than 0 or 1, a second FC5 value and values for FC4 are
  // refused.
  const Case cases[] = {
      {kFc16, "2", "1,0x1234", "01 10 00 00 00 02 04 00 01 12 34"},
      {kFc16, "3", " 65535 , 0 ,0xabcd", "01 10 00 00 00 03 06 FF FF 00 00 AB CD"},
      {kFc6, "", "256", "01 06 00 00 01 00"},
      {kFc5, "", "1", "01 05 00 00 FF 00"},
      {kFc5, "", "0", "01 05 00 00 00 00"},
      {kFc15, "10", "1,0,1,1,0,0,0,0,0,1", "01 0F 00 00 00 0A 02 0D 02"},
      {kFc16, "1", "65536", ""},
      {kFc16, "1", "-1", ""},
      {kFc16, "1", "1.5", ""},
      {kFc16, "2", "1,,2", ""},
      {kFc15, "1", "2", ""},
      {kFc5, "", "1,1", ""},
      {kFc4, "1", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kMessengerFunctions[c.function_index].text) + " " + c.values);
    const std::optional<std::string> data = SendDataFromValues(c.function_index, c.values);
    if (std::string(c.wire).empty()) {
      // The streamed data is only evaluated when the expectation fails, that is, when data holds a
      // value.
      EXPECT_FALSE(data.has_value()) << *data;
      continue;
    }
    ASSERT_TRUE(data.has_value());
    // Address 0 for all cases, hence the 00 00 after the function code on the wire.
    const MessengerCheck check = BuildMessengerRequest(Tcp(c.function_index, "0", c.quantity, *data));
    ASSERT_TRUE(check.request.has_value()) << check.refusal->text;
    std::vector<std::vector<uint8_t>> requests;
    MessengerSender sender = RecordingSender(requests);
    ASSERT_EQ(sender.Send(*check.request).code, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(kestrion::BytesToHex(requests[0], " "), c.wire);
  }
}

// ParseCountedQuantity reads "[hex register]+count" with blanks allowed, and the "+count" part is
// optional with 0 added. A plain number, a minus, a five-digit register, empty brackets, a count
// that is not a number and a missing "[" are refused.
TEST(MessengerBuiltIn, CountedQuantities) {
  struct Case {
    const char* text;
    std::optional<CountedQuantity> counted;
  };
  const Case cases[] = {
      {"[1110]+1", CountedQuantity{0x1110, 1}},
      {" [ 1110 ] + 2 ", CountedQuantity{0x1110, 2}},
      {"[a]", CountedQuantity{0x000A, 0}},
      {"33", std::nullopt},
      {"[1110]-1", std::nullopt},
      {"[11100]+1", std::nullopt},
      {"[]+1", std::nullopt},
      {"[1110]+x", std::nullopt},
      {"1110]+1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CountedQuantity> parsed = ParseCountedQuantity(c.text);
    // Presence is compared first; the fields only when both sides hold a value.
    ASSERT_EQ(parsed.has_value(), c.counted.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->count_register, c.counted->count_register);
    EXPECT_EQ(parsed->add, c.counted->add);
  }
}

// Every shipped message is answered by a station that addresses its registers
// by block, whatever its number of slots.
TEST(MessengerBuiltIn, ShippedMessagesAreAnsweredByAStation) {
  // LoadBuiltInMessages takes a file path; the macro names the message file shipped with the
  // driver.
  const std::optional<std::vector<BuiltInMessage>> shipped = LoadBuiltInMessages(KESTRION_SHIPPED_MESSAGES);
  ASSERT_TRUE(shipped.has_value());
  ASSERT_FALSE(shipped->empty());
  // Stations with none, some and many modules, so quantities read from the station differ.
  for (size_t modules : {0u, 3u, 40u}) {
    SCOPED_TRACE(modules);
    stationsim::StationConfig config;
    config.adapter_model = "ZX-3140";
    config.product_code = 0x3140;
    for (size_t i = 0; i < modules; ++i) config.modules.push_back(test::SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0));
    auto station = stationsim::Station::Create(config);
    ASSERT_TRUE(station);
    auto link = std::make_shared<test::InProcessLink>();
    link->AddStation(station);
    MessengerSender sender(test::InProcessChannels(link), SteadyClock(), nullptr);
    for (const BuiltInMessage& m : *shipped) {
      SCOPED_TRACE(m.name);
      MessengerForm form = Tcp(m.function_index, m.address, m.quantity, m.send_data);
      // Asks the station for a "[register]+n" quantity; a value comes back only on failure, and on
      // success the form carries the numeric quantity, as the 1113 check below shows.
      const std::optional<MessengerResult> count_failed = ResolveCountedQuantity(form, sender);
      ASSERT_FALSE(count_failed.has_value()) << count_failed->log_line;
      const MessengerCheck check = BuildMessengerRequest(form);
      ASSERT_TRUE(check.request.has_value()) << check.refusal->text;
      const MessengerResult result = sender.Send(*check.request);
      EXPECT_EQ(result.log_line, msgr::kSuccess);
      // The message at 1113 reads one register more than there are modules, two bytes each.
      if (m.address == "1113") {
        EXPECT_EQ(check.request->quantity, modules + 1);
        EXPECT_EQ(result.response.size(), 2 * (modules + 1));
      }
    }
  }
}

// FormatResponse lists values with value zero, the first on the wire, on the right, each after a
// blank. Without swap the whole byte string is reversed (12 34 41 FF shows as FF41 3412); with
// swap only the word order is (41FF 1234). trim keeps the first n wire bytes before that, and an
// odd last byte becomes a word with a zero high byte.
TEST(MessengerDisplay, FormatsShowValueZeroOnTheRight) {
  // Two registers as on the wire: 0x1234, 0x41FF.
  const std::vector<uint8_t> wire = {0x12, 0x34, 0x41, 0xFF};
  struct Case {
    DisplayFormat format;
    bool swap;
    int trim;
    const char* text;
  };
  // Worked values: WordSigned FF41 is -191; ByteBit with trim 1 keeps 0x12, 00010010; UInt32Abcd
  // with swap reads 0x123441FF = 305414655; Int32Dcba without swap reads 0xFF413412 = -12504046.
  // Ascii shows bytes that are not printable as dots.
  const Case cases[] = {
      {DisplayFormat::WordHex, true, 0, " 41FF 1234"},
      {DisplayFormat::WordHex, false, 0, " FF41 3412"},
      {DisplayFormat::WordUnsigned, true, 0, " 16895 4660"},
      {DisplayFormat::WordSigned, false, 0, " -191 13330"},
      {DisplayFormat::Ascii, true, 0, " A. .4"},
      {DisplayFormat::ByteHex, true, 0, " 41 FF 12 34"},
      {DisplayFormat::ByteHex, false, 3, " 41 34 12"},
      {DisplayFormat::ByteBit, true, 1, " 00010010"},
      {DisplayFormat::ByteDec, false, 2, " 52 18"},
      {DisplayFormat::WordHex, true, 3, " 0041 1234"},   // trimmed to an odd length
      {DisplayFormat::UInt32Abcd, true, 0, " 305414655"},
      {DisplayFormat::UInt32Cdab, false, 0, " 1107235380"},
      {DisplayFormat::Int32Dcba, false, 0, " -12504046"},
      {DisplayFormat::UInt32Badc, false, 0, " 873660225"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kDisplayFormatNames[static_cast<int>(c.format)]);
    EXPECT_EQ(FormatResponse(wire, c.format, c.swap, c.trim), c.text);
  }
  // 3F800000 is the float 1.0, shown without decimals; Cdab takes the second word first, so
  // 0000C020 reads as C0200000 = -2.5.
  EXPECT_EQ(FormatResponse({0x3F, 0x80, 0x00, 0x00}, DisplayFormat::Float32Abcd, false, 0), " 1");
  EXPECT_EQ(FormatResponse({0x00, 0x00, 0xC0, 0x20}, DisplayFormat::Float32Cdab, false, 0), " -2.5");
  // Three bytes hold no whole 32-bit value, so nothing is shown.
  EXPECT_EQ(FormatResponse({0x00, 0x00, 0xC0}, DisplayFormat::Float32Abcd, false, 0), "");   // no whole value
  // Format names are lowercase with hyphens; a name not in the list gives nullopt.
  EXPECT_EQ(DisplayFormatByName("float32-dcba"), DisplayFormat::Float32Dcba);
  EXPECT_EQ(DisplayFormatByName("word"), std::nullopt);
}

// ParseBuiltInMessages drops the blank line and the messages numbered 2 (function index 9), 3 (no
// name) and 4 (no address), leaving 1, 5, 6 and 7; CRLF and LF endings are both read.
TEST(MessengerBuiltIn, LinesTheWindowWouldNotListAreSkipped) {
  const std::string file =
      "1,Slot count,3,1110,1,,1,1,\r\n"
      "\r\n"
      "2,Index nine,9,1110,1,,0,,\n"
      "3,,3,1110,1,,0,,\n"
      "4,No address,3,,1,,0,,\n"
      "5,Restart,6,0001,,0000,4,0,2\n"
      "6,Slot count,3,1113,33,,7,,x\n"
      "7,Odd format,3,1113,1,,42\n";
  const std::vector<BuiltInMessage> messages = ParseBuiltInMessages(file);
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].name, "Slot count");
  EXPECT_EQ(messages[0].function_index, 3);
  // Format index 1 is WordUnsigned, 4 ByteHex and 7 Int32Abcd; an unknown index such as 42 falls
  // back to WordHex, a trim that is not a number, such as "x", becomes 0, and swap is "1" or "0".
  EXPECT_EQ(messages[0].format, DisplayFormat::WordUnsigned);
  EXPECT_TRUE(messages[0].swap_word);
  EXPECT_EQ(messages[1].name, "Restart");
  // Send data is the sixth field, kept as written.
  EXPECT_EQ(messages[1].send_data, "0000");
  EXPECT_EQ(messages[1].format, DisplayFormat::ByteHex);
  EXPECT_FALSE(messages[1].swap_word);
  EXPECT_EQ(messages[1].trim_length, 2);
  EXPECT_EQ(messages[2].name, "Slot count");   // listed again under the same name
  EXPECT_EQ(messages[2].format, DisplayFormat::Int32Abcd);
  EXPECT_EQ(messages[2].trim_length, 0);
  EXPECT_EQ(messages[3].format, DisplayFormat::WordHex);
  std::string reason;
  // A missing file gives nullopt, and reason receives the system's error text.
  EXPECT_FALSE(LoadBuiltInMessages("/nonexistent/messages.csv", &reason).has_value());
  EXPECT_EQ(reason, "No such file or directory");
}

// The FC4 request at 1110 over a real TCP socket to a simulated station; the station's request log
// shows it arrived as FC4.
TEST(MessengerStation, ReadsTheSlotCountOfASimulatedStation) {
  stationsim::StationConfig config;
  config.adapter_model = "ZX-3140";
  config.product_code = 0x3140;
  config.modules = {test::SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0), test::SimModule("ZX-2208", "SDO", "8", 0, 0, 1, 8),
                    test::SimModule("ZX-7001", "SPW", "A", 0, 0, 0, 0, 0, {}, false)};
  auto station = stationsim::Station::Create(config);
  stationsim::TcpServer server;
  // Port 0 lets the system choose a free port, read back through Port(0); an empty optional means
  // success.
  ASSERT_FALSE(server.AddStation(station, "127.0.0.1", 0).has_value());
  ASSERT_FALSE(server.Start().has_value());
  MessengerForm form = Tcp(kFc4, "1110", "1");
  form.ip_address = "127.0.0.1:" + std::to_string(server.Port(0));
  const MessengerCheck check = BuildMessengerRequest(form);
  ASSERT_TRUE(check.request.has_value());
  MessengerSender sender(SystemChannels(), SteadyClock(), nullptr);
  const MessengerResult result = sender.Send(*check.request);
  ASSERT_EQ(result.code, 1) << result.log_line;
  // The station has three modules, one with zero sizes, and counts all three.
  EXPECT_EQ(FormatResponse(result.response, DisplayFormat::WordUnsigned, true, 0), " 3");
  ASSERT_FALSE(station->RequestLog().empty());
  EXPECT_EQ(station->RequestLog().back().function, 4);
  server.Stop();

  // Nobody listens any more: the open fails with its line.
  const MessengerResult refused = sender.Send(*check.request);
  // Once the server is stopped the same send fails at the open, and the log line starts with the
  // open failure text; rfind at 0 tests that prefix.
  EXPECT_NE(refused.code, 1);
  EXPECT_EQ(refused.log_line.rfind(" Open connection is failed. Because ", 0), 0u) << refused.log_line;
}

}  // namespace
}  // namespace tidewire
