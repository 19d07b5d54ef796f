// What the program asks of the machine to tell whether somebody is at it:
// one call that gathers every raw reading the presence rules consume
// (core/engine/presence.h decides). A reading may cost a round trip to the window
// system, so callers take it before the AppState lock, never under it.
// Backends: platform/linux (X11), platform/fake (tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace mv {

// Set while the observer last heard that this session is locked.
inline std::atomic<bool> SESSION_LOCKED{false};
// Set while the observer last heard that the console display is off.
inline std::atomic<bool> DISPLAY_OFF{false};
// Set while the desktop last reported that some program keeps the display on
// (an idle inhibitor: a video player, a presentation). Kept by the session
// observer, read by the presence probe without waiting for anything.
inline std::atomic<bool> DISPLAY_REQUIRED{false};

// What the session itself says about its lock, when it can be asked.
enum class SessionLockState { unknown, unlocked, locked };

// A screen rectangle; right and bottom lie one past the last pixel. 64-bit so
// that sums and margins can never overflow on odd geometry.
struct ScreenRect {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The inputs of the away test, already reduced to yes/no by the probe (see
// input_desktop_not_default and classify_foreground for the reductions that
// need rules of their own).
struct AwayReadings {
  bool desktop_not_default = false;   // another desktop (secure desktop, lock) takes input
  bool lock_screen_in_front = false;  // the foreground window belongs to a lock screen or saver
  bool foreground_hidden = false;     // no foreground window, or an invisible one
  bool saver_running = false;         // the screen saver runs now
  bool session_inactive = false;      // this session is neither active nor connected
  bool display_asleep = false;        // the display reports itself powered down right now
  SessionLockState lock_state = SessionLockState::unknown;
  // DISPLAY_OFF speaks for the console's display only: false in a session
  // that does not own the console.
  bool display_flag_applies = true;
};

// The foreground window as the full-screen test sees it.
struct ForegroundWindow {
  bool is_desktop_or_shell = false;  // the desktop, the shell's own windows, panels and docks
  bool visible = false;
  bool minimized = false;
  bool own_process = false;
  std::optional<std::string> class_name;   // none when it could not be read (skips the class test)
  std::optional<ScreenRect> window_rect;   // frame included; none when the query failed
  std::optional<ScreenRect> client_rect;   // in screen coordinates
  std::optional<ScreenRect> monitor_rect;  // the monitor the window is on (nearest)
  bool has_full_caption = false;           // a title bar drawn around it
  bool maximized = false;
};

// One round of raw readings, taken before the AppState lock.
struct PresenceReadings {
  std::uint32_t idle_seconds = 0;                 // since the last user input; 0 when unknown
  std::optional<std::uint64_t> unbiased_seconds;  // awake time, sleep excluded
  bool display_required = false;                  // some program asks to keep the display on
  AwayReadings away;
  // The foreground window, when one exists and the caller asked for it.
  std::optional<ForegroundWindow> foreground;
};

}  // namespace mv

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
