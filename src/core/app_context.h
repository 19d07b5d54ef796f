// The application handle: the services every part of the engine reaches
// through one value (the host, the presence probe, the sound player, the
// popup-window jobs, the notification-area tooltip and the clock). It is
// cheap to copy; the services it points to live as long as the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/app_state.h"
#include "core/base/clock.h"
#include "core/ports/host.h"
#include "core/ports/presence.h"
#include "core/ports/sound.h"

namespace mv {

// The popup windows' jobs on the window worker. Queuing never waits for the
// job; a job that cannot be queued is dropped.
class PopupWindowJobs {
 public:
  virtual ~PopupWindowJobs() = default;

  virtual void show_break_overlay(const std::string& session_id) = 0;
  virtual void show_reminder_hud(const std::string& session_id, double height) = 0;
  virtual void post_dismiss_popup_windows() = 0;
  // Re-places an open HUD for a new logical size; nothing when none is open.
  virtual void resize_hud(double width, double height) = 0;

  // Whether "reminder-hud" or else "break-overlay" exists and is visible.
  // Read from values the window system keeps, never by waiting for the main
  // thread, since callers may hold the AppState lock.
  virtual bool popup_window_visible() const = 0;

  // Builds the HUD hidden for a reminder due in a moment, so that its page
  // has loaded when the popup comes and the popup reuses it; the release
  // closes it again when no popup took it. Both do nothing by default.
  virtual void prepare_reminder_hud(double /*height*/) {}
  virtual void release_prepared_hud() {}
};

// What the desktop shell offers the rest of the program.
class ShellActions {
 public:
  virtual ~ShellActions() = default;
  // Opens the dashboard or brings it to the front (queued; returns at once).
  virtual void open_main_window() = 0;
  // Rebuilds the notification-area menu on the main thread, without waiting.
  virtual void refresh_tray_menu(const std::string& language, bool fullscreen_dnd) = 0;
  // An automatic update check after the delay (throttled by the updater).
  virtual void schedule_update_check(std::uint64_t delay_ms) = 0;
  // The notification area's update check: opens the updater and checks now.
  virtual void run_update_check_flow() = 0;
};

// The state handle the set-up step registered with the host, or nothing
// before that.
inline AppStateHandle try_app_state(platform::Host& host) { return host.state().find<SharedAppState>(); }

struct App {
  platform::Host* host = nullptr;
  platform::Presence* presence = nullptr;
  platform::Sound* sound = nullptr;
  PopupWindowJobs* popups = nullptr;
  // Hands the tooltip text to the notification-area icon on the main thread
  // without waiting.
  std::function<void(const std::string&)> update_tray_tooltip;
  ShellActions* shell = nullptr;
  // Now, in Unix seconds: the wall clock, or a test's own.
  std::function<std::int64_t()> now = unix_now;
};

}  // namespace mv
