/*
 * Finds field stations and reads their module lists. For a network bus it broadcasts one discovery
 * datagram through a DiscoveryLink, gathers the answers for the listening time and drops repeats
 * by MAC. For a serial bus it opens each COM port in a parsed range and probes each node for its
 * product code. Both paths then hand their records to ReadSlots, which reads every station's slot
 * count and module codes over a Modbus channel from the environment, sequentially or on worker
 * threads. Each station's log lines are buffered and written afterwards in record order.
 * RunAutoScan is the entry and picks the path by bus type.
 */
#include "auto_scan.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "adapter_map.h"
#include "core/byte_order.h"
#include "core/numbers.h"
#include "core/text.h"
#include "messages.h"
#include "modbus_tcp.h"
#include "socket_link.h"

namespace tidewire {

using kestrion::StrFormat;

namespace {

constexpr int kAnswerTimeoutMs = 500;
// Room for a full answer (8 header plus 256 payload bytes) and two more, 266 bytes in all; the
// first n bytes received are parsed.
constexpr size_t kReceiveBytes = kAnswerHeaderBytes + kAnswerPayloadBytes + 2;
constexpr auto kPauseBeforeReceive = std::chrono::milliseconds(1);
constexpr auto kPauseAfterProbe = std::chrono::milliseconds(50);
constexpr auto kPauseBeforeSlotList = std::chrono::milliseconds(100);
constexpr int kProbeTimeoutMs = 200;
constexpr int kSlotReadTimeoutMs = 5000;
constexpr int kSerialSlotReadTimeoutMs = 1000;
constexpr int kSerialSlotWriteTimeoutMs = 500;
constexpr uint16_t kProductCodeRegister = 0x1002;

// Payload offsets of an answer.
constexpr size_t kIpOffset = 0;
constexpr size_t kMaskOffset = 4;
constexpr size_t kGatewayOffset = 8;
constexpr size_t kMacOffset = 12;
constexpr size_t kProductCodeOffset = 22;

// Needs four readable bytes at p.
std::string DottedQuad(const uint8_t* p) { return StrFormat(msg::kScanDottedQuad, p[0], p[1], p[2], p[3]); }

// Datagrams over a SocketLink: bound to the PC's address, sent to the
// broadcast address.
class SocketDiscovery : public DiscoveryLink {
 public:
  // Each Open replaces any earlier link. A failing constructor status is returned before timing or
  // broadcast is set; otherwise the result of Connect is returned.
  int Open(const std::string& local_address, int local_port, const std::string& broadcast, int port) override {
    link_ = std::make_unique<SocketLink>(local_address, broadcast, port, kDatagramSocket, local_port);
    if (link_->status() != code::kOk) return link_->status();
    link_->SetTiming(kAnswerTimeoutMs, 5);
    link_->SetBroadcast(1);
    return link_->Connect();
  }
  int Send(std::span<const uint8_t> datagram) override {
    // Calling Send or Receive before Open reports kNotConnected and does not fail.
    return link_ ? link_->Send(datagram) : code::kNotConnected;
  }
  int Receive(uint8_t* buffer, size_t size, int timeout_ms, std::string* source) override {
    if (!link_) return code::kNotConnected;
    sockaddr_in from{};
    // *source is written only for a successful receive; on an error or a timeout it keeps whatever
    // it held before.
    const int n = link_->ReceiveDatagramFrom(buffer, size, timeout_ms, &from);
    if (n >= 0 && source != nullptr) {
      // Zeroed first, so a failed conversion leaves an empty source text.
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      *source = text;
    }
    return n;
  }
  void Close() override {
    if (link_) link_->Close();
  }
  std::string ErrorText(int code) const override { return TcpErrorText(code); }

 private:
  std::unique_ptr<SocketLink> link_;
};

// One scan: the request, where it goes and what it logs.
class Scan {
 public:
  // Keeps references to env and log, so both must outlive the Scan; RunAutoScan builds the Scan
  // next to the environment it passes.
  Scan(BusType bus, const ScanEnvironment& env, const LogFn& log) : bus_(bus), env_(env), log_(log) {}

  std::optional<std::vector<ScanRecord>> Network(int listen_time_ms, const std::string& host);
  std::optional<std::vector<ScanRecord>> Serial(const std::string& parameters);

 private:
  int ListenForAnswers(DiscoveryLink& link, int listen_time_ms, std::vector<ScanRecord>& records);
  void TakeAnswer(std::span<const uint8_t> datagram, const std::string& source, std::vector<ScanRecord>& records,
                  std::set<std::string>& macs);
  // Probes the nodes of one open port.
  void ProbePort(ModbusChannel& channel, const SerialScanPlan& plan, int port, std::vector<ScanRecord>& records);
  void ReadSlots(std::vector<ScanRecord>& records);
  void ReadSlotsOf(ScanRecord& record, const LogFn& log) const;
  std::unique_ptr<ModbusChannel> SerialChannel(const LineSetting& line, int port, int unit, int read_timeout_ms,
                                               int write_timeout_ms, const LogFn& log) const;
  void Log(int category, const std::string& line) const { log_(category, line); }

  BusType bus_;
  const ScanEnvironment& env_;
  const LogFn& log_;
};

// nullopt only when there is no discovery factory or it yields no link. A failed Open returns an
// empty list. A failed listen still keeps the answers gathered so far and reads their slots.
std::optional<std::vector<ScanRecord>> Scan::Network(int listen_time_ms, const std::string& host) {
  static constexpr char kOperation[] = "ScanTCPNA";
  std::unique_ptr<DiscoveryLink> link = env_.discovery ? env_.discovery() : nullptr;
  if (!link) {
    Log(kLogError, StrFormat(msg::kOutOfMemoryChannel, kOperation));
    return std::nullopt;
  }
  std::vector<ScanRecord> records;
  const ScanNetwork& net = env_.network;
  // A broadcast address set through the environment wins; otherwise it is derived from the host's
  // interface.
  const std::string broadcast = net.broadcast.empty() ? BroadcastAddressOf(host) : net.broadcast;
  const int opened = link->Open(host, net.local_port, broadcast, net.discovery_port);
  if (opened != code::kOk) {
    Log(kLogError, StrFormat(msg::kScanOpenFailed, link->ErrorText(opened).c_str(), kOperation));
    link->Close();
    return records;
  }
  const int result = ListenForAnswers(*link, listen_time_ms, records);
  if (result != code::kOk) {
    Log(kLogError, StrFormat(msg::kCannotScanNetwork, link->ErrorText(result).c_str(), kOperation));
  }
  link->Close();
  if (records.empty()) {
    Log(kLogGeneral, StrFormat(msg::kScanNoneNetwork, kOperation));
    return records;
  }
  ReadSlots(records);
  // Stations reached on a moved Modbus port are reached there again: the
  // address an adapter takes from its record names that port.
  if (net.modbus_port != ScanNetwork{}.modbus_port) {
    for (ScanRecord& record : records) record.address += ':' + std::to_string(net.modbus_port);
  }
  return records;
}

// A failed send returns its negative code with no records. A negative listening time is treated as
// 0, so the loop never runs and kOk comes back. Other receive errors end the listening early but
// keep the records gathered so far.
int Scan::ListenForAnswers(DiscoveryLink& link, int listen_time_ms, std::vector<ScanRecord>& records) {
  static constexpr char kOperation[] = "ModbusTCP::ScanDevice";
  const int sent = link.Send(kDiscoveryRequest);
  if (sent < 0) {
    Log(kLogError, StrFormat(msg::kWriteBroadcastFailed, kOperation));
    return sent;
  }
  MonoClock& clock = *env_.clock;
  // The deadline is measured on the environment's clock, so a fake clock drives the loop in tests.
  const auto end = clock.Now() + std::chrono::milliseconds(std::max(0, listen_time_ms));
  std::set<std::string> macs;
  std::array<uint8_t, kReceiveBytes> buffer{};
  while (clock.Now() < end) {
    env_.pause(kPauseBeforeReceive);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock.Now()).count();
    if (left <= 0) break;
    // The last wait ends with the listening time instead of running over it.
    const int wait_ms = static_cast<int>(std::min<int64_t>(kAnswerTimeoutMs, left));
    std::string source;
    const int n = link.Receive(buffer.data(), buffer.size(), wait_ms, &source);
    // A quiet wait only ends that wait; listening goes on until the deadline.
    if (n == code::kTimeout) continue;
    if (n < 0) {
      Log(kLogError, StrFormat(msg::kReadBroadcastFailed, kOperation));
      return n;
    }
    TakeAnswer(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), source, records, macs);
  }
  return code::kOk;
}

void Scan::TakeAnswer(std::span<const uint8_t> datagram, const std::string& source,
                      std::vector<ScanRecord>& records, std::set<std::string>& macs) {
  static constexpr char kOperation[] = "ScanTCPNA";
  // A datagram must be strictly longer than the six-byte prefix and start with it; anything else
  // is ignored without a log line.
  if (datagram.size() <= kDiscoveryAnswerPrefix.size() ||
      !std::equal(kDiscoveryAnswerPrefix.begin(), kDiscoveryAnswerPrefix.end(), datagram.begin())) {
    return;  // not an answer
  }
  // Datagrams that pass the prefix check but are under 32 bytes are logged and dropped.
  if (datagram.size() < kMinAnswerBytes) {
    Log(kLogGeneral,
        StrFormat(msg::kScanAnswerTooShort, static_cast<int>(datagram.size()), source.c_str(), kOperation));
    return;
  }
  ScanRecord record = RecordFromAnswer(datagram.subspan(kAnswerHeaderBytes));
  // The MAC set also holds adapters dropped for the cap, so a repeat of a dropped adapter is
  // skipped too.
  if (!macs.insert(record.mac).second) return;  // the same adapter again
  if (records.size() == kMaxScanAnswers) {
    // Logged once only, when the 257th distinct MAC arrives; later ones are dropped silently.
    if (macs.size() == kMaxScanAnswers + 1) {
      Log(kLogGeneral, StrFormat(msg::kScanTooManyAnswers, static_cast<int>(kMaxScanAnswers), kOperation));
    }
    return;
  }
  if (!source.empty() && record.address != source) {
    // The adapter may answer from another interface; its own word counts.
    Log(kLogGeneral, StrFormat(msg::kScanAnswerOtherAddress, source.c_str(), record.address.c_str(), kOperation));
  }
  records.push_back(std::move(record));
}

// nullopt for an unparsable plan, or when no channel can be created for the first port. A later
// port without a channel, or one that fails to open, is skipped. The loop counter is 64-bit, so a
// last port of 65535 cannot overflow it.
std::optional<std::vector<ScanRecord>> Scan::Serial(const std::string& parameters) {
  static constexpr char kOperation[] = "ScanSerialNA";
  const std::optional<SerialScanPlan> plan = ParseSerialScanPlan(parameters);
  if (!plan) {
    Log(kLogError, StrFormat(msg::kScanParamCount, parameters.c_str()));
    return std::nullopt;
  }
  std::vector<ScanRecord> records;
  for (int64_t port = plan->first_port; port <= plan->last_port; ++port) {
    std::unique_ptr<ModbusChannel> channel =
        SerialChannel(plan->line, static_cast<int>(port), 1, kProbeTimeoutMs, kProbeTimeoutMs, log_);
    if (!channel) {
      Log(kLogError, StrFormat(msg::kOutOfMemoryChannel, kOperation));
      if (port == plan->first_port) return std::nullopt;
      continue;
    }
    if (channel->OpenConnection(OpenMode::Plain) != code::kOk) {
      Log(kLogError, StrFormat(msg::kScanPortOpenFailed, static_cast<int>(port), kOperation));
      continue;
    }
    ProbePort(*channel, *plan, static_cast<int>(port), records);
    channel->Close();
  }
  if (records.empty()) {
    Log(kLogGeneral, StrFormat(msg::kScanNone, kOperation));
    return records;
  }
  ReadSlots(records);
  return records;
}

// Each node in the range gets one input-register read of the product code register. An answer
// makes a record whose address is the port number, mac the line setting text and mask the node
// number, e.g. port 3 and node 5 give "3" and "5".
void Scan::ProbePort(ModbusChannel& channel, const SerialScanPlan& plan, int port,
                     std::vector<ScanRecord>& records) {
  const LineSetting& line = plan.line;
  const std::string line_setting = SerialSettingText(line.baud_rate, line.data_bits, line.parity, line.stop_bits);
  for (int node = plan.first_node; node <= plan.last_node; ++node) {
    uint8_t code_bytes[2] = {};
    const int answered = channel.Read(static_cast<uint8_t>(node), fc::kReadInputRegisters, kProductCodeRegister, 1,
                                      code_bytes, sizeof code_bytes);
    if (answered == code::kOk) {
      ScanRecord record;
      // Register contents are big-endian here, unlike the little-endian code in a network answer.
      record.product_code = kestrion::ReadU16BigEndian(code_bytes);
      record.text = line.text;
      record.address = std::to_string(port);
      record.mac = line_setting;
      record.mask = std::to_string(node);
      records.push_back(std::move(record));
    }
    // The pause follows every probe, answered or not.
    env_.pause(kPauseAfterProbe);
    // A point-to-point line has one device.
    if (answered == code::kOk && bus_ == BusType::Rs232c) return;
  }
}

// The TCP setting stays default-constructed. The read timeout goes to response_timeout_ms and the
// write timeout to second_timeout_ms.
std::unique_ptr<ModbusChannel> Scan::SerialChannel(const LineSetting& line, int port, int unit,
                                                   int read_timeout_ms, int write_timeout_ms,
                                                   const LogFn& log) const {
  TcpSetting tcp;
  SerialSetting serial;
  serial.unit_id = unit;
  serial.com_port = port;
  serial.baud_rate = line.baud_rate;
  serial.data_bits = line.data_bits;
  serial.parity = line.parity;
  serial.stop_bits = line.stop_bits;
  serial.response_timeout_ms = read_timeout_ms;
  serial.second_timeout_ms = write_timeout_ms;
  return env_.channels(ChannelRequest{bus_, tcp, serial}, log, *env_.clock);
}

// Callers invoke this only with at least one record, which std::clamp below relies on, since its
// upper bound must not be under 1.
void Scan::ReadSlots(std::vector<ScanRecord>& records) {
  // Each station's lines wait in its own list until every read is done.
  std::vector<std::vector<std::pair<int, std::string>>> lines(records.size());
  auto read = [&](size_t i) {
    // Each worker writes only to the slot of its own record index, so the buffers need no lock.
    const LogFn hold = [&lines, i](int category, const std::string& line) { lines[i].emplace_back(category, line); };
    // A worker thread has no caller to contain its failures: it does so itself.
    try {
      ReadSlotsOf(records[i], hold);
    } catch (...) {
      // A station whose read threw ends with no modules. The inner try also swallows a failure
      // while logging that.
      records[i].modules.clear();
      try {
        hold(kLogError, StrFormat(msg::kExceptionNoInstance, "ScanIOs"));
      } catch (...) {
      }
    }
  };
  // A serial line carries one request at a time.
  const size_t workers = IsSerialBus(bus_) ? 1 : std::clamp<size_t>(env_.parallel_reads, 1, records.size());
  if (workers == 1) {
    for (size_t i = 0; i < records.size(); ++i) read(i);
  } else {
    // The atomic counter hands out each index exactly once; a thread stops when the index it takes
    // passes the record count.
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&] {
        for (size_t i = next++; i < records.size(); i = next++) read(i);
      });
    }
    // All threads are joined before any buffered line is logged, so lines and records are
    // complete.
    for (std::thread& t : threads) t.join();
  }
  // Lines are written in record order, however the threads finished.
  for (const auto& station_lines : lines) {
    for (const auto& [category, line] : station_lines) Log(category, line);
  }
}

// Serial records carry the node in mask and the port in address; unparsable values fall back to
// node 1 and port 0. Network stations use unit 1, the environment's Modbus port and a 5000 ms
// timeout. Every failure closes the channel and leaves modules unchanged.
void Scan::ReadSlotsOf(ScanRecord& record, const LogFn& log) const {
  static constexpr char kOperation[] = "ScanIOs";
  std::unique_ptr<ModbusChannel> channel;
  uint8_t unit = 1;
  // Records name their station by address (and node on a serial line).
  std::string name = record.address;
  if (IsSerialBus(bus_)) {
    unit = static_cast<uint8_t>(kestrion::ParseInt(record.mask).value_or(1));
    // For example "COM3, node 5", used in the log lines.
    name = StrFormat("COM%s, node %s", record.address.c_str(), record.mask.c_str());
    const int port = static_cast<int>(kestrion::ParseInt(record.address).value_or(0));
    channel = SerialChannel(ParseLineSetting(record.text), port, unit, kSerialSlotReadTimeoutMs,
                            kSerialSlotWriteTimeoutMs, log);
  } else {
    TcpSetting tcp;
    tcp.device_address = record.address;
    tcp.port = env_.network.modbus_port;
    tcp.unit_id = unit;
    tcp.response_timeout_ms = kSlotReadTimeoutMs;
    SerialSetting serial;
    channel = env_.channels(ChannelRequest{bus_, tcp, serial}, log, *env_.clock);
  }
  if (!channel) {
    log(kLogError, StrFormat(msg::kOutOfMemoryChannel, kOperation));
    return;
  }
  const int opened = channel->OpenConnection(OpenMode::Plain);
  if (opened != code::kOk) {
    log(kLogError, StrFormat(msg::kScanIosOpenFailed, name.c_str(), opened, channel->ErrorText(opened).c_str()));
    channel->Close();
    return;
  }
  uint8_t count_bytes[2] = {};
  // Reads one input register holding the station's slot count.
  int r = channel->Read(unit, fc::kReadInputRegisters, reg::kSlotCount, 1, count_bytes, sizeof count_bytes);
  if (r != code::kOk) {
    log(kLogError, StrFormat(msg::kScanIosSlotCountFailed, name.c_str(), r, channel->ErrorText(r).c_str()));
    channel->Close();
    return;
  }
  // A 16-bit value, so slots is never negative.
  const int slots = kestrion::ReadU16BigEndian(count_bytes);
  // The same bound as the configuration read: more slots than a station has
  // cannot be read in one request and are not believed.
  if (slots > kMaxSlots) {
    log(kLogError, StrFormat(msg::kScanIosSlotCountInvalid, name.c_str(), slots, kMaxSlots, kOperation));
    channel->Close();
    return;
  }
  env_.pause(kPauseBeforeSlotList);
  // One word more than the slot count is read and word 0 is skipped. With 3 slots, 4 registers (8
  // bytes) are read and the modules come from bytes 2, 4 and 6. With 0 slots one register is read
  // and no module is added.
  std::vector<uint8_t> words(2u * (slots + 1));
  r = channel->Read(unit, fc::kReadInputRegisters, reg::kProductCodes, static_cast<uint16_t>(slots + 1), words.data(),
                    words.size());
  if (r != code::kOk) {
    log(kLogError, StrFormat(msg::kScanIosSlotInfoFailed, slots, r, channel->ErrorText(r).c_str()));
    channel->Close();
    return;
  }
  for (int i = 1; i <= slots; ++i) record.modules.push_back(kestrion::ReadU16BigEndian(&words[2u * i]));
  channel->Close();
}

// Fields after the second are ignored; both must parse as integers after trimming, e.g. " 1, 4 "
// gives 1 and 4.
bool ParseRange(std::string_view text, int64_t& first, int64_t& last) {
  const std::vector<std::string> fields = kestrion::SplitFields(text, ',');
  if (fields.size() < 2) return false;
  const std::optional<int64_t> a = kestrion::ParseInt(kestrion::Trim(fields[0]));
  const std::optional<int64_t> b = kestrion::ParseInt(kestrion::Trim(fields[1]));
  if (!a || !b) return false;
  first = *a;
  last = *b;
  return true;
}

}  // namespace

// Fields without '=' and unknown keys are ignored, and a later duplicate key overrides an earlier
// one. broadcast must be IPv4 dotted text accepted by inet_pton. Ports must lie in 0..65535, and
// modbus and discovery must also be above 0, so "local=0" is kept but "modbus=0" is not.
ScanNetwork ParseScanNetwork(std::string_view text) {
  ScanNetwork net;
  for (const std::string& field : kestrion::SplitFields(text, ';')) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view key = kestrion::Trim(std::string_view(field).substr(0, eq));
    const std::string_view value = kestrion::Trim(std::string_view(field).substr(eq + 1));
    if (key == "broadcast") {
      in_addr addr{};
      if (inet_pton(AF_INET, std::string(value).c_str(), &addr) == 1) net.broadcast = std::string(value);
      continue;
    }
    const std::optional<int64_t> port = kestrion::ParseInt(value);
    if (!port || *port < 0 || *port > 65535) continue;
    if (key == "modbus" && *port > 0) net.modbus_port = static_cast<int>(*port);
    if (key == "discovery" && *port > 0) net.discovery_port = static_cast<int>(*port);
    if (key == "local") net.local_port = static_cast<int>(*port);
  }
  return net;
}

ScanNetwork ScanNetworkFromEnvironment() {
  const char* text = std::getenv("TIDEWIRE_SCAN_NET");
  // An unset variable gives the default-constructed values.
  return text ? ParseScanNetwork(text) : ScanNetwork{};
}

std::string BroadcastAddress(uint32_t address, uint32_t mask) {
  const uint32_t b = address | ~mask;
  return StrFormat("%u.%u.%u.%u", b >> 24, (b >> 16) & 0xFF, (b >> 8) & 0xFF, b & 0xFF);
}

std::string BroadcastAddressOf(const std::string& host) {
  static constexpr char kEveryNetwork[] = "255.255.255.255";
  in_addr wanted{};
  if (host.empty() || inet_pton(AF_INET, host.c_str(), &wanted) != 1 || wanted.s_addr == htonl(INADDR_ANY)) {
    return kEveryNetwork;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return kEveryNetwork;
  std::string broadcast = kEveryNetwork;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Entries without an address or netmask and non-IPv4 entries are skipped; the first interface
    // holding the host's address decides.
    if (i->ifa_addr == nullptr || i->ifa_netmask == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    if (address.s_addr != wanted.s_addr) continue;
    const in_addr mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr;
    broadcast = BroadcastAddress(ntohl(address.s_addr), ntohl(mask.s_addr));
    break;
  }
  // The list is freed whether or not a match was found.
  freeifaddrs(list);
  return broadcast;
}

std::optional<int> ScanModbusPort(std::string_view parameters) {
  for (const std::string& field : kestrion::SplitFields(parameters, ';')) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos || kestrion::Trim(std::string_view(field).substr(0, eq)) != "modbus") continue;
    const std::string_view value = kestrion::Trim(std::string_view(field).substr(eq + 1));
    // Values that fail IsDecimalInteger or lie outside 1..65535 are skipped and the search goes
    // on, so the first valid "modbus" field wins.
    const std::optional<int64_t> port = kestrion::IsDecimalInteger(value) ? kestrion::ParseInt(value) : std::nullopt;
    if (port && *port >= 1 && *port <= 65535) return static_cast<int>(*port);
  }
  return std::nullopt;
}

DiscoveryFactory SystemDiscovery() {
  // Each factory call yields a fresh link that has no socket until Open.
  return []() -> std::unique_ptr<DiscoveryLink> { return std::make_unique<SocketDiscovery>(); };
}

ScanRecord RecordFromAnswer(std::span<const uint8_t> payload) {
  std::array<uint8_t, kAnswerPayloadBytes> p{};
  // The payload is copied into a zeroed buffer of 256 bytes, so a short payload reads zeros past
  // its end and bytes past 256 are ignored.
  std::copy_n(payload.begin(), std::min(payload.size(), p.size()), p.begin());
  ScanRecord record;
  record.address = DottedQuad(&p[kIpOffset]);
  record.mask = DottedQuad(&p[kMaskOffset]);
  record.gateway = DottedQuad(&p[kGatewayOffset]);
  const uint8_t* mac = &p[kMacOffset];
  record.mac = StrFormat(msg::kScanMacText, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  // Low byte first: bytes 0x34 then 0x12 at offsets 22 and 23 give 0x1234.
  record.product_code = static_cast<uint16_t>(p[kProductCodeOffset] | (p[kProductCodeOffset + 1] << 8));
  return record;
}

// "19200, 8, even, 2" becomes the text "19200,8,even,2". Missing or unparsable numbers take 9600
// baud and 8 bits, and a missing parity field gives 0.
LineSetting ParseLineSetting(std::string_view text) {
  std::vector<std::string> fields = kestrion::SplitFields(text, ',');
  LineSetting line;
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i] = std::string(kestrion::Trim(fields[i]));
    line.text += (i ? "," : "") + fields[i];
  }
  auto number = [&](size_t i, int fallback) {
    return i < fields.size() ? static_cast<int>(kestrion::ParseInt(fields[i]).value_or(fallback)) : fallback;
  };
  line.baud_rate = number(0, 9600);
  line.data_bits = number(1, 8);
  line.parity = fields.size() > 2 ? ParityFromName(fields[2]) : 0;
  // Only a value of exactly 2 selects two stop bits; any other value, or a missing field, gives 0,
  // meaning one.
  line.stop_bits = number(3, 1) == 2 ? 2 : 0;
  return line;
}

// Parts after the third are ignored. For example "1,4:1,32:9600,8,..." scans ports 1 to 4 and
// nodes 1 to 32 on each.
std::optional<SerialScanPlan> ParseSerialScanPlan(std::string_view parameters) {
  const std::vector<std::string> parts = kestrion::SplitFields(parameters, ':');
  if (parts.size() < 3) return std::nullopt;
  int64_t first_port = 0, last_port = 0, first_node = 0, last_node = 0;
  if (!ParseRange(parts[0], first_port, last_port) || !ParseRange(parts[1], first_node, last_node)) {
    return std::nullopt;
  }
  // COM ports are 16-bit numbers, nodes 8-bit ones.
  if (first_port < 1 || last_port > 0xFFFF || first_node < 0 || last_node > 0xFF) return std::nullopt;
  SerialScanPlan plan;
  plan.first_port = static_cast<int>(first_port);
  plan.last_port = static_cast<int>(last_port);
  plan.first_node = static_cast<int>(first_node);
  plan.last_node = static_cast<int>(last_node);
  plan.line = ParseLineSetting(parts[2]);
  return plan;
}

std::optional<std::vector<ScanRecord>> RunAutoScan(BusType bus, int listen_time_ms, const std::string& parameters,
                                                   const std::string& host_address, const ScanEnvironment& env,
                                                   const LogFn& log) {
  if (IsNetworkBus(bus)) {
    // The environment is copied so that a "modbus=" port in the parameters changes only this scan.
    // The copy lives until the scan returns, which keeps the Scan's reference valid.
    ScanEnvironment network_env = env;
    if (const std::optional<int> port = ScanModbusPort(parameters)) network_env.network.modbus_port = *port;
    Scan scan(bus, network_env, log);
    return scan.Network(listen_time_ms, host_address);
  }
  Scan scan(bus, env, log);
  // Any non-network bus takes the serial path, with the parameter text read as the serial plan.
  return scan.Serial(parameters);
}

}  // namespace tidewire
