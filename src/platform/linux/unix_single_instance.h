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
//
// The runtime folder depends on the environment ($XDG_RUNTIME_DIR may be unset
// under sudo, cron or `env -i`), so two starts of one user may not meet
// there. The instance therefore also holds an flock on "instance.lock" in the
// data folder, which holds the path of its socket: a start that becomes the
// instance of its runtime folder but finds the stores taken hands its request
// to that socket instead, and never runs beside the instance on the same
// stores (it ends with an error when that instance cannot be reached).
//
// Peers are served side by side, each with its own short deadline, and only
// so many at once: a peer that connects and says nothing (or a crowd of them)
// delays a real later start by one deadline at most, never by one each.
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
  // `store_dir`: the data folder whose stores the instance keeps (empty: the
  // runtime folder alone decides).
  explicit UnixSingleInstance(std::chrono::milliseconds answer_timeout = std::chrono::seconds(5),
                              std::filesystem::path store_dir = {});
  // Stops listening, removes the socket and releases the lock.
  ~UnixSingleInstance() override;
  UnixSingleInstance(const UnixSingleInstance&) = delete;
  UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

  Result<InstanceRole> acquire(const StartRequest& self, SecondStartHandler on_second_start) override;

 private:
  // With the runtime folder's lock held: takes the data folder's lock too, or
  // hands `self` to the instance that holds it, at the socket it wrote there
  // (and takes it after all if it comes free meanwhile).
  Result<InstanceRole> become_primary(const StartRequest& self, std::chrono::steady_clock::time_point deadline);
  Result<InstanceRole> take_stores(const StartRequest& self, std::chrono::steady_clock::time_point deadline);
  // With the lock held: replaces any stale socket and starts listening.
  Status listen_as_primary();
  // Without the lock: delivers `self`; becomes the instance after all if the
  // lock comes free meanwhile (the running one just ended).
  Result<InstanceRole> hand_over(const StartRequest& self);
  bool try_lock();
  void listen_loop();

  std::chrono::milliseconds answer_timeout_;
  std::filesystem::path store_dir_;
  std::filesystem::path store_lock_path_;
  int store_lock_fd_ = -1;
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
