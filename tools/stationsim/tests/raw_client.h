// A Modbus TCP client for the tests, written against raw sockets with its own
// framing, so that the server's framing is checked by independent code.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace stationsim::test {

using Bytes = std::vector<uint8_t>;

// One decoded MBAP frame as ReceiveFrame fills it: the transaction id, protocol id and unit come
// from the seven-byte header, and pdu holds the bytes after the unit. The header's length field is
// not kept, because it always equals pdu.size() + 1.
struct TcpFrame {
  uint16_t tid = 0;
  uint16_t protocol = 0;
  uint8_t unit = 0;
  Bytes pdu;
};

// Request PDUs.
inline Bytes ReadPdu(uint8_t function, uint16_t address, uint16_t count) {
  // Address and count follow the function code high byte first. For example, ReadPdu(4, 0x1110, 1)
  // gives {4, 0x11, 0x10, 0x00, 0x01}.
  return {function, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), static_cast<uint8_t>(count >> 8),
          static_cast<uint8_t>(count)};
}

// Function 16 carries the address, the register count and a byte count of two per register, then
// each value high byte first. For example, {0x1234, 0x5678} at 0x0801 gives {16, 0x08, 0x01, 0, 2,
// 4, 0x12, 0x34, 0x56, 0x78}.
inline Bytes WriteRegistersPdu(uint16_t address, const std::vector<uint16_t>& values) {
  Bytes pdu = {16,
               static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address),
               static_cast<uint8_t>(values.size() >> 8),
               static_cast<uint8_t>(values.size()),
               static_cast<uint8_t>(values.size() * 2)};
  for (uint16_t v : values) {
    pdu.push_back(static_cast<uint8_t>(v >> 8));
    pdu.push_back(static_cast<uint8_t>(v));
  }
  return pdu;
}

// Function 15 takes its byte count from bits.size() and not from count. Tests can therefore build
// requests whose byte count disagrees with the coil count, and the server must refuse them. The
// caller packs the coil bits into the bytes itself.
inline Bytes WriteCoilsPdu(uint16_t address, uint16_t count, const Bytes& bits) {
  Bytes pdu = {15,
               static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address),
               static_cast<uint8_t>(count >> 8),
               static_cast<uint8_t>(count),
               static_cast<uint8_t>(bits.size())};
  pdu.insert(pdu.end(), bits.begin(), bits.end());
  return pdu;
}

// Function 8 puts the sub-function high byte first, then the data exactly as given, with no length
// check. Tests can therefore send echo data of any size and requests that leave the data out.
inline Bytes DiagPdu(uint16_t sub, const Bytes& data) {
  Bytes pdu = {8, static_cast<uint8_t>(sub >> 8), static_cast<uint8_t>(sub)};
  pdu.insert(pdu.end(), data.begin(), data.end());
  return pdu;
}

// Registers of a normal read reply (function, byte count, data).
inline std::vector<uint16_t> RegistersOf(const Bytes& pdu) {
  std::vector<uint16_t> out;
  // Starts at index 2 to skip the function code and the byte count, then joins each pair high byte
  // first. The byte count is not checked against the data, and an odd trailing byte is dropped. A
  // two-byte exception PDU gives an empty vector.
  for (size_t i = 2; i + 1 < pdu.size(); i += 2) out.push_back(static_cast<uint16_t>((pdu[i] << 8) | pdu[i + 1]));
  return out;
}

// Owns one TCP socket. Send numbers each request with the next transaction id. On the receive
// side, bytes collect in pending_, so one recv() that holds part of a frame, or more than one
// frame, still yields whole frames one at a time. Copying is deleted so that two objects never
// close the same descriptor.
class RawClient {
 public:
  RawClient() = default;
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // 0 on success, else the errno of the connect.
  int Connect(uint16_t port, const char* host = "127.0.0.1") {
    // Reconnecting first drops any earlier socket, so its descriptor is not left open.
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Turns off Nagle's algorithm, so each small request goes out at once instead of waiting to be
    // merged with later writes.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // inet_pton takes only numeric IPv4 text; a host name is not looked up.
    inet_pton(AF_INET, host, &sa.sin_addr);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      // errno is saved before Close(), because close() may overwrite it.
      int e = errno;
      Close();
      return e;
    }
    return 0;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Connected() const { return fd_ >= 0; }

  bool SendRaw(const Bytes& bytes) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
    // would end the test process. A partial send also counts as a failure.
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Sends one request with the next transaction id; returns that id.
  uint16_t Send(uint8_t unit, const Bytes& pdu) {
    // The id is incremented before use, so the first request gets id 1. After 65535 it wraps to 0.
    uint16_t tid = ++tid_;
    // The MBAP header is the transaction id, protocol id 0, then a length covering the unit byte
    // plus the PDU, then the unit. A five-byte read PDU therefore gives length 6.
    Bytes frame = {static_cast<uint8_t>(tid >> 8),
                   static_cast<uint8_t>(tid),
                   0,
                   0,
                   static_cast<uint8_t>((pdu.size() + 1) >> 8),
                   static_cast<uint8_t>(pdu.size() + 1),
                   unit};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    // The result of SendRaw is not checked, so a failed send only shows up later as a receive that
    // times out.
    SendRaw(frame);
    return tid;
  }

  // One recv() within the timeout: nullopt on timeout, empty when the peer closed.
  std::optional<Bytes> ReceiveOnce(int timeout_ms, size_t max = 1024) {
    pollfd p{fd_, POLLIN, 0};
    // poll() returns 0 on timeout and -1 on error, and both become nullopt. Only readable data
    // goes on to recv().
    if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    Bytes buf(max);
    ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
    // recv() returns 0 on an orderly close; an error is mapped to the same empty result, so a
    // reset connection looks like a close.
    if (n <= 0) return Bytes{};
    buf.resize(static_cast<size_t>(n));
    return buf;
  }

  // Exactly n bytes within the timeout, or nullopt (timeout or closed).
  std::optional<Bytes> ReceiveExactly(size_t n, int timeout_ms) {
    // The deadline is fixed once, so that all the recv() calls together stay within timeout_ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (pending_.size() < n) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      // The time left is rounded down to whole milliseconds. Under 1 ms left counts as a timeout.
      if (left <= 0) return std::nullopt;
      std::optional<Bytes> got = ReceiveOnce(left);
      // A timeout or close mid-frame returns nullopt. Bytes already gathered stay in pending_ for
      // the next call.
      if (!got || got->empty()) return std::nullopt;
      pending_.insert(pending_.end(), got->begin(), got->end());
    }
    Bytes out(pending_.begin(), pending_.begin() + n);
    // Only n bytes are taken. Any surplus from the last recv() stays in pending_ as the start of
    // the next frame.
    pending_.erase(pending_.begin(), pending_.begin() + n);
    return out;
  }

  // One frame: the seven header bytes, then as many as the length field says.
  std::optional<TcpFrame> ReceiveFrame(int timeout_ms = 2000) {
    // The header and the PDU are each read with the full timeout, so one frame may wait up to
    // twice timeout_ms.
    std::optional<Bytes> header = ReceiveExactly(7, timeout_ms);
    if (!header) return std::nullopt;
    TcpFrame f;
    f.tid = static_cast<uint16_t>(((*header)[0] << 8) | (*header)[1]);
    f.protocol = static_cast<uint16_t>(((*header)[2] << 8) | (*header)[3]);
    // The length counts the unit byte plus the PDU.
    uint16_t length = static_cast<uint16_t>(((*header)[4] << 8) | (*header)[5]);
    f.unit = (*header)[6];
    // A length of 0 would make length - 1 underflow, so such a frame is returned with an empty PDU
    // and no more bytes are read.
    if (length < 1) return f;
    // For example, a length of 6 reads a five-byte PDU.
    std::optional<Bytes> rest = ReceiveExactly(length - 1u, timeout_ms);
    if (!rest) return std::nullopt;
    f.pdu = std::move(*rest);
    return f;
  }

  // Sends the request and returns the next frame that arrives, without comparing its transaction
  // id to the one sent. Callers that care compare it with last_tid().
  std::optional<TcpFrame> Transact(uint8_t unit, const Bytes& pdu, int timeout_ms = 2000) {
    Send(unit, pdu);
    return ReceiveFrame(timeout_ms);
  }

  // True when the peer closes the connection within the timeout.
  bool WaitPeerClosed(int timeout_ms) {
    // Polls in 50 ms slices until the deadline, so the wait can run up to 50 ms past it. Data that
    // arrives meanwhile is discarded and does not go into pending_. Only an empty recv() counts as
    // the peer closing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<Bytes> got = ReceiveOnce(50);
      if (got && got->empty()) return true;
    }
    return false;
  }

  // The id of the latest Send, for matching against TcpFrame::tid.
  uint16_t last_tid() const { return tid_; }

 private:
  // -1 means not connected. Close, Connected and the destructor all test for it.
  int fd_ = -1;
  uint16_t tid_ = 0;
  // Bytes already received that ReceiveExactly has not yet returned. They carry over from one
  // frame to the next.
  Bytes pending_;
};

}  // namespace stationsim::test
