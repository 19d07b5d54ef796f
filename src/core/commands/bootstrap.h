// Everything the dashboard reads in one call: the program's version, the
// settings, the task list, today's statistics and the whole history, the live
// scheduler view, the last update check and the exercise kind the dashboard
// is to open. The page re-reads it whole after every "state-changed".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/engine/presence.h"
#include "core/engine/snapshot.h"
#include "core/records/module_kind.h"
#include "core/records/settings.h"
#include "core/records/stats.h"
#include "core/records/stats_json_cache.h"
#include "core/records/task.h"
#include "core/records/update_info.h"

namespace mv {

struct BootstrapData {
  std::string app_version;
  AppSettings settings;
  TaskList tasks;
  DailyStats today_stats;
  StatsHistoryTexts stats_history;
  SchedulerSnapshot scheduler;
  std::optional<UpdateCheckInfo> update_info;
  std::optional<ModuleKind> initial_workout_kind;
};

// The running program's version text.
std::string app_version_text();

// An all-zero day: no hours, no logs, an empty ledger.
DailyStats fresh_daily_stats(const std::string& date);

// The caller holds the lock; `readings` were taken before it (with the
// foreground window when the full-screen setting is on). Hands the pending
// exercise kind over and clears it, so exactly one call delivers it.
BootstrapData collect_bootstrap_data(AppState& state, std::int64_t now, const PresenceReadings& readings);

// The command's body: reads presence, then collects under the lock. Nothing
// is written and nothing is emitted.
BootstrapData get_bootstrap_data(const App& app, SharedAppState& state);

std::string serialize_bootstrap_data(const BootstrapData& data);

namespace json {
template <>
struct Codec<BootstrapData> {
  static void write(Writer& w, const BootstrapData& b);
};
}  // namespace json

}  // namespace mv
