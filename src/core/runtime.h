// The asynchronous runtime: a small pool of worker threads with timers, for
// the scheduler loop, start-up maintenance, update checks and the
// asynchronous commands. Nothing here knows what the tasks do.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace mv {

class Runtime {
 public:
  explicit Runtime(std::size_t threads = 2);
  ~Runtime();  // stops the workers and joins them
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs the job on a worker as soon as one is free.
  void spawn(std::function<void()> job);
  // Runs the job on a worker once the delay has passed.
  void spawn_after(std::chrono::milliseconds delay, std::function<void()> job);
  // Runs the job now and then every period on a fixed grid that began with the
  // first run: a late run is followed at once by the ones it delayed, none is
  // skipped. The job returns false to stop.
  void every(std::chrono::milliseconds period, std::function<bool()> job);

  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mv
