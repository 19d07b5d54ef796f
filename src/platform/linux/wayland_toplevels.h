// Whether the window in front is full screen, on Wayland desktops that tell.
// A native Wayland window leaves X11's _NET_ACTIVE_WINDOW empty, so the X11
// probe cannot see a full-screen game or video that talks Wayland itself.
// wlroots compositors (sway and the others) tell any client every toplevel
// window and its states (activated, full screen) through
// zwlr_foreign_toplevel_manager_v1; this listens on a thread of its own and
// keeps the answer, so a reading never waits for the compositor.
//
// Not offered elsewhere: GNOME tells no client, and KWin (5.27) grants its
// own window-management protocol only to Plasma's shell.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace mv::platform {

class WaylandToplevels {
 public:
  virtual ~WaylandToplevels() = default;
  // True while the activated toplevel is full screen; nothing while the
  // compositor cannot be asked (it went away).
  virtual std::optional<bool> active_fullscreen() = 0;
};

// Listens to the compositor at `display` ($WAYLAND_DISPLAY when none);
// nothing when it cannot be reached, does not answer, or offers no
// foreign-toplevel manager.
std::unique_ptr<WaylandToplevels> start_wayland_toplevels(const std::optional<std::string>& display = std::nullopt);

}  // namespace mv::platform
