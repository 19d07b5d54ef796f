#include "core/commands/commands_tasks.h"

#include <algorithm>
#include <variant>

#include "core/base/clock.h"
#include "core/base/trim.h"
#include "core/engine/popup.h"
#include "core/engine/triggers.h"
#include "core/media/media_folder.h"
#include "core/ports/events.h"
#include "core/records/goals.h"

namespace mv {

namespace {

bool has_task(const TaskList& tasks, const std::string& id) {
  return std::any_of(tasks.begin(), tasks.end(), [&](const ReminderTask& t) { return t.id == id; });
}

// 0 steps are dropped and runs of one value collapse; the order is the
// user's and stays.
std::vector<std::uint32_t> tidy_quick_steps(const std::vector<std::uint32_t>& steps) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t s : steps) {
    if (s == 0) continue;
    if (!out.empty() && out.back() == s) continue;
    out.push_back(s);
  }
  return out;
}

}  // namespace

std::string new_custom_task_id(const TaskList& tasks) {
  for (;;) {
    std::string id = "custom-" + new_session_id().substr(0, 8);
    // 32 random bits can meet an existing id; two tasks sharing one would
    // share a timer and a ledger.
    if (!has_task(tasks, id)) return id;
  }
}

std::optional<std::uint32_t> normalize_saved_task(ReminderTask& task) {
  if (task.builtin) {
    task.custom_training.reset();
  } else if (task.custom_training && task.custom_training->mode == TrainingMode::display_only &&
             task.custom_training->media_assets.empty()) {
    task.custom_training.reset();
  }

  if (std::holds_alternative<CountdownTrigger>(task.trigger)) {
    task.daily_goal.reset();
    return std::nullopt;
  }
  if (!task.daily_goal) return std::nullopt;

  if (auto* paced = std::get_if<PacedGoal>(&*task.daily_goal)) {
    if (paced->target_count == 0u) paced->target_count.reset();
    return std::nullopt;
  }
  auto& quota = std::get<QuotaGoal>(*task.daily_goal);
  quota.target = std::max(quota.target, 1u);
  quota.default_step = std::max(quota.default_step, 1u);
  quota.unit = std::string(trim_white_space(quota.unit));
  quota.quick_steps = tidy_quick_steps(quota.quick_steps);
  if (task.id == kHydrationTaskId && normalize_unit_label(quota.unit) == "ml") {
    task.water_ml_step = quota.default_step;
    return quota.target;
  }
  return std::nullopt;
}

Result<TaskList> save_task(const App& app, SharedAppState& shared, ReminderTask task) {
  auto st = shared.lock();
  const std::optional<std::uint32_t> water_goal = normalize_saved_task(task);
  const std::int64_t now = app.now();

  // The change is made on a copy and only takes the state's place once it is
  // on disk, so a failed write leaves nothing half applied.
  TaskList next = clone_task_list(st->tasks);
  auto existing = std::find_if(next.begin(), next.end(), [&](const ReminderTask& t) { return t.id == task.id; });
  if (existing != next.end()) {
    *existing = task;
  } else {
    if (trim_white_space(task.id).empty()) task.id = new_custom_task_id(next);
    next.push_back(task);
  }

  if (Status saved = save_tasks(st->data_dir, next); !saved) return make_error(saved.error());
  st->tasks = std::move(next);

  // The water goal follows the hydration task only once the task is stored,
  // so the two files never disagree after a failed save.
  if (water_goal && st->settings.daily_water_goal_ml != *water_goal) {
    st->settings.daily_water_goal_ml = *water_goal;
    (void)save_settings(st->data_dir, st->settings);
  }

  prune_orphan_user_media(st->data_dir, st->tasks);

  if (task.enabled) {
    insert_timer_entry(st->timers, task.id, TaskTimerEntry{initial_next_fire(now, task.trigger), false, std::nullopt});
  } else {
    remove_timer_entry(st->timers, task.id);
  }
  save_scheduler_state_quietly(*st, now);

  (void)emit_app_event(*app.host, "state-changed");
  return clone_task_list(st->tasks);
}

Result<TaskList> delete_task(const App& app, SharedAppState& shared, const std::string& task_id) {
  auto st = shared.lock();
  for (const ReminderTask& t : st->tasks) {
    if (t.id == task_id && t.builtin) {
      return make_error(is_english(st->settings.language) ? "Built-in modules cannot be deleted." : "内置模块不可删除。");
    }
  }

  std::optional<ReminderTask> removed;
  TaskList next;
  next.reserve(st->tasks.size());
  for (const ReminderTask& t : st->tasks) {
    if (t.id != task_id) {
      next.push_back(t);
    } else if (!removed) {
      removed = t;
    }
  }
  const std::int64_t now = app.now();

  if (Status saved = save_tasks(st->data_dir, next); !saved) return make_error(saved.error());
  st->tasks = std::move(next);

  // Its own files go at once, whatever their age, unless another task still
  // shows them; the pruning below handles posters and stray files.
  if (removed) remove_unreferenced_task_media(st->data_dir, *removed, st->tasks);
  prune_orphan_user_media(st->data_dir, st->tasks);

  sync_timers_with_tasks(*st, now, st->tasks);
  save_scheduler_state_quietly(*st, now);

  (void)emit_app_event(*app.host, "state-changed");
  return clone_task_list(st->tasks);
}

}  // namespace mv
