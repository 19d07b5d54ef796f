/*
 * Carries a popup from preview to answer and keeps timers, statistics and windows in step with it.
 * The active popup in AppState is the single source of truth: an answer must match it, and it is
 * cleared before the answer is applied. Snooze and skip touch only timers and tasks, while a
 * completion also writes statistics. State changes happen under the lock; popup windows are
 * presented or dismissed after it is released. Pausing, HUD sizing and page sounds are small
 * independent paths beside this.
 */
#include "core/commands/commands_popup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

#include "core/base/clock.h"
#include "core/base/json_writer.h"
#include "core/base/trim.h"
#include "core/engine/popup.h"
#include "core/engine/popup_geometry.h"
#include "core/engine/sound_cues.h"
#include "core/engine/triggers.h"
#include "core/ports/events.h"
#include "core/engine/presence.h"
#include "core/records/goals.h"
#include "core/records/stats.h"

namespace mv {

namespace {

const DailyStats* today_entry(const AppState& st, std::int64_t now) {
  // The returned pointer leads into stats_history, so it is good only while the lock is held and
  // the history is unchanged; nullptr means nothing is recorded under today's key.
  auto it = st.stats_history.find(date_key_at(now));
  return it == st.stats_history.end() ? nullptr : &it->second;
}

std::optional<ReminderTask> find_task(const TaskList& tasks, const std::string& id) {
  for (const ReminderTask& t : tasks) {
    if (t.id == id) return t;
  }
  return std::nullopt;
}

// Whether the answer belongs to the popup on screen. A second answer to the
// same popup (double click, both windows answering) finds it gone.
bool answers_active_popup(const AppState& st, const PopupAnswer& answer) {
  if (!st.active_popup) return false;
  const ActivePopupPayload& popup = *st.active_popup;
  if (popup.task.id != answer.task_id) return false;
  // A popup without a session id accepts an answer on the task id alone. Otherwise the trimmed id
  // must match exactly, and a missing or blank one is refused.
  if (popup.session_id.empty()) return true;
  if (!answer.session_id) return false;
  const std::string_view given = trim_white_space(*answer.session_id);
  return !given.empty() && given == popup.session_id;
}

// A scheduled popup that ended re-arms its task; a countdown that has run
// its course switches its task off.
void after_popup(AppState& st, std::int64_t now, const std::string& task_id) {
  std::optional<ReminderTask> task = find_task(st.tasks, task_id);
  if (!task) return;
  // False means the task stays as it is; only a true result goes on to switch it off and save the
  // tasks.
  if (!update_timer_after_popup(st, now, *task)) return;
  for (ReminderTask& t : st.tasks) {
    if (t.id == task_id) t.enabled = false;
  }
  (void)save_tasks(st.data_dir, st.tasks);
}

void snooze(AppState& st, std::int64_t now, const std::string& task_id, std::optional<std::uint32_t> minutes) {
  // Ten minutes give 600 seconds, no minutes give 300, and 0 makes the task due at once. The
  // addition saturates, so a huge wait cannot wrap round into the past.
  const std::int64_t delay = minutes ? std::int64_t{*minutes} * 60 : kDefaultSnoozeSecs;
  const std::int64_t next = saturating_add(now, delay);
  if (TaskTimerEntry* entry = find_timer_entry(st.timers, task_id)) {
    entry->next_fire_ts = next;
    entry->snoozed = true;
  } else {
    // A task without a timer entry gets one, so the snooze is not lost.
    insert_timer_entry(st.timers, task_id, TaskTimerEntry{next, true, std::nullopt});
  }
}

std::uint32_t water_step(const ReminderTask& task) { return task.water_ml_step.value_or(200); }

// Records a completed popup. The error text when the statistics could not be
// saved; the timer changes made before it stay.
std::optional<std::string> record_completion(AppState& st, std::int64_t now, const ActivePopupPayload& popup,
                                             const PopupAnswer& answer) {
  // The task is looked up afresh rather than taken from the popup, so edits made while the popup
  // was open count. If it was deleted, the completion is still recorded, as a custom kind with the
  // task id as its ledger key.
  const std::optional<ReminderTask> task = find_task(st.tasks, answer.task_id);
  const ModuleKind kind = task ? task->kind : ModuleKind::custom;
  const std::string title = task ? task->title : kGoneTaskLogTitle;
  const std::string ledger_key = task ? goal_ledger_key(*task) : answer.task_id;

  // A quota goal supplies its default step, a hydration task without a goal its water step; a
  // paced goal stays at 1.
  std::uint32_t default_amount = 1;
  if (task && task->daily_goal) {
    if (const auto* quota = std::get_if<QuotaGoal>(&*task->daily_goal)) default_amount = std::max(quota->default_step, 1u);
  } else if (task && kind == ModuleKind::hydration) {
    default_amount = water_step(*task);
  }

  // A preview leaves the task's own schedule alone and cannot switch off a countdown, though the
  // ledger's interval timers restart below either way.
  if (!popup.preview_only) after_popup(st, now, answer.task_id);
  reset_interval_timers_for_ledger(st.timers, now, st.tasks, ledger_key);

  const std::uint32_t trained = answer.trained_seconds.value_or(0);
  // The page's progress wins over its water amount, and the default applies only when it sent
  // neither.
  const std::uint32_t progress = answer.progress_delta.value_or(answer.water_ml_added.value_or(default_amount));
  std::uint32_t water = 0;
  if (kind == ModuleKind::hydration) {
    const std::uint32_t step = task ? water_step(*task) : 200;
    // An explicit water amount wins. Otherwise a progress number is read as millilitres only on
    // the "hydration" ledger; elsewhere it may count check-ins, so the task's step is used.
    if (answer.water_ml_added) {
      water = *answer.water_ml_added;
    } else if (ledger_key == "hydration") {
      water = answer.progress_delta.value_or(step);
    } else {
      water = step;
    }
  }

  StatsChange change;
  change.completed = 1;
  change.trained_secs = trained;
  if (kind == ModuleKind::hydration) {
    change.water_ml = water;
  } else {
    change.counted_kind = kind;
  }
  change.ledger_key = ledger_key;
  // On the "hydration" ledger the goal moves by exactly the water drunk. A hydration task on
  // another ledger with 250 ml and a progress of 1 adds 250 to the water total and 1 to its
  // ledger.
  change.ledger_amount = kind == ModuleKind::hydration && ledger_key == "hydration" ? water : progress;
  change.log.kind = kind;
  change.log.title = title;
  change.log.mode_name = answer.mode_name;
  change.log.duration_secs = trained;
  change.log.water_ml = water;

  auto saved = update_today_stats(st.data_dir, st.stats_history, now, change, &st.stats_file);
  if (!saved) return saved.error();
  return std::nullopt;
}

}  // namespace

SchedulerSnapshot set_dnd_minutes(const App& app, SharedAppState& shared, std::optional<std::uint32_t> minutes) {
  // Presence is read before the lock is taken, so a slow reading does not hold up others waiting
  // for the state.
  const PresenceReadings readings = app.presence->read(false);
  auto st = shared.lock();
  const std::int64_t now = app.now();
  apply_dnd_minutes(*st, now, minutes);
  SchedulerSnapshot snapshot = build_scheduler_snapshot(*st, now, st->tasks, readings.idle_seconds,
                                                        st->settings.language, today_entry(*st, now));
  (void)emit_app_event(*app.host, "state-changed");
  return snapshot;
}

Status trigger_task_now(const App& app, SharedAppState& shared, const std::string& task_id,
                        const std::optional<std::string>& mode_override) {
  // Declared outside the block so the payload outlives the lock, which must be released before the
  // popup is presented.
  std::optional<ActivePopupPayload> payload;
  {
    auto st = shared.lock();
    payload = start_preview(*st, app.now(), task_id, mode_override);
    if (!payload) return make_error(is_english(st->settings.language) ? "Task not found." : "未找到对应提醒。");
  }
  present_popup(app, *payload);
  (void)emit_app_event(*app.host, "state-changed");
  return {};
}

void apply_dnd_minutes(AppState& st, std::int64_t now, std::optional<std::uint32_t> minutes) {
  if (minutes) {
    st.dnd_until = saturating_add(now, std::int64_t{*minutes} * 60);
  } else {
    st.dnd_until.reset();
  }
  save_scheduler_state_quietly(st, now);
}

std::optional<ActivePopupPayload> start_preview(AppState& st, std::int64_t now, const std::string& task_id,
                                                const std::optional<std::string>& mode_override) {
  std::optional<ReminderTask> task = find_task(st.tasks, task_id);
  if (!task) return std::nullopt;
  // This comes after the lookup, so an unknown id leaves the popup on screen untouched. It must
  // also come before the new popup is stored, or it would withdraw the preview itself.
  cancel_and_rearm_popup(st, now);
  // The override changes the local copy only; the stored task keeps its chosen mode.
  if (mode_override) task->selected_mode_id = *mode_override;
  ActivePopupPayload payload = build_active_popup_payload(st, std::move(*task), /*preview_only=*/true, now);
  st.active_popup = payload;
  st.popup_shown_at = now;
  return payload;
}

std::optional<ActivePopupPayload> get_active_popup(SharedAppState& shared) {
  auto st = shared.lock();
  return st->active_popup;
}

Status complete_popup_action(const App& app, SharedAppState& shared, const PopupAnswer& answer) {
  auto st = shared.lock();
  // A stale or repeated answer is reported as success, so a double click shows no error.
  if (!answers_active_popup(*st, answer)) return {};
  // The popup is taken out before any action runs, so a second answer waiting for the lock no
  // longer matches and cannot be counted twice.
  const ActivePopupPayload popup = std::move(*st->active_popup);
  st->active_popup.reset();
  st->popup_shown_at.reset();
  const std::int64_t now = app.now();

  std::optional<std::string> failure;
  if (answer.action == "snooze") {
    snooze(*st, now, answer.task_id, answer.snooze_minutes);
  } else if (answer.action == "skip") {
    if (!popup.preview_only) after_popup(*st, now, answer.task_id);
  } else {
    failure = record_completion(*st, now, popup, answer);
  }
  if (!failure) save_scheduler_state_quietly(*st, now);
  // Released by hand because the dismissal and the event below must run without the lock.
  st.unlock();

  // A completion that could not be recorded leaves its window up: closing it
  // here would take the page's error text with it, so the user would never
  // learn that the break was lost. The page shows the error in place of its
  // buttons and closes the window when the user has read it.
  if (failure) return make_error(*failure);
  app.popups->post_dismiss_popup_windows();
  (void)emit_app_event(*app.host, "state-changed");
  return {};
}

void open_dashboard_from_hud(const App& app, Runtime& runtime, SharedAppState& shared,
                             std::optional<ModuleKind> kind) {
  {
    auto st = shared.lock();
    const std::int64_t now = app.now();
    st->initial_workout_kind = kind;
    complete_popup_on_window_close(*st, now);
  }
  app.popups->post_dismiss_popup_windows();
  if (app.shell) app.shell->open_main_window();
  (void)emit_app_event(*app.host, "state-changed");
  // Without a kind the dashboard is just opened and no navigation is scheduled.
  if (!kind) return;
  std::string payload;
  json::append_escaped(payload, module_kind_name(*kind));
  // The delayed job captures the host pointer and its own copy of the payload, not the app
  // reference, which may be gone by then. The host itself must outlive the delay.
  platform::Host* host = app.host;
  runtime.spawn_after(std::chrono::milliseconds(kNavigateToWorkoutDelayMs), [host, payload = std::move(payload)] {
    (void)host->emit("navigate-to-workout", payload);
  });
}

void set_hud_size(const App& app, double width, double height) {
  // This check has to come before the clamping, since std::max and std::min do not reliably filter
  // out NaN.
  if (!std::isfinite(width) || !std::isfinite(height)) return;
  width = std::max(width, 0.0);
  height = std::max(height, 0.0);
  platform::Host& host = *app.host;
  // The monitor the HUD is placed on, chosen as its placement chooses it.
  if (auto monitor = monitor_under_cursor(host.monitors(), host.cursor_position(), host.primary_monitor())) {
    // The work area is divided by the scale to compare it with a logical size: 1920 wide at 1.5
    // allows at most 1280. A zero, negative or non-finite scale counts as 1. Without a monitor
    // only the lower bound of 0 applies.
    const double scale = std::isfinite(monitor->scale) && monitor->scale > 0 ? monitor->scale : 1.0;
    width = std::min(width, monitor->work_width / scale);
    height = std::min(height, monitor->work_height / scale);
  }
  app.popups->resize_hud(width, height);
}

void play_synth_audio(const App& app, const std::string& kind, const std::string& id, float volume) {
  if (is_user_away(app.presence->read(false))) return;
  // Only "cue" selects the phase cues; any other kind is played as a reminder sound.
  if (kind == "cue") {
    play_phase_cue(*app.sound, id, volume);
  } else {
    play_sound_cue(*app.sound, id, volume);
  }
}

}  // namespace mv
