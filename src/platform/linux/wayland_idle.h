// Idle time on Wayland desktops. Programs there run through Xwayland, which
// has no screen-saver extension, so the X11 idle reading stays 0; the
// compositor itself knows, and tells in one of three ways:
//
//   ext-idle-notify-v1   (KWin)         "idle after N ms" / "resumed" per
//   org_kde_kwin_idle    (KWin, sway)   notification, on our own Wayland
//                                       connection
//   Mutter IdleMonitor   (GNOME)        GetIdletime on the session bus
//
// Each source runs on a thread of its own and keeps its last answer, so a
// reading only takes a short lock and never waits for the compositor.
//
// The notification protocols only say when a threshold was crossed, so the
// count is kept from those moments (IdleNotificationCount). An idle inhibitor
// (a video player) stops those notifications altogether, "resumed" included:
// idle then reads 0, also when the inhibitor came after idle had begun.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv::platform {

// The idle count between "idle after T" and "resumed" notifications, one
// notification per threshold. After "idle after T" at t the last input was
// at t - T and the count runs on from there; "resumed" puts it back to 0.
// A threshold that has not fired caps the count just below itself, so the
// count is never ahead of what the compositor said (with the smallest
// threshold at 1 s, input in the last second reads 0).
class IdleNotificationCount {
 public:
  using Clock = std::chrono::steady_clock;

  // `started`: the count's origin until the first notification.
  IdleNotificationCount(std::vector<std::chrono::milliseconds> thresholds, Clock::time_point started);

  const std::vector<std::chrono::milliseconds>& thresholds() const { return thresholds_; }
  void idled(std::size_t threshold_index, Clock::time_point at);
  void resumed(Clock::time_point at);
  std::uint32_t idle_seconds(Clock::time_point now) const;

 private:
  std::vector<std::chrono::milliseconds> thresholds_;
  std::vector<bool> idle_;
  Clock::time_point last_input_;
};

// Thresholds for the notification protocols: 1 s for the reading near 0 (the
// stale-flag rule looks at 0 and 1), the away floor and the display rule's
// 2,700 s; the count is exact between them, they re-anchor it.
std::vector<std::chrono::milliseconds> default_idle_thresholds();

class WaylandIdleSource {
 public:
  virtual ~WaylandIdleSource() = default;
  // Seconds since the last input; nothing while the compositor cannot be
  // asked (then the caller's neutral 0 stands).
  virtual std::optional<std::uint32_t> idle_seconds() = 0;
  // "ext-idle-notify-v1", "org_kde_kwin_idle" or "mutter-idle-monitor".
  virtual std::string kind() const = 0;
};

// True in a Wayland session: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
bool is_wayland_session(const std::function<std::optional<std::string>(const char*)>& env);

struct WaylandIdleOptions {
  // The Wayland display; none: $WAYLAND_DISPLAY (else "wayland-0").
  std::optional<std::string> wayland_display;
  // The session bus for Mutter; none: the usual address.
  std::optional<std::string> session_bus_address;
  std::vector<std::chrono::milliseconds> thresholds = default_idle_thresholds();
  std::chrono::milliseconds poll_period{500};   // Mutter's GetIdletime
  std::chrono::milliseconds retry_period{5000};  // a lost compositor or bus
  // While the count says idle, how often a probe asks whether the compositor
  // still counts at all, and how long its 1 s notification may take before
  // the answer counts as "no" (see IdleNotifySource in the .cpp).
  std::chrono::milliseconds probe_period{10'000};
  std::chrono::milliseconds probe_wait{5000};
};

// The notification protocols when the compositor offers one (ext-idle-notify
// first), else Mutter's IdleMonitor. Asks the compositor once, here, which
// protocols it offers, waiting at most kCompositorAnswerLimit; nothing when
// none can be reached at all, or when the compositor does not answer (one
// line on standard error then).
std::unique_ptr<WaylandIdleSource> start_wayland_idle(WaylandIdleOptions options = {});

// Each source on its own, for tests.
std::unique_ptr<WaylandIdleSource> start_idle_notify_source(WaylandIdleOptions options);
std::unique_ptr<WaylandIdleSource> start_mutter_idle_source(WaylandIdleOptions options);

}  // namespace mv::platform
