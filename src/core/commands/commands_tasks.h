// The task commands: creating or replacing one reminder task, and deleting a
// user-made one. Each runs under the AppState lock from its first read to its
// "state-changed", keeps the timers, the media folder and the scheduler state
// in step, and answers the whole task list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/result.h"
#include "core/records/task.h"

namespace mv {

inline constexpr const char* kHydrationTaskId = "builtin-hydration";
// The built-in hydration quota never drops below this when the water goal
// setting changes.
inline constexpr std::uint32_t kMinHydrationTarget = 200;

// A new task's id: "custom-" and 8 lower-case hex digits, unused in the list.
std::string new_custom_task_id(const TaskList& tasks);

// The task as it is stored: training without anything to show removed, goal
// values made usable, countdowns without a goal. Returns the quota target
// when the task is the built-in hydration task counted in millilitres (the
// water goal setting follows it).
std::optional<std::uint32_t> normalize_saved_task(ReminderTask& task);

// Creates or replaces the task and answers the whole list. When "tasks.json"
// cannot be written nothing changes, in memory or on disk.
Result<TaskList> save_task(const App& app, SharedAppState& state, ReminderTask task);

// Removes a user-made task, and at once the media files only it used.
// Built-in tasks are refused; when "tasks.json" cannot be written nothing
// changes.
Result<TaskList> delete_task(const App& app, SharedAppState& state, const std::string& task_id);

}  // namespace mv
