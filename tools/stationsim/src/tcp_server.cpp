/*
 * Serves simulated stations over Modbus TCP, with one listening socket per station and a single
 * loop thread driven by epoll. The loop accepts connections, gathers received bytes into frames,
 * hands each request to its station and queues the reply as timed chunks. Station fault switches
 * can delay, split, precede with a stale-id frame or drop those replies. Configuration calls act
 * only while the thread is stopped; Start spawns the thread, and Stop wakes it through a pipe and
 * joins it. Every 50 ms the loop applies station switches, idle timeouts and accept rests, and it
 * closes connections only at the end of each pass.
 */
#include "stationsim/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

#include "core/text.h"

namespace stationsim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Transaction id, protocol id and length are big-endian 16-bit fields, followed by the unit id.
// The length counts the unit byte plus the PDU, so a whole frame is 6 + length bytes.
constexpr size_t kMbapHeader = 7;
// How often switches like refuse, the idle timeout and resting listeners are
// looked at; a pass for a socket event does not look at them.
constexpr auto kHousekeepingPeriod = std::chrono::milliseconds(50);
constexpr int kMaxEventsPerWait = 256;
constexpr uint32_t kReadable = EPOLLIN;
constexpr uint32_t kWritable = EPOLLOUT;
// Per-connection limit on buffered received bytes; at this size reading pauses until requests are
// served.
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

// Errors meaning descriptors or memory ran out start the listener's rest; other accept errors just
// end the accept round.
bool IsOutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Example: tid 7, unit 1 and a 5-byte PDU give a 12-byte frame with protocol id 0 and length field
// 6.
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
  // Only dotted IPv4 addresses and the name "localhost" are accepted; no name lookup is done.
  std::string h = kestrion::EqualsNoCase(host, "localhost") ? std::string("127.0.0.1") : host;
  if (inet_pton(AF_INET, h.c_str(), &addr) != 1) return std::nullopt;
  return addr;
}

// What an epoll event points at, and what the loop asked for it.
struct Watched {
  enum class Kind : uint8_t { kWakePipe, kListener, kConnection };
  explicit Watched(Kind k) : kind(k) {}
  Kind kind;
  // registered and events mirror the last epoll_ctl, so Watch knows whether to add or modify and
  // skips calls that change nothing.
  bool registered = false;
  uint32_t events = 0;
};

}  // namespace

// Listeners keep connections in a std::list, so the addresses stored in epoll data and in the
// loop's lists stay valid while other connections come and go.
struct TcpServer::Connection : Watched {
  struct Chunk {
    SteadyClock::time_point due;
    std::vector<uint8_t> bytes;
    size_t sent = 0;
  };
  Connection() : Watched(Kind::kConnection) {}
  Listener* owner = nullptr;
  int fd = -1;
  // Received bytes not yet consumed as frames.
  std::vector<uint8_t> in;
  // Reply pieces in send order; each goes out no earlier than due, and sent counts the bytes of a
  // partial send.
  std::deque<Chunk> out;
  // Modbus requests seen on this connection, compared with the drop_after switch.
  int requests = 0;
  kestrion::TimePoint last_activity;
  // The station's DropGeneration at accept time; a later change closes the connection at
  // housekeeping.
  uint64_t drop_generation = 0;
  bool closing = false;
  bool close_queued = false;      // its listener is on the loop's list to tidy up
  bool waiting_to_send = false;   // on the loop's list of delayed replies
};

struct TcpServer::Listener : Watched {
  Listener() : Watched(Kind::kListener) {}
  std::shared_ptr<Station> station;
  std::string host;
  in_addr address{};
  uint16_t port = 0;
  int fd = -1;
  std::list<Connection> connections;
  // Atomic so that other threads can read them through ConnectionCount and AcceptFailures while
  // the loop updates them.
  std::atomic<size_t> connection_count{0};
  std::atomic<size_t> accept_failures{0};
  kestrion::TimePoint accept_resumes;   // no accepting before this
  std::chrono::milliseconds accept_backoff{0};

  bool AcceptResting(kestrion::TimePoint now) const { return now < accept_resumes; }
  void RestAfterAcceptFailure(kestrion::TimePoint now) {
    // Rests run 100, 200, 400, 800 and then 1600 ms for each further failure; a successful accept
    // resets the backoff to zero.
    accept_backoff = accept_backoff.count() == 0 ? kAcceptBackoffFirst : std::min(accept_backoff * 2, kAcceptBackoffMax);
    accept_resumes = now + accept_backoff;
    ++accept_failures;
  }

  std::optional<std::string> Bind() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return kestrion::StrFormat("socket: %s", kestrion::SystemErrorText(errno).c_str());
    int one = 1;
    // SO_REUSEADDR lets a restarted server bind again to a port whose old connections still linger
    // in TIME_WAIT.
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
    // With port 0 the kernel picks a free port; reading it back here makes Port() and the default
    // label show the real one.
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
        return "ports below 1024 need root; run as root or use a port of 1024 or above (e.g. " + host +
               ":1502 as the adapter's IP Address or --listen)";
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
  // If the pipe or the epoll set cannot be made, the descriptors stay negative and Start reports
  // it.
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
}

TcpServer::~TcpServer() {
  Stop();
  // Listeners bound by AddStation stay open while the server is stopped and are closed only here.
  for (auto& l : listeners_) l->CloseListening();
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
  if (epoll_fd_ >= 0) close(epoll_fd_);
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
  // Binding here, not in Start, reports port errors at once and resolves port 0 before the default
  // label is built.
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
  if (epoll_fd_ < 0) return std::string("cannot create the event set");
  for (auto& l : listeners_) {
    // Rebinds listeners closed by an earlier Stop. Refusing stations stay unbound until
    // LookAtSwitches binds them. A bind error returns with earlier listeners already bound and no
    // thread started.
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
  // The byte ends epoll_wait at once instead of at the next timeout; the loop checks stop_ right
  // after waking.
  [[maybe_unused]] ssize_t n = write(wake_write_, &b, 1);
  thread_.join();
}

// The loop thread's state: the epoll set, the connections whose reply waits
// for its moment, and the listeners with connections to tidy up.
class TcpServer::EventLoop {
 public:
  explicit EventLoop(TcpServer& server);

  void Run();

 private:
  // Adds, changes or removes fd in the epoll set so that it waits for events
  // (0: not watched).
  void Watch(Watched& watched, int fd, uint32_t events);
  void LookAtSwitches(kestrion::TimePoint timer_now);
  void Accept(Listener& l, kestrion::TimePoint timer_now);
  void Receive(Connection& c, kestrion::TimePoint timer_now);
  void Serve(Connection& c, SteadyClock::time_point now);
  void SendDue(Connection& c);
  void Work(Connection& c, SteadyClock::time_point now);
  void AfterWork(Connection& c);
  void SendDelayed();
  void MarkClosing(Connection& c);
  void CloseFinished();
  int WaitMs(SteadyClock::time_point now, SteadyClock::time_point next_housekeeping) const;
  void CloseEverything();

  TcpServer& server_;
  const kestrion::Clock& clock_;
  int epoll_fd_ = -1;
  Watched wake_{Watched::Kind::kWakePipe};
  std::vector<Connection*> delayed_;
  std::vector<Listener*> tidy_;
};

TcpServer::EventLoop::EventLoop(TcpServer& server)
    : server_(server), clock_(server.clock_ ? *server.clock_ : kMonotonicClock), epoll_fd_(server.epoll_fd_) {
  // The previous run closed these sockets, which took them out of the epoll set; clearing the flag
  // makes Watch add them again instead of modifying them.
  for (auto& l : server_.listeners_) l->registered = false;
}

void TcpServer::EventLoop::Watch(Watched& watched, int fd, uint32_t events) {
  if (events == 0 && watched.kind != Watched::Kind::kConnection) {
    // Listeners and the pipe leave the set; a connection stays for its hang-up.
    if (watched.registered) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    watched.registered = false;
    return;
  }
  if (watched.registered && watched.events == events) return;
  epoll_event event{};
  event.events = events;
  event.data.ptr = &watched;
  epoll_ctl(epoll_fd_, watched.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
  watched.registered = true;
  watched.events = events;
}

void TcpServer::EventLoop::Run() {
  Watch(wake_, server_.wake_read_, kReadable);
  LookAtSwitches(clock_.Now());
  auto next_housekeeping = SteadyClock::now() + kHousekeepingPeriod;
  epoll_event events[kMaxEventsPerWait];

  while (!server_.stop_) {
    // WaitMs ends the wait in time for housekeeping or for the earliest delayed reply.
    const int n = epoll_wait(epoll_fd_, events, kMaxEventsPerWait, WaitMs(SteadyClock::now(), next_housekeeping));
    if (n < 0 && errno != EINTR) break;
    if (server_.stop_) break;
    const kestrion::TimePoint timer_now = clock_.Now();
    const auto now = SteadyClock::now();
    for (int i = 0; i < n; ++i) {
      auto* watched = static_cast<Watched*>(events[i].data.ptr);
      if (watched->kind == Watched::Kind::kWakePipe) {
        uint8_t buf[64];
        // Drains all queued bytes; the pipe is non-blocking, so the last read fails instead of
        // blocking.
        while (read(server_.wake_read_, buf, sizeof buf) > 0) {
        }
      } else if (watched->kind == Watched::Kind::kListener) {
        Accept(*static_cast<Listener*>(watched), timer_now);
      } else {
        auto& c = *static_cast<Connection*>(watched);
        // A connection marked closing earlier in this pass is still in its list until
        // CloseFinished, so this pointer is valid; it is skipped.
        if (c.closing) continue;
        // Hang-up and error go through Receive, where recv returns 0 or fails and marks the
        // connection closing. Work also runs on write readiness to send waiting chunks.
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) Receive(c, timer_now);
        Work(c, now);
        AfterWork(c);
      }
    }
    SendDelayed();
    if (SteadyClock::now() >= next_housekeeping) {
      LookAtSwitches(clock_.Now());
      next_housekeeping = SteadyClock::now() + kHousekeepingPeriod;
    }
    // Closing comes last, after all events of this round, so no event still points at a destroyed
    // connection.
    CloseFinished();
  }
  CloseEverything();
}

int TcpServer::EventLoop::WaitMs(SteadyClock::time_point now, SteadyClock::time_point next_housekeeping) const {
  auto wake = next_housekeeping;
  for (const Connection* c : delayed_) wake = std::min(wake, c->out.front().due);
  // Example: housekeeping in 50 ms and a reply due in 12.3 ms give 13 ms; rounding up avoids
  // waking before the reply is due. A time already past gives 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
  return static_cast<int>(std::max<int64_t>(wait, 0));
}

void TcpServer::EventLoop::LookAtSwitches(kestrion::TimePoint timer_now) {
  for (auto& lp : server_.listeners_) {
    Listener& l = *lp;
    const bool refuse = l.station->RefusesConnections();
    // Closing the listening socket makes the system refuse new attempts; existing connections are
    // not touched by this switch.
    if (refuse && l.fd >= 0) {
      Watch(l, l.fd, 0);
      l.CloseListening();
    }
    if (!refuse && l.fd < 0) l.Bind();  // tried again next time when the port is busy
    // While accept rests, the listener is out of the set; the rest ends here, up to one
    // housekeeping period late.
    if (l.fd >= 0) Watch(l, l.fd, l.AcceptResting(timer_now) ? 0 : kReadable);
    const uint64_t generation = l.station->DropGeneration();
    for (Connection& c : l.connections) {
      // Idleness counts only with nothing left to send, so a reply delayed beyond the timeout does
      // not close its connection.
      const bool idle = server_.idle_timeout_.count() > 0 && c.out.empty() &&
                        timer_now - c.last_activity > server_.idle_timeout_;
      if (c.drop_generation != generation || idle) MarkClosing(c);
    }
  }
}

void TcpServer::EventLoop::Accept(Listener& l, kestrion::TimePoint timer_now) {
  while (true) {
    // Accepts until the backlog is empty; any failure, including EAGAIN, ends the round.
    int fd = accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (IsOutOfResources(errno)) {
        l.RestAfterAcceptFailure(timer_now);
        Watch(l, l.fd, 0);   // watched again once the rest is over
      }
      return;
    }
    l.accept_backoff = std::chrono::milliseconds(0);
    int one = 1;
    // Nagle is turned off so each reply and each split piece leaves when sent, instead of being
    // merged with the next.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connection& c = l.connections.emplace_back();
    c.owner = &l;
    c.fd = fd;
    c.last_activity = timer_now;
    c.drop_generation = l.station->DropGeneration();
    Watch(c, fd, kReadable);
    l.connection_count = l.connections.size();
  }
}

void TcpServer::EventLoop::Receive(Connection& c, kestrion::TimePoint timer_now) {
  uint8_t buf[4096];
  // Reads until the socket is empty or the limit is reached; the last read can overshoot the limit
  // by up to 4095 bytes.
  while (c.in.size() < kMaxPendingInput) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.in.insert(c.in.end(), buf, buf + n);
      c.last_activity = timer_now;
      continue;
    }
    // A return of 0 means the peer shut down its side.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) MarkClosing(c);
    return;
  }
}

// Requests are served one after the other: the next one waits until the reply
// to the previous one has gone out.
void TcpServer::EventLoop::Serve(Connection& c, SteadyClock::time_point now) {
  Station& station = *c.owner->station;
  while (!c.closing && c.out.empty() && c.in.size() >= kMbapHeader) {
    uint16_t length = GetBe16(&c.in[4]);
    // Below 2 there is no function code, and above 254 the frame would exceed 260 bytes; the
    // boundary of the next frame is then unknown.
    if (length < 2 || length > 254) {  // not a frame; the stream cannot be followed
      c.in.clear();
      MarkClosing(c);
      return;
    }
    // Waits for the whole frame: a length of 6 needs 12 buffered bytes.
    if (c.in.size() < 6u + length) return;
    const uint16_t tid = GetBe16(&c.in[0]);
    const uint16_t protocol = GetBe16(&c.in[2]);
    const uint8_t unit = c.in[6];
    std::vector<uint8_t> pdu(c.in.begin() + kMbapHeader, c.in.begin() + 6 + length);
    c.in.erase(c.in.begin(), c.in.begin() + 6 + length);
    // Frames with another protocol id are consumed without a reply and do not count as requests.
    if (protocol != 0) continue;  // not Modbus

    FaultSwitches faults = station.Faults();
    ++c.requests;
    // Example: drop_after 3 answers three requests; the fourth is recorded as unanswered, and the
    // connection closes with any further input discarded.
    if (faults.drop_after > 0 && c.requests > faults.drop_after) {
      station.RecordUnanswered(unit, pdu);
      c.in.clear();
      MarkClosing(c);
      return;
    }
    Reply reply = station.Handle(unit, pdu);
    // An unsent reply leaves the request unanswered while the connection stays open.
    if (!reply.send) continue;
    auto due = now + std::chrono::milliseconds(reply.delay_ms);
    if (faults.stale_tid) {
      // A late answer to an earlier request: older id, other data.
      std::vector<uint8_t> stale = reply.pdu;
      // The function code byte is kept and the rest are inverted. The stale frame is queued first
      // with the same due time. A tid of 0 wraps to 65535.
      for (size_t k = 1; k < stale.size(); ++k) stale[k] = static_cast<uint8_t>(~stale[k]);
      c.out.push_back({due, Frame(static_cast<uint16_t>(tid - 1), reply.unit, stale)});
    }
    std::vector<uint8_t> frame = Frame(tid, reply.unit, reply.pdu);
    size_t from = 0;
    int piece = 0;
    // Example: a 12-byte frame with split_at {3, 8} and a 20 ms gap goes out as bytes 0–2 at due,
    // 3–7 at due+20 ms and 8–11 at due+40 ms. The first cut at or past the frame's end stops
    // splitting.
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
}

void TcpServer::EventLoop::SendDue(Connection& c) {
  // The clock is read again for each chunk, so a piece that became due during sending also goes
  // out.
  while (!c.out.empty() && !c.closing && c.out.front().due <= SteadyClock::now()) {
    Connection::Chunk& chunk = c.out.front();
    ssize_t n = send(c.fd, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) MarkClosing(c);
      return;
    }
    chunk.sent += static_cast<size_t>(n);
    c.last_activity = clock_.Now();
    // A partial send keeps the chunk at the front; AfterWork then asks for write readiness.
    if (chunk.sent < chunk.bytes.size()) return;
    c.out.pop_front();
  }
}

// Serves what has arrived, as far as replies go out at once: requests sent
// back to back are answered without waiting for another event.
void TcpServer::EventLoop::Work(Connection& c, SteadyClock::time_point now) {
  while (!c.closing) {
    Serve(c, now);
    SendDue(c);
    // Stops when output waits, either due later or refused by the socket, or when no complete
    // frame is buffered. The size check guards the read of the length field.
    if (!c.out.empty() || c.in.size() < kMbapHeader || c.in.size() < 6u + GetBe16(&c.in[4])) return;
  }
}

// After a connection's turn: what it waits for next. A reply whose moment has
// not come puts the connection on the delayed list; one the socket did not
// take waits for the socket.
void TcpServer::EventLoop::AfterWork(Connection& c) {
  if (c.closing) return;
  // A peer that sends without reading its replies is not read further.
  uint32_t events = c.in.size() < kMaxPendingInput ? kReadable : 0;
  if (!c.out.empty()) {
    if (c.out.front().due <= SteadyClock::now()) {
      events |= kWritable;
    } else if (!c.waiting_to_send) {
      c.waiting_to_send = true;
      delayed_.push_back(&c);
    }
  }
  // A connection watched with 0 stays in the set, and epoll still reports hang-up and error for
  // it.
  Watch(c, c.fd, events);
}

void TcpServer::EventLoop::SendDelayed() {
  if (delayed_.empty()) return;
  const auto now = SteadyClock::now();
  std::vector<Connection*> due;
  std::erase_if(delayed_, [&](Connection* c) {
    // Closing connections leave the list without being served.
    if (!c->closing && c->out.front().due > now) return false;
    c->waiting_to_send = false;
    if (!c->closing) due.push_back(c);
    return true;
  });
  for (Connection* c : due) {
    SendDue(*c);
    Work(*c, now);   // requests that waited behind the reply
    AfterWork(*c);
  }
}

void TcpServer::EventLoop::MarkClosing(Connection& c) {
  c.closing = true;
  if (c.close_queued) return;
  c.close_queued = true;
  // The listener is queued, not the connection. Several entries for one listener are harmless,
  // because a second pass finds nothing left to remove.
  tidy_.push_back(c.owner);
}

void TcpServer::EventLoop::CloseFinished() {
  if (tidy_.empty()) return;
  // Delayed entries are removed first, since the connections they point to are destroyed just
  // below.
  std::erase_if(delayed_, [](const Connection* c) { return c->closing; });
  for (Listener* l : tidy_) {
    l->connections.remove_if([](const Connection& c) {
      if (c.closing) close(c.fd);   // leaves the epoll set with it
      return c.closing;
    });
    l->connection_count = l->connections.size();
  }
  tidy_.clear();
}

// Stopped: the stations are gone from the network until the next Start().
void TcpServer::EventLoop::CloseEverything() {
  Watch(wake_, server_.wake_read_, 0);
  for (auto& l : server_.listeners_) {
    // Replies not yet sent are lost; the next Start binds the listeners again.
    for (Connection& c : l->connections) close(c.fd);
    l->connections.clear();
    l->connection_count = 0;
    l->CloseListening();
  }
}

// Each run builds a new EventLoop, so the delayed and tidy lists never carry over between runs.
void TcpServer::Loop() { EventLoop(*this).Run(); }

}  // namespace stationsim
