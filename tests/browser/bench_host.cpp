/*
 * Replaces a desktop toolkit with a job queue, a list of page streams and a record of what the
 * program asked for. Commands enter through invoke(), cross to the thread in run() as queued jobs,
 * and answer through a responder that notes the outcome first. Events go the other way: deliver()
 * builds one text frame and pushes it to the streams whose label matches. loop_mutex_ guards the
 * queue, mutex_ the pages, handlers and records; handlers are called only after mutex_ is
 * released, so they may call back into the host.
 */
#include "bench_host.h"

#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>

#include "core/ports/events.h"

namespace mv::bench {

using nlohmann::json;

// ---- PageStream ----

void PageStream::push(std::string frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    frames_.push_back(std::move(frame));
  }
  wake_.notify_all();
}

void PageStream::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
}

std::optional<std::vector<std::string>> PageStream::take(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, wait, [this] { return closed_ || !frames_.empty(); });
  // Closing wins over queued frames: with two frames waiting and closed_ set, the caller gets
  // nullopt and neither frame is delivered.
  if (closed_) return std::nullopt;
  std::vector<std::string> out(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
  frames_.clear();
  return out;
}

// ---- BenchHost: the main loop ----

BenchHost::BenchHost(std::filesystem::path data_dir)
    : data_dir_(std::move(data_dir)), main_thread_(std::this_thread::get_id()) {}

// Wakes writers still blocked in take(). They share ownership of their streams, so a stream can
// outlive the host.
BenchHost::~BenchHost() { close_pages(); }

int BenchHost::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(loop_mutex_);
      // quitting_ alone does not end the loop: with three jobs queued at quit(), the first of
      // which posts a fourth, all four run before the queue is seen empty.
      loop_wake_.wait(lock, [this] { return quitting_ || !jobs_.empty(); });
      if (jobs_.empty()) {
        // Quitting with nothing left: from now on nothing can be queued, so no
        // post_and_wait is ever left waiting for a job that will not run.
        loop_closed_ = true;
        return exit_code_;
      }
      // Moved out and run without loop_mutex_, because the job may itself call post() or quit(),
      // which lock it.
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void BenchHost::quit(int code) {
  {
    std::lock_guard<std::mutex> lock(loop_mutex_);
    // The first caller decides the exit code: quit(3) followed by quit(0) makes run() return 3.
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
  }
  loop_wake_.notify_all();
}

bool BenchHost::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(loop_mutex_);
    if (loop_closed_) return false;
    jobs_.push_back(std::move(job));
  }
  loop_wake_.notify_all();
  return true;
}

bool BenchHost::post_and_wait(std::function<void()> job) {
  // Queued from the main thread, the job would wait for the very loop that this call is blocking,
  // so it runs directly.
  if (on_main_thread()) {
    job();
    return true;
  }
  // Shared because std::function needs a copyable target and a std::promise cannot be copied.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  if (!post([job = std::move(job), done] {
        job();
        done->set_value();
      })) {
    return false;
  }
  finished.wait();
  return true;
}

void BenchHost::request_exit(int code) {
  platform::ExitRequestHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler = exit_handler_;
  }
  // The handler can veto: false stops here, while true, or having no handler, goes on to quit().
  if (handler && !handler(code)) return;
  std::fprintf(stderr, "[bench] exit requested with code %d\n", code);
  quit(code);
}

void BenchHost::request_restart() {
  std::fprintf(stderr, "[bench] restart requested\n");
  quit(0);
}

// ---- pages and events ----

std::shared_ptr<PageStream> BenchHost::connect_page(const std::string& label) {
  auto stream = std::make_shared<PageStream>(label);
  std::lock_guard<std::mutex> lock(mutex_);
  // Read under the same lock that close_pages() holds to set it, so a stream opened during
  // shutdown is either in the list taken there or closed here.
  if (pages_closed_) {
    stream->close();  // shutting down: the stream ends at once
  } else {
    pages_.push_back(stream);
  }
  return stream;
}

void BenchHost::disconnect_page(const std::shared_ptr<PageStream>& stream) {
  stream->close();
  std::lock_guard<std::mutex> lock(mutex_);
  // Does nothing if close_pages() has already emptied the list, so both may end the same stream.
  std::erase(pages_, stream);
}

void BenchHost::close_pages() {
  std::vector<std::shared_ptr<PageStream>> pages;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pages_closed_ = true;
    pages.swap(pages_);
  }
  for (auto& page : pages) page->close();
}

std::map<std::string, int> BenchHost::connected_pages() const {
  std::map<std::string, int> out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& page : pages_) ++out[page->label()];
  return out;
}

// Both checks come before the count, so a rejected event leaves emitted_ untouched. Parsing and
// dumping again also puts an indented payload on one line.
Status BenchHost::deliver(std::string_view label, std::string_view event, std::string_view payload_json) {
  if (!validate_event_name(event)) return make_error("illegal event name: " + std::string(event));
  json payload = json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return make_error("the payload of event " + std::string(event) + " is not JSON");
  // One data line: dump() escapes every line break inside strings.
  std::string frame = "data: " + json{{"event", std::string(event)}, {"payload", std::move(payload)}}.dump() + "\n\n";
  std::lock_guard<std::mutex> lock(mutex_);
  ++emitted_[std::string(event)];
  // Pushing under mutex_ gives every page the same order when two threads emit at once. Each push
  // locks the stream's own mutex inside this one, so PageStream must not call the host while
  // holding its lock.
  for (const auto& page : pages_) {
    if (label.empty() || page->label() == label) page->push(frame);
  }
  return {};
}

Status BenchHost::emit(std::string_view event, std::string_view payload_json) {
  return deliver("", event, payload_json);
}

Status BenchHost::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  return deliver(label, event, payload_json);
}

Status BenchHost::send_drag_drop(std::string_view label, std::string_view message_json) {
  json message = json::parse(message_json, nullptr, false);
  // A failed parse yields a discarded value, which is not an object, so this one test also catches
  // malformed text.
  if (!message.is_object()) return make_error("a drag-and-drop message is a JSON object");
  std::string frame = "event: dragdrop\ndata: " + message.dump() + "\n\n";
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& page : pages_) {
    if (page->label() == label) page->push(frame);
  }
  return {};
}

std::map<std::string, int> BenchHost::emitted_counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return emitted_;
}

// ---- commands and schemes ----

void BenchHost::set_command_handler(platform::CommandHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  command_handler_ = std::move(handler);
}

void BenchHost::register_scheme(const std::string& scheme, platform::SchemeHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  schemes_[scheme] = std::move(handler);
}

void BenchHost::set_exit_request_handler(platform::ExitRequestHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  exit_handler_ = std::move(handler);
}

platform::SchemeHandler BenchHost::scheme(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = schemes_.find(name);
  // The caller gets a copy to run without mutex_; an unknown name gives an empty handler, which
  // tests false.
  return it == schemes_.end() ? nullptr : it->second;
}

void BenchHost::invoke(platform::Invocation invocation, platform::CommandResponder respond) {
  std::size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An index is kept rather than a reference: push_back may move the records, but none is ever
    // removed, so the index stays valid.
    index = invocations_.size();
    InvocationRecord record{invocation.window_label, invocation.command, invocation.args_json, std::nullopt,
                            std::nullopt};
    if (invocation.raw_body) record.raw_size = invocation.raw_body->size();
    invocations_.push_back(std::move(record));
  }
  // The answer is recorded, then passed on, exactly once.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  platform::CommandResponder recorded = [this, index, answered, respond](Result<std::string> result) {
    // exchange() returns the old value: the first answer sees false and goes on, a later one sees
    // true and is dropped, even when two threads answer together.
    if (answered->exchange(true)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stored before respond() runs, so a client that has its reply already finds the outcome in
      // the log.
      invocations_[index].ok = result.ok();
    }
    respond(std::move(result));
  };
  bool queued = post([this, invocation = std::move(invocation), recorded]() mutable {
    platform::CommandHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Looked up when the job runs, so a handler set after the command was queued still serves
      // it.
      handler = command_handler_;
    }
    if (!handler) {
      recorded(make_error("no command handler"));
      return;
    }
    handler(std::move(invocation), recorded);
  });
  if (!queued) recorded(make_error("the bench is shutting down"));
}

std::vector<InvocationRecord> BenchHost::invocations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return invocations_;
}

// ---- windows: recorded only ----

void BenchHost::log_window(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_log_.push_back(std::move(line));
}

std::vector<std::string> BenchHost::window_log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_log_;
}

Status BenchHost::build_window(const platform::WindowOptions& options, platform::WindowEventHandler on_event) {
  // log_window() locks mutex_ itself and std::mutex is not recursive, so this call must stay ahead
  // of the lock.
  log_window("build " + options.label);
  std::lock_guard<std::mutex> lock(mutex_);
  windows_[options.label] = std::move(on_event);
  return {};
}

bool BenchHost::window_exists(std::string_view label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (windows_.find(label) != windows_.end()) return true;
  for (const auto& page : pages_) {
    if (page->label() == label) return true;
  }
  return false;
}

bool BenchHost::window_visible(std::string_view label) const { return window_exists(label); }

void BenchHost::close_window(std::string_view label) {
  log_window("close " + std::string(label));
  platform::WindowEventHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // Taken out and erased before the call, so the built window is gone when the handler hears
    // Destroyed, and a second close finds nothing to report. Pages connected under the label stay
    // connected.
    handler = std::move(it->second);
    windows_.erase(it);
  }
  if (handler) handler(platform::WindowEvent::Destroyed);
}

void BenchHost::show_without_focus(std::string_view label) { log_window("show " + std::string(label)); }

void BenchHost::show_and_focus(std::string_view label) { log_window("focus " + std::string(label)); }

void BenchHost::set_window_position(std::string_view label, std::int32_t x, std::int32_t y) {
  log_window("move " + std::string(label) + " " + std::to_string(x) + "," + std::to_string(y));
}

void BenchHost::set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) {
  log_window("size " + std::string(label) + " " + std::to_string(width) + "x" + std::to_string(height));
}

std::vector<platform::Monitor> BenchHost::monitors() {
  platform::Monitor m;
  m.name = "bench";
  m.width = 1920;
  m.height = 1080;
  m.work_width = 1920;
  m.work_height = 1040;
  return {m};
}

// front() needs a list that is not empty; monitors() returns exactly one entry.
std::optional<platform::Monitor> BenchHost::primary_monitor() { return monitors().front(); }

}  // namespace mv::bench
