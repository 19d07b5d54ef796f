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
// How long the instance gives one peer to deliver its request.
constexpr auto kPeerDeadline = std::chrono::seconds(2);
constexpr auto kRetryPause = std::chrono::milliseconds(20);

Error errno_error(const std::string& what) { return make_error(what + ": " + os_error_text(errno)); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits until `fd` is ready for `events`; false at the deadline, on an error,
// or when `cancel_fd` (if any) becomes readable.
bool wait_ready(int fd, short events, Clock::time_point deadline, int cancel_fd = -1) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
    int n = ::poll(fds, cancel_fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    if (cancel_fd >= 0 && fds[1].revents != 0) return false;
    return true;
  }
}

bool read_exact(int fd, void* out, std::size_t size, Clock::time_point deadline, int cancel_fd = -1) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    if (!wait_ready(fd, POLLIN, deadline, cancel_fd)) return false;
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

// Reads one request within the limits; nothing when the peer sends anything
// else, too much, or too slowly.
std::optional<StartRequest> read_request(int fd, Clock::time_point deadline, int cancel_fd) {
  char magic[sizeof kMagic];
  std::uint32_t count = 0;
  if (!read_exact(fd, magic, sizeof magic, deadline, cancel_fd) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
      !read_exact(fd, &count, sizeof count, deadline, cancel_fd) || count > kMaxArgs) {
    return std::nullopt;
  }
  std::uint64_t total = 0;
  auto read_string = [&](std::string& out) {
    std::uint32_t size = 0;
    if (!read_exact(fd, &size, sizeof size, deadline, cancel_fd)) return false;
    total += size;
    if (total > kMaxMessageBytes) return false;
    out.resize(size);
    return size == 0 || read_exact(fd, out.data(), size, deadline, cancel_fd);
  };
  StartRequest request;
  request.args.resize(count);
  for (std::string& arg : request.args) {
    if (!read_string(arg)) return std::nullopt;
  }
  std::string cwd;
  if (!read_string(cwd)) return std::nullopt;
  request.cwd = cwd;
  return request;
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

}  // namespace

UnixSingleInstance::UnixSingleInstance(std::chrono::milliseconds answer_timeout) : answer_timeout_(answer_timeout) {}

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
  if (try_lock()) {
    Status st = listen_as_primary();
    if (!st) return make_error(st.error());
    return InstanceRole::Primary;
  }
  if (errno != EWOULDBLOCK) return errno_error("cannot lock " + lock_path_.string());
  return hand_over(self);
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
  if (::listen(listen_fd_, 16) != 0) return errno_error("cannot listen on " + socket_path_.string());

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return errno_error("cannot create a pipe");
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  thread_ = std::thread([this] { listen_loop(); });
  return {};
}

void UnixSingleInstance::listen_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return;
    int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;  // gone again, or interrupted
    serve(conn);
    ::close(conn);
  }
}

void UnixSingleInstance::serve(int conn) {
  if (!peer_is_this_user(conn)) return;
  auto request = read_request(conn, Clock::now() + kPeerDeadline, wake_read_);
  if (!request) return;
  if (handler_) handler_(std::move(*request));
  (void)write_all(conn, &kAck, 1, Clock::now() + kPeerDeadline);
}

Result<InstanceRole> UnixSingleInstance::hand_over(const StartRequest& self) {
  auto addr = socket_address(socket_path_);
  if (!addr) return make_error(addr.error());
  const std::string message = encode(self);
  const Clock::time_point deadline = Clock::now() + answer_timeout_;

  // The instance may be between taking the lock and listening, or may have
  // just ended: retry until the deadline, and take over if the lock frees.
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno_error("cannot create a socket");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
      if (!peer_is_this_user(fd)) {
        ::close(fd);
        return make_error(socket_path_.string() + " is served by another user");
      }
      char ack = 0;
      bool delivered = write_all(fd, message.data(), message.size(), deadline) &&
                       read_exact(fd, &ack, 1, deadline) && ack == kAck;
      ::close(fd);
      if (delivered) return InstanceRole::Secondary;
      return make_error("the running instance did not take this start's request");
    }
    const int err = errno;
    ::close(fd);
    if (err != ECONNREFUSED && err != ENOENT && err != EAGAIN) {
      errno = err;
      return errno_error("cannot reach the running instance at " + socket_path_.string());
    }
    if (try_lock()) {
      Status st = listen_as_primary();
      if (!st) return make_error(st.error());
      return InstanceRole::Primary;
    }
    if (Clock::now() + kRetryPause >= deadline) {
      return make_error("the running instance did not answer at " + socket_path_.string());
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace mv::platform
