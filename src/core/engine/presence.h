// Presence: is somebody at the computer, and is the screen taken by another
// program's full-screen window? The platform probes (core/ports/presence.h)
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

#include "core/ports/presence.h"

namespace mv {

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
