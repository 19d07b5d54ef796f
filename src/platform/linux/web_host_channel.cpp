/*
 * Carries frames over a connected socket: send() encodes and queues them, write_loop() sends them
 * from the writer's thread, and read_available() runs on its caller's thread. The mutex guards the
 * queue and the closed flag and is not held during a socket call. The frame reader has no lock, so
 * reads must come from one thread at a time.
 */
#include "platform/linux/web_host_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace mv::platform::webhost {

// The class declares writer_ last, so the mutex, queue and flag exist before the thread that uses
// them starts.
Channel::Channel(int fd) : fd_(fd), writer_([this] { write_loop(); }) {}

Channel::~Channel() {
  close();
  // The descriptor is released only after the writer has ended; otherwise its number could be
  // reused while write_loop() still sends on it.
  if (writer_.joinable()) writer_.join();
  ::close(fd_);
}

bool Channel::send(const json& message, std::string_view blob) {
  auto frame = encode_frame(message, blob);
  if (!frame) {
    std::fprintf(stderr, "[Morvanith] %s\n", frame.error().c_str());
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    outgoing_.push_back(std::move(*frame));
  }
  wake_.notify_one();
  return true;
}

bool Channel::read_available(std::vector<Frame>& out) {
  if (closed()) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd_, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) {
      reader_.feed(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    bool gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    // Runs even when the peer has gone: whole frames that arrived before the end are still handed
    // out, although the result is then false.
    for (;;) {
      auto frame = reader_.next();
      if (!frame) {
        std::fprintf(stderr, "[Morvanith] %s\n", frame.error().c_str());
        close();
        return false;
      }
      if (!*frame) break;
      out.push_back(std::move(**frame));
    }
    if (gone) close();
    return !gone;
  }
}

void Channel::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    outgoing_.clear();
  }
  // Wakes a writer blocked in send() and tells the peer at once.
  ::shutdown(fd_, SHUT_RDWR);
  wake_.notify_all();
}

bool Channel::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void Channel::write_loop() {
  for (;;) {
    std::string frame;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return closed_ || !outgoing_.empty(); });
      if (closed_) return;
      frame = std::move(outgoing_.front());
      outgoing_.pop_front();
    }
    std::size_t done = 0;
    while (done < frame.size()) {
      ssize_t n = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close();
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }
}

}  // namespace mv::platform::webhost
