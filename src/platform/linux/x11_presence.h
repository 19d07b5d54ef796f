// The Linux presence probe: idle time and screen-saver state from the X
// screen-saver extension, the display's power level from DPMS, the
// foreground window from the EWMH hints of the window manager, and the awake
// clock from CLOCK_MONOTONIC (which, like an unbiased interrupt time, stands
// still while the machine sleeps).
//
// It keeps its own X connection, separate from GTK's, because it is called
// from the scheduler's worker thread, the window worker and command bodies,
// never only from the main thread. Without an X server every reading is
// neutral (idle 0, nothing locked, nothing full screen); the connection is
// retried now and then and re-made after the server goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/presence.h"

namespace mv::platform {

struct X11PresenceOptions {
  // The X display to ask; none means $DISPLAY.
  std::optional<std::string> display_name;
  // Start the process-wide session observer on the first reading, so the
  // session flags are kept even when nobody started it before. Tests that
  // must not touch the real buses turn this off.
  bool start_session_observer = true;
};

class X11Presence final : public Presence {
 public:
  explicit X11Presence(X11PresenceOptions options = {});
  ~X11Presence() override;
  X11Presence(const X11Presence&) = delete;
  X11Presence& operator=(const X11Presence&) = delete;

  PresenceReadings read(bool with_foreground) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Seconds of CLOCK_MONOTONIC: time spent awake since boot.
std::optional<std::uint64_t> unbiased_clock_seconds();

// The executable of a process (/proc/PID/exe); nothing for id 0 or when the
// process is gone or not ours to inspect.
std::optional<std::string> process_image_path(std::uint32_t pid);

}  // namespace mv::platform
