// The fourteen built-in reminder modules and the loading of the task list at
// start: the built-ins stand in for a missing or unreadable "tasks.json" and
// are merged into a stored list, so a module added to the catalogue reaches
// existing users. Also the one-time hydration goal migration.
#pragma once

#include "core/records/settings.h"
#include "core/records/task.h"

namespace mv {

// The catalogue in its fixed order.
TaskList builtin_catalogue();

// Reads "tasks.json" from the data folder and returns the list to keep.
// A file that is truly absent is created holding the catalogue. A file that
// exists but cannot be read or is invalid is left as it is (a copy is kept
// beside it as "tasks.json.invalid") and the catalogue is used for this run.
// A readable list gets the standing rename and every missing catalogue entry;
// when that changed anything it is saved. Save failures are ignored.
TaskList load_tasks_with_builtins(const fs::path& data_dir);

// Gives the stored hydration task the daily goal it predates, from the
// user's water settings. Sets settings.hydration_goal_migrated and always
// saves the settings; saves the tasks only when one changed. Save failures
// are ignored. Returns whether a task changed. The set-up step calls it only
// while the flag is still false.
bool migrate_hydration_goal(const fs::path& data_dir, AppSettings& settings, TaskList& tasks);

}  // namespace mv
