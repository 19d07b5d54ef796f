// One end of the socket between the program and its web-view process.
// Sending never blocks the caller: frames queue for a writer thread of the
// channel's own, so two sides that both send a large frame at once (an
// upload one way, a long reply the other) cannot wait on each other. Reading
// takes what has arrived without blocking; the owner calls it when the
// socket is readable.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/web_host_protocol.h"

namespace mv::platform::webhost {

class Channel {
 public:
  // Takes the connected socket.
  explicit Channel(int fd);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int fd() const { return fd_; }

  // Queues a message; false once the channel is closed (or it cannot be framed).
  bool send(const json& message, std::string_view blob = {});

  // Reads what is waiting and appends the whole frames to `out`; false when
  // the peer has gone or sent something malformed (the channel is then closed).
  bool read_available(std::vector<Frame>& out);

  // Stops both directions; queued frames are dropped. Any thread.
  void close();
  bool closed() const;

 private:
  void write_loop();

  int fd_;
  FrameReader reader_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> outgoing_;
  bool closed_ = false;
  std::thread writer_;
};

}  // namespace mv::platform::webhost
