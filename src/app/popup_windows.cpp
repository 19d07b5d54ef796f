/*
 * Turns requests to show, resize, prepare or dismiss a popup into jobs on the window worker, whose
 * bodies then run their window steps on the main thread. A show job first defers the popup if the
 * user is away, then closes the other kind of popup window, and at last reuses the window of its
 * own kind or builds one. Windows are built hidden, placed, and then shown without focus. The map
 * of slots by label ties each live window to the session id its event hook reads, so a reused
 * window must have its slot updated before it is shown.
 */
#include "app/popup_windows.h"

#include <cstdio>

#include "core/engine/popup.h"
#include "core/engine/popup_geometry.h"
#include "core/engine/presence.h"

namespace mv {

namespace {

// Options common to both popups; the parameters carry what differs between them. The window starts
// hidden, so it can be placed before it is seen and a HUD built ahead of time stays out of sight.
platform::WindowOptions popup_options(const char* label, const char* route, const char* title, double width,
                                      double height, bool shadow, platform::PopupPlacement placement) {
  platform::WindowOptions o;
  o.label = label;
  o.route = route;
  o.title = title;
  o.width = width;
  o.height = height;
  o.decorations = false;
  o.transparent = true;
  o.always_on_top = true;
  o.all_workspaces = true;
  o.skip_taskbar = true;
  o.resizable = false;
  o.focused = false;
  o.visible = false;
  o.shadow = shadow;
  o.popup = true;
  // A popup whose page died ends as if its window were closed.
  o.close_when_page_dies = true;
  o.placement = placement;
  // The margin belongs to the corner placement; the full-monitor overlay keeps the default.
  if (placement == platform::PopupPlacement::BottomRight) o.placement_margin = kHudMarginLogical;
  return o;
}

// The hook of one window instance, over the session id shown in that very
// instance: the destruction of an older window can never end a newer popup.
platform::WindowEventHandler popup_window_hook(const App& app, std::shared_ptr<PopupWindowSlot> shown) {
  // The handle and the slot pointer are captured by value: the slot lives as long as this hook
  // does, even after the map entry for the label has moved on to a newer window's slot.
  return [app, shown](platform::WindowEvent e) { on_popup_window_event(app, shown, e); };
}

bool user_away(const App& app) { return is_user_away(app.presence->read(false)); }

}  // namespace

platform::WindowOptions reminder_hud_window_options(double height) {
  return popup_options(kHudLabel, "index.html#/hud", "Morvanith Reminder", kHudWidth, height, false,
                       platform::PopupPlacement::BottomRight);
}

platform::WindowOptions break_overlay_window_options(double width, double height) {
  return popup_options(kOverlayLabel, "index.html#/overlay", "Morvanith Break", width, height, true,
                       platform::PopupPlacement::FullMonitor);
}

void HostPopupWindows::show_break_overlay(const std::string& session_id) {
  // The id is copied into the job, which runs after this call has returned and the caller's string
  // may be gone.
  worker_.queue([this, session_id] { run_show_break_overlay(session_id); });
}

void HostPopupWindows::show_reminder_hud(const std::string& session_id, double height) {
  worker_.queue([this, session_id, height] { run_show_reminder_hud(session_id, height); });
}

void HostPopupWindows::post_dismiss_popup_windows() {
  worker_.queue([this] { run_dismiss_popup_windows(); });
}

void HostPopupWindows::resize_hud(double width, double height) {
  worker_.queue([this, width, height] { run_resize_hud(width, height); });
}

void HostPopupWindows::prepare_reminder_hud(double height) {
  worker_.queue([this, height] { run_prepare_reminder_hud(height); });
}

void HostPopupWindows::release_prepared_hud() {
  worker_.queue([this] { run_release_prepared_hud(); });
}

bool HostPopupWindows::popup_window_visible() const {
  return app_.host->window_visible(kHudLabel) || app_.host->window_visible(kOverlayLabel);
}

Status HostPopupWindows::build_popup_window(const platform::WindowOptions& options, const std::string& session_id) {
  auto shown = std::make_shared<PopupWindowSlot>();
  // The slot is filled before the window is built, so the hook finds the id from the first event
  // on.
  shown->set(session_id);
  Status built = app_.host->build_window(options, popup_window_hook(app_, shown));
  // Recorded on success alone; after a failed build the label keeps the entry it had.
  if (built) shown_in_[options.label] = shown;
  return built;
}

void HostPopupWindows::place_hud(double width, double height) {
  platform::Host& host = *app_.host;
  auto monitor = monitor_under_cursor(host.monitors(), host.cursor_position(), host.primary_monitor());
  // With no monitor to go by, the HUD keeps its present size and place, and the caller still goes
  // on to show it.
  if (!monitor) return;
  HudPlacement p = place_hud_bottom_right(*monitor, width, height);
  host.set_window_size(kHudLabel, p.width, p.height);
  host.set_window_position(kHudLabel, p.x, p.y);
}

void HostPopupWindows::run_show_break_overlay(const std::string& session_id) {
  platform::Host& host = *app_.host;
  // Checked when the job runs, not when it was queued, so an absence that began in between counts.
  // Deferring returns before any window is touched.
  if (user_away(app_)) {
    defer_active_popup(app_, session_id);
    return;
  }
  if (host.window_exists(kHudLabel)) {
    // Waits until the HUD has been closed, so the overlay's own step starts after it. The page is
    // told before its window goes.
    host.post_and_wait([&host] {
      (void)host.emit_to(kHudLabel, "hud-dismissed", "null");
      host.close_window(kHudLabel);
    });
  }
  (void)window_registry_entry(kOverlayLabel, session_id);
  // Whether to reuse or build is decided on the main thread, where windows
  // are destroyed: the window that shows the popup is the one that records it.
  Status built = make_error("the main loop has ended");
  // Capturing locals by reference is sound here because the worker waits for the step to finish
  // before it reads them again.
  bool ran = host.post_and_wait([&] {
    if (host.window_exists(kOverlayLabel)) {
      // A reused overlay stays on the monitor where it was built.
      if (auto& shown = shown_in_[kOverlayLabel]) shown->set(session_id);
      // Replaces the preset error with success; otherwise the check after the step would defer a
      // popup that is on screen.
      built = {};
      host.show_without_focus(kOverlayLabel);
      (void)host.emit_to(kOverlayLabel, "hud-payload-updated", "null");
      return;
    }
    auto monitor = monitor_under_cursor(host.monitors(), host.cursor_position(), host.primary_monitor());
    // Without any monitor, a 1440 by 900 screen at scale 1 stands in, so the overlay is still
    // built.
    platform::Monitor m = monitor.value_or(platform::Monitor{"", 0, 0, 1440, 900, 0, 0, 1440, 900, 1.0});
    // A scale of zero or less counts as 1, which keeps the divisions below valid. The window
    // options take logical sizes: a monitor 2880 by 1800 at scale 2 gives 1440 by 900.
    const double scale = m.scale > 0 ? m.scale : 1.0;
    built = build_popup_window(break_overlay_window_options(m.width / scale, m.height / scale), session_id);
    if (!built) return;
    // Position and size are set again from the monitor's own undivided values, so the overlay
    // covers the chosen monitor and not merely the one it was created on.
    host.set_window_position(kOverlayLabel, m.x, m.y);
    host.set_window_size(kOverlayLabel, m.width, m.height);
    host.show_without_focus(kOverlayLabel);
  });
  // If the step did not run, the main loop is gone and the preset error is left alone: nothing is
  // logged or deferred. A step that ran and failed to build hands the popup back for later.
  if (ran && !built) {
    std::fprintf(stderr, "[Morvanith] failed to build break overlay window: %s\n", built.error().c_str());
    defer_active_popup(app_, session_id);
  }
}

void HostPopupWindows::run_show_reminder_hud(const std::string& session_id, double height) {
  platform::Host& host = *app_.host;
  if (user_away(app_)) {
    defer_active_popup(app_, session_id);
    return;
  }
  // Unlike the overlay's job, this one posts the close without waiting for it, and sends the
  // closing page no event.
  if (host.window_exists(kOverlayLabel)) host.post([&host] { host.close_window(kOverlayLabel); });
  (void)window_registry_entry(kHudLabel, session_id);
  // Reuse or build on the main thread, as for the overlay.
  Status built = make_error("the main loop has ended");
  bool ran = host.post_and_wait([&] {
    // The window found here may be one built ahead with an empty slot; giving the slot this id
    // turns it into the popup's window, which a later release then leaves open.
    if (host.window_exists(kHudLabel)) {
      if (auto& shown = shown_in_[kHudLabel]) shown->set(session_id);
      built = {};
    } else {
      built = build_popup_window(reminder_hud_window_options(height), session_id);
      if (!built) return;
    }
    // Done for a reused window too, so the HUD follows the pointer to another monitor and takes
    // this reminder's height.
    place_hud(kHudWidth, height);
    host.show_without_focus(kHudLabel);
    (void)host.emit_to(kHudLabel, "hud-payload-updated", "null");
  });
  if (ran && !built) {
    std::fprintf(stderr, "[Morvanith] failed to build reminder HUD window: %s\n", built.error().c_str());
    defer_active_popup(app_, session_id);
  }
}

void HostPopupWindows::run_prepare_reminder_hud(double height) {
  platform::Host& host = *app_.host;
  host.post_and_wait([&] {
    // An existing HUD would be reused anyway, and while an overlay is open no HUD is built beside
    // it.
    if (host.window_exists(kHudLabel) || host.window_exists(kOverlayLabel)) return;
    // Its slot stays empty until a popup is shown in it: destroyed before
    // that, the window ends no popup.
    if (!build_popup_window(reminder_hud_window_options(height), "")) return;
    // Placed but not shown; the reminder's own job does that.
    place_hud(kHudWidth, height);
  });
}

void HostPopupWindows::run_release_prepared_hud() {
  platform::Host& host = *app_.host;
  host.post_and_wait([&] {
    auto it = shown_in_.find(kHudLabel);
    // Closes the HUD only while its slot is still empty; an id in it means a popup has taken the
    // window. The pointer is tested as well, because looking up a label with the map's index
    // operator in the show jobs can leave a null entry.
    if (!host.window_exists(kHudLabel) || it == shown_in_.end() || !it->second || !it->second->get().empty()) return;
    host.close_window(kHudLabel);
  });
}

void HostPopupWindows::run_dismiss_popup_windows() {
  platform::Host& host = *app_.host;
  host.post_and_wait([&host] {
    if (host.window_exists(kHudLabel)) {
      (void)host.emit_to(kHudLabel, "hud-dismissed", "null");
      host.close_window(kHudLabel);
    }
    if (host.window_exists(kOverlayLabel)) host.close_window(kOverlayLabel);
  });
}

void HostPopupWindows::run_resize_hud(double width, double height) {
  platform::Host& host = *app_.host;
  // With no HUD open the new size is dropped here, without a trip to the main thread.
  if (!host.window_exists(kHudLabel)) return;
  host.post_and_wait([&] {
    place_hud(width, height);
    host.show_without_focus(kHudLabel);
  });
}

}  // namespace mv
