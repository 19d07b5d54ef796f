// The window worker: one thread that runs window jobs one after another, so
// that no command, tray handler or scheduler tick builds a window on its own
// thread and the window work of two popups never interleaves. A job hands
// every window step to the main thread and waits for it there.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mv {

using WindowJob = std::function<void()>;

class WindowWorker {
 public:
  WindowWorker() = default;
  ~WindowWorker();  // runs what is queued, then joins
  WindowWorker(const WindowWorker&) = delete;
  WindowWorker& operator=(const WindowWorker&) = delete;

  // Queues the job, starting the worker on first use. Never waits for the job.
  // When the worker's thread cannot be started, that job and every later one
  // are dropped unrun; nothing else happens.
  void queue(WindowJob job);
  // Waits until every job queued so far has run (tests).
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<WindowJob> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  bool no_thread_ = false;  // starting it failed: jobs are dropped
  std::thread thread_;
};

}  // namespace mv
