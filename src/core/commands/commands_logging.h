// Recording activity outside a popup: a glass of water, one step of a task's
// daily goal, a session logged by hand. Each records into today's statistics,
// restarts the interval timers counting towards the same goal and answers
// today's record. When "stats.json" cannot be written nothing changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/result.h"
#include "core/records/module_kind.h"
#include "core/records/stats.h"

namespace mv {

Result<DailyStats> quick_log_water(const App& app, SharedAppState& state, std::uint32_t ml);

// The glass of water that the command and the notification area's item both
// log: today's statistics, then the hydration timers restarted and saved.
// The caller holds the lock and tells the pages.
Result<DailyStats> log_water(AppState& state, std::int64_t now, std::uint32_t ml);

// "Task not found" (English in every language) for an unknown id.
Result<DailyStats> quick_log_task_progress(const App& app, SharedAppState& state, const std::string& task_id,
                                           std::optional<std::uint32_t> delta);

Result<DailyStats> log_manual_workout(const App& app, SharedAppState& state, ModuleKind kind, const std::string& title,
                                      const std::optional<std::string>& mode_name, std::uint32_t duration_secs);

}  // namespace mv
