// Presence: the away and full-screen rules over raw readings, and the
// reductions of raw readings they rely on. All of it headless: the probes
// that gather the readings are tested against real servers in
// tests/linux/presence_probe_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/presence.h"

namespace mv {
namespace {

// ---------------------------------------------------------------------------
// The away test
// ---------------------------------------------------------------------------

struct AwayCase {
  const char* name;
  AwayReadings away;
  // Seconds since the last input. The rows turn on small values: 0 and 1 count as fresh input, 2
  // no longer does.
  std::uint32_t idle = 30;
  // The two flags as they stand before the call, left by earlier lock and display events.
  bool locked_before = false;
  bool display_off_before = false;
  // The verdict and the flags expected after the call. A row may stop after the verdict; it then
  // expects both flags to be off afterwards.
  bool want_away = false;
  bool want_locked_after = false;
  bool want_display_off_after = false;
};

// Default readings with the given changes, so a row names just what sets it apart. The lock state
// stays unknown unless the row sets it.
AwayReadings with(std::function<void(AwayReadings&)> f) {
  AwayReadings a;
  f(a);
  return a;
}

// Two things are checked together: whether the user is away, and whether a flag that fresh input
// has proved stale is cleared. A cleared flag stays cleared for later calls, so clearing one too
// early would lose a real lock.
TEST(PresenceAway, CausesAndStaleFlags) {
  using L = SessionLockState;
  // Signs in the readings give the verdict at once, whatever the idle time. The two flags are
  // weaker, as the event that should end them may have been missed, and so input can overrule
  // them.
  const AwayCase cases[] = {
      {"nothing at all", {}, 30, false, false, false, false, false},
      {"secure desktop", with([](auto& a) { a.desktop_not_default = true; }), 0, false, false, true},
      {"lock screen in front", with([](auto& a) { a.lock_screen_in_front = true; }), 0, false, false, true},
      {"session inactive", with([](auto& a) { a.session_inactive = true; }), 0, false, false, true},
      {"screen saver", with([](auto& a) { a.saver_running = true; }), 0, false, false, true},
      {"display asleep", with([](auto& a) { a.display_asleep = true; }), 0, false, false, true},
      {"session says locked", with([](auto& a) { a.lock_state = L::locked; }), 0, false, false, true},
      {"hidden foreground alone", with([](auto& a) { a.foreground_hidden = true; }), 0, false, false, false},

      // A lock the observer heard of keeps the user away...
      {"locked flag, no input", with([](auto& a) { a.lock_state = L::unlocked; }), 2, true, false, true, true},
      {"locked flag, lock state unknown", {}, 0, true, false, true, true},
      {"locked flag, session locked", with([](auto& a) { a.lock_state = L::locked; }), 0, true, false, true, true},
      // ...until fresh input arrives in a session that says it is unlocked.
      {"locked flag, input now", with([](auto& a) { a.lock_state = L::unlocked; }), 0, true, false, false, false},
      {"locked flag, input 1 s ago", with([](auto& a) { a.lock_state = L::unlocked; }), 1, true, false, false, false},
      {"locked and display off, input", with([](auto& a) { a.lock_state = L::unlocked; }), 0, true, true, false,
       false, false},
      // Any other sign of absence means the input proves nothing.
      {"locked flag, hidden foreground", with([](auto& a) {
         a.lock_state = L::unlocked;
         // A hidden foreground is not enough to call the user away, as an earlier row shows, but
         // it is enough to keep the flag from being cleared.
         a.foreground_hidden = true;
       }),
       0, true, false, true, true},
      {"locked flag, lock screen in front", with([](auto& a) {
         a.lock_state = L::unlocked;
         // This sign means away by itself, so the verdict alone would prove little here. The point
         // of this row and the next ones is that the locked flag survives the input.
         a.lock_screen_in_front = true;
       }),
       0, true, false, true, true},
      {"locked flag, secure desktop", with([](auto& a) {
         a.lock_state = L::unlocked;
         a.desktop_not_default = true;
       }),
       0, true, false, true, true},
      {"locked flag, inactive session", with([](auto& a) {
         a.lock_state = L::unlocked;
         a.session_inactive = true;
       }),
       0, true, false, true, true},
      {"locked flag, saver", with([](auto& a) {
         a.lock_state = L::unlocked;
         a.saver_running = true;
       }),
       0, true, false, true, true},
      {"locked flag, display asleep", with([](auto& a) {
         a.lock_state = L::unlocked;
         a.display_asleep = true;
       }),
       0, true, false, true, true},

      // Display off alone clears unless the session says it is locked.
      {"display off, no input", {}, 5, false, true, true, false, true},
      {"display off, input, lock unknown", {}, 0, false, true, false, false, false},
      {"display off, input, unlocked", with([](auto& a) { a.lock_state = L::unlocked; }), 1, false, true, false,
       false, false},
      {"display off, input, locked", with([](auto& a) { a.lock_state = L::locked; }), 0, false, true, true, false,
       true},
      {"display off, input, saver", with([](auto& a) { a.saver_running = true; }), 0, false, true, true, false,
       true},
      // The display flag speaks for the console's session only.
      {"display off, other session", with([](auto& a) { a.display_flag_applies = false; }), 30, false, true,
       false, false, true},
      {"display off, other session, input", with([](auto& a) { a.display_flag_applies = false; }), 0, false, true,
       false, false, true},
      {"locked and display off elsewhere, input", with([](auto& a) {
         a.lock_state = L::unlocked;
         // The lock flag is cleared by the input as usual. The display flag is neither counted nor
         // cleared, as it says nothing about this session.
         a.display_flag_applies = false;
       }),
       0, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    // New flags for each row, since the call may clear them and one row must not affect the next.
    std::atomic<bool> locked{c.locked_before};
    std::atomic<bool> display_off{c.display_off_before};
    PresenceReadings r;
    r.away = c.away;
    r.idle_seconds = c.idle;
    // Must come before the two checks below, which look at what the call did to the flags.
    EXPECT_EQ(is_user_away(r, locked, display_off), c.want_away) << c.name;
    EXPECT_EQ(locked.load(), c.want_locked_after) << c.name;
    EXPECT_EQ(display_off.load(), c.want_display_off_after) << c.name;
  }
}

// The form without flag arguments has to work on SESSION_LOCKED and DISPLAY_OFF, both reading and
// clearing them.
TEST(PresenceAway, ProcessWideFlagsAreTheOnesRead) {
  PresenceReadings r;
  // Far from fresh input, so a set flag stands and is not cleared as stale.
  r.idle_seconds = 30;
  SESSION_LOCKED = true;
  EXPECT_TRUE(is_user_away(r));
  // Switched off by hand, so that only the display flag can account for the next verdict.
  SESSION_LOCKED = false;
  DISPLAY_OFF = true;
  EXPECT_TRUE(is_user_away(r));
  r.idle_seconds = 0;  // fresh input clears the stale display flag
  EXPECT_FALSE(is_user_away(r));
  // The clearing reaches the shared flag itself. Both flags end up off, as other tests in the
  // process need them.
  EXPECT_FALSE(DISPLAY_OFF.load());
}

// ---------------------------------------------------------------------------
// Reductions of raw readings
// ---------------------------------------------------------------------------

TEST(PresenceInputDesktop, OnlyTheDefaultDesktopIsHome) {
  using namespace std::string_literals;
  // The name is trimmed, ends at its first NUL and is compared without regard to case, but as a
  // whole: "Defaults" is another desktop. An empty or unreadable name is no evidence of absence,
  // while a desktop that cannot be opened is.
  struct Case {
    bool opened;
    // The rows use string literals with the s suffix, which keep their full length. Without it the
    // text would already end at the first NUL, and the rows about embedded NULs would test
    // nothing.
    std::optional<std::string> name;
    bool not_default;
  } cases[] = {
      {false, std::nullopt, true},  // cannot even open it: the secure desktop
      {true, std::nullopt, false},  // name unreadable: no evidence
      {true, "Default"s, false},
      {true, "DEFAULT"s, false},
      {true, "default"s, false},
      {true, "Winlogon"s, true},
      {true, "Screen-saver"s, true},
      {true, ""s, false},
      {true, "\0\0\0"s, false},
      {true, " \t Default \u3000"s, false},
      {true, "Default\0Winlogon"s, false},  // the name ends at the first NUL
      {true, "\0Winlogon"s, false},
      {true, "Winlogon\0\0\0"s, true},
      {true, "Defaults"s, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(input_desktop_not_default({c.opened, c.name}), c.not_default) << (c.name ? *c.name : "<none>");
  }
}

// Two separate answers per row: whether a lock screen is in front, and whether the foreground is
// hidden. The second is true with no window or an invisible one, whatever the process is.
TEST(PresenceForeground, LockScreensAndHiddenWindows) {
  struct Case {
    const char* name;
    // In order: whether there is a window, whether it is visible, the path of its process, and the
    // path of the process hosted inside it. The last one counts only when the first path is the
    // frame host, so a LockApp.exe under an editor is ignored.
    ForegroundProcess p;
    ForegroundLockTest want;
  } cases[] = {
      {"no foreground window", {false, false, std::nullopt, std::nullopt}, {false, true}},
      {"unknown process, visible", {true, true, std::nullopt, std::nullopt}, {false, false}},
      {"unknown process, invisible", {true, false, std::nullopt, std::nullopt}, {false, true}},
      {"ordinary app", {true, true, "C:\\Apps\\editor.exe", std::nullopt}, {false, false}},
      {"ordinary app, invisible", {true, false, "C:\\Apps\\editor.exe", std::nullopt}, {false, true}},
      {"logon screen", {true, true, "C:\\Windows\\System32\\LogonUI.exe", std::nullopt}, {true, true}},
      {"lock app in the frame host",
       {true, true, "C:\\Windows\\System32\\ApplicationFrameHost.exe", "C:\\Windows\\SystemApps\\LockApp.exe"},
       {true, true}},
      {"frame host, any case",
       {true, true, "c:/windows/system32/APPLICATIONFRAMEHOST.EXE", "c:/x/lockapp.exe"},
       {true, true}},
      {"ordinary app in the frame host",
       {true, true, "C:\\Windows\\System32\\ApplicationFrameHost.exe", "C:\\Program Files\\Calc\\Calc.exe"},
       {false, false}},
      {"frame host without a core window",
       {true, true, "C:\\Windows\\System32\\ApplicationFrameHost.exe", std::nullopt},
       {false, false}},
      {"lock app child of a process that is not the frame host",
       {true, true, "C:\\Apps\\editor.exe", "C:\\x\\LockApp.exe"},
       {false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_foreground(c.p), c.want) << c.name;
}

// Only the last part of the path is judged, after either kind of slash. It must equal a known name
// in full, in any case, or end in .scr. That is why mylockapp.exe, lockapp.exe.bak and
// xscreensaver are ordinary programs, and why a path that ends in a slash has no name to match.
TEST(PresenceLockScreen, ProcessNames) {
  using namespace std::string_literals;
  struct Case {
    // A std::string and not a char pointer, so that rows can hold NULs. NULs and blanks around the
    // path are dropped before the comparison.
    std::string path;
    bool lock;
  } cases[] = {
      {"C:\\Windows\\System32\\LogonUI.exe", true},
      {"c:/windows/system32/LOGONUI.EXE", true},
      {"C:\\Windows\\SystemApps\\LockApp.exe", true},
      {"lockapphost.exe", true},
      {"C:\\Windows\\System32\\Mystify.SCR", true},
      {"/opt/savers/ribbons.scr", true},
      {".scr", true},
      {"  C:\\Windows\\System32\\logonui.exe \r\n", true},
      {"\0C:\\x\\LockApp.exe\0\0"s, true},
      {"C:\\x\\ LockApp.exe ", true},  // the file name itself is trimmed
      {"C:\\x\\LOC\u212AAPP.EXE", true},  // the Kelvin sign lower-cases to k
      {"", false},
      {"   ", false},
      {"\0\0"s, false},
      {"C:\\Windows\\", false},
      {"C:\\Windows\\  ", false},
      {"C:\\Windows\\notepad.exe", false},
      {"C:\\x\\lockapp.exe.bak", false},
      {"C:\\x\\mylockapp.exe", false},
      {"C:\\x\\screen.scrx", false},
      {"/usr/bin/xscreensaver", false},
      {"C:\\x\\lockapp.exe\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_lock_screen_process(c.path), c.lock) << c.path;
}

// ---------------------------------------------------------------------------
// The full-screen test
// ---------------------------------------------------------------------------

constexpr ScreenRect kMonitor{0, 0, 1920, 1080};

// The starting point for the table: a visible window without a title bar whose frame and client
// area match the monitor exactly. It counts as full screen, so a row that changes one thing and is
// refused shows the effect of that change.
ForegroundWindow covering_window() {
  ForegroundWindow w;
  w.visible = true;
  w.class_name = "GameWindow";
  w.window_rect = kMonitor;
  w.client_rect = kMonitor;
  w.monitor_rect = kMonitor;
  return w;
}

// Applies a row's change to the covering window and leaves everything else as it was.
ForegroundWindow covering(std::function<void(ForegroundWindow&)> f) {
  ForegroundWindow w = covering_window();
  f(w);
  return w;
}

// Frame and client both at `r`.
ForegroundWindow spanning(ScreenRect r) {
  // Moves both rectangles together, because the rule needs each of them to cover the monitor.
  return covering([&](auto& w) { w.window_rect = w.client_rect = r; });
}

// A window with a title bar whose frame starts at `top`.
ForegroundWindow captioned(std::int64_t top, bool maximized) {
  return covering([&](auto& w) {
    w.has_full_caption = true;
    w.maximized = maximized;
    // The other three edges reach 8 px past the monitor and the client area still covers it, so
    // only the title bar, the top edge and the maximised state can decide the row.
    w.window_rect = ScreenRect{-8, top, 1928, 1088};
  });
}

// Each edge may fall short by up to 2 px: a left edge at 2 passes and one at 3 does not. A window
// with a title bar must also start at least 16 px above the monitor, so -15 fails and -16 passes,
// and it must not be maximised. Without a title bar the maximised state does not matter.
TEST(PresenceFullscreen, Rules) {
  // A monitor to the right of the first. Coordinates are those of the whole desktop, so a window
  // must be measured against its own monitor and not from zero.
  constexpr ScreenRect kSecond{1920, 0, 3840, 1080};
  struct Case {
    const char* name;
    // Rectangles and class name may be absent. A missing rectangle means no full screen, since
    // coverage cannot be shown; an unreadable class name just excludes nothing. A monitor without
    // a positive width and height is refused too, as nearly any window would cover it.
    ForegroundWindow w;
    bool want;
  } cases[] = {
      {"borderless window covering the monitor", covering_window(), true},
      {"larger than the monitor", spanning({-8, -8, 1928, 1088}), true},
      {"1 px short on every side", spanning({1, 1, 1919, 1079}), true},
      {"2 px short on every side", spanning({2, 2, 1918, 1078}), true},
      {"3 px short on the left", spanning({3, 0, 1920, 1080}), false},
      {"3 px short at the top", spanning({0, 3, 1920, 1080}), false},
      {"3 px short on the right", spanning({0, 0, 1917, 1080}), false},
      {"3 px short at the bottom", spanning({0, 0, 1920, 1077}), false},
      {"frame covers, client does not", covering([](auto& w) { w.client_rect = ScreenRect{0, 40, 1920, 1080}; }),
       false},
      {"client covers, frame does not", covering([](auto& w) { w.window_rect = ScreenRect{0, 0, 1900, 1080}; }), false},
      {"on a second monitor", covering([&](auto& w) { w.window_rect = w.client_rect = w.monitor_rect = kSecond; }),
       true},
      {"against the other monitor", covering([&](auto& w) { w.monitor_rect = kSecond; }), false},

      {"maximised with a title bar", captioned(-8, true), false},
      {"captioned, top 10 px above", captioned(-10, false), false},
      {"captioned, top 15 px above", captioned(-15, false), false},
      {"captioned, top 16 px above", captioned(-16, false), true},
      {"captioned, top 30 px above", captioned(-30, false), true},
      {"captioned, top 16 px above but maximised", captioned(-16, true), false},
      {"maximised without a title bar", covering([](auto& w) { w.maximized = true; }), true},

      {"the desktop or the shell", covering([](auto& w) { w.is_desktop_or_shell = true; }), false},
      {"invisible", covering([](auto& w) { w.visible = false; }), false},
      {"minimised", covering([](auto& w) { w.minimized = true; }), false},
      {"our own window", covering([](auto& w) { w.own_process = true; }), false},
      {"the desktop's class", covering([](auto& w) { w.class_name = "Progman"; }), false},
      {"the task bar's class", covering([](auto& w) { w.class_name = "Shell_TrayWnd"; }), false},
      {"task view", covering([](auto& w) { w.class_name = "MultitaskingViewFrame"; }), false},
      {"class names compare exactly", covering([](auto& w) { w.class_name = "progman"; }), true},
      {"class unreadable", covering([](auto& w) { w.class_name.reset(); }), true},
      {"no window rectangle", covering([](auto& w) { w.window_rect.reset(); }), false},
      {"no client rectangle", covering([](auto& w) { w.client_rect.reset(); }), false},
      {"no monitor", covering([](auto& w) { w.monitor_rect.reset(); }), false},
      {"empty monitor", covering([](auto& w) { w.monitor_rect = ScreenRect{0, 0, 0, 1080}; }), false},
      {"inverted monitor", covering([](auto& w) { w.monitor_rect = ScreenRect{0, 1080, 1920, 0}; }), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_fullscreen_foreground(c.w), c.want) << c.name;
  // No foreground window at all, which is different from a window whose details could not be read.
  EXPECT_FALSE(is_fullscreen_foreground(std::nullopt));
}

}  // namespace
}  // namespace mv
