/*
 * Builds the starting AppState from the files in one data folder and can fill in the statistics
 * later. Order matters: the goal steps need both settings and tasks, and the timers are restored
 * against the finished task list, then written back at once.
 */
#include "core/engine/startup.h"

#include "core/base/file_io.h"
#include "core/engine/scheduler_state.h"
#include "core/records/catalogue.h"

namespace mv {

AppState load_initial_state(const fs::path& data_dir, const std::function<std::int64_t()>& now_fn, bool with_stats) {
  AppState state;
  state.data_dir = ensure_dir_all(data_dir);
  bool settings_from_file = false;
  state.settings = load_settings_at_start(data_dir, &settings_from_file);
  state.tasks = load_tasks_with_builtins(data_dir);
  if (!state.settings.hydration_goal_migrated) migrate_hydration_goal(data_dir, state.settings, state.tasks);
  // Defaults that stand in for a missing or unusable file are no goal to follow.
  if (settings_from_file) reconcile_water_goal(data_dir, state.settings, state.tasks);
  if (with_stats) state.stats_history = load_stats(data_dir);

  // The restore, the snapshot and last_tick_at share this one reading, so they cannot disagree
  // about the time.
  const std::int64_t now = now_fn();
  RestoredTimers restored = restore_timers(load_scheduler_state(data_dir), state.tasks, now);
  state.timers = std::move(restored.timers);
  state.dnd_until = restored.dnd_until;
  (void)save_scheduler_state(data_dir, snapshot_scheduler_state(state, now));
  state.last_tick_at = now;
  return state;
}

void load_stats_later(SharedAppState& shared) {
  fs::path data_dir;
  {
    // Only the path is copied under the lock; the file is read without it, so a long read does not
    // block other users of the state.
    auto st = shared.lock();
    data_dir = st->data_dir;
  }
  StatsHistory loaded = load_stats(data_dir);
  auto st = shared.lock();
  if (st->stats_history.empty()) st->stats_history = std::move(loaded);
}

}  // namespace mv
