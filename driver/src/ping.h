// ICMP echo for the reconnect diagnostics: an unprivileged ICMP datagram socket,
// a raw socket where that is not permitted, nothing else.
#pragma once

#include <string>

namespace tidewire {

// Echo requests to host, timeout_ms each, stopping at the first answer: 1
// answered at the first echo, 2 at a later one, -4 no address, -3 the name does
// not resolve, -1 no ICMP socket can be opened, -11010 no answer.
int PingHost(const std::string& host, int timeout_ms, int echoes);

// The log line of a ping result (category 1 for result 1, 0 otherwise).
std::string PingLine(int result, const std::string& host);

inline constexpr int kPingNoAnswer = -11010;

}  // namespace tidewire
