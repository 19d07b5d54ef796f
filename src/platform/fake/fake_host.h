// An in-memory host for tests: windows are names with a visibility, events
// and posted jobs are recorded, and the main thread is whoever calls
// run_posted().
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/ports/host.h"

namespace mv::platform {

struct EmittedEvent {
  std::string target;  // empty: every window
  std::string event;
  std::string payload_json;
  bool operator==(const EmittedEvent&) const = default;
};

class FakeHost : public Host {
 public:
  StateManager& state() override { return state_; }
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
  void prepare_for_window() override { ++preparations; }
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  std::optional<std::pair<double, double>> cursor_position() override;

  bool post(std::function<void()> job) override;
  bool post_and_wait(std::function<void()> job) override;
  bool on_main_thread() const override { return true; }

  void set_command_handler(CommandHandler handler) override { command_handler = std::move(handler); }
  void register_scheme(const std::string& scheme, SchemeHandler handler) override { schemes[scheme] = std::move(handler); }
  void set_exit_request_handler(ExitRequestHandler handler) override { exit_handler = std::move(handler); }
  void request_exit(int code) override;
  void request_restart() override;
  std::optional<std::filesystem::path> app_data_dir() const override { return data_dir; }

  // ---- test controls and records ----
  std::vector<EmittedEvent> emitted() const;
  void clear_emitted();
  // A window that exists without having been built here (visible by default).
  void add_window(const std::string& label, bool visible = true);
  void remove_window(const std::string& label);
  // Destroys a built window the way the user closing it would: its handler
  // hears Destroyed.
  void destroy_window(const std::string& label);
  void send_window_event(const std::string& label, WindowEvent event);
  // Runs the posted jobs in order, as the main loop would; returns how many ran.
  int run_posted();
  std::size_t posted_count() const;
  // Every window operation, in order ("build reminder-hud", "close main", ...).
  std::vector<std::string> window_log() const;
  std::optional<WindowOptions> options_of(const std::string& label) const;

  std::vector<Monitor> fake_monitors;
  std::optional<std::pair<double, double>> fake_cursor;
  std::optional<std::filesystem::path> data_dir;
  bool fail_builds = false;
  // Runs once, just before the next job handed over with post_and_wait: what
  // the user or the window system did on the main thread in the meantime.
  std::function<void()> before_next_main_step;
  CommandHandler command_handler;
  std::map<std::string, SchemeHandler> schemes;
  ExitRequestHandler exit_handler;
  std::vector<int> exits;  // codes of the exits that went through
  int restarts = 0;
  int preparations = 0;  // calls of prepare_for_window

 private:
  struct FakeWindow {
    WindowOptions options;
    WindowEventHandler handler;
    bool visible = true;
  };
  void log(std::string line);

  StateManager state_;
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> emitted_;
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::string> window_log_;
};

}  // namespace mv::platform
