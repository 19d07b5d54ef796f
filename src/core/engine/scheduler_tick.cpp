#include "core/engine/scheduler_tick.h"

#include <algorithm>
#include <limits>

#include "core/base/clock.h"
#include "core/engine/popup.h"
#include "core/engine/scheduler_state.h"
#include "core/engine/snapshot.h"
#include "core/engine/triggers.h"
#include "core/records/goals.h"

namespace mv {

namespace {

std::int64_t interval_secs(const IntervalTrigger& t) {
  return static_cast<std::int64_t>(std::max<std::uint32_t>(t.every_minutes, 1)) * 60;
}

std::optional<std::string> key_of_due_time(std::int64_t next, std::int64_t now) {
  auto key = minute_key(next);
  return key ? key : minute_key(now);
}

// After a sleep the timers start over from the wake-up, except a postponement
// that still lies ahead.
void rearm_after_sleep(AppState& state, std::int64_t now) {
  for (const ReminderTask& task : state.tasks) {
    if (!task.enabled) {
      remove_timer_entry(state.timers, task.id);
      continue;
    }
    TaskTimerEntry* entry = find_timer_entry(state.timers, task.id);
    const bool postponed_ahead = entry && entry->snoozed && entry->next_fire_ts && *entry->next_fire_ts > now;
    if (const auto* interval = std::get_if<IntervalTrigger>(&task.trigger)) {
      (void)interval;
      if (postponed_ahead) continue;
      insert_timer_entry(state.timers, task.id, TaskTimerEntry{initial_next_fire(now, task.trigger), false, std::nullopt});
    } else if (const auto* fixed = std::get_if<FixedTimeTrigger>(&task.trigger)) {
      if (postponed_ahead) continue;
      std::optional<std::string> key = entry ? entry->last_fixed_minute_key : std::nullopt;
      insert_timer_entry(state.timers, task.id,
                         TaskTimerEntry{compute_next_fire(now, fixed->times, fixed->weekdays, key), false, key});
    } else {
      if (!entry) {
        insert_timer_entry(state.timers, task.id, TaskTimerEntry{initial_next_fire(now, task.trigger), false, std::nullopt});
      } else if (entry->next_fire_ts) {
        entry->last_fixed_minute_key.reset();
      }
    }
  }
}

// After a change of time zone the clock times of fixed-time tasks mean other
// instants: each next time still ahead is found again in the new zone (a
// postponement, being relative, stays; a due time waits to fire as it is).
// True when a timer moved.
bool follow_new_time_zone(AppState& state, std::int64_t now) {
  bool moved = false;
  for (const ReminderTask& task : state.tasks) {
    const auto* fixed = std::get_if<FixedTimeTrigger>(&task.trigger);
    if (!task.enabled || !fixed) continue;
    TaskTimerEntry* entry = find_timer_entry(state.timers, task.id);
    if (!entry || entry->snoozed || !entry->next_fire_ts || *entry->next_fire_ts <= now) continue;
    auto next = compute_next_fire(now, fixed->times, fixed->weekdays, entry->last_fixed_minute_key);
    if (next != entry->next_fire_ts) {
      entry->next_fire_ts = next;
      moved = true;
    }
  }
  return moved;
}

bool is_countdown(const ReminderTask& task) { return std::holds_alternative<CountdownTrigger>(task.trigger); }

// The due scan: the first enabled task whose timer is due fires; during
// do-not-disturb or full screen a due timer moves on instead.
std::optional<ActivePopupPayload> scan_due_tasks(AppState& state, std::int64_t now, bool busy,
                                                 const DailyStats* today) {
  for (const ReminderTask& task : state.tasks) {
    if (!task.enabled) continue;
    TaskTimerEntry* entry = find_timer_entry(state.timers, task.id);
    if (!entry || !entry->next_fire_ts) continue;
    const std::int64_t next = *entry->next_fire_ts;
    const auto goal = compute_goal_progress(task, today, state.settings.language);
    if (goal && goal->daily_state == DailyState::goal_met_paused) {
      if (now < next) continue;
      if (const auto* interval = std::get_if<IntervalTrigger>(&task.trigger)) {
        *entry = TaskTimerEntry{saturating_add(now, interval_secs(*interval)), false, entry->last_fixed_minute_key};
      } else if (const auto* fixed = std::get_if<FixedTimeTrigger>(&task.trigger)) {
        auto key = key_of_due_time(next, now);
        entry->last_fixed_minute_key = key;
        entry->next_fire_ts = compute_next_fire(now, fixed->times, fixed->weekdays, key);
        entry->snoozed = false;
      }
      continue;
    }
    if (now < next) continue;
    if (busy) {
      entry->next_fire_ts = saturating_add(now, kBusyPostponeSecs);
      entry->snoozed = true;
      continue;
    }
    if (const auto* fixed = std::get_if<FixedTimeTrigger>(&task.trigger)) {
      auto key = key_of_due_time(next, now);
      if (key && key == entry->last_fixed_minute_key && !entry->snoozed) {
        // This minute has fired already (for example before a restart).
        entry->next_fire_ts = compute_next_fire(now, fixed->times, fixed->weekdays, key);
        continue;
      }
      entry->last_fixed_minute_key = key;
      entry->next_fire_ts = compute_next_fire(now, fixed->times, fixed->weekdays, key);
      entry->snoozed = false;
    } else if (const auto* interval = std::get_if<IntervalTrigger>(&task.trigger)) {
      entry->next_fire_ts = saturating_add(now, interval_secs(*interval));
      entry->snoozed = false;
    } else {
      entry->next_fire_ts.reset();
      entry->snoozed = false;
    }
    ActivePopupPayload payload = build_active_popup_payload(state, task, /*preview_only=*/false, now);
    state.active_popup = payload;
    state.popup_shown_at = now;
    save_scheduler_state_quietly(state, now);
    return payload;
  }
  return std::nullopt;
}

// Whether a reminder would fire within the next few seconds, were nothing to
// change until then, and the HUD height of the first that would.
void look_ahead(const AppState& state, std::int64_t now, TickOutcome& out) {
  std::optional<std::int64_t> soonest;
  for (const ReminderTask& task : state.tasks) {
    if (!task.enabled) continue;
    const TaskTimerEntry* entry = find_timer_entry(state.timers, task.id);
    if (!entry || !entry->next_fire_ts) continue;
    const std::int64_t next = *entry->next_fire_ts;
    if (next <= now || next - now > kPrepareAheadSecs || (soonest && next >= *soonest)) continue;
    soonest = next;
    out.popup_due_soon = true;
    out.prepare_hud_height =
        task.popup_intensity == "overlay" ? std::nullopt : std::optional<double>(hud_height_for(task));
  }
}

}  // namespace

TickInputs tick_inputs_from(std::int64_t now, const PresenceReadings& readings) {
  TickInputs in;
  in.now = now;
  in.idle_secs = readings.idle_seconds;
  in.unbiased_secs = readings.unbiased_seconds;
  in.away = is_user_away(readings);
  in.display_required = readings.display_required;
  in.fullscreen_foreground = is_fullscreen_foreground(readings.foreground);
  return in;
}

TickOutcome scheduler_tick_locked(AppState& state, const TickInputs& in, std::uint32_t tick_counter,
                                  bool popup_window_visible, bool main_window_exists) {
  TickOutcome out;
  const std::int64_t now = in.now;
  const AppSettings& settings = state.settings;

  if (in.time_zone_changed && follow_new_time_zone(state, now)) save_scheduler_state_quietly(state, now);

  // Popup watchdog.
  std::int64_t shown = 0;
  if (state.active_popup && state.popup_shown_at) shown = std::max<std::int64_t>(saturating_sub(now, *state.popup_shown_at), 0);
  if (shown >= kPopupVisibilityGraceSecs) {
    if (!popup_window_visible) {
      cancel_and_rearm_popup(state, now);
    } else if (shown >= kPopupMaximumSecs && !state.active_popup->preview_only &&
               !is_countdown(state.active_popup->task)) {
      state.active_popup.reset();
      state.popup_shown_at.reset();
      out.dismiss_popup_windows = true;
    }
  }

  // Idle counts unless some program keeps the display on (a video, say) and
  // the idle time is still below the ceiling.
  const bool idle_ignored = !in.away && in.idle_secs >= settings.idle_threshold_secs &&
                            in.idle_secs <= kDisplayRequiredIdleCeilingSecs && in.display_required;
  const bool smart_idle = settings.smart_idle_reset && !idle_ignored;
  const bool fullscreen = !in.away && settings.smart_fullscreen_dnd && in.fullscreen_foreground;

  const bool popup_active = state.active_popup.has_value();
  const DailyStats* today = nullptr;
  if (auto it = state.stats_history.find(date_key_at(now)); it != state.stats_history.end()) today = &it->second;

  // Sleep: the wall clock ran on much further than the awake clock.
  const std::int64_t previous_tick = state.last_tick_at;
  const std::int64_t gap = saturating_sub(now, previous_tick);
  std::int64_t shift = std::max<std::int64_t>(gap, 0);
  const std::optional<std::uint64_t> previous_unbiased = state.last_unbiased_secs;
  state.last_tick_at = now;
  state.last_unbiased_secs = in.unbiased_secs;
  bool slept = false;
  if (gap >= kSleepGapSecs) {
    if (!previous_unbiased || !in.unbiased_secs || *in.unbiased_secs < *previous_unbiased) {
      slept = true;
    } else {
      const std::uint64_t awake = *in.unbiased_secs - *previous_unbiased;
      const std::int64_t awake_signed =
          awake > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
              ? std::numeric_limits<std::int64_t>::max()
              : static_cast<std::int64_t>(awake);
      slept = saturating_sub(shift, awake_signed) >= kSleepGapSecs;
    }
  }
  if (slept) {
    rearm_after_sleep(state, now);
    shift = 0;
    if (!in.away) state.away_since.reset();
  }

  if (state.dnd_until && now >= *state.dnd_until) state.dnd_until.reset();

  const std::uint64_t threshold = std::max(settings.idle_threshold_secs, kAwayThresholdFloorSecs);

  if (in.away) {
    if (!state.away_since) state.away_since = std::min(previous_tick, now);
    const auto away_secs = static_cast<std::uint64_t>(std::max<std::int64_t>(saturating_sub(now, *state.away_since), 0));
    apply_away_time(state, now, shift, away_secs, threshold);
    if (away_secs >= threshold && state.active_popup && !state.active_popup->preview_only &&
        !is_countdown(state.active_popup->task)) {
      ReminderTask task = std::move(state.active_popup->task);
      state.active_popup.reset();
      state.popup_shown_at.reset();
      update_timer_after_popup(state, now, task);
      save_scheduler_state_quietly(state, now);
      out.dismiss_popup_windows = true;
    }
  } else {
    bool scan = true;
    if (state.away_since) {
      const auto away_secs = static_cast<std::uint64_t>(std::max<std::int64_t>(saturating_sub(now, *state.away_since), 0));
      apply_away_time(state, now, 0, away_secs, threshold);
      state.away_since.reset();
    }
    if (smart_idle && in.idle_secs >= settings.idle_threshold_secs) {
      state.idle_reset_active = true;
      for (const ReminderTask& task : state.tasks) {
        const auto* interval = std::get_if<IntervalTrigger>(&task.trigger);
        if (!task.enabled || !interval || !interval->reset_on_idle) continue;
        TaskTimerEntry* entry = find_timer_entry(state.timers, task.id);
        if (entry && !entry->snoozed) entry->next_fire_ts = saturating_add(now, interval_secs(*interval));
      }
      scan = false;
    } else {
      state.idle_reset_active = false;
      if (popup_active) scan = false;
    }
    if (scan) {
      const bool busy = (state.dnd_until && now < *state.dnd_until) || fullscreen;
      out.fired = scan_due_tasks(state, now, busy, today);
      if (!out.fired && !busy) look_ahead(state, now, out);
    }
  }

  if (tick_counter % kSaveEveryTicks == 0) save_scheduler_state_quietly(state, now);

  SchedulerSnapshot snap = build_scheduler_snapshot(state, now, state.tasks, in.idle_secs, settings.language, today);
  snap.fullscreen_busy = fullscreen;
  out.tooltip = tooltip_text(snap, settings.language);
  if (main_window_exists) out.snapshot_json = scheduler_snapshot_to_json(snap);
  return out;
}

void run_scheduler_tick(const App& app, SharedAppState& shared, SchedulerLoopState& loop, std::int64_t now) {
  ++loop.tick_counter;
  // Read first, so that everything the tick reads in local time is in the new zone.
  const bool zone_changed =
      loop.tick_counter % kTimeZoneCheckEveryTicks == 1 && loop.time_zone.changed(now);
  TickInputs in = tick_inputs_from(now, app.presence->read(true));
  in.time_zone_changed = zone_changed;
  const bool visible = app.popups->popup_window_visible();
  const bool main_exists = app.host->window_exists("main");

  TickOutcome out;
  {
    auto state = shared.lock();
    out = scheduler_tick_locked(*state, in, loop.tick_counter, visible, main_exists);
  }
  if (out.popup_due_soon) app.host->prepare_for_window();

  if (out.dismiss_popup_windows) app.popups->post_dismiss_popup_windows();
  if (out.fired) present_popup(app, *out.fired);
  // A prepared HUD that the popup took is no longer a prepared one, so the
  // release that follows the due second closes only a HUD nobody used.
  if (out.prepare_hud_height && !loop.hud_prepared) {
    app.popups->prepare_reminder_hud(*out.prepare_hud_height);
    loop.hud_prepared = true;
  } else if (!out.prepare_hud_height && loop.hud_prepared) {
    app.popups->release_prepared_hud();
    loop.hud_prepared = false;
  }
  if (out.snapshot_json) (void)app.host->emit_to("main", "scheduler-tick", *out.snapshot_json);
  if (!loop.last_tooltip || *loop.last_tooltip != out.tooltip) {
    loop.last_tooltip = out.tooltip;
    if (app.update_tray_tooltip) app.update_tray_tooltip(out.tooltip);
  }
}

}  // namespace mv

#include "core/runtime.h"

namespace mv {

std::chrono::milliseconds delay_to_next_wall_second(std::chrono::system_clock::time_point now) {
  // A little past the turn, so that a timer slip of a few milliseconds never
  // lands the grid just before it.
  constexpr auto kPastTheTurn = std::chrono::milliseconds(20);
  const auto into_second =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch() % std::chrono::seconds(1));
  return (std::chrono::seconds(1) + kPastTheTurn - into_second) % std::chrono::seconds(1);
}

void run_scheduler_loop(Runtime& runtime, App app, AppStateHandle state) {
  // Timers fall due on whole wall-clock seconds. A grid that starts just after
  // a second turns notices a due reminder at once; one started anywhere else
  // would leave every reminder late by the same fraction of a second. The
  // monotonic clock keeps the wall clock's rate, so the phase holds until the
  // clock is stepped or the machine sleeps.
  auto loop = std::make_shared<SchedulerLoopState>();
  runtime.spawn_after(delay_to_next_wall_second(std::chrono::system_clock::now()),
                      [&runtime, app = std::move(app), state = std::move(state), loop]() mutable {
                        runtime.every(std::chrono::seconds(1), [app = std::move(app), state = std::move(state), loop] {
                          run_scheduler_tick(app, *state, *loop, app.now());
                          return true;
                        });
                      });
}

}  // namespace mv
