#include "stationsim/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>

#include "core/text.h"

namespace stationsim {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kMbapHeader = 7;
constexpr int kIdleWaitMs = 50;  // how often switches like refuse are looked at
constexpr size_t kMaxPendingInput = 64 * 1024;
// Out of descriptors, accept fails at once while the listening socket stays
// readable: the listener rests this long (doubling up to the maximum) instead
// of spinning the loop.
constexpr auto kAcceptBackoffFirst = std::chrono::milliseconds(100);
constexpr auto kAcceptBackoffMax = std::chrono::milliseconds(1600);

// The default time source: monotonic, so that setting the wall clock neither
// closes busy connections nor keeps idle ones.
class MonotonicClock : public kestrion::Clock {
 public:
  kestrion::TimePoint Now() const override {
    return kestrion::TimePoint(std::chrono::duration_cast<kestrion::TimePoint::duration>(
        SteadyClock::now().time_since_epoch()));
  }
};
const MonotonicClock kMonotonicClock;

bool IsOutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

std::vector<uint8_t> Frame(uint16_t tid, uint8_t unit, const std::vector<uint8_t>& pdu) {
  std::vector<uint8_t> frame(kMbapHeader + pdu.size());
  PutBe16(&frame[0], tid);
  PutBe16(&frame[2], 0);
  PutBe16(&frame[4], static_cast<uint16_t>(pdu.size() + 1));
  frame[6] = unit;
  std::copy(pdu.begin(), pdu.end(), frame.begin() + kMbapHeader);
  return frame;
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::optional<in_addr> ParseHost(const std::string& host) {
  in_addr addr{};
  std::string h = kestrion::EqualsNoCase(host, "localhost") ? std::string("127.0.0.1") : host;
  if (inet_pton(AF_INET, h.c_str(), &addr) != 1) return std::nullopt;
  return addr;
}

}  // namespace

struct TcpServer::Connection {
  struct Chunk {
    SteadyClock::time_point due;
    std::vector<uint8_t> bytes;
    size_t sent = 0;
  };
  int fd = -1;
  std::vector<uint8_t> in;
  std::deque<Chunk> out;
  int requests = 0;
  kestrion::TimePoint last_activity;
  uint64_t drop_generation = 0;
  bool closing = false;
};

struct TcpServer::Listener {
  std::shared_ptr<Station> station;
  std::string host;
  in_addr address{};
  uint16_t port = 0;
  int fd = -1;
  std::list<Connection> connections;
  std::atomic<size_t> connection_count{0};
  std::atomic<size_t> accept_failures{0};
  kestrion::TimePoint accept_resumes;   // no accepting before this
  std::chrono::milliseconds accept_backoff{0};

  bool AcceptResting(kestrion::TimePoint now) const { return now < accept_resumes; }
  void RestAfterAcceptFailure(kestrion::TimePoint now) {
    accept_backoff = accept_backoff.count() == 0 ? kAcceptBackoffFirst : std::min(accept_backoff * 2, kAcceptBackoffMax);
    accept_resumes = now + accept_backoff;
    ++accept_failures;
  }

  std::optional<std::string> Bind() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return kestrion::StrFormat("socket: %s", kestrion::SystemErrorText(errno).c_str());
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    sa.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 64) != 0 || !SetNonBlocking(s)) {
      int e = errno;
      close(s);
      const std::string advice = ListenAdvice(e, host, port);
      return kestrion::StrFormat("cannot listen on %s:%u: %s%s%s", host.c_str(), static_cast<unsigned>(port),
                                 kestrion::SystemErrorText(e).c_str(), advice.empty() ? "" : "; ", advice.c_str());
    }
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    fd = s;
    return std::nullopt;
  }
  void CloseListening() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

std::string ListenAdvice(int error_number, const std::string& host, uint16_t port) {
  switch (error_number) {
    case EACCES:
      if (port != 0 && port < 1024) {
        return "ports below 1024 need root; give the station a port of 1024 or above (e.g. " + host + ":1502)";
      }
      return {};
    case EADDRNOTAVAIL:
      return "the address is not one of this computer's; on systems where loopback is 127.0.0.1 alone, add the "
             "address first (e.g. 'ip address add " + host + "/8 dev lo' as root) or use 127.0.0.1 with another port";
    case EADDRINUSE:
      return "another program (or another stationsim) listens there; stop it or choose another port";
    default:
      return {};
  }
}

TcpServer::TcpServer() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
}

TcpServer::~TcpServer() {
  Stop();
  for (auto& l : listeners_) l->CloseListening();
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
}

std::optional<std::string> TcpServer::AddStation(std::shared_ptr<Station> station, const std::string& host,
                                                 uint16_t port) {
  if (Running()) return std::string("stations are added before the server starts");
  if (!station) return std::string("no station");
  std::optional<in_addr> address = ParseHost(host);
  if (!address) return kestrion::StrFormat("'%s' is not an IPv4 address", host.c_str());
  auto l = std::make_unique<Listener>();
  l->station = std::move(station);
  l->host = kestrion::EqualsNoCase(host, "localhost") ? "127.0.0.1" : host;
  l->address = *address;
  l->port = port;
  if (std::optional<std::string> error = l->Bind()) return error;
  if (l->station->Label().empty()) {
    l->station->SetLabel(kestrion::StrFormat("%s:%u", l->host.c_str(), static_cast<unsigned>(l->port)));
  }
  listeners_.push_back(std::move(l));
  return std::nullopt;
}

const std::shared_ptr<Station>& TcpServer::StationAt(size_t index) const { return listeners_.at(index)->station; }
std::string TcpServer::Host(size_t index) const { return listeners_.at(index)->host; }
uint16_t TcpServer::Port(size_t index) const { return listeners_.at(index)->port; }
size_t TcpServer::ConnectionCount(size_t index) const { return listeners_.at(index)->connection_count.load(); }
size_t TcpServer::AcceptFailures(size_t index) const { return listeners_.at(index)->accept_failures.load(); }

void TcpServer::SetIdleTimeout(std::chrono::milliseconds timeout) {
  if (!Running()) idle_timeout_ = timeout;
}

void TcpServer::SetClock(const kestrion::Clock* clock) {
  if (!Running()) clock_ = clock;
}

std::optional<std::string> TcpServer::Start() {
  if (Running()) return std::nullopt;
  if (wake_read_ < 0) return std::string("cannot create the wake-up pipe");
  for (auto& l : listeners_) {
    if (l->fd >= 0 || l->station->RefusesConnections()) continue;
    if (std::optional<std::string> error = l->Bind()) return error;
  }
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return std::nullopt;
}

void TcpServer::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  uint8_t b = 1;
  [[maybe_unused]] ssize_t n = write(wake_write_, &b, 1);
  thread_.join();
}

void TcpServer::Loop() {
  std::vector<pollfd> fds;
  // What each pollfd entry stands for: listener index, connection or the wake pipe.
  struct Slot {
    Listener* listener = nullptr;
    Connection* connection = nullptr;
  };
  std::vector<Slot> slots;
  const kestrion::Clock& clock = clock_ ? *clock_ : kMonotonicClock;

  while (!stop_) {
    auto now = SteadyClock::now();
    const kestrion::TimePoint timer_now = clock.Now();
    int timeout = kIdleWaitMs;
    fds.clear();
    slots.clear();
    fds.push_back({wake_read_, POLLIN, 0});
    slots.push_back({});

    for (auto& lp : listeners_) {
      Listener& l = *lp;
      const bool refuse = l.station->RefusesConnections();
      if (refuse && l.fd >= 0) l.CloseListening();
      if (!refuse && l.fd < 0) l.Bind();  // tried again next pass when the port is busy
      uint64_t generation = l.station->DropGeneration();
      for (Connection& c : l.connections) {
        if (c.drop_generation != generation) c.closing = true;
        if (idle_timeout_.count() > 0 && c.out.empty() && timer_now - c.last_activity > idle_timeout_) c.closing = true;
      }
      if (l.fd >= 0 && !l.AcceptResting(timer_now)) {
        fds.push_back({l.fd, POLLIN, 0});
        slots.push_back({&l, nullptr});
      }
      for (Connection& c : l.connections) {
        if (c.closing) continue;
        // A peer that sends without reading its replies is not read further.
        short events = c.in.size() < kMaxPendingInput ? POLLIN : 0;
        if (!c.out.empty()) {
          auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(c.out.front().due - now).count();
          if (wait <= 0) {
            events |= POLLOUT;  // wakes the poll as soon as the socket takes data
          } else {
            timeout = std::min<int>(timeout, static_cast<int>(wait) + 1);
          }
        }
        fds.push_back({c.fd, events, 0});
        slots.push_back({&l, &c});
      }
    }

    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint8_t buf[64];
      while (read(wake_read_, buf, sizeof buf) > 0) {
      }
    }
    if (stop_) break;

    for (size_t i = 1; i < fds.size(); ++i) {
      Listener& l = *slots[i].listener;
      Connection* c = slots[i].connection;
      if (!c) {
        if (!(fds[i].revents & POLLIN)) continue;
        while (true) {
          int fd = accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) {
            if (IsOutOfResources(errno)) l.RestAfterAcceptFailure(timer_now);
            break;
          }
          l.accept_backoff = std::chrono::milliseconds(0);
          int one = 1;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          Connection conn;
          conn.fd = fd;
          conn.last_activity = timer_now;
          conn.drop_generation = l.station->DropGeneration();
          l.connections.push_back(std::move(conn));
        }
        continue;
      }
      if (c->closing) continue;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t buf[4096];
        while (c->in.size() < kMaxPendingInput) {
          ssize_t n = recv(c->fd, buf, sizeof buf, 0);
          if (n > 0) {
            c->in.insert(c->in.end(), buf, buf + n);
            c->last_activity = timer_now;
            continue;
          }
          if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) c->closing = true;
          break;
        }
      }
    }

    now = SteadyClock::now();
    for (auto& lp : listeners_) {
      Listener& l = *lp;
      for (Connection& c : l.connections) {
        if (c.closing) continue;
        // Requests are served one after the other: the next one waits until
        // the reply to the previous one has gone out.
        while (c.out.empty() && c.in.size() >= kMbapHeader) {
          uint16_t length = GetBe16(&c.in[4]);
          if (length < 2 || length > 254) {  // not a frame; the stream cannot be followed
            c.in.clear();
            c.closing = true;
            break;
          }
          if (c.in.size() < 6u + length) break;
          const uint16_t tid = GetBe16(&c.in[0]);
          const uint16_t protocol = GetBe16(&c.in[2]);
          const uint8_t unit = c.in[6];
          std::vector<uint8_t> pdu(c.in.begin() + kMbapHeader, c.in.begin() + 6 + length);
          c.in.erase(c.in.begin(), c.in.begin() + 6 + length);
          if (protocol != 0) continue;  // not Modbus

          FaultSwitches faults = l.station->Faults();
          ++c.requests;
          if (faults.drop_after > 0 && c.requests > faults.drop_after) {
            l.station->RecordUnanswered(unit, pdu);
            c.in.clear();
            c.closing = true;
            break;
          }
          Reply reply = l.station->Handle(unit, pdu);
          if (!reply.send) continue;
          auto due = now + std::chrono::milliseconds(reply.delay_ms);
          if (faults.stale_tid) {
            // A late answer to an earlier request: older id, other data.
            std::vector<uint8_t> stale = reply.pdu;
            for (size_t k = 1; k < stale.size(); ++k) stale[k] = static_cast<uint8_t>(~stale[k]);
            c.out.push_back({due, Frame(static_cast<uint16_t>(tid - 1), reply.unit, stale)});
          }
          std::vector<uint8_t> frame = Frame(tid, reply.unit, reply.pdu);
          size_t from = 0;
          int piece = 0;
          for (int cut : faults.split_at) {
            if (static_cast<size_t>(cut) >= frame.size()) break;
            c.out.push_back({due + std::chrono::milliseconds(faults.split_gap_ms) * piece,
                             std::vector<uint8_t>(frame.begin() + from, frame.begin() + cut)});
            from = cut;
            ++piece;
          }
          c.out.push_back({due + std::chrono::milliseconds(faults.split_gap_ms) * piece,
                           std::vector<uint8_t>(frame.begin() + from, frame.end())});
        }
        // Send what is due.
        while (!c.out.empty() && !c.closing && c.out.front().due <= SteadyClock::now()) {
          Connection::Chunk& chunk = c.out.front();
          ssize_t n = send(c.fd, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
          if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.closing = true;
            break;
          }
          chunk.sent += static_cast<size_t>(n);
          c.last_activity = clock.Now();
          if (chunk.sent < chunk.bytes.size()) break;
          c.out.pop_front();
        }
      }
      for (auto it = l.connections.begin(); it != l.connections.end();) {
        if (it->closing) {
          close(it->fd);
          it = l.connections.erase(it);
        } else {
          ++it;
        }
      }
      l.connection_count = l.connections.size();
    }
  }
  // Stopped: the station is gone from the network until the next Start().
  for (auto& l : listeners_) {
    for (Connection& c : l->connections) close(c.fd);
    l->connections.clear();
    l->connection_count = 0;
    l->CloseListening();
  }
}

}  // namespace stationsim
