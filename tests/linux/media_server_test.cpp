// The loopback media server, spoken to over a plain socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>

#include "platform/linux/media_server.h"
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

// One request on a fresh connection; the server closes it after the answer.
HttpReply http(int port, const std::string& method, const std::string& target, const std::string& extra_headers = "") {
  HttpReply reply;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return reply;
  }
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

class MediaServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 1000; ++i) content_.push_back(static_cast<char>('a' + i % 26));
    write_file(tmp_ / "media/user/clip.webm", content_);
    auto started = MediaServer::start([this] { return tmp_.path() / "media"; });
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

TEST_F(MediaServerTest, StopsCleanly) {
  server_->stop();
  server_->stop();
  EXPECT_EQ(http(port_, "GET", prefix_ + "user%2Fclip.webm").status, 0) << "nothing listens any more";
}

}  // namespace
}  // namespace mv
