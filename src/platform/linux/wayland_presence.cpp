#include "platform/linux/wayland_presence.h"

#include "core/engine/presence.h"

namespace mv::platform {

ForegroundWindow compositor_fullscreen_window() {
  ForegroundWindow w;
  w.visible = true;
  const ScreenRect output{0, 0, 1, 1};
  w.window_rect = output;
  w.client_rect = output;
  w.monitor_rect = output;
  return w;
}

WaylandPresence::WaylandPresence(Presence& base, std::unique_ptr<WaylandIdleSource> idle,
                                 std::unique_ptr<WaylandToplevels> toplevels)
    : base_(base), idle_(std::move(idle)), toplevels_(std::move(toplevels)) {}

PresenceReadings WaylandPresence::read(bool with_foreground) {
  PresenceReadings r = base_.read(with_foreground);
  if (idle_) {
    if (auto seconds = idle_->idle_seconds()) r.idle_seconds = *seconds;
  }
  // A full-screen X11 program in front stays as the X11 probe read it; a
  // native one is seen only here.
  if (with_foreground && toplevels_ && !is_fullscreen_foreground(r.foreground) &&
      toplevels_->active_fullscreen().value_or(false)) {
    r.foreground = compositor_fullscreen_window();
  }
  return r;
}

}  // namespace mv::platform
