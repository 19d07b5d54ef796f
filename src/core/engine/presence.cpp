#include "core/engine/presence.h"

#include <array>

#include "core/base/trim.h"

namespace mv {
namespace {

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Strips NULs and Unicode white space from both ends until neither is left.
std::string_view trim_nul_and_space(std::string_view s) {
  for (;;) {
    std::size_t before = s.size();
    while (!s.empty() && s.front() == '\0') s.remove_prefix(1);
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    s = trim_white_space(s);
    if (s.size() == before) return s;
  }
}

// Lower-cases for comparison against ASCII names. Under full Unicode
// lower-casing the only non-ASCII character that becomes an ASCII letter is
// the Kelvin sign (U+212A -> "k"); every other non-ASCII character stays
// non-ASCII, so it can never make a match and is kept as it is.
std::string lower_for_ascii_match(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x84 &&
               static_cast<unsigned char>(s[i + 2]) == 0xAA) {
      out.push_back('k');
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Shell and system surfaces that may sit in front without being a program's
// full-screen window.
constexpr std::array<std::string_view, 11> kShellClassNames = {
    "Progman",
    "WorkerW",
    "Shell_TrayWnd",
    "Shell_SecondaryTrayWnd",
    "Windows.UI.Core.CoreWindow",
    "XamlExplorerHostIslandWindow",
    "TopLevelWindowForOverflowXamlIsland",
    "Xaml_WindowedPopupClass",
    "Shell_InputSwitchTopLevelWindow",
    "MultitaskingViewFrame",
    "ForegroundStaging",
};

bool covers(const ScreenRect& r, const ScreenRect& monitor) {
  return r.left <= monitor.left + kFullscreenSlackPx && r.top <= monitor.top + kFullscreenSlackPx &&
         r.right >= monitor.right - kFullscreenSlackPx && r.bottom >= monitor.bottom - kFullscreenSlackPx;
}

}  // namespace

bool is_user_away(const PresenceReadings& readings, std::atomic<bool>& session_locked_flag,
                  std::atomic<bool>& display_off_flag) {
  const AwayReadings& a = readings.away;
  bool session_locked = session_locked_flag.load();
  bool display_off = a.display_flag_applies && display_off_flag.load();

  // Only fresh input in an otherwise present-looking session may prove a flag
  // stale; a hidden foreground (nothing to type into) proves nothing.
  bool other_signs = a.foreground_hidden || a.lock_screen_in_front || a.desktop_not_default || a.saver_running ||
                     a.session_inactive || a.display_asleep;
  if (!other_signs && (session_locked || display_off) && readings.idle_seconds <= 1) {
    if (session_locked) {
      if (a.lock_state == SessionLockState::unlocked) {
        session_locked_flag.exchange(false);
        session_locked = false;
        if (display_off) {
          display_off_flag.exchange(false);
          display_off = false;
        }
      }
    } else if (a.lock_state != SessionLockState::locked) {
      display_off_flag.exchange(false);
      display_off = false;
    }
  }

  if (a.desktop_not_default || a.lock_screen_in_front || a.session_inactive || a.saver_running || a.display_asleep) {
    return true;
  }
  return session_locked || display_off || a.lock_state == SessionLockState::locked;
}

bool is_user_away(const PresenceReadings& readings) { return is_user_away(readings, SESSION_LOCKED, DISPLAY_OFF); }

bool input_desktop_not_default(const InputDesktopReading& desktop) {
  // An input desktop we may not even open is the secure desktop.
  if (!desktop.opened) return true;
  if (!desktop.name) return false;
  std::string_view name = *desktop.name;
  name = name.substr(0, name.find('\0'));
  name = trim_nul_and_space(name);
  if (name.empty()) return false;
  return !equals_ascii_ci(name, "Default");
}

ForegroundLockTest classify_foreground(const ForegroundProcess& p) {
  if (!p.exists) return {false, true};
  if (!p.image_path) return {false, !p.visible};
  if (is_lock_screen_process(*p.image_path)) return {true, true};
  // The lock screen may be a hosted app: the frame host owns the foreground
  // window and the lock app owns the core window inside it.
  if (equals_ascii_ci(path_file_name(*p.image_path), "applicationframehost.exe") && p.hosted_core_window_image &&
      is_lock_screen_process(*p.hosted_core_window_image)) {
    return {true, true};
  }
  return {false, !p.visible};
}

std::string_view path_file_name(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool is_lock_screen_process(std::string_view path) {
  std::string_view trimmed = trim_nul_and_space(path);
  if (trimmed.empty()) return false;
  std::string_view file = trim_nul_and_space(path_file_name(trimmed));
  if (file.empty()) return false;
  std::string name = lower_for_ascii_match(file);
  return name == "lockapp.exe" || name == "lockapphost.exe" || name == "logonui.exe" || ends_with(name, ".scr");
}

bool is_fullscreen_foreground(const std::optional<ForegroundWindow>& window) {
  if (!window) return false;
  const ForegroundWindow& w = *window;
  if (w.is_desktop_or_shell || !w.visible || w.minimized || w.own_process) return false;
  if (w.class_name) {
    for (std::string_view shell : kShellClassNames) {
      if (*w.class_name == shell) return false;
    }
  }
  if (!w.window_rect || !w.client_rect || !w.monitor_rect) return false;
  // An ordinary maximised window with its title bar is not full screen, even
  // where its frame spills a little over the monitor's edges.
  if (w.has_full_caption && w.maximized) return false;
  const ScreenRect& mon = *w.monitor_rect;
  if (mon.right <= mon.left || mon.bottom <= mon.top) return false;
  if (!covers(*w.window_rect, mon) || !covers(*w.client_rect, mon)) return false;
  // A captioned window counts only when stretched so far that its title bar
  // lies off screen.
  if (w.has_full_caption) return w.window_rect->top <= mon.top - kCaptionOffscreenPx;
  return true;
}

}  // namespace mv
