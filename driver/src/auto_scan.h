// The automatic scan behind drvStartAutoScan: UDP discovery of network
// adapters (ScanTCPNA), the probe sweep over serial ports and node addresses
// (ScanSerialNA), and the slot read of every station found (ScanIOs).
//
// Sockets, serial ports, time and waiting come in through a ScanEnvironment,
// so that tests scan scripted answers and in-process stations on a fake
// clock. Lines go to the caller's log in a fixed order: the slot reads of
// different stations run on worker threads, but each station's lines are
// held and written after the reads, in list order.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver_mgr.h"
#include "log_sink.h"
#include "mono_clock.h"

namespace tidewire {

// One station found: the adapter's product code, its addresses and the product
// codes of its modules. Serial records keep the COM port in address, the
// line setting in mac and the node in mask.
struct ScanRecord {
  uint16_t product_code = 0;
  std::string text;
  std::string address;
  std::string mac;
  std::string mask;
  std::string gateway;
  std::vector<uint16_t> modules;
};

// The ports and the broadcast address of a network scan. Users always get the
// adapters' fixed values; tests move them through the environment setting
// TIDEWIRE_SCAN_NET, e.g. "modbus=15020;discovery=18000;local=0;broadcast=127.255.255.255"
// (local=0: any free local port).
struct ScanNetwork {
  int modbus_port = 502;
  int discovery_port = 8000;
  int local_port = 6012;
  // Empty: the broadcast address of the interface that holds the host address
  // (BroadcastAddressOf).
  std::string broadcast;
};
// Parses the setting's text; fields that are missing or malformed keep their
// fixed value.
ScanNetwork ParseScanNetwork(std::string_view text);
ScanNetwork ScanNetworkFromEnvironment();

// The broadcast address of a network: the address with every host bit of the
// mask set ("192.168.10.255" for 192.168.10.7/24, "127.255.255.255" on loopback).
std::string BroadcastAddress(uint32_t address, uint32_t mask);  // host byte order
// The broadcast address of the interface that holds host, from its address
// and mask. A datagram to 255.255.255.255 leaves through the routed interface
// even from a socket bound to another one's address, so a scan from a second
// network card, or from loopback, must name its own network. Empty host, or no
// interface holds it: "255.255.255.255".
std::string BroadcastAddressOf(const std::string& host);

// Extension of the scan's parameter text for network scans (the text is for
// serial scans otherwise): "modbus=PORT" reads the slots of the stations found
// on that Modbus TCP port in place of 502. nullopt when the text names none.
std::optional<int> ScanModbusPort(std::string_view parameters);

// The datagram side of a network scan.
class DiscoveryLink {
 public:
  virtual ~DiscoveryLink() = default;
  // Binds local_address:local_port and prepares broadcasts to broadcast:port. 1 or a code.
  virtual int Open(const std::string& local_address, int local_port, const std::string& broadcast, int port) = 0;
  // Sends one datagram: its length, or a negative code.
  virtual int Send(std::span<const uint8_t> datagram) = 0;
  // Waits up to timeout_ms for one datagram: its length (the sender's address
  // in *source), or a negative code (-9103 when nothing came).
  virtual int Receive(uint8_t* buffer, size_t size, int timeout_ms, std::string* source) = 0;
  virtual void Close() = 0;
  virtual std::string ErrorText(int code) const = 0;
};
using DiscoveryFactory = std::function<std::unique_ptr<DiscoveryLink>()>;
// Datagram sockets of the system.
DiscoveryFactory SystemDiscovery();

struct ScanEnvironment {
  ChannelFactory channels;
  DiscoveryFactory discovery;
  MonoClock* clock = &SteadyClock();
  // The scan's pauses (between probes, before a slot list read). Called from
  // worker threads too.
  std::function<void(std::chrono::milliseconds)> pause;
  ScanNetwork network;
  // Stations whose slots are read at the same time.
  size_t parallel_reads = 16;
};

// The search datagram of a network scan.
inline constexpr std::array<uint8_t, 16> kDiscoveryRequest = {0xFF, 0xFF, 0xEE, 0xEE, 0x0E, 0x00, 0x00, 0x06,
                                                              0x78, 0x00, 0x01, 0x00, 0x00, 0x00, 0xCC, 0xCC};
// The first six bytes of an answer.
inline constexpr std::array<uint8_t, 6> kDiscoveryAnswerPrefix = {0xEE, 0xEE, 0xFF, 0xFF, 0x0E, 0x80};
inline constexpr size_t kAnswerHeaderBytes = 8;
inline constexpr size_t kAnswerPayloadBytes = 256;
// Shorter answers cannot hold the addresses, the MAC and the product code.
inline constexpr size_t kMinAnswerBytes = kAnswerHeaderBytes + 24;
inline constexpr size_t kMaxScanAnswers = 256;

// The record of one answer payload (missing bytes read as zero).
ScanRecord RecordFromAnswer(std::span<const uint8_t> payload);

// A serial scan's line setting "baud, bits, parity name, stop bits".
struct LineSetting {
  std::string text;  // the fields, each trimmed, joined by ','
  int baud_rate = 9600;
  int data_bits = 8;
  int parity = 0;     // 0 none ... 4 space
  int stop_bits = 0;  // 2 two stop bits, 0 one
};
LineSetting ParseLineSetting(std::string_view text);

// The serial scan's parameter text "first,last:first,last:baud,bits,parity,stop".
struct SerialScanPlan {
  int first_port = 1;
  int last_port = 1;
  int first_node = 1;
  int last_node = 1;
  LineSetting line;
};
// nullopt when the text has fewer than three ':' fields or a range that is not
// two numbers.
std::optional<SerialScanPlan> ParseSerialScanPlan(std::string_view parameters);

// DASF_StartAutoScan after the channel type check. nullopt only for a
// malformed serial parameter text or a channel that cannot be created.
std::optional<std::vector<ScanRecord>> RunAutoScan(BusType bus, int listen_time_ms, const std::string& parameters,
                                                   const std::string& host_address, const ScanEnvironment& env,
                                                   const LogFn& log);

}  // namespace tidewire
