// Who owns the other end of a loopback TCP connection. Any local user can
// reach a loopback port; the kernel knows every TCP socket of the network
// namespace with its owner's uid, so the peer's socket is found as the one
// whose local end is our peer's address and whose remote end is our own:
// asked of the kernel directly (sock_diag), else looked up in /proc/net/tcp
// and /proc/net/tcp6.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

namespace mv::platform {

// One end of an IPv4 connection, as the socket calls give it (network order).
struct TcpEndpoint {
  in_addr_t address = 0;
  in_port_t port = 0;
};

// The uid of the socket in `table` (the text of /proc/net/tcp, or of
// /proc/net/tcp6 when `ipv6`, where an IPv4 peer appears IPv4-mapped) whose
// local end is `local` and remote end `remote`; nothing when none is listed
// or the table does not read.
std::optional<uid_t> tcp_socket_owner(std::string_view table, bool ipv6, TcpEndpoint local, TcpEndpoint remote);

// The uid of the process that opened the connection whose two ends, seen from
// our side, are `ours` and `peer`; nothing when its socket is gone.
std::optional<uid_t> loopback_peer_uid(TcpEndpoint ours, TcpEndpoint peer);

}  // namespace mv::platform
