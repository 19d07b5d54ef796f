#include "platform/linux/unix_single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/file_io.h"
#include "platform/linux/runtime_dir.h"

namespace mv::platform {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kMagic[4] = {'M', 'V', 'S', '1'};
constexpr char kAck = 0x06;
// What one start may send: generous for any real command line, small enough
// that a misbehaving peer cannot make the instance allocate much.
constexpr std::uint32_t kMaxArgs = 4096;
constexpr std::uint32_t kMaxMessageBytes = 1u << 20;
// How long the instance gives one peer to deliver its request, and how many
// peers it serves at once.
constexpr auto kPeerDeadline = std::chrono::seconds(2);
constexpr std::size_t kMaxPeers = 64;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

Error errno_error(const std::string& what) { return make_error(what + ": " + os_error_text(errno)); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits until `fd` is ready for `events`; false at the deadline or on an error.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd pfd{fd, events, 0};
    int n = ::poll(&pfd, 1, static_cast<int>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    return n > 0;
  }
}

bool read_exact(int fd, void* out, std::size_t size, Clock::time_point deadline) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    if (!wait_ready(fd, POLLIN, deadline)) return false;
    ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    if (n == 0) return false;  // the peer hung up early
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, const void* data, std::size_t size, Clock::time_point deadline) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    ssize_t n = ::send(fd, p, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void put_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

std::string encode(const StartRequest& request) {
  std::string out(kMagic, sizeof kMagic);
  put_u32(out, static_cast<std::uint32_t>(request.args.size()));
  for (const std::string& arg : request.args) {
    put_u32(out, static_cast<std::uint32_t>(arg.size()));
    out += arg;
  }
  const std::string cwd = request.cwd.string();
  put_u32(out, static_cast<std::uint32_t>(cwd.size()));
  out += cwd;
  return out;
}

enum class Parse { Incomplete, Invalid, Done };

// Reads one request from what a peer sent so far. Invalid as soon as the
// bytes cannot start a request within the limits, so nothing past them is
// ever buffered.
Parse parse_request(std::string_view bytes, StartRequest& out) {
  std::size_t at = 0;
  auto take_u32 = [&](std::uint32_t& v) {
    if (bytes.size() - at < sizeof v) return false;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return true;
  };
  const std::size_t magic_seen = std::min(bytes.size(), sizeof kMagic);
  if (std::memcmp(bytes.data(), kMagic, magic_seen) != 0) return Parse::Invalid;
  if (magic_seen < sizeof kMagic) return Parse::Incomplete;
  at = sizeof kMagic;
  std::uint32_t count = 0;
  if (!take_u32(count)) return Parse::Incomplete;
  if (count > kMaxArgs) return Parse::Invalid;
  StartRequest request;
  std::uint64_t total = 0;
  std::string cwd;
  for (std::uint32_t i = 0; i <= count; ++i) {
    std::uint32_t size = 0;
    if (!take_u32(size)) return Parse::Incomplete;
    total += size;
    if (total > kMaxMessageBytes) return Parse::Invalid;
    if (bytes.size() - at < size) return Parse::Incomplete;
    std::string value(bytes.substr(at, size));
    at += size;
    if (i < count) {
      request.args.push_back(std::move(value));
    } else {
      cwd = std::move(value);
    }
  }
  if (at != bytes.size()) return Parse::Invalid;  // a request is all a peer may send
  request.cwd = cwd;
  out = std::move(request);
  return Parse::Done;
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::geteuid();
}

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof addr.sun_path) return make_error("socket path too long: " + s);
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

enum class Delivery { Delivered, NotListening };

// Sends a start's request to the instance listening at `path` and waits for
// its answer. NotListening when nobody listens there (yet, or any more).
Result<Delivery> deliver(const fs::path& path, const std::string& message, Clock::time_point deadline) {
  auto addr = socket_address(path);
  if (!addr) return make_error(addr.error());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno_error("cannot create a socket");
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
    if (!peer_is_this_user(fd)) {
      ::close(fd);
      return make_error(path.string() + " is served by another user");
    }
    char ack = 0;
    bool delivered = write_all(fd, message.data(), message.size(), deadline) &&
                     read_exact(fd, &ack, 1, deadline) && ack == kAck;
    ::close(fd);
    if (delivered) return Delivery::Delivered;
    return make_error("the running instance did not take this start's request");
  }
  const int err = errno;
  ::close(fd);
  if (err != ECONNREFUSED && err != ENOENT && err != EAGAIN) {
    errno = err;
    return errno_error("cannot reach the running instance at " + path.string());
  }
  return Delivery::NotListening;
}

// The socket path the data folder's lock holder wrote into its lock file.
std::string read_holder_socket(int fd) {
  char buf[4096];
  ssize_t n;
  do {
    n = ::pread(fd, buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || buf[0] != '/') return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

UnixSingleInstance::UnixSingleInstance(std::chrono::milliseconds answer_timeout, std::filesystem::path store_dir)
    : answer_timeout_(answer_timeout), store_dir_(std::move(store_dir)) {}

UnixSingleInstance::~UnixSingleInstance() {
  if (thread_.joinable()) {
    const char byte = 1;
    (void)!::write(wake_write_, &byte, 1);
    thread_.join();
  }
  if (listen_fd_ >= 0) {
    close_fd(listen_fd_);
    // Removed while the lock is still held, so it cannot be another
    // instance's socket.
    ::unlink(socket_path_.c_str());
  }
  close_fd(wake_read_);
  close_fd(wake_write_);
  close_fd(store_lock_fd_);
  close_fd(lock_fd_);
}

bool UnixSingleInstance::try_lock() { return ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0; }

Result<InstanceRole> UnixSingleInstance::acquire(const StartRequest& self, SecondStartHandler on_second_start) {
  if (acquired_) return make_error("the single-instance guard was already acquired");
  acquired_ = true;

  auto dir = user_runtime_dir();
  if (!dir) return make_error(dir.error());
  lock_path_ = *dir / "instance.lock";
  socket_path_ = *dir / "instance.sock";

  lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return errno_error("cannot open " + lock_path_.string());

  handler_ = std::move(on_second_start);
  if (try_lock()) return become_primary(self, Clock::now() + answer_timeout_);
  if (errno != EWOULDBLOCK) return errno_error("cannot lock " + lock_path_.string());
  return hand_over(self);
}

Result<InstanceRole> UnixSingleInstance::become_primary(const StartRequest& self, Clock::time_point deadline) {
  Result<InstanceRole> role = take_stores(self, deadline);
  // A start that is not the instance holds nothing that keeps others out.
  if (!role || *role != InstanceRole::Primary) {
    close_fd(store_lock_fd_);
    close_fd(lock_fd_);
  }
  return role;
}

Result<InstanceRole> UnixSingleInstance::take_stores(const StartRequest& self, Clock::time_point deadline) {
  if (!store_dir_.empty()) {
    store_lock_path_ = store_dir_ / "instance.lock";
    if (store_lock_fd_ < 0) {
      store_lock_fd_ = ::open(store_lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (store_lock_fd_ < 0) return errno_error("cannot open " + store_lock_path_.string());
    }
    std::string message;
    while (::flock(store_lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return errno_error("cannot lock " + store_lock_path_.string());
      // An instance started with another runtime folder keeps these stores.
      if (message.empty()) message = encode(self);
      const std::string where = read_holder_socket(store_lock_fd_);
      if (!where.empty()) {
        auto delivered = deliver(where, message, deadline);
        if (!delivered) return make_error(delivered.error());
        if (*delivered == Delivery::Delivered) return InstanceRole::Secondary;
      }
      if (Clock::now() + kRetryPause >= deadline) {
        return make_error("another instance keeps its stores in " + store_dir_.string() + " and did not answer");
      }
      std::this_thread::sleep_for(kRetryPause);
    }
    // Where later starts from other runtime folders find this instance.
    const std::string& where = socket_path_.native();
    if (::ftruncate(store_lock_fd_, 0) != 0 ||
        ::pwrite(store_lock_fd_, where.data(), where.size(), 0) != static_cast<ssize_t>(where.size())) {
      return errno_error("cannot write " + store_lock_path_.string());
    }
  }
  Status st = listen_as_primary();
  if (!st) return make_error(st.error());
  return InstanceRole::Primary;
}

Status UnixSingleInstance::listen_as_primary() {
  auto addr = socket_address(socket_path_);
  if (!addr) return make_error(addr.error());
  // A socket file here belongs to an instance that has ended: the lock is ours.
  if (::unlink(socket_path_.c_str()) != 0 && errno != ENOENT) {
    return errno_error("cannot remove the old " + socket_path_.string());
  }
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return errno_error("cannot create a socket");
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    Error e = errno_error("cannot bind " + socket_path_.string());
    close_fd(listen_fd_);
    return e;
  }
  // The folder already keeps others out; the socket's own mode says the same.
  (void)::chmod(socket_path_.c_str(), 0600);
  if (::listen(listen_fd_, SOMAXCONN) != 0) return errno_error("cannot listen on " + socket_path_.string());

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return errno_error("cannot create a pipe");
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  thread_ = std::thread([this] { listen_loop(); });
  return {};
}

namespace {

struct Peer {
  int fd = -1;
  Clock::time_point deadline;
  std::string received;
};

}  // namespace

void UnixSingleInstance::listen_loop() {
  std::vector<Peer> peers;
  auto drop = [&peers](std::size_t i) {
    ::close(peers[i].fd);
    peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
  };
  char buffer[65536];
  for (;;) {
    // The listener is watched only while there is room: further peers wait
    // in the kernel's queue, holding nothing of ours.
    const bool room = peers.size() < kMaxPeers;
    std::vector<pollfd> fds = {{wake_read_, POLLIN, 0}, {room ? listen_fd_ : -1, POLLIN, 0}};
    int timeout_ms = -1;
    const auto now = Clock::now();
    for (const Peer& p : peers) {
      fds.push_back({p.fd, POLLIN, 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count() + 1;
      const int left_ms = static_cast<int>(std::max<std::int64_t>(0, left));
      timeout_ms = timeout_ms < 0 ? left_ms : std::min(timeout_ms, left_ms);
    }
    if (::poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    if (fds[1].revents & (POLLERR | POLLNVAL)) break;

    // Peers, newest last; walk backwards so dropping one keeps the indexes.
    for (std::size_t i = peers.size(); i-- > 0;) {
      Peer& p = peers[i];
      const short ready = fds[i + 2].revents;
      if (ready == 0) {
        if (Clock::now() >= p.deadline) drop(i);
        continue;
      }
      const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) {  // hung up before a whole request, or broken
        drop(i);
        continue;
      }
      p.received.append(buffer, static_cast<std::size_t>(n));
      StartRequest request;
      const Parse parsed = parse_request(p.received, request);
      if (parsed == Parse::Incomplete) continue;
      if (parsed == Parse::Done) {
        if (handler_) handler_(std::move(request));
        (void)::send(p.fd, &kAck, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
      }
      drop(i);
    }

    if (room && (fds[1].revents & POLLIN)) {
      while (peers.size() < kMaxPeers) {
        const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (conn < 0) break;  // none left, or interrupted
        if (!peer_is_this_user(conn)) {
          ::close(conn);
          continue;
        }
        peers.push_back(Peer{conn, Clock::now() + kPeerDeadline, {}});
      }
    }
  }
  for (Peer& p : peers) ::close(p.fd);
}

Result<InstanceRole> UnixSingleInstance::hand_over(const StartRequest& self) {
  const std::string message = encode(self);
  const Clock::time_point deadline = Clock::now() + answer_timeout_;

  // The instance may be between taking the lock and listening, or may have
  // just ended: retry until the deadline, and take over if the lock frees.
  for (;;) {
    auto delivered = deliver(socket_path_, message, deadline);
    if (!delivered) return make_error(delivered.error());
    if (*delivered == Delivery::Delivered) return InstanceRole::Secondary;
    if (try_lock()) return become_primary(self, deadline);
    if (Clock::now() + kRetryPause >= deadline) {
      return make_error("the running instance did not answer at " + socket_path_.string());
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace mv::platform
