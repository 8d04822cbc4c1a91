// Channel and device property texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "messages.h"
#include "settings.h"

namespace tidewire {
namespace {

using kestrion::StrFormat;

// Collects the parser's log lines in order. Every line must arrive with kLogError, so a line
// logged under any other category fails the current case.
struct Recorder {
  std::vector<std::string> lines;
  // The callback keeps a pointer to this Recorder, so the Recorder must outlive every call made
  // through it. Each case below builds its own Recorder, which also keeps one case's lines out of
  // the next.
  LogFn fn() {
    return [this](int category, const std::string& line) {
      EXPECT_EQ(category, kLogError);
      lines.push_back(line);
    };
  }
};

TEST(ChannelProperty, NetworkFields) {
  struct Case {
    std::string property;
    int result;
    BusType bus;
    TcpSetting expected;  // compared field by field below
    std::vector<std::string> log;
  };
  // Builds an expected TcpSetting from the eight values, in the order the property text lists
  // them. socket_type is left alone here and is checked on its own against kStreamSocket.
  auto tcp = [](std::string address, int port, int timeout, int local_port, int count, int reconnect,
                int further, int connection_type) {
    TcpSetting t;
    t.device_address = std::move(address);
    t.port = port;
    t.response_timeout_ms = timeout;
    t.local_port = local_port;
    t.count = count;
    t.reconnect_period_s = reconnect;
    t.further = further;
    t.connection_type = connection_type;
    return t;
  };
  // None of these values is a default (502, 250, 4322, 5, 10, 0). A refused text that leaves the
  // setting alone therefore cannot pass for one that resets it.
  const TcpSetting untouched = tcp("192.0.2.99", 1, 2, 3, 4, 5, 6, 1);
  // Blank fields take the defaults, and an empty address gives 127.0.0.1. UDP sets connection_type
  // 1, spaces around a field are trimmed, and an eighth field is ignored. A non-number is logged
  // with its 1-based field number and replaced by the default; for example "50x2" in field 2
  // becomes 502.
  const Case cases[] = {
      {"tcp\t10.0.0.5,,,,,,", 1, BusType::Tcp, tcp("10.0.0.5", 502, 250, 4322, 5, 10, 0, 0), {}},
      {"UDP\t10.0.0.6,1502,300,4000,7,3,9", 1, BusType::Udp,
       tcp("10.0.0.6", 1502, 300, 4000, 7, 3, 9, 1), {}},
      {"Tcp\t 10.0.0.7 , 503 ,,,,,,extra", 1, BusType::Tcp, tcp("10.0.0.7", 503, 250, 4322, 5, 10, 0, 0),
       {}},
      {"TCP\t,,,,,,", 1, BusType::Tcp, tcp("127.0.0.1", 502, 250, 4322, 5, 10, 0, 0), {}},
      {"TCP\t10.0.0.8,50x2,abc,,,ten,", 1, BusType::Tcp, tcp("10.0.0.8", 502, 250, 4322, 5, 10, 0, 0),
       {StrFormat(msg::kNotANumber, "TcpCommSetting", 2, "50x2", 502),
        StrFormat(msg::kNotANumber, "TcpCommSetting", 3, "abc", 250),
        StrFormat(msg::kNotANumber, "TcpCommSetting", 6, "ten", 10)}},
      // Too few fields: refused, settings kept, but the bus type is already set.
      {"UDP\t10.0.0.5,502", 0, BusType::Udp, untouched,
       {StrFormat(msg::kTcpParamCount, "10.0.0.5,502")}},
      {"CAN\t10.0.0.5,,,,,,", 0, BusType::Rs485, untouched,
       {StrFormat(msg::kInvalidBusType, "CAN")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    Recorder log;
    // Starting from Rs485 shows that an unknown bus name such as CAN leaves the bus untouched. A
    // valid name with too few fields has already changed it.
    BusType bus = BusType::Rs485;
    TcpSetting got = untouched;
    SerialSetting serial;
    EXPECT_EQ(ParseChannelProperty(c.property, bus, got, serial, log.fn()), c.result);
    EXPECT_EQ(bus, c.bus);
    EXPECT_EQ(got.device_address, c.expected.device_address);
    EXPECT_EQ(got.port, c.expected.port);
    EXPECT_EQ(got.response_timeout_ms, c.expected.response_timeout_ms);
    EXPECT_EQ(got.local_port, c.expected.local_port);
    EXPECT_EQ(got.count, c.expected.count);
    EXPECT_EQ(got.reconnect_period_s, c.expected.reconnect_period_s);
    EXPECT_EQ(got.further, c.expected.further);
    EXPECT_EQ(got.connection_type, c.expected.connection_type);
    // The socket type stays a stream socket even for UDP texts, which differ only in
    // connection_type.
    EXPECT_EQ(got.socket_type, kStreamSocket);
    EXPECT_EQ(log.lines, c.log);
  }
}

TEST(ChannelProperty, SerialFields) {
  struct Case {
    std::string property;
    int result;
    BusType bus;
    int com, baud, data_bits, parity, stop_bits, timeout;
    size_t log_lines;
  };
  // Blank fields give port 1, 9600 baud, 8 data bits, parity 0, stop code 0 and 500 ms. Parity
  // names match regardless of case or surrounding spaces: NOPARITY, ODDPARITY, EVENPARITY,
  // MARKPARITY and SPACEPARITY give 0 to 4, and an unknown name gives 0 without a log line. Stop
  // bits 2 give 2, while 0, 1, 3, 1.5 and 1.6 all give 0. A non-number port such as COM2 falls
  // back to 1 and is logged.
  const Case cases[] = {
      {"rs485\t3,19200,7, EVENPARITY,2,1000", 1, BusType::Rs485, 3, 19200, 7, 2, 2, 1000, 0},
      {"RS232C\t,,,,,", 1, BusType::Rs232c, 1, 9600, 8, 0, 0, 500, 0},
      {"RS422\t2,38400,8,oddparity,1,200", 1, BusType::Rs422, 2, 38400, 8, 1, 0, 200, 0},
      {"RS422\t2,38400,8,SOMEPARITY,3,200", 1, BusType::Rs422, 2, 38400, 8, 0, 0, 200, 0},
      {"RS232C\tCOM2,9600,8,NOPARITY,0,500", 1, BusType::Rs232c, 1, 9600, 8, 0, 0, 500, 1},
      {"RS485\t 4 , 57600 ,8, MARKPARITY ,1.5, 300 ", 1, BusType::Rs485, 4, 57600, 8, 3, 0, 300, 1},
      {"RS485\t4,57600,8,SPACEPARITY,1.6,300", 1, BusType::Rs485, 4, 57600, 8, 4, 0, 300, 1},
      {"RS232C\t1,9600,8,NOPARITY,0", 0, BusType::Rs232c, 9, 9, 9, 9, 9, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    Recorder log;
    BusType bus = BusType::Offline;
    TcpSetting tcp;
    // Pre-filled so that the refused five-field text is seen to leave the checked fields at 9, and
    // the blank row is seen to overwrite them. In the refused row the bus is still set to Rs232c.
    SerialSetting s{1, 9, 9, 9, 9, 9, 9, 500};
    EXPECT_EQ(ParseChannelProperty(c.property, bus, tcp, s, log.fn()), c.result);
    EXPECT_EQ(bus, c.bus);
    EXPECT_EQ(s.com_port, c.com);
    EXPECT_EQ(s.baud_rate, c.baud);
    EXPECT_EQ(s.data_bits, c.data_bits);
    EXPECT_EQ(s.parity, c.parity);
    EXPECT_EQ(s.stop_bits, c.stop_bits);
    EXPECT_EQ(s.response_timeout_ms, c.timeout);
    EXPECT_EQ(log.lines.size(), c.log_lines);
  }
  // A two-field serial text is refused with kSerialParamCount. A bare "offline" with no tab is
  // accepted and moves the bus off its earlier Tcp.
  Recorder log;
  BusType bus = BusType::Tcp;
  TcpSetting tcp;
  SerialSetting serial;
  EXPECT_EQ(ParseChannelProperty("RS485\t1,9600", bus, tcp, serial, log.fn()), 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{StrFormat(msg::kSerialParamCount, "1,9600")});
  EXPECT_EQ(ParseChannelProperty("offline", bus, tcp, serial, log.fn()), 1);
  EXPECT_EQ(bus, BusType::Offline);
}

TEST(DeviceProperty, PeriodAndAddressing) {
  struct Case {
    std::string property;
    int ticks;
    int result;  // of the addressing part
    uint16_t comm_id;
    uint16_t node;
    std::vector<std::string> log;
  };
  // The period is the text before the tab, turned into 10 ms ticks with a floor of one: 1000 gives
  // 100, while 5 and 0 give 1. A non-number period, and also 70000, is logged and becomes 500,
  // that is 50 ticks. Anything after a comma in the period is ignored. The comm id is hex with or
  // without 0x (0x3540 = 13632). A bad comm id or node is logged and set to 0 or 1 without
  // refusing. An empty comm id or a missing node refuses.
  const Case cases[] = {
      {"1000\t0x3540,1", 100, 1, 13632, 1, {}},
      {"500\t3540,7", 50, 1, 0x3540, 7, {}},
      {"5\t3540,1", 1, 1, 0x3540, 1, {}},  // below 10 ms: one tick
      {"0\t3540,1", 1, 1, 0x3540, 1, {}},
      {"1000,99\t 0X3540 , 3 ,x", 100, 1, 0x3540, 3, {}},
      {"fast\t3540,1", 50, 1, 0x3540, 1, {StrFormat(msg::kNotANumber, "Device property", 1, "fast", 500)}},
      {"70000\t3540,1", 50, 1, 0x3540, 1,
       {StrFormat(msg::kNotANumber, "Device property", 1, "70000", 500)}},
      {"1000\tzz,one", 100, 1, 0, 1,
       {StrFormat(msg::kNotANumber, "Device property", 2, "zz", 0),
        StrFormat(msg::kNotANumber, "Device property", 3, "one", 1)}},
      {"1000\t,1", 100, 0, 0, 1, {msg::kEmptyCommId}},
      {"1000\t3540", 100, 0, 0, 1, {StrFormat(msg::kInvalidDeviceParam, "3540")}},
      {"1000", 100, 0, 0, 1, {StrFormat(msg::kInvalidDeviceParam, "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    Recorder log;
    const DeviceProperty split = SplitDeviceProperty(c.property, log.fn());
    EXPECT_EQ(PeriodTicks(split.period_ms), c.ticks);
    DeviceAddressing addressing;
    EXPECT_EQ(ParseDeviceAddressing(split.remainder, addressing, log.fn()), c.result);
    EXPECT_EQ(addressing.comm_id, c.comm_id);
    EXPECT_EQ(addressing.node, c.node);
    EXPECT_EQ(log.lines, c.log);
  }
}

TEST(DeviceProperty, TripledPeriodSaturates) {
  // Multiplies by three and clamps at 0xFFFF. 6553 gives 19659, while 30000 would give 90000 and
  // is held at 65535.
  EXPECT_EQ(TripledPeriod(100), 300);
  EXPECT_EQ(TripledPeriod(6553), 19659);
  EXPECT_EQ(TripledPeriod(30000), 0xFFFF);
}

}  // namespace
}  // namespace tidewire
