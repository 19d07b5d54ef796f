#include "platform/linux/wayland_presence.h"

namespace mv::platform {

WaylandPresence::WaylandPresence(Presence& base, std::unique_ptr<WaylandIdleSource> idle)
    : base_(base), idle_(std::move(idle)) {}

PresenceReadings WaylandPresence::read(bool with_foreground) {
  PresenceReadings r = base_.read(with_foreground);
  if (idle_) {
    if (auto seconds = idle_->idle_seconds()) r.idle_seconds = *seconds;
  }
  return r;
}

}  // namespace mv::platform
