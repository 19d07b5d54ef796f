// Presence: is somebody at the computer, and is the screen taken by another
// program's full-screen window? The platform probes (platform/presence.h)
// only gather raw readings; every decision is made here, over those readings,
// so the rules hold the same on every platform and are tested headless.
//
// The two session flags are written by the session observer thread and read
// (and, when found stale, cleared) by the away test. Nothing here touches
// AppState or waits for any other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// --- the away test ---------------------------------------------------------

// True when nobody is at the computer. Reads the flags and clears a flag it
// finds stale: fresh input (idle 0 or 1 s) in a session that reports itself
// unlocked, with nothing else pointing at absence, means a lock or display-off
// notification was missed. The flags are parameters so that tests own theirs.
bool is_user_away(const PresenceReadings& readings, std::atomic<bool>& session_locked, std::atomic<bool>& display_off);
// The same over the process-wide SESSION_LOCKED and DISPLAY_OFF.
bool is_user_away(const PresenceReadings& readings);

// The input desktop as the platform reported it: it may not open at all, and
// its name may not be readable. The name is the raw text, NUL padding and all.
struct InputDesktopReading {
  bool opened = false;
  std::optional<std::string> name;
};
bool input_desktop_not_default(const InputDesktopReading& desktop);

// The foreground window's process as the away test sees it.
struct ForegroundProcess {
  bool exists = false;  // there is a foreground window at all
  bool visible = false;
  std::optional<std::string> image_path;
  // When the foreground is the application frame host: the image of the
  // process owning its core-window child, if that child exists and belongs to
  // another (non-zero) process.
  std::optional<std::string> hosted_core_window_image;
};
struct ForegroundLockTest {
  bool lock_screen_in_front = false;
  bool foreground_hidden = false;
  bool operator==(const ForegroundLockTest&) const = default;
};
ForegroundLockTest classify_foreground(const ForegroundProcess& process);

// True for the processes that draw the lock screen, the logon screen or a
// screen saver (any ".scr"), whatever the letter case and path separator.
bool is_lock_screen_process(std::string_view path);

// The file name of a path: the text after the last "\" or "/", or the whole
// text when it has neither.
std::string_view path_file_name(std::string_view path);

// --- the full-screen test --------------------------------------------------

// True when another program's window covers its monitor.
bool is_fullscreen_foreground(const std::optional<ForegroundWindow>& window);

// Slack allowed on every side when a window "covers" the monitor.
inline constexpr std::int64_t kFullscreenSlackPx = 2;
// How far above the monitor a captioned window's top must lie for its title
// bar to count as pushed off screen.
inline constexpr std::int64_t kCaptionOffscreenPx = 16;

}  // namespace mv
