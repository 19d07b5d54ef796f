/*
 * Plays the desktop for tests: windows live in a map, while events, window operations and posted
 * jobs are kept in lists. One mutex guards these containers. It is not recursive, so log() has to
 * be called before a method takes the lock, and handlers and jobs run after it is released so that
 * they can call back into the host. The public control fields are used without the lock.
 */
#include "platform/fake/fake_host.h"

#include <utility>

#include "core/ports/events.h"

namespace mv::platform {

Status FakeHost::emit(std::string_view event, std::string_view payload_json) {
  return emit_to("", event, payload_json);
}

Status FakeHost::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  // An illegal name leaves no record. The label is not compared with the known windows, so an
  // event for an absent one is recorded too.
  if (!validate_event_name(event)) return make_error("illegal event name");
  std::lock_guard<std::mutex> lock(mutex_);
  emitted_.push_back({std::string(label), std::string(event), std::string(payload_json)});
  return {};
}

void FakeHost::log(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_log_.push_back(std::move(line));
}

Status FakeHost::build_window(const WindowOptions& options, WindowEventHandler on_event) {
  // Logged ahead of the failure switch, so a refused build shows up in the log as well.
  log("build " + options.label);
  if (fail_builds) return make_error("no display");
  std::lock_guard<std::mutex> lock(mutex_);
  // A second build under the same label replaces the first window without telling its handler.
  windows_[options.label] = FakeWindow{options, std::move(on_event), options.visible};
  return {};
}

bool FakeHost::window_exists(std::string_view label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_.find(label) != windows_.end();
}

bool FakeHost::window_visible(std::string_view label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(label);
  return it != windows_.end() && it->second.visible;
}

// The handler hears Destroyed before this returns. An unknown label is still logged.
void FakeHost::close_window(std::string_view label) {
  log("close " + std::string(label));
  destroy_window(std::string(label));
}

void FakeHost::destroy_window(const std::string& label) {
  WindowEventHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The entry is erased before the handler is called, so window_exists() is already false when
    // the handler asks.
    handler = std::move(it->second.handler);
    windows_.erase(it);
  }
  if (handler) handler(WindowEvent::Destroyed);
}

void FakeHost::send_window_event(const std::string& label, WindowEvent event) {
  WindowEventHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // Copied, not moved, because the window stays and needs its handler for later events.
    handler = it->second.handler;
  }
  if (handler) handler(event);
}

void FakeHost::show_without_focus(std::string_view label) {
  log("show " + std::string(label));
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown label changes nothing beyond the log line.
  if (auto it = windows_.find(label); it != windows_.end()) it->second.visible = true;
}

void FakeHost::show_and_focus(std::string_view label) {
  log("focus " + std::string(label));
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) it->second.visible = true;
}

void FakeHost::set_window_position(std::string_view label, std::int32_t x, std::int32_t y) {
  // Only the log shows a move; the stored options keep their values.
  log("move " + std::string(label) + " " + std::to_string(x) + "," + std::to_string(y));
}

void FakeHost::set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) {
  log("size " + std::string(label) + " " + std::to_string(width) + "x" + std::to_string(height));
}

std::vector<Monitor> FakeHost::monitors() { return fake_monitors; }

std::optional<Monitor> FakeHost::primary_monitor() {
  if (fake_monitors.empty()) return std::nullopt;
  return fake_monitors.front();
}

std::optional<std::pair<double, double>> FakeHost::cursor_position() { return fake_cursor; }

bool FakeHost::post(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  posted_.push_back(std::move(job));
  return true;
}

bool FakeHost::post_and_wait(std::function<void()> job) {
  // The hook is emptied before it runs, so a nested post_and_wait does not start it again.
  if (auto meanwhile = std::exchange(before_next_main_step, nullptr)) meanwhile();
  // Runs at once on the calling thread, ahead of jobs still waiting for run_posted().
  job();
  return true;
}

void FakeHost::request_exit(int code) {
  // A handler that returns false stops the exit, and its code is not recorded.
  if (exit_handler && !exit_handler(code)) return;
  exits.push_back(code);
}

void FakeHost::request_restart() { ++restarts; }

void FakeHost::add_window(const std::string& label, bool visible) {
  std::lock_guard<std::mutex> lock(mutex_);
  WindowOptions o;
  o.label = label;
  // With no handler, destroying this window or sending it events calls nothing.
  windows_[label] = FakeWindow{o, nullptr, visible};
}

void FakeHost::remove_window(const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(label);
}

int FakeHost::run_posted() {
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Jobs posted while these run land in the emptied list and wait for the next call; the
    // returned count leaves them out.
    jobs.swap(posted_);
  }
  for (auto& job : jobs) job();
  return static_cast<int>(jobs.size());
}

std::size_t FakeHost::posted_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return posted_.size();
}

std::vector<std::string> FakeHost::window_log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_log_;
}

std::optional<WindowOptions> FakeHost::options_of(const std::string& label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.options;
}

std::vector<EmittedEvent> FakeHost::emitted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return emitted_;
}

void FakeHost::clear_emitted() {
  std::lock_guard<std::mutex> lock(mutex_);
  emitted_.clear();
}

}  // namespace mv::platform
