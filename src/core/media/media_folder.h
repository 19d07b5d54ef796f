// The media folder and its upkeep. The store keeps no index: a file in
// media/user is in use exactly when some task's custom training refers to it,
// so files nothing refers to are deleted once they are 30 minutes old (the
// grace covers imports whose task has not been saved yet).
#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "core/app_state.h"
#include "core/records/task.h"
#include "core/runtime.h"

namespace mv {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kMediaPruneGrace{1800};
inline constexpr std::chrono::milliseconds kStartupMaintenanceDelay{5000};

// data folder / "media" and / "media" / "user", created with their parents;
// a failure to create is left for the next file operation to report.
fs::path media_dir(const fs::path& data_dir);
fs::path media_user_dir(const fs::path& data_dir);

// How a task's media path is compared with a stored file's "user/<name>": all
// leading "/" removed, nothing else normalised, case-sensitive. Pruning and
// task deletion both compare this way, so they never disagree about whether a
// file is in use.
std::string_view media_reference_key(std::string_view rel_path);

using MediaKeySet = std::set<std::string, std::less<>>;

// The keys of every `local_rel_path` and `poster_rel_path` of every media
// asset of every task's custom training.
MediaKeySet referenced_media_keys(const TaskList& tasks);

bool string_set_contains(const MediaKeySet& set, std::string_view text);

// Whether `rel_path`, compared as above, is one of the keys.
bool is_media_referenced(const MediaKeySet& keys, std::string_view rel_path);

// Deletes one file (never a folder); the OS error, which callers ignore.
std::error_code remove_media_file(const fs::path& path);

// Deletes every file in media/user that no task refers to and whose last
// write is at least 30 minutes before `now` (a time in the future counts as
// recent). Reports nothing.
void prune_orphan_user_media(const fs::path& data_dir, const TaskList& tasks,
                             std::chrono::system_clock::time_point now);
void prune_orphan_user_media(const fs::path& data_dir, const TaskList& tasks);

// What the deletion of a task does to its media at once: each of its assets'
// `local_rel_path` that no remaining task refers to is resolved strictly in
// media/user and, when it resolves, deleted whatever its age. Posters and
// paths that do not resolve are left to the pruning.
void remove_unreferenced_task_media(const fs::path& data_dir, const ReminderTask& removed,
                                    const TaskList& remaining);

// One maintenance run: copy the data folder and the task list under the lock,
// then prune without it.
void maintain_media_folder(const AppStateHandle& state);

// The start-up task: `maintain_media_folder` on the runtime once `delay` has
// passed.
void run_startup_maintenance(AppStateHandle state, Runtime& runtime,
                             std::chrono::milliseconds delay = kStartupMaintenanceDelay);

}  // namespace mv
