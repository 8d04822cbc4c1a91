// Channel and device settings and the property texts that set them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log_sink.h"

namespace tidewire {

enum class BusType : int { Tcp = 0, Udp = 1, Rs232c = 2, Rs422 = 3, Rs485 = 4, Offline = 5 };

inline bool IsNetworkBus(BusType bus) { return bus == BusType::Tcp || bus == BusType::Udp; }
inline bool IsSerialBus(BusType bus) {
  return bus == BusType::Rs232c || bus == BusType::Rs422 || bus == BusType::Rs485;
}

// Socket types in the numbering the settings use.
inline constexpr int kStreamSocket = 1;
inline constexpr int kDatagramSocket = 2;

struct TcpSetting {
  int unit_id = 1;
  std::string local_address;   // empty, "127.0.0.1" or "(null)": any address
  std::string device_address;  // address or host name of the adapter
  int port = 502;
  int response_timeout_ms = 250;
  int connection_type = 0;  // 0 from a "TCP" property, 1 from "UDP"
  // Both network bus types talk over a stream socket; datagrams are for the scan.
  int socket_type = kStreamSocket;
  int local_port = 4322;  // bound for datagram sockets only
  int count = 5;          // stored, not used by the channel
  int reconnect_period_s = 10;
  int further = 0;  // stored, not used by the channel
  int broadcast = 0;
};

struct SerialSetting {
  int unit_id = 1;
  int com_port = 1;
  int baud_rate = 9600;
  int data_bits = 8;
  int parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int stop_bits = 0;  // 0 one stop bit, 2 two
  int response_timeout_ms = 500;
  int second_timeout_ms = 500;
};

// "NOPARITY" ... "SPACEPARITY" to 0 ... 4 (without case); anything else 0.
int ParityFromName(std::string_view name);
const char* ParityName(int parity);
// "%d,%d,%s,%d": baud rate, data bits, parity name and the number of stop bits
// (2, or 1 for any other setting).
std::string SerialSettingText(int baud_rate, int data_bits, int parity, int stop_bits);

// Parses "<bus word>\t<parameters>" into bus, tcp and serial. The bus type is
// stored before the parameters are checked; refused parameters leave the settings
// as they were. Returns 1, or 0 with a log line.
int ParseChannelProperty(std::string_view property, BusType& bus, TcpSetting& tcp,
                         SerialSetting& serial, const LogFn& log);

// "<period ms>\t<communication id>,<node>": the period part. The period is the
// first comma field of the first TAB field; remainder is the second TAB field.
struct DeviceProperty {
  uint16_t period_ms = 500;
  std::string remainder;
};
DeviceProperty SplitDeviceProperty(std::string_view property, const LogFn& log);

// The remainder of a device property: the communication id (hexadecimal, optional
// "0x") and the node (decimal).
struct DeviceAddressing {
  uint16_t comm_id = 0;
  uint16_t node = 1;
};
// Returns 1, or 0 with a log line when the remainder is not usable.
int ParseDeviceAddressing(std::string_view remainder, DeviceAddressing& out, const LogFn& log);

// Monitoring ticks (10 ms) of a period; below 10 ms is one tick.
int PeriodTicks(uint16_t period_ms);
// Three times a period in ticks, saturated at the 16-bit maximum.
int TripledPeriod(int ticks);

}  // namespace tidewire
