// The session observer: a thread of its own, with its own GLib main context,
// that listens on D-Bus for the session being locked and the screen saver
// (screen blanking) coming and going, and turns what it hears into the two
// session flags of core/engine/presence.h. It writes nothing else.
//
//   system bus   logind, our session's object: Lock and Unlock, and the
//                LockedHint property (read once when connected, then its
//                changes)                                   -> SESSION_LOCKED
//   session bus  org.freedesktop.ScreenSaver and org.gnome.ScreenSaver
//                ActiveChanged                              -> DISPLAY_OFF
//
// and, when asked for, asks every few seconds whether some program keeps the
// display on (so the scheduler's tick only reads a cached flag):
//
//   system bus   logind ListInhibitors: an "idle" inhibitor in block mode
//   session bus  GNOME's session manager IsInhibited(8, idle), which also
//                holds what programs asked of org.freedesktop.ScreenSaver
//                (that interface itself can only be asked to inhibit, not
//                whether anyone did)                   -> DISPLAY_REQUIRED
//
// A bus that is missing, or that goes away, is tried again every 5 s; with no
// bus at all (a CI machine) the thread just waits, harmlessly.
//
// The thread is named "morvanith-win-session", cut to what the system allows
// for thread names (15 bytes): "morvanith-win-s".
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace mv::platform {

struct SessionObserverOptions {
  // D-Bus addresses; none means the usual places: DBUS_SESSION_BUS_ADDRESS
  // (or $XDG_RUNTIME_DIR/bus) and DBUS_SYSTEM_BUS_ADDRESS (or the system
  // socket). No bus is ever started on our behalf.
  std::optional<std::string> session_bus_address;
  std::optional<std::string> system_bus_address;
  // The logind session to watch; none means $XDG_SESSION_ID, else logind's
  // "auto" session, else the session of this process.
  std::optional<std::string> session_id;
  std::chrono::milliseconds retry_period{5000};
  // Where the idle inhibitors' verdict goes; none: they are not read.
  std::atomic<bool>* display_required = nullptr;
  std::chrono::milliseconds inhibitor_poll_period{5000};
};

inline constexpr const char* kSessionObserverThreadName = "morvanith-win-s";

class SessionObserver {
 public:
  SessionObserver(std::atomic<bool>& session_locked, std::atomic<bool>& display_off,
                  SessionObserverOptions options = {});
  ~SessionObserver();  // stops
  SessionObserver(const SessionObserver&) = delete;
  SessionObserver& operator=(const SessionObserver&) = delete;

  // Starts the thread; false when it could not be started (the flags then
  // simply stay as they are). Starting twice does nothing.
  bool start();
  // Ends the thread and waits for it; safe to call more than once.
  void stop();

  // True while each bus is connected and, for the system bus, our logind
  // session is being watched. For tests and diagnostics.
  bool session_bus_connected() const;
  bool logind_watched() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus; empty when neither is
// set (no bus is ever started on our behalf).
std::string usual_session_bus_address();

// Starts the process-wide observer over SESSION_LOCKED, DISPLAY_OFF and
// DISPLAY_REQUIRED on the first call; later calls do nothing. At most one
// ever runs.
void ensure_session_observer();
// Stops the process-wide observer at process end; it is not started again.
void stop_session_observer();

}  // namespace mv::platform
