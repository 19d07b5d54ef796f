// The loopback media server, spoken to over a plain socket.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "platform/linux/media_server.h"
#include "platform/linux/tcp_peer_owner.h"
#include "support/test_util.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using platform::MediaServer;
using test::TempDir;
using test::write_file;

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

int port_of(const std::string& base) {
  std::smatch m;
  std::regex_search(base, m, std::regex(R"(^http://127\.0\.0\.1:(\d+)/)"));
  return std::stoi(m[1].str());
}

// A connection to the loopback port (-1 when refused), whose reads give up
// after `wait`.
int connect_to(int port, std::chrono::seconds wait = std::chrono::seconds(10)) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{static_cast<time_t>(wait.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request on a fresh connection; the server closes it after the answer.
HttpReply http(int port, const std::string& method, const std::string& target, const std::string& extra_headers = "",
               std::chrono::seconds wait = std::chrono::seconds(10)) {
  HttpReply reply;
  int fd = connect_to(port, wait);
  if (fd < 0) return reply;
  const std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                          extra_headers + "\r\n";
  (void)::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string raw;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const std::size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos || raw.size() < 12) return reply;
  reply.status = std::stoi(raw.substr(9, 3));
  std::size_t pos = raw.find("\r\n") + 2;
  while (pos < end) {
    std::size_t eol = raw.find("\r\n", pos);
    std::string line = raw.substr(pos, eol - pos);
    std::size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    pos = eol + 2;
  }
  reply.body = raw.substr(end + 4);
  return reply;
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

// Another process that, once told to, opens `count` connections to the port,
// says nothing on them, and keeps them until it is told to go (or the test
// ends). Its own descriptors count against its own limit.
class IdleCrowd {
 public:
  IdleCrowd(int port, int count) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(0);
      int opened = 0;
      for (int i = 0; i < count; ++i) opened += connect_to(port) >= 0;
      (void)!::write(ready[1], &opened, sizeof opened);
      (void)!::read(go[0], &byte, 1);  // returns once the test closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ready_ = ready[0];
    go_ = go[1];
  }
  ~IdleCrowd() { leave(); }
  // Opens the connections; how many it could.
  int gather() {
    const char byte = 1;
    if (::write(go_, &byte, 1) != 1) return -1;
    int opened = -1;
    pollfd p{ready_, POLLIN, 0};
    if (::poll(&p, 1, 20000) == 1) (void)!::read(ready_, &opened, sizeof opened);
    return opened;
  }
  // Every connection of the crowd closes.
  void leave() {
    for (int* fd : {&go_, &ready_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
  int go_ = -1;
};

class MediaServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 1000; ++i) content_.push_back(static_cast<char>('a' + i % 26));
    write_file(tmp_ / "media/user/clip.webm", content_);
    start_server({});
  }
  void start_server(MediaServer::Limits limits) {
    server_.reset();
    auto started = MediaServer::start([this] { return tmp_.path() / "media"; }, limits);
    ASSERT_TRUE(started.ok()) << started.error();
    server_ = std::move(started).value();
    port_ = port_of(server_->base_url());
    prefix_ = server_->base_url().substr(server_->base_url().find('/', 7));
  }
  TempDir tmp_;
  std::string content_;
  std::unique_ptr<MediaServer> server_;
  int port_ = 0;
  std::string prefix_;  // "/<secret>/"
};

TEST_F(MediaServerTest, BaseUrlIsLoopbackWithASecretPrefix) {
  EXPECT_TRUE(std::regex_match(server_->base_url(), std::regex(R"(http://127\.0\.0\.1:\d+/[0-9a-f]{32}/)")))
      << server_->base_url();
  auto other = MediaServer::start([] { return fs::path(); });
  ASSERT_TRUE(other.ok());
  EXPECT_NE(other.value()->base_url().substr(other.value()->base_url().find('/', 7)), prefix_);
}

TEST_F(MediaServerTest, RangeGetHeadAndOptions) {
  HttpReply range = http(port_, "GET", prefix_ + "user%2Fclip.webm", "Range: bytes=0-99\r\n");
  EXPECT_EQ(range.status, 206);
  EXPECT_EQ(range.body, content_.substr(0, 100));
  EXPECT_EQ(range.headers["content-range"], "bytes 0-99/1000");
  EXPECT_EQ(range.headers["content-length"], "100");
  EXPECT_EQ(range.headers["content-type"], "video/webm");
  EXPECT_EQ(range.headers["access-control-allow-origin"], "*");

  HttpReply suffix = http(port_, "GET", prefix_ + "user%2Fclip.webm?v=1", "Range: bytes=-100\r\n");
  EXPECT_EQ(suffix.status, 206);
  EXPECT_EQ(suffix.body, content_.substr(900));

  HttpReply head = http(port_, "HEAD", prefix_ + "user%2Fclip.webm");
  EXPECT_EQ(head.status, 200);
  // A stored SVG opened at its address runs nothing and loads nothing, and
  // no answer is sniffed into another type.
  for (HttpReply* r : {&range, &head}) {
    EXPECT_EQ(r->headers["content-security-policy"], "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    EXPECT_EQ(r->headers["x-content-type-options"], "nosniff");
  }
  EXPECT_EQ(head.headers["content-length"], "1000");
  EXPECT_EQ(head.headers["accept-ranges"], "bytes");
  EXPECT_TRUE(head.body.empty());

  HttpReply options = http(port_, "OPTIONS", prefix_ + "anything");
  EXPECT_EQ(options.status, 204);
  EXPECT_EQ(options.headers["access-control-allow-methods"], "GET, HEAD, OPTIONS");
  EXPECT_EQ(options.headers["access-control-allow-headers"], "Range, Content-Type");

  HttpReply unsatisfiable = http(port_, "GET", prefix_ + "user%2Fclip.webm", "Range: bytes=1000-\r\n");
  EXPECT_EQ(unsatisfiable.status, 416);
  EXPECT_EQ(unsatisfiable.headers["content-range"], "bytes */1000");
}

TEST_F(MediaServerTest, RefusesOtherMethodsAndEverythingOutsideThePrefix) {
  const std::string wrong_secret = "/" + std::string(32, '0') + "/user%2Fclip.webm";
  struct Case {
    const char* method;
    std::string target;
    std::set<int> statuses;
  } cases[] = {
      {"POST", prefix_ + "user%2Fclip.webm", {405}},
      {"PUT", prefix_ + "user%2Fclip.webm", {405}},
      {"GET", "/user%2Fclip.webm", {404}},
      {"GET", wrong_secret, {404}},
      {"GET", prefix_.substr(0, prefix_.size() - 1), {404}},
      // libsoup itself turns some encoded traversals away as bad requests.
      {"GET", prefix_ + "user%2F..%2F..%2Fmedia%2Fuser%2Fclip.webm", {400, 404}},
      {"GET", prefix_ + "..%2Fmedia%2Fuser%2Fclip.webm", {400, 404}},
      {"GET", prefix_ + "user%2Fmissing.webm", {404}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.statuses.count(http(port_, c.method, c.target).status), 1u) << c.method << " " << c.target;
  }
}

TEST_F(MediaServerTest, StreamsAFileLargerThanOnePiece) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  write_file(tmp_ / "media/user/big.mp4", big);
  HttpReply whole = http(port_, "GET", prefix_ + "user%2Fbig.mp4");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body.size(), big.size());
  EXPECT_TRUE(whole.body == big);
  HttpReply part = http(port_, "GET", prefix_ + "user%2Fbig.mp4", "Range: bytes=1000000-2100000\r\n");
  EXPECT_EQ(part.status, 206);
  EXPECT_TRUE(part.body == big.substr(1000000, 1100001));
}

// Any local user can open connections and leave them idle. However many come,
// the server holds no more than its cap, and once they are gone (even after
// the process ran out of descriptors meanwhile) it serves again.
TEST_F(MediaServerTest, AFloodOfIdleConnectionsPassesAndServiceGoesOn) {
  struct Case {
    const char* name;
    int connections;
    // Descriptors this process may open beyond those it has; none for no limit.
    std::optional<rlim_t> headroom;
  } cases[] = {
      {"far more than the cap", 1000, std::nullopt},
      {"the process runs out of descriptors", 400, 24},
  };
  const std::size_t cap = MediaServer::Limits{}.max_connections;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleCrowd crowd(port_, c.connections);
    const std::size_t before = open_descriptors();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (c.headroom) {
      rlimit tight = saved;
      tight.rlim_cur = before + *c.headroom;
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    }
    EXPECT_EQ(crowd.gather(), c.connections);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(open_descriptors(), before + cap) << "connections held beyond the cap";
    crowd.leave();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    // The flood is over: a real request is served (allow the server a moment
    // to notice that the crowd's connections closed).
    HttpReply after;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (after.status != 206 && std::chrono::steady_clock::now() < give_up) {
      after = http(port_, "GET", prefix_ + "user%2Fclip.webm", "Range: bytes=0-9\r\n", std::chrono::seconds(2));
      if (after.status != 206) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(after.status, 206);
    EXPECT_EQ(after.body, content_.substr(0, 10));
  }
}

// Connections left idle are closed after the idle limit, which frees their
// places for real requests even while their owner keeps them open.
TEST_F(MediaServerTest, IdleConnectionsAreClosedAfterTheIdleLimit) {
  MediaServer::Limits limits;
  limits.max_connections = 8;
  limits.idle_timeout = std::chrono::seconds(1);
  start_server(limits);

  std::vector<int> idle;
  for (std::size_t i = 0; i < limits.max_connections; ++i) idle.push_back(connect_to(port_, std::chrono::seconds(8)));
  // One of them half-way through its request, then silent.
  const std::string partial = "GET " + prefix_ + "user%2Fclip.webm HTTP/1.1\r\nHost: 127";
  (void)::send(idle.back(), partial.data(), partial.size(), MSG_NOSIGNAL);

  const auto start = std::chrono::steady_clock::now();
  for (int fd : idle) {
    ASSERT_GE(fd, 0);
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "the server kept an idle connection open";
    ::close(fd);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));

  HttpReply after = http(port_, "GET", prefix_ + "user%2Fclip.webm");
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body, content_);
}

// A file that shrinks while it is sent cannot fill the length already
// announced: the connection is cut, even one the client would keep alive, so
// the short body never passes for a whole one.
TEST_F(MediaServerTest, AFileThatShrinksWhileSentCutsTheConnection) {
  write_file(tmp_ / "media/user/big.mp4", std::string(8 * 1024 * 1024, 'v'));
  int fd = connect_to(port_, std::chrono::seconds(5));
  ASSERT_GE(fd, 0);
  const std::string req = "GET " + prefix_ + "user%2Fbig.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(fd, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
  char buf[65536];
  ssize_t first = ::recv(fd, buf, sizeof buf, 0);
  ASSERT_GT(first, 0);
  ASSERT_NE(std::string(buf, static_cast<std::size_t>(first)).find("Content-Length: 8388608"), std::string::npos);
  ::truncate((tmp_ / "media/user/big.mp4").c_str(), 1000);

  std::size_t received = static_cast<std::size_t>(first);
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) received += static_cast<std::size_t>(n);
  const int err = errno;
  ::close(fd);
  EXPECT_TRUE(n == 0 || err == ECONNRESET) << "the connection stayed open after a short body: " << std::strerror(err);
  EXPECT_LT(received, std::size_t{8 * 1024 * 1024});
}

// Another local user's process can reach the port but is never served: its
// connection is closed before anything of it is read, while ours are served.
TEST_F(MediaServerTest, AnotherUsersConnectionIsClosedUnanswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  constexpr uid_t kNobody = 65534;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const std::string request = "GET " + prefix_ + "user%2Fclip.webm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(3);
    // -1: no connection; otherwise the bytes answered before the close.
    long answered = -1;
    const int fd = connect_to(port_, std::chrono::seconds(10));
    if (fd >= 0) {
      (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      answered = 0;
      char buf[4096];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answered += n;
    }
    (void)!::write(report[1], &answered, sizeof answered);
    ::_exit(0);
  }
  ::close(report[1]);
  long answered = -2;
  EXPECT_EQ(::read(report[0], &answered, sizeof answered), static_cast<ssize_t>(sizeof answered));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become nobody";
  EXPECT_EQ(answered, 0) << "another user's request was answered (or could not connect)";

  HttpReply ours = http(port_, "GET", prefix_ + "user%2Fclip.webm");
  EXPECT_EQ(ours.status, 200);
  EXPECT_EQ(ours.body, content_);
}

// A request's head that trickles in, a byte at a time well within the idle
// limit, still ends its connection once the head's own time limit is up.
TEST_F(MediaServerTest, AHeadSentByteByByteIsCutAtTheHeadLimit) {
  MediaServer::Limits limits;
  limits.idle_timeout = std::chrono::seconds(60);
  limits.head_timeout = std::chrono::milliseconds(1500);
  start_server(limits);
  const int fd = connect_to(port_, std::chrono::seconds(1));
  ASSERT_GE(fd, 0);
  const std::string head = "GET " + prefix_ + "user%2Fclip.webm HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
                           std::string(200, 'a');
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  for (char c : head) {
    if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
      closed = true;
      break;
    }
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      closed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_TRUE(closed) << "the head trickled in for 20 s and the connection stayed open";
  EXPECT_LT(took, std::chrono::seconds(6));

  // A whole request on a fresh connection is served as before.
  EXPECT_EQ(http(port_, "GET", prefix_ + "user%2Fclip.webm").status, 200);
}

// The owner's lookup in the kernel's socket tables: the entry whose local end
// is the peer and whose remote end is us, in either table.
TEST(TcpSocketOwner, FindsThePeersEntry) {
  using platform::tcp_socket_owner;
  using platform::TcpEndpoint;
  const TcpEndpoint server{htonl(INADDR_LOOPBACK), htons(0x9C40)};  // 127.0.0.1:40000
  const TcpEndpoint peer{htonl(INADDR_LOOPBACK), htons(0xD431)};    // 127.0.0.1:54321
  // Lines as the kernel writes them; the addresses are the words as they
  // lie in memory, so these fixtures read right on a little-endian machine.
  const std::string v4 =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0\n"
      "   1: 0100007F:9C40 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 2 1 0\n"
      "   2: 0100007F:D431 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 65534        0 3 1 0\n";
  const std::string v6 =
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
      "tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:9C40 01 00000000:00000000 "
      "00:00000000 00000000   123        0 4 1 0\n"
      "   1: 00000000000000000000000001000000:D431 00000000000000000000000001000000:9C40 01 00000000:00000000 "
      "00:00000000 00000000   456        0 5 1 0\n";
  if (htonl(1) == 1) GTEST_SKIP() << "the fixtures are written for a little-endian machine";
  struct Case {
    const char* name;
    std::string table;
    bool ipv6;
    TcpEndpoint local, remote;
    std::optional<uid_t> owner;
  } cases[] = {
      {"the peer's socket, not ours or the listener", v4, false, peer, server, 65534},
      {"our own end, asked the other way round", v4, false, server, peer, 1000},
      {"another port", v4, false, TcpEndpoint{htonl(INADDR_LOOPBACK), htons(1)}, server, std::nullopt},
      {"another address", v4, false, TcpEndpoint{htonl(0x7F000002), peer.port}, server, std::nullopt},
      {"IPv4-mapped in tcp6; ::1 is no IPv4 peer", v6, true, peer, server, 123},
      {"column names alone", v4.substr(0, v4.find('\n') + 1), false, peer, server, std::nullopt},
      {"garbage", "x\n0: zz:zz yy:yy 01 0 0 0 notanumber\n", false, peer, server, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tcp_socket_owner(c.table, c.ipv6, c.local, c.remote), c.owner) << c.name;
  }
}

TEST_F(MediaServerTest, StopsCleanly) {
  server_->stop();
  server_->stop();
  EXPECT_EQ(http(port_, "GET", prefix_ + "user%2Fclip.webm").status, 0) << "nothing listens any more";
}

}  // namespace
}  // namespace mv
