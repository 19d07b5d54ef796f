// The presence probe of a Wayland session: everything the X11 probe reads
// through Xwayland (the lock, the screen saver's D-Bus flags, the foreground
// X window), with the idle time taken from the compositor instead, since
// Xwayland's own always reads 0.
#pragma once

#include <memory>

#include "core/ports/presence.h"
#include "platform/linux/wayland_idle.h"

namespace mv::platform {

class WaylandPresence final : public Presence {
 public:
  // `base` must outlive this probe.
  WaylandPresence(Presence& base, std::unique_ptr<WaylandIdleSource> idle);

  PresenceReadings read(bool with_foreground) override;
  const WaylandIdleSource* idle_source() const { return idle_.get(); }

 private:
  Presence& base_;
  std::unique_ptr<WaylandIdleSource> idle_;
};

}  // namespace mv::platform
