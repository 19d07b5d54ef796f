// The presence probe of a Wayland session: everything the X11 probe reads
// through Xwayland (the lock, the screen saver's D-Bus flags, the foreground
// X window), with the idle time taken from the compositor instead, since
// Xwayland's own always reads 0, and, where the compositor tells, a native
// Wayland window in front that is full screen.
#pragma once

#include <memory>

#include "core/ports/presence.h"
#include "platform/linux/wayland_idle.h"
#include "platform/linux/wayland_toplevels.h"

namespace mv::platform {

class WaylandPresence final : public Presence {
 public:
  // `base` must outlive this probe; `toplevels` may be none.
  WaylandPresence(Presence& base, std::unique_ptr<WaylandIdleSource> idle,
                  std::unique_ptr<WaylandToplevels> toplevels = nullptr);

  PresenceReadings read(bool with_foreground) override;
  const WaylandIdleSource* idle_source() const { return idle_.get(); }

 private:
  Presence& base_;
  std::unique_ptr<WaylandIdleSource> idle_;
  std::unique_ptr<WaylandToplevels> toplevels_;
};

// The foreground as the full-screen test reads it when the compositor says
// that the activated toplevel is full screen: a visible window of another
// program covering its monitor (the compositor gives no geometry; its word
// is that the window fills its output).
ForegroundWindow compositor_fullscreen_window();

}  // namespace mv::platform
