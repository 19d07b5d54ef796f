// The page's popup and pause commands: pausing reminders, showing a reminder
// now as a preview, reading and answering the active popup, leaving the HUD
// for the dashboard, sizing the HUD and playing sounds for the page.
//
// The popup commands release the AppState lock before they touch windows or
// emit, so a window job or a page reacting to "state-changed" can always take
// it; the pause command emits under the lock like every data change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/result.h"
#include "core/engine/snapshot.h"
#include "core/records/module_kind.h"
#include "core/records/popup_payload.h"
#include "core/runtime.h"

namespace mv {

// Snooze length when the page gives none.
inline constexpr std::int64_t kDefaultSnoozeSecs = 300;
// The log title of a completion whose task no longer exists, in every language.
inline constexpr const char* kGoneTaskLogTitle = "健康打卡";
// How long the dashboard gets to show itself before it is asked to open an exercise.
inline constexpr std::int64_t kNavigateToWorkoutDelayMs = 120;

// Pauses reminders for the minutes from now, or resumes them when none are
// given, and answers the scheduler view.
SchedulerSnapshot set_dnd_minutes(const App& app, SharedAppState& state, std::optional<std::uint32_t> minutes);

// Shows the task's reminder now as a preview, replacing any active popup.
Status trigger_task_now(const App& app, SharedAppState& state, const std::string& task_id,
                        const std::optional<std::string>& mode_override);

// The bodies these two commands share with the notification area's items.
// The caller holds the lock, then presents the popup and tells the pages.
//
// Do-not-disturb until the minutes from now, or off without minutes; the
// timers are saved.
void apply_dnd_minutes(AppState& state, std::int64_t now, std::optional<std::uint32_t> minutes);
// Withdraws any active popup and makes a preview of the task the active one;
// nothing for an unknown id.
std::optional<ActivePopupPayload> start_preview(AppState& state, std::int64_t now, const std::string& task_id,
                                                const std::optional<std::string>& mode_override);

std::optional<ActivePopupPayload> get_active_popup(SharedAppState& state);

// The user's answer to a popup, as the page sends it.
struct PopupAnswer {
  std::optional<std::string> session_id;
  std::string task_id;
  std::string action;  // "complete", "snooze" or "skip"; anything else completes
  std::optional<std::uint32_t> snooze_minutes;
  std::optional<std::uint32_t> water_ml_added;
  std::optional<std::uint32_t> progress_delta;
  std::optional<std::uint32_t> trained_seconds;
  std::optional<std::string> mode_name;
};

// Ends the active popup with the answer. An answer to a popup that is gone,
// replaced, of another task or of another session changes nothing. When the
// statistics cannot be saved the popup's windows still close (they would be
// left with buttons that do nothing) and the save's error is answered.
Status complete_popup_action(const App& app, SharedAppState& state, const PopupAnswer& answer);

// Ends the active popup without statistics, opens the dashboard and, with a
// kind, asks it 120 ms later to open that exercise.
void open_dashboard_from_hud(const App& app, Runtime& runtime, SharedAppState& state,
                             std::optional<ModuleKind> kind);

// The HUD page's wish for its logical size, kept within 0 and the work area
// of the monitor the HUD goes to. A size that is not a finite number is
// refused: nothing is resized.
void set_hud_size(const App& app, double width, double height);

// A reminder sound ("preset") or an exercise-phase cue ("cue") for the page,
// unless nobody is at the computer.
void play_synth_audio(const App& app, const std::string& kind, const std::string& id, float volume);

}  // namespace mv
