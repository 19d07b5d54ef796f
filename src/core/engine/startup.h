// Loading the application state at start: settings with their migrations,
// the task list with the built-in catalogue, the statistics history and the
// timers restored from the scheduler state file. Runs before anything else
// can reach the state, so it works on plain values without a lock.
#pragma once

#include <cstdint>
#include <functional>

#include "core/app_state.h"

namespace mv {

// Steps in order: settings, tasks, the hydration goal migration, the water
// goal and hydration target brought in step, statistics,
// then `now()` is read once, the timers are restored and synchronised, and
// the scheduler state is saved. Every failed save is ignored.
// With `with_stats` false the history is left empty, for load_stats_later.
AppState load_initial_state(const fs::path& data_dir, const std::function<std::int64_t()>& now,
                            bool with_stats = true);

// Reads the statistics history into a state that started without it. A long
// history takes tens of milliseconds to read, so the program reads it after
// its first window is up. An update saved in the meantime already holds the
// file's history, newer than this read, and is kept.
void load_stats_later(SharedAppState& shared);

}  // namespace mv
