/*
 * Carries the timers and the do-not-disturb end across a restart. A snapshot is stamped with its
 * save time and written as JSON; at start the loaded record goes through restore_timers, which
 * keeps future times and lets restore_entry decide about overdue ones. That decision rests on the
 * trigger kind and, except for countdowns, on the gap since the save.
 */
#include "core/engine/scheduler_state.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "core/engine/triggers.h"

namespace mv {

namespace {

// A gap since the last save longer than this counts as a long absence.
constexpr std::int64_t kShortGapSecs = 180;
// A fixed time late by less than this still fires just after start.
constexpr std::int64_t kFixedLateLimitSecs = 181;
constexpr std::int64_t kMissedFireDelaySecs = 8;
constexpr std::int64_t kCountdownFireDelaySecs = 5;

// Chooses the timer entry for one enabled task. Fixed times keep their minute key but drop any
// snooze; countdowns and intervals do the reverse, except that a freshly started period is not
// snoozed.
TaskTimerEntry restore_entry(const TaskTimerEntry& stored, const ReminderTask& task, std::int64_t now,
                             std::int64_t gap) {
  if (const auto* fixed = std::get_if<FixedTimeTrigger>(&task.trigger)) {
    const auto& key = stored.last_fixed_minute_key;
    auto next_clock_time = [&] { return compute_next_fire(now, fixed->times, fixed->weekdays, key); };
    if (!stored.next_fire_ts) return {next_clock_time(), false, key};
    const std::int64_t next = *stored.next_fire_ts;
    if (next > now) return {next, false, key};
    // After a long gap the missed time is skipped. Due at 1000 and started at 1100, a state saved
    // at 950 (gap 150) fires at 1108, but one saved at 900 (gap 200) waits for the next clock
    // time.
    if (gap > kShortGapSecs) return {next_clock_time(), false, key};
    // Since the gap is at most 180 here, this limit matters only for a time already overdue when
    // the state was saved. Late by 180 still fires; late by 181 does not.
    if (saturating_sub(now, next) < kFixedLateLimitSecs) return {saturating_add(now, kMissedFireDelaySecs), false, key};
    return {next_clock_time(), false, key};
  }
  if (std::holds_alternative<CountdownTrigger>(task.trigger)) {
    if (!stored.next_fire_ts) return {initial_next_fire(now, task.trigger), false, std::nullopt};
    if (*stored.next_fire_ts > now) return {stored.next_fire_ts, stored.snoozed, std::nullopt};
    // The gap is not consulted: a countdown that ran out during any absence fires 5 seconds after
    // start.
    return {saturating_add(now, kCountdownFireDelaySecs), stored.snoozed, std::nullopt};
  }
  // Interval.
  if (!stored.next_fire_ts) return {initial_next_fire(now, task.trigger), false, std::nullopt};
  if (*stored.next_fire_ts > now) return {stored.next_fire_ts, stored.snoozed, std::nullopt};
  // After a long absence the interval starts over, rather than firing at once for a time that
  // passed long ago.
  if (gap > kShortGapSecs) return {initial_next_fire(now, task.trigger), false, std::nullopt};
  return {saturating_add(now, kMissedFireDelaySecs), stored.snoozed, std::nullopt};
}

}  // namespace

fs::path scheduler_state_path(const fs::path& data_dir) { return data_dir / "scheduler_state.json"; }

PersistedSchedulerState snapshot_scheduler_state(const AppState& state, std::int64_t now) {
  return PersistedSchedulerState{now, state.dnd_until, state.timers};
}

Status save_scheduler_state(const fs::path& data_dir, const PersistedSchedulerState& record) {
  return save_store(scheduler_state_path(data_dir), record);
}

// An absent value can be handed straight to restore_timers, which then starts from empty timers.
std::optional<PersistedSchedulerState> load_scheduler_state(const fs::path& data_dir) {
  return load_store<PersistedSchedulerState>(scheduler_state_path(data_dir)).value;
}

RestoredTimers restore_timers(const std::optional<PersistedSchedulerState>& stored, const TaskList& tasks,
                              std::int64_t now) {
  RestoredTimers out;
  if (stored) {
    // An end equal to now has already expired and is dropped.
    if (stored->dnd_until_ts && *stored->dnd_until_ts > now) out.dnd_until = stored->dnd_until_ts;
    // If the clock was set back since the save, the gap is negative and counts as short.
    const std::int64_t gap = saturating_sub(now, stored->saved_at_ts);
    // Walking the current tasks, not the stored entries, drops entries whose task was deleted or
    // disabled.
    for (const auto& task : tasks) {
      if (!task.enabled) continue;
      const TaskTimerEntry* entry = find_timer_entry(stored->entries, task.id);
      if (!entry) continue;
      insert_timer_entry(out.timers, task.id, restore_entry(*entry, task, now, gap));
    }
  }
  // Runs last and also without a stored record, so tasks that got no entry above are left to it,
  // and restored entries are already in place.
  sync_timers_with_tasks(out.timers, now, tasks);
  return out;
}

namespace json {

namespace {
// These names must stay in step with the keys that write emits and read asks for.
constexpr std::array<std::string_view, 3> kFields = {"saved_at_ts", "dnd_until_ts", "entries"};
}

PersistedSchedulerState Codec<PersistedSchedulerState>::read(const Value& v) {
  Fields f(v, kFields, "struct PersistedSchedulerState", ArrayForm::Exact);
  PersistedSchedulerState s;
  s.saved_at_ts = f.required<std::int64_t>("saved_at_ts");
  s.dnd_until_ts = f.optional<std::int64_t>("dnd_until_ts");
  for (auto& [id, entry] : f.required<std::map<std::string, TaskTimerEntry>>("entries")) {
    s.entries.emplace(id, std::move(entry));
  }
  return s;
}

void Codec<PersistedSchedulerState>::write(Writer& w, const PersistedSchedulerState& s) {
  w.begin_object();
  w.key("saved_at_ts");
  w.integer(s.saved_at_ts);
  w.key("dnd_until_ts");
  Codec<std::optional<std::int64_t>>::write(w, s.dnd_until_ts);
  w.key("entries");
  // Ascending ids, like every map in the stores, so equal states write equal files.
  std::vector<const TimerMap::value_type*> sorted;
  sorted.reserve(s.entries.size());
  // Pointers are sorted instead of copies; they stay valid because the map is not changed while
  // writing.
  for (const auto& item : s.entries) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  w.begin_object();
  for (const auto* item : sorted) {
    w.key(item->first);
    Codec<TaskTimerEntry>::write(w, item->second);
  }
  w.end_object();
  w.end_object();
}

}  // namespace json

}  // namespace mv
