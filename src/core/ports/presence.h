// What the program asks of the machine to tell whether somebody is at it:
// one call that gathers every raw reading the presence rules consume
// (core/engine/presence.h decides). A reading may cost a round trip to the window
// system, so callers take it before the AppState lock, never under it.
// Backends: platform/linux (X11), platform/fake (tests).
#pragma once

#include "core/engine/presence.h"

namespace mv::platform {

class Presence {
 public:
  virtual ~Presence() = default;

  // Idle time, the awake clock, the away inputs and, when `with_foreground`
  // is set, the foreground window for the full-screen test (left empty
  // otherwise, since it costs the most). Safe to call from any thread; never
  // waits for the main thread; a reading the machine cannot give is neutral.
  virtual PresenceReadings read(bool with_foreground) = 0;
};

}  // namespace mv::platform
