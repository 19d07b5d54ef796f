// The program's host when its windows live in a process of their own: the
// program keeps the main loop, the tray, the core and the scheduler and
// never loads the web engine; the windows, their web views and the page
// bridge run in a web-view process (web_host_child.h), the same executable
// started for the first window (or ahead of a due reminder, prewarm()) that
// ends a short while after the last one.
//
// Window operations travel to that process over a private socket and wait
// for it to carry them out; window_exists / window_visible answer from what
// it last reported, never waiting. Commands and scheme requests of the pages
// come back and run here, with the handlers the program plugged in. Should
// the process end unasked (a crash), each of its windows is reported
// destroyed, and the next window starts a new one.
//
// The loop, the managed state, monitors, the cursor, exit and restart are
// the given host's (the program's GtkHost, which itself builds no window).
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ports/host.h"
#include "platform/linux/web_host_protocol.h"

namespace mv::platform {

namespace webhost {
class Channel;
}

class WebProcessHost final : public Host {
 public:
  // `executable` is started as "<executable> --web-host <fd>"; it is this
  // program's own image unless a test says otherwise.
  explicit WebProcessHost(Host& loop, std::string executable = "/proc/self/exe");
  ~WebProcessHost() override;
  WebProcessHost(const WebProcessHost&) = delete;
  WebProcessHost& operator=(const WebProcessHost&) = delete;

  // The stored media's folder, asked when a web-view process starts: that
  // process serves it to its pages' video over loopback HTTP (MediaServer),
  // so this one never loads the HTTP server library.
  void set_media_folder_source(std::function<std::filesystem::path()> folder);


  StateManager& state() override { return loop_.state(); }
  Status emit(std::string_view event, std::string_view payload_json) override;
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) override;

  Status build_window(const WindowOptions& options, WindowEventHandler on_event) override;
  bool window_exists(std::string_view label) const override;
  bool window_visible(std::string_view label) const override;
  void close_window(std::string_view label) override;
  void show_without_focus(std::string_view label) override;
  void show_and_focus(std::string_view label) override;
  void set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  void set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) override;
  // Starts the web-view process now if none runs, so that the window does
  // not wait for it.
  void prepare_for_window() override;
  std::vector<Monitor> monitors() override { return loop_.monitors(); }
  std::optional<Monitor> primary_monitor() override { return loop_.primary_monitor(); }
  std::optional<std::pair<double, double>> cursor_position() override { return loop_.cursor_position(); }

  bool post(std::function<void()> job) override { return loop_.post(std::move(job)); }
  bool post_and_wait(std::function<void()> job) override { return loop_.post_and_wait(std::move(job)); }
  bool on_main_thread() const override { return loop_.on_main_thread(); }

  void set_command_handler(CommandHandler handler) override;
  void register_scheme(const std::string& scheme, SchemeHandler handler) override;
  void set_exit_request_handler(ExitRequestHandler handler) override;

  void request_exit(int code) override { loop_.request_exit(code); }
  void request_restart() override { loop_.request_restart(); }
  std::optional<std::filesystem::path> app_data_dir() const override { return loop_.app_data_dir(); }

 private:
  // All main thread.
  bool ensure_process();
  void end_process(bool kill_it);
  void send_hello();
  // Sends a window operation and waits for the process to carry it out.
  Status call(webhost::json message);
  // What a message asks; `in_call` holds the pages' requests for the loop,
  // so none runs inside a window operation.
  void take(std::vector<webhost::Frame> frames);
  void dispatch(webhost::Frame frame, bool in_call);
  void run_command(webhost::Frame frame);
  void run_scheme(webhost::Frame frame);
  void apply_state(const webhost::json& message);
  void deliver_event(const webhost::json& message);
  void flush_held();
  void window_op(const char* type, std::string_view label, webhost::json extra = webhost::json::object());
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
  static gboolean reap(gpointer data);

  Host& loop_;
  std::string executable_;

  // ---- any thread, under mutex_ ----
  mutable std::mutex mutex_;
  std::shared_ptr<webhost::Channel> channel_;
  std::map<std::string, bool, std::less<>> visible_by_label_;
  CommandHandler command_handler_;
  std::map<std::string, SchemeHandler, std::less<>> schemes_;
  ExitRequestHandler exit_handler_;
  std::function<std::filesystem::path()> media_folder_;

  // ---- main thread ----
  pid_t pid_ = 0;
  guint watch_ = 0;
  std::vector<pid_t> dying_;  // told to end, not yet reaped
  guint reap_source_ = 0;
  std::uint64_t next_request_ = 1;
  std::uint64_t next_window_ = 1;
  std::uint64_t building_ = 0;
  std::map<std::uint64_t, WindowEventHandler> handlers_;
  std::map<std::uint64_t, Status> done_;
  std::deque<webhost::Frame> incoming_;  // read, not yet handled
  std::deque<webhost::Frame> held_;       // the pages' requests, for the loop
  int calls_ = 0;                         // window operations under way
  guint flush_source_ = 0;
};

}  // namespace mv::platform
