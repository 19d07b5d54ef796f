// Jobs for the thread that runs a GLib main context, queued from any thread.
// Unlike g_main_context_invoke it never runs a job inline, so "queue and
// return" holds on the main thread too; and once closed it refuses new jobs
// and drops the queued ones, so nobody waits for a loop that has ended.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mv::platform {

class MainQueue {
 public:
  explicit MainQueue(GMainContext* context) : context_(context) {}
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Queues the job; false once the queue is closed.
  bool post(std::function<void()> job);
  // Refuses every later job and drops the queued ones (their captures are
  // released unrun). Call on the context's thread.
  void close();
  bool closed() const;

 private:
  struct Job {
    MainQueue* queue;
    std::function<void()> fn;
  };
  static gboolean dispatch(gpointer data);
  static void release(gpointer data);

  GMainContext* context_;
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::unordered_map<Job*, GSource*> pending_;
};

}  // namespace mv::platform
