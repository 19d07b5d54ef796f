/*
 * Runs queued jobs in order on one thread, started by the first job. One mutex guards the queue
 * and the flags; one condition wakes the worker for a job or a stop, the other tells drain that
 * the queue is empty and no job is running. Stopping refuses new jobs but runs those already
 * queued before the join.
 */
#include "app/window_worker.h"

#include <system_error>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace mv {

WindowWorker::~WindowWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WindowWorker::queue(WindowJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || no_thread_) return;  // the job is dropped as it goes out of scope
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        no_thread_ = true;
        return;
      }
    }
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WindowWorker::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void WindowWorker::run() {
#ifndef _WIN32
  // Thread names are limited to 15 characters.
  pthread_setname_np(pthread_self(), "morvanith-win-w");
#endif
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to run
    WindowJob job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // Unlocked so that other threads, or the job itself, can queue more meanwhile. The busy flag
    // keeps drain waiting although the queue may already be empty.
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace mv
