// What the program asks of "the host": the desktop web-view runtime that owns
// the windows (one web view each), carries commands from the pages and events
// to them, serves the embedded page and the media scheme, keeps the managed
// state, runs the main loop and ends or restarts the program.
// Backends: platform/gtk (Linux, GTK 3 + WebKitGTK), platform/fake (tests).
//
// Threads: calls marked "main thread" must run on the main loop's thread
// (post or post_and_wait from elsewhere); the others are safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"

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

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// How a window is built. Sizes are logical pixels.
struct WindowOptions {
  std::string label;
  std::string route;  // page address under the app origin, e.g. "index.html#/hud"
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;     // only honoured where a compositor runs
  bool always_on_top = false;
  bool all_workspaces = false;
  bool skip_taskbar = false;
  bool focused = true;          // takes the focus when first shown
  bool visible = true;          // shown when built
  bool center = false;
  bool shadow = true;
  bool file_drop = true;        // drag-and-drop events reach the page
  bool popup = false;           // a notification-style window: no focus on map, utility type
  // When the page's process dies (a crash, the out-of-memory killer): close
  // the window as a user's close would, instead of loading the page again.
  bool close_when_page_dies = false;
  std::optional<Rgba> background;
};

enum class WindowEvent { FocusGained, FocusLost, Destroyed };

// Called on the main thread for each event of the window it was attached to.
// A handler belongs to one window instance: it never hears about a later
// window that happens to reuse the label.
using WindowEventHandler = std::function<void(WindowEvent)>;

// Physical pixels.
struct Monitor {
  std::string name;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  std::int32_t work_x = 0, work_y = 0;
  std::uint32_t work_width = 0, work_height = 0;
  double scale = 1.0;
};

// One command from a page.
struct Invocation {
  std::string window_label;
  std::string command;
  std::string args_json;                        // the argument object ("{}" when none)
  std::optional<std::string> raw_body;          // the raw-body form
  std::map<std::string, std::string> headers;   // lower-case names (raw-body form)
};

// Answers a command exactly once, from any thread: the JSON text of the
// result, or an error text the page receives unchanged.
using CommandResponder = std::function<void(Result<std::string>)>;
using CommandHandler = std::function<void(Invocation, CommandResponder)>;

struct SchemeRequest {
  std::string method;
  std::string uri;   // the whole address
  std::string path;  // decoded path part, with its leading "/"
  std::map<std::string, std::string> headers;  // lower-case names
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  // The body: bytes in memory, or a file range streamed by the host.
  std::string body;
  std::optional<std::filesystem::path> file;
  std::uint64_t file_offset = 0;
  std::uint64_t file_length = 0;
};

// Answers a scheme request exactly once, from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// Decides an exit request: `code` is set when the program itself asked to end
// (or restart) with a code, empty when the last window was closed. Return
// false to refuse.
using ExitRequestHandler = std::function<bool(std::optional<int> code)>;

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
