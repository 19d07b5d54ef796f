/*
 * Builds a popup's payload, shows it, and ends it either by re-arming its timer or by completing
 * it. A session id made with the payload ties windows and later calls to one popup, so a late
 * event for an older popup matches nothing. Functions taking AppState work under the caller's
 * lock; defer_active_popup and on_popup_window_event take it themselves. Ending a scheduled popup
 * also writes the scheduler state, while a preview just disappears.
 */
#include "core/engine/popup.h"
#include "core/engine/presence.h"

#include <map>
#include <random>

#include "core/base/clock.h"
#include "core/engine/quit.h"
#include "core/engine/scheduler_state.h"
#include "core/engine/sound_cues.h"
#include "core/engine/triggers.h"
#include "core/records/goals.h"

namespace mv {

// Each thread keeps its own generator, seeded once, so concurrent callers share no state and need
// no lock.
std::string new_session_id() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uint64_t hi = rng();
  std::uint64_t lo = rng();
  // Clears bits 12 to 15 of the high word and puts 4 there, which makes the 13th hex digit a 4.
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  // The top two bits become 10, so the 17th hex digit is 8, 9, a or b.
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    std::uint64_t word = i < 16 ? hi : lo;
    // Takes the highest digit first: i = 0 shifts by 60 and i = 15 by 0, then i = 16 starts again
    // at 60 on the low word.
    int shift = 60 - 4 * (i % 16);
    out.push_back(hex[(word >> shift) & 0xF]);
  }
  return out;
}

ActivePopupPayload build_active_popup_payload(const AppState& state, ReminderTask task, bool preview_only,
                                              std::int64_t now) {
  ActivePopupPayload p;
  auto today = state.stats_history.find(date_key_at(now));
  // Stays null on a day without statistics; water then counts as 0 and the goal computation
  // receives the null.
  const DailyStats* today_stats = today == state.stats_history.end() ? nullptr : &today->second;
  p.today_water_ml = today_stats ? today_stats->water_ml : 0;
  if (auto goal = compute_goal_progress(task, today_stats, state.settings.language)) {
    p.goal_progress_current = goal->current;
    p.goal_progress_target = goal->target;
    p.goal_progress_unit = goal->unit;
  }
  p.session_id = new_session_id();
  p.language = state.settings.language;
  p.privacy_mode = state.settings.privacy_mode;
  p.animation_style = state.settings.animation_style;
  p.sound_enabled = state.settings.sound_enabled;
  p.sound_volume = state.settings.sound_volume;
  p.daily_water_goal_ml = state.settings.daily_water_goal_ml;
  p.triggered_at = format_local(now, "%H:%M");
  // The move comes after compute_goal_progress, which still needs the task intact.
  p.task = std::move(task);
  p.preview_only = preview_only;
  return p;
}

double hud_height_for(const ReminderTask& task) {
  // Media in a custom training replaces the base height, and a daily goal adds a row to either. A
  // guided training with phases and a goal gets 472 + 34 = 506; a hydration task never gets the
  // extra 34.
  double h = 276;
  if (!task.builtin && task.custom_training && !task.custom_training->media_assets.empty()) {
    const auto& training = *task.custom_training;
    h = training.mode == TrainingMode::guided && !training.phases.empty() ? 472 : 444;
  }
  if (task.daily_goal && task.kind != ModuleKind::hydration) h += 34;
  return h;
}

void present_popup(const App& app, const ActivePopupPayload& payload) {
  // With the user away nothing is shown or played, and the popup is re-armed instead. Previews
  // skip this test. The session id keeps a newer popup, made active meanwhile, from being
  // withdrawn.
  if (!payload.preview_only && is_user_away(app.presence->read(false))) {
    defer_active_popup(app, payload.session_id);
    return;
  }
  if (payload.task.popup_intensity == "overlay") {
    app.popups->show_break_overlay(payload.session_id);
  } else {
    app.popups->show_reminder_hud(payload.session_id, hud_height_for(payload.task));
  }
  if (payload.sound_enabled && payload.task.sound != "mute") {
    play_sound_cue(*app.sound, payload.task.sound, payload.sound_volume);
  }
}

void save_scheduler_state_quietly(const AppState& state, std::int64_t now) {
  (void)save_scheduler_state(state.data_dir, snapshot_scheduler_state(state, now));
}

void cancel_and_rearm_popup(AppState& state, std::int64_t now) {
  // Cleared even when no popup is active, so no stale display time remains.
  state.popup_shown_at.reset();
  if (!state.active_popup) return;
  ActivePopupPayload payload = std::move(*state.active_popup);
  state.active_popup.reset();
  if (payload.preview_only) return;
  if (payload.task.enabled) {
    std::optional<std::string> key;
    // The key is copied out before the insertion below replaces the entry it was read from.
    // Without it the re-armed timer would forget which fixed minute was last recorded.
    if (const TaskTimerEntry* old = find_timer_entry(state.timers, payload.task.id)) key = old->last_fixed_minute_key;
    // The new entry is marked snoozed: withdrawn at 1000, the popup is due again at 1060. A
    // disabled task gets no new entry, though the state is still saved.
    insert_timer_entry(state.timers, payload.task.id, TaskTimerEntry{saturating_add(now, 60), true, key});
  }
  save_scheduler_state_quietly(state, now);
}

void defer_active_popup(const App& app, const std::string& session_id) {
  AppStateHandle handle = try_app_state(*app.host);
  if (!handle) return;
  auto state = handle->lock();
  if (state->active_popup && (session_id.empty() || state->active_popup->session_id == session_id)) {
    cancel_and_rearm_popup(*state, app.now());
  }
}

void complete_popup_on_window_close(AppState& state, std::int64_t now) {
  state.popup_shown_at.reset();
  if (!state.active_popup) return;
  ActivePopupPayload payload = std::move(*state.active_popup);
  state.active_popup.reset();
  if (payload.preview_only) return;
  // The task may have been edited while the popup was open, so the list's current version wins;
  // the payload's copy serves only when the id is no longer listed.
  ReminderTask task = payload.task;
  for (const ReminderTask& t : state.tasks) {
    if (t.id == payload.task.id) {
      task = t;
      break;
    }
  }
  // A true result means the task has to be switched off in the list too, and the list saved, or it
  // would be enabled again after a restart.
  if (update_timer_after_popup(state, now, task)) {
    for (ReminderTask& t : state.tasks) {
      if (t.id == task.id) t.enabled = false;
    }
    (void)save_tasks(state.data_dir, state.tasks);
  }
  save_scheduler_state_quietly(state, now);
}

void on_popup_window_event(const App& app, const std::shared_ptr<PopupWindowSlot>& slot,
                           platform::WindowEvent event) {
  if (event != platform::WindowEvent::Destroyed) return;
  // Windows torn down on the way out must not rewrite timers or the task list.
  if (QUIT_REQUESTED.load()) return;
  // The slot's own lock is released before the state lock is taken, so the two are never nested
  // here.
  const std::string session_id = slot->get();
  if (session_id.empty()) return;
  AppStateHandle handle = try_app_state(*app.host);
  if (!handle) return;
  auto state = handle->lock();
  if (state->active_popup && state->active_popup->session_id == session_id) {
    complete_popup_on_window_close(*state, app.now());
  }
}

std::shared_ptr<PopupWindowSlot> window_registry_entry(const std::string& label, const std::string& session_id) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::shared_ptr<PopupWindowSlot>> registry;
  // Held across lookup, creation and set, so two callers with the same label cannot end up with
  // different slots.
  std::lock_guard<std::mutex> lock(registry_mutex);
  auto& slot = registry[label];
  if (!slot) slot = std::make_shared<PopupWindowSlot>();
  slot->set(session_id);
  return slot;
}

}  // namespace mv
