// What the program asks of "the host": the desktop web-view runtime that owns
// the windows (one web view each), carries commands from the pages and events
// to them, serves the embedded page and the media scheme, keeps the managed
// state, runs the main loop and ends or restarts the program.
// Backends: platform/linux (Linux, GTK 3 + WebKitGTK), platform/fake (tests).
//
// Threads: calls marked "main thread" must run on the main loop's thread
// (post or post_and_wait from elsewhere); the others are safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "core/base/result.h"
#include "core/ports/host_types.h"

namespace mv::platform {

// Managed state: values registered once by type and found by type from any thread.
class StateManager {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }
  template <typename T>
  std::shared_ptr<T> find() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual StateManager& state() = 0;

  // ---- events to the pages ----
  // Sends an event with a JSON payload (its serialised text) to every window,
  // or to the window with the given label. An illegal name is an error and
  // nothing is sent.
  virtual Status emit(std::string_view event, std::string_view payload_json) = 0;
  virtual Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) = 0;

  // ---- windows ----
  // Builds a window with its web view (main thread).
  virtual Status build_window(const WindowOptions& options, WindowEventHandler on_event) = 0;
  // Whether a window exists / is really on screen: mapped by the window
  // system, not minimised, whoever unmapped or minimised it. Any thread;
  // never waits for the main thread.
  virtual bool window_exists(std::string_view label) const = 0;
  virtual bool window_visible(std::string_view label) const = 0;
  // Main thread. Unknown labels are ignored.
  virtual void close_window(std::string_view label) = 0;
  // Shows the window above the others without giving it the focus; also
  // maps again a window that someone else unmapped or minimised.
  virtual void show_without_focus(std::string_view label) = 0;
  // Un-minimizes, shows, raises and focuses the window as far as the window
  // manager allows.
  virtual void show_and_focus(std::string_view label) = 0;
  virtual void set_window_position(std::string_view label, std::int32_t x, std::int32_t y) = 0;
  virtual void set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) = 0;
  // A window is expected within seconds (a reminder comes due): a host that
  // needs time to get ready for one starts now. Any thread; never waits.
  virtual void prepare_for_window() {}
  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual std::optional<std::pair<double, double>> cursor_position() = 0;

  // ---- the main thread ----
  // Queues a job and returns at once; false when it could not be queued (the
  // loop has ended).
  virtual bool post(std::function<void()> job) = 0;
  // Runs the job on the main thread and waits for it; runs it inline when
  // already there. False when it could not run.
  virtual bool post_and_wait(std::function<void()> job) = 0;
  virtual bool on_main_thread() const = 0;

  // ---- what the program plugs in before it runs ----
  virtual void set_command_handler(CommandHandler handler) = 0;
  // A custom scheme the pages may load (e.g. "mvmedia").
  virtual void register_scheme(const std::string& scheme, SchemeHandler handler) = 0;
  virtual void set_exit_request_handler(ExitRequestHandler handler) = 0;

  // ---- the program's life ----
  // Asks the loop to end with the code (the exit-request handler is asked first).
  virtual void request_exit(int code) = 0;
  // Ends this process and starts the executable again in its place.
  virtual void request_restart() = 0;

  // The per-user data folder for the program's identifier, or nothing.
  virtual std::optional<std::filesystem::path> app_data_dir() const = 0;
};

}  // namespace mv::platform
