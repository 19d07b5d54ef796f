/*
 * Builds one StatsChange per kind of activity and passes it through a single path: the statistics
 * are saved, then the interval timers of the same ledger are restarted, then the pages are told.
 * The entry points that take SharedAppState lock it themselves and keep the lock through the
 * event, while log_water expects a caller that already holds it. A change carries three separate
 * things: the day's totals, the amount for one goal ledger and a log line.
 */
#include "core/commands/commands_logging.h"

#include <algorithm>
#include <variant>

#include "core/base/clock.h"
#include "core/engine/popup.h"
#include "core/ports/events.h"
#include "core/records/goals.h"

namespace mv {

namespace {

// The frame they share: record, and only once it is saved restart the goal's
// interval timers and save them.
Result<DailyStats> record(AppState& st, std::int64_t now, const StatsChange& change) {
  auto today = update_today_stats(st.data_dir, st.stats_history, now, change, &st.stats_file);
  // Returning here keeps the timers as they were, so a reminder is not pushed back for progress
  // that was not stored.
  if (!today) return today;
  if (change.ledger_key) {
    reset_interval_timers_for_ledger(st.timers, now, st.tasks, *change.ledger_key);
    save_scheduler_state_quietly(st, now);
  }
  return today;
}

// The commands tell the pages while they still hold the lock, file work
// included.
Result<DailyStats> announced(const App& app, Result<DailyStats> today) {
  if (today) (void)emit_app_event(*app.host, "state-changed");
  return today;
}

}  // namespace

Result<DailyStats> quick_log_water(const App& app, SharedAppState& shared, std::uint32_t ml) {
  auto st = shared.lock();
  // The lock is a local of this function, so it is held until announced has returned.
  return announced(app, log_water(*st, app.now(), ml));
}

Result<DailyStats> log_water(AppState& st, std::int64_t now, std::uint32_t ml) {
  StatsChange change;
  change.water_ml = ml;
  change.completed = 1;
  change.ledger_key = "hydration";
  // The same millilitres go to the day's water total and to the ledger, so a glass of 250 adds 250
  // to both.
  change.ledger_amount = ml;
  change.log.kind = ModuleKind::hydration;
  change.log.title = is_english(st.settings.language) ? "Hydration" : "饮水记录";
  change.log.water_ml = ml;
  return record(st, now, change);
}

Result<DailyStats> quick_log_task_progress(const App& app, SharedAppState& shared, const std::string& task_id,
                                           std::optional<std::uint32_t> delta) {
  auto st = shared.lock();
  auto found = std::find_if(st->tasks.begin(), st->tasks.end(), [&](const ReminderTask& t) { return t.id == task_id; });
  if (found == st->tasks.end()) return make_error("Task not found");
  const ReminderTask task = *found;
  const std::int64_t now = app.now();
  const std::string ledger_key = goal_ledger_key(task);
  const std::uint32_t step = task.water_ml_step.value_or(200);

  const QuotaGoal* quota = task.daily_goal ? std::get_if<QuotaGoal>(&*task.daily_goal) : nullptr;
  const bool paced = task.daily_goal && std::holds_alternative<PacedGoal>(*task.daily_goal);
  // The amount is the given delta, else the quota's default step but at least 1, else the water
  // step for a hydration task without a goal, else 1. A paced goal without a delta therefore
  // advances by one check-in.
  std::uint32_t amount = 1;
  if (delta) {
    amount = *delta;
  } else if (quota) {
    amount = std::max(quota->default_step, 1u);
  } else if (!paced && task.kind == ModuleKind::hydration) {
    amount = step;
  }

  StatsChange change;
  change.completed = 1;
  change.ledger_key = ledger_key;
  if (task.kind == ModuleKind::hydration) {
    // A paced hydration goal counts check-ins; the glass still holds its step.
    const std::uint32_t water = ledger_key == "hydration" && !paced ? amount : step;
    change.water_ml = water;
    // Only the "hydration" ledger is counted in millilitres. With a step of 200 and a delta of 3,
    // a hydration task on another ledger adds 200 ml of water but 3 to its own ledger.
    change.ledger_amount = ledger_key == "hydration" ? water : std::max(amount, 1u);
    change.log.water_ml = water;
  } else {
    change.counted_kind = task.kind;
    // A delta of 0 still counts as 1 here.
    change.ledger_amount = std::max(amount, 1u);
  }
  change.log.kind = task.kind;
  change.log.title = task.title;
  return announced(app, record(*st, now, change));
}

Result<DailyStats> log_manual_workout(const App& app, SharedAppState& shared, ModuleKind kind, const std::string& title,
                                      const std::optional<std::string>& mode_name, std::uint32_t duration_secs) {
  auto st = shared.lock();
  const std::int64_t now = app.now();
  StatsChange change;
  change.completed = 1;
  change.trained_secs = duration_secs;
  const bool hydration = kind == ModuleKind::hydration;
  if (hydration) {
    change.water_ml = 200;
  } else {
    change.counted_kind = kind;
  }
  // No task is involved in a session logged by hand, so the ledger key comes from the kind alone.
  change.ledger_key = default_ledger_key(kind);
  change.ledger_amount = hydration ? 200 : 1;
  change.log.kind = kind;
  change.log.title = title;
  change.log.mode_name = mode_name;
  change.log.duration_secs = duration_secs;
  change.log.water_ml = 0;
  return announced(app, record(*st, now, change));
}

}  // namespace mv
