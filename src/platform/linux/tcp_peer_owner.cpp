#include "platform/linux/tcp_peer_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace mv::platform {

namespace {

std::optional<std::uint32_t> hex_word(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6): the kernel
// prints each 32-bit word of the address as it lies in memory, so a word read
// back compares equal to the in_addr_t of the same address on this machine.
std::optional<TcpEndpoint> parse_endpoint(std::string_view field, bool ipv6) {
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = field.substr(0, colon);
  const std::string_view port_text = field.substr(colon + 1);
  unsigned port = 0;
  auto [pend, pec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port, 16);
  if (pec != std::errc() || pend != port_text.data() + port_text.size() || port > 0xFFFF) return std::nullopt;
  TcpEndpoint e;
  e.port = htons(static_cast<std::uint16_t>(port));
  if (!ipv6) {
    auto word = hex_word(address);
    if (!word) return std::nullopt;
    e.address = *word;
    return e;
  }
  if (address.size() != 32) return std::nullopt;
  std::array<std::uint32_t, 4> words{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto word = hex_word(address.substr(i * 8, 8));
    if (!word) return std::nullopt;
    words[i] = *word;
  }
  // Only an IPv4-mapped address (::ffff:a.b.c.d) can be an IPv4 peer.
  if (words[0] != 0 || words[1] != 0 || words[2] != htonl(0xFFFF)) return std::nullopt;
  e.address = words[3];
  return e;
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The kernel writes such a table a piece per read, walking its socket lists
// anew each time, so sockets that come and go between two reads can be
// skipped: the table is taken in as few reads as possible.
std::string read_table(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  std::size_t used = 0;
  out.resize(std::size_t{1} << 20);
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(used);
  return out;
}

}  // namespace

std::optional<uid_t> tcp_socket_owner(std::string_view table, bool ipv6, TcpEndpoint local, TcpEndpoint remote) {
  // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
  constexpr std::size_t kLocal = 1, kRemote = 2, kUid = 7;
  bool header = true;
  while (!table.empty()) {
    const std::size_t eol = table.find('\n');
    const std::string_view line = table.substr(0, eol);
    table = eol == std::string_view::npos ? std::string_view() : table.substr(eol + 1);
    if (header) {  // the column names
      header = false;
      continue;
    }
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() <= kUid) continue;
    const auto l = parse_endpoint(f[kLocal], ipv6);
    const auto r = parse_endpoint(f[kRemote], ipv6);
    if (!l || !r || l->address != local.address || l->port != local.port || r->address != remote.address ||
        r->port != remote.port) {
      continue;
    }
    uid_t uid = 0;
    auto [end, ec] = std::from_chars(f[kUid].data(), f[kUid].data() + f[kUid].size(), uid);
    if (ec != std::errc() || end != f[kUid].data() + f[kUid].size()) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

namespace {

// Asks the kernel for the one socket whose local end is `local` and remote end
// `remote` (sock_diag over netlink, an exact lookup). Nothing when netlink
// cannot answer; an empty answer when no such socket exists.
std::optional<std::optional<uid_t>> ask_sock_diag(TcpEndpoint local, TcpEndpoint remote) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = local.port;
  message.request.id.idiag_dport = remote.port;
  message.request.id.idiag_src[0] = local.address;
  message.request.id.idiag_dst[0] = remote.address;
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<std::optional<uid_t>> answer;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    char buffer[8192];
    ssize_t n;
    do {
      n = ::recv(fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    // One reply: a header, aligned to four bytes, then the socket or an error.
    constexpr std::size_t kHeader = (sizeof(nlmsghdr) + 3) & ~std::size_t{3};
    nlmsghdr reply{};
    if (n >= static_cast<ssize_t>(kHeader)) std::memcpy(&reply, buffer, sizeof reply);
    const std::size_t length = std::min<std::size_t>(reply.nlmsg_len, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (reply.nlmsg_type == SOCK_DIAG_BY_FAMILY && length >= kHeader + sizeof(inet_diag_msg)) {
      inet_diag_msg socket_info{};
      std::memcpy(&socket_info, buffer + kHeader, sizeof socket_info);
      answer = std::optional<uid_t>(socket_info.idiag_uid);
    } else if (reply.nlmsg_type == NLMSG_ERROR && length >= kHeader + sizeof(nlmsgerr)) {
      nlmsgerr error{};
      std::memcpy(&error, buffer + kHeader, sizeof error);
      if (error.error == -ENOENT) answer = std::optional<uid_t>();
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(TcpEndpoint ours, TcpEndpoint peer) {
  // The peer's socket: its local end is the peer, its remote end us. The
  // kernel finds it at once; the tables are walked only where it cannot
  // (their text costs tens of milliseconds once thousands of sockets exist).
  if (auto answer = ask_sock_diag(peer, ours)) return *answer;
  if (auto uid = tcp_socket_owner(read_table("/proc/net/tcp"), false, peer, ours)) return uid;
  return tcp_socket_owner(read_table("/proc/net/tcp6"), true, peer, ours);
}

}  // namespace mv::platform
