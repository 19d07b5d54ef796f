// One tick of the scheduler: read presence, keep the popup honest, notice
// sleep and absence, apply do-not-disturb, idle and full-screen rules, fire
// at most one due reminder, save now and then, and tell the dashboard and the
// notification-area icon what it sees.
//
// The decision part is a pure step over the locked state and the readings,
// so hundreds of ticks run in a test with a fake clock and presence.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/clock.h"
#include "core/engine/presence.h"

namespace mv {

inline constexpr std::int64_t kPopupVisibilityGraceSecs = 15;
inline constexpr std::int64_t kPopupMaximumSecs = 900;
inline constexpr std::uint32_t kDisplayRequiredIdleCeilingSecs = 2699;
inline constexpr std::int64_t kSleepGapSecs = 46;
inline constexpr std::uint32_t kAwayThresholdFloorSecs = 60;
inline constexpr std::int64_t kBusyPostponeSecs = 300;
inline constexpr std::uint32_t kSaveEveryTicks = 30;
// How often the system time zone is read again.
inline constexpr std::uint32_t kTimeZoneCheckEveryTicks = 60;
// How far ahead of a reminder the host is asked to get ready for a window,
// and a HUD's window is built hidden: about what a web view needs to start
// and load its page.
inline constexpr std::int64_t kPrepareAheadSecs = 3;

// What a tick reads before it takes the lock.
struct TickInputs {
  std::int64_t now = 0;
  std::uint32_t idle_secs = 0;
  std::optional<std::uint64_t> unbiased_secs;
  bool away = false;
  bool display_required = false;
  bool fullscreen_foreground = false;
  // The system time zone changed since the last look: local clock times now
  // mean other instants.
  bool time_zone_changed = false;
};

TickInputs tick_inputs_from(std::int64_t now, const PresenceReadings& readings);

// The loop's own values, kept between ticks.
struct SchedulerLoopState {
  std::uint32_t tick_counter = 0;
  std::optional<std::string> last_tooltip;
  TimeZoneWatch time_zone;
  // A hidden HUD was asked for and not released since.
  bool hud_prepared = false;
};

// What the tick does once the lock is released.
struct TickOutcome {
  bool dismiss_popup_windows = false;
  std::optional<ActivePopupPayload> fired;
  std::optional<std::string> snapshot_json;  // for "scheduler-tick" to "main"
  std::string tooltip;
  // A reminder would fire within kPrepareAheadSecs, were nothing to change
  // until then; and the height of its HUD when it has one.
  bool popup_due_soon = false;
  std::optional<double> prepare_hud_height;
};

// Steps under the lock. `popup_window_visible` is asked only when the watchdog
// needs it; `main_window_exists` decides whether a snapshot is kept.
TickOutcome scheduler_tick_locked(AppState& state, const TickInputs& in, std::uint32_t tick_counter,
                                  bool popup_window_visible, bool main_window_exists);

// A whole tick: inputs, the locked decisions, then window jobs, the popup, the
// event and the tooltip, in that order.
void run_scheduler_tick(const App& app, SharedAppState& shared, SchedulerLoopState& loop, std::int64_t now);

}  // namespace mv

namespace mv {
class Runtime;

// Starts the one-second loop on the runtime: the first tick just after the
// next wall-clock second turns, later ones on a fixed grid from it, missed
// ticks run back to back. Runs until the process ends.
void run_scheduler_loop(Runtime& runtime, App app, AppStateHandle state);
// How long from `now` until just after the next wall-clock second (under 1 s).
std::chrono::milliseconds delay_to_next_wall_second(std::chrono::system_clock::time_point now);
}  // namespace mv
