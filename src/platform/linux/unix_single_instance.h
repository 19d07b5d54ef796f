// The single-instance guard on Linux: an exclusive flock on "instance.lock"
// and a listening Unix stream socket "instance.sock", both in the user's
// private runtime folder (platform/linux/runtime_dir.h).
//
// The lock decides who is the instance; the socket only carries later starts
// to it. Whoever holds the lock may remove a socket left by an instance that
// died, so a crash never blocks the next start. Both descriptors are
// close-on-exec: a restart that execs the program in place drops them and the
// new image takes them afresh, and no child process ever inherits them.
//
// Only a peer of the same user is heard (SO_PEERCRED), and a later start only
// talks to an instance of its own user. Message: "MVS1", the argument count,
// each argument and then the working folder as a 32-bit length and bytes; the
// instance answers one byte once its handler has returned.
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/ports/single_instance.h"

namespace mv::platform {

class UnixSingleInstance final : public SingleInstance {
 public:
  // `answer_timeout`: how long a later start waits for the running instance
  // to take its request before it gives up with an error.
  explicit UnixSingleInstance(std::chrono::milliseconds answer_timeout = std::chrono::seconds(5));
  // Stops listening, removes the socket and releases the lock.
  ~UnixSingleInstance() override;
  UnixSingleInstance(const UnixSingleInstance&) = delete;
  UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

  Result<InstanceRole> acquire(const StartRequest& self, SecondStartHandler on_second_start) override;

 private:
  // With the lock held: replaces any stale socket and starts listening.
  Status listen_as_primary();
  // Without the lock: delivers `self`; becomes the instance after all if the
  // lock comes free meanwhile (the running one just ended).
  Result<InstanceRole> hand_over(const StartRequest& self);
  bool try_lock();
  void listen_loop();
  void serve(int conn);

  std::chrono::milliseconds answer_timeout_;
  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;
  bool acquired_ = false;
  SecondStartHandler handler_;
  std::thread thread_;
};

}  // namespace mv::platform
