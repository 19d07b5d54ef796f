// Loading the application state at start: settings with their migrations,
// the task list with the built-in catalogue, the statistics history and the
// timers restored from the scheduler state file. Runs before anything else
// can reach the state, so it works on plain values without a lock.
#pragma once

#include <cstdint>
#include <functional>

#include "core/app_state.h"

namespace mv {

// Steps in order: settings, tasks, the hydration goal migration, statistics,
// then `now()` is read once, the timers are restored and synchronised, and
// the scheduler state is saved. Every failed save is ignored.
AppState load_initial_state(const fs::path& data_dir, const std::function<std::int64_t()>& now);

}  // namespace mv
