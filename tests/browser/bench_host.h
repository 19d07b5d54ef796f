// The browser bench's host: the program's Host interface with no toolkit.
// Pages are browser tabs that reach it over loopback HTTP; a page that keeps
// an event stream open is the window of its label. Events go to those
// streams as server-sent events, commands arrive as requests and run on the
// bench's own main loop (the thread that calls run()), one at a time, as on
// the desktop. Windows the program builds are only recorded.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ports/host.h"

namespace mv::bench {

// The event stream of one connected page: frames of server-sent events wait
// here until the connection's writer takes them.
class PageStream {
 public:
  explicit PageStream(std::string label) : label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  // Queues one complete frame; ignored once closed.
  void push(std::string frame);
  void close();
  // The frames queued so far, waiting up to `wait` for the first one: an
  // empty list on timeout, nothing once the stream is closed.
  std::optional<std::vector<std::string>> take(std::chrono::milliseconds wait);

 private:
  const std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> frames_;
  bool closed_ = false;
};

// One command as the bench received it, for the tests to read back.
struct InvocationRecord {
  std::string window;
  std::string command;
  std::string args_json;
  std::optional<std::size_t> raw_size;
  std::optional<bool> ok;  // empty until answered
};

class BenchHost final : public platform::Host {
 public:
  explicit BenchHost(std::filesystem::path data_dir);
  ~BenchHost() override;

  // ---- the main loop ----
  // Runs posted jobs on the calling thread (the one that built the host)
  // until quit(); returns the exit code. Jobs queued before the quit still run.
  int run();
  void quit(int code);

  // ---- pages ----
  std::shared_ptr<PageStream> connect_page(const std::string& label);
  void disconnect_page(const std::shared_ptr<PageStream>& stream);
  // Ends every stream, and every stream opened later (shutting down).
  void close_pages();
  std::map<std::string, int> connected_pages() const;
  // Hands a drag-and-drop message (JSON text) to the pages of the label.
  Status send_drag_drop(std::string_view label, std::string_view message_json);

  // ---- commands ----
  // Runs the command handler on the main loop; `respond` hears the answer
  // once, from whichever thread gives it.
  void invoke(platform::Invocation invocation, platform::CommandResponder respond);
  platform::SchemeHandler scheme(const std::string& name) const;

  std::vector<InvocationRecord> invocations() const;
  // Every window operation, in order ("build main", "close reminder-hud", ...).
  std::vector<std::string> window_log() const;
  std::map<std::string, int> emitted_counts() const;

  // ---- platform::Host ----
  platform::StateManager& state() override { return state_; }
  Status emit(std::string_view event, std::string_view payload_json) override;
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) override;

  Status build_window(const platform::WindowOptions& options, platform::WindowEventHandler on_event) override;
  bool window_exists(std::string_view label) const override;
  bool window_visible(std::string_view label) const override;
  void close_window(std::string_view label) override;
  void show_without_focus(std::string_view label) override;
  void show_and_focus(std::string_view label) override;
  void set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  void set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) override;
  std::vector<platform::Monitor> monitors() override;
  std::optional<platform::Monitor> primary_monitor() override;
  std::optional<std::pair<double, double>> cursor_position() override { return std::nullopt; }

  bool post(std::function<void()> job) override;
  bool post_and_wait(std::function<void()> job) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void set_command_handler(platform::CommandHandler handler) override;
  void register_scheme(const std::string& scheme, platform::SchemeHandler handler) override;
  void set_exit_request_handler(platform::ExitRequestHandler handler) override;
  void request_exit(int code) override;
  void request_restart() override;
  std::optional<std::filesystem::path> app_data_dir() const override { return data_dir_; }

 private:
  void log_window(std::string line);
  Status deliver(std::string_view label, std::string_view event, std::string_view payload_json);

  const std::filesystem::path data_dir_;
  const std::thread::id main_thread_;
  platform::StateManager state_;

  // The main loop's queue.
  std::mutex loop_mutex_;
  std::condition_variable loop_wake_;
  std::deque<std::function<void()>> jobs_;
  bool quitting_ = false;
  bool loop_closed_ = false;
  int exit_code_ = 0;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<PageStream>> pages_;
  bool pages_closed_ = false;
  std::map<std::string, platform::WindowEventHandler, std::less<>> windows_;
  std::vector<std::string> window_log_;
  std::map<std::string, int> emitted_;
  std::vector<InvocationRecord> invocations_;
  platform::CommandHandler command_handler_;
  std::map<std::string, platform::SchemeHandler> schemes_;
  platform::ExitRequestHandler exit_handler_;
};

}  // namespace mv::bench
