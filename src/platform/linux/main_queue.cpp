/*
 * Each posted job becomes an idle source on the GLib context, and pending_ keeps the reference
 * from its creation. Whichever of dispatch and close takes the entry out under the lock gives that
 * reference back. The job itself is freed through release when GLib drops the callback.
 */
#include "platform/linux/main_queue.h"

#include <utility>
#include <vector>

namespace mv::platform {

MainQueue::~MainQueue() { close(); }

bool MainQueue::post(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  auto* entry = new Job{this, std::move(job)};
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &MainQueue::dispatch, entry, &MainQueue::release);
  // Recorded before it is attached: the main thread may dispatch it at once,
  // and dispatch waits for this lock.
  pending_.emplace(entry, source);
  g_source_attach(source, context_);
  return true;
}

gboolean MainQueue::dispatch(gpointer data) {
  auto* entry = static_cast<Job*>(data);
  GSource* source = nullptr;
  {
    std::lock_guard<std::mutex> lock(entry->queue->mutex_);
    auto it = entry->queue->pending_.find(entry);
    if (it != entry->queue->pending_.end()) {
      source = it->second;
      entry->queue->pending_.erase(it);
    }
  }
  // GLib holds its own reference while dispatching, so entry stays valid for the call below.
  if (source) g_source_unref(source);
  if (entry->fn) entry->fn();
  return G_SOURCE_REMOVE;
}

void MainQueue::release(gpointer data) { delete static_cast<Job*>(data); }

void MainQueue::close() {
  std::vector<GSource*> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    for (auto& [entry, source] : pending_) dropped.push_back(source);
    pending_.clear();
  }
  // Done outside the lock: destroying a source frees its job, and a captured object's destructor
  // may call back into this queue.
  for (GSource* source : dropped) {
    g_source_destroy(source);
    g_source_unref(source);
  }
}

bool MainQueue::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

}  // namespace mv::platform
