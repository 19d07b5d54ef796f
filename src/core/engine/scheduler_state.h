// The scheduler state file ("scheduler_state.json"): the timers and the
// do-not-disturb end kept across restarts, and the rules by which they are
// brought back at start.
#pragma once

#include <cstdint>
#include <optional>

#include "core/app_state.h"
#include "core/base/json_read.h"
#include "core/records/json_store.h"
#include "core/records/task.h"
#include "core/records/timer_entry.h"

namespace mv {

struct PersistedSchedulerState {
  std::int64_t saved_at_ts = 0;
  std::optional<std::int64_t> dnd_until_ts;
  TimerMap entries;
  bool operator==(const PersistedSchedulerState&) const = default;
};

fs::path scheduler_state_path(const fs::path& data_dir);

// A copy of the state's timers and do-not-disturb end, stamped with now.
// The caller holds the AppState lock.
PersistedSchedulerState snapshot_scheduler_state(const AppState& state, std::int64_t now);

// Writes the record through the store's write procedure. Callers ignore a
// failure: memory stays as it is and the next save tries again.
Status save_scheduler_state(const fs::path& data_dir, const PersistedSchedulerState& record);

// The stored record, or nothing when the file is missing or refused (one bad
// entry refuses it all). A refused file is kept aside before it is replaced.
std::optional<PersistedSchedulerState> load_scheduler_state(const fs::path& data_dir);

struct RestoredTimers {
  TimerMap timers;
  std::optional<std::int64_t> dnd_until;
};

// The timers and do-not-disturb end to start with. A timer missed during a
// short gap (at most 180 s since the last save) fires shortly after start;
// after a longer gap interval timers start over and fixed times move on.
// The result is already synchronised with the task list; without a stored
// state every enabled task gets a fresh timer and do-not-disturb is off.
RestoredTimers restore_timers(const std::optional<PersistedSchedulerState>& stored, const TaskList& tasks,
                              std::int64_t now);

namespace json {
template <>
struct Codec<PersistedSchedulerState> {
  static PersistedSchedulerState read(const Value& v);
  static void write(Writer& w, const PersistedSchedulerState& s);
};
}  // namespace json

}  // namespace mv
