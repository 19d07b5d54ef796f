/*
 * Keeps media/user down to the files that tasks still use. Both ways of deleting, the pruning of
 * the whole folder and the clean-up after one removed task, first collect the keys of the media
 * paths in a task list and then unlink what is not among them. The start-up run copies the tasks
 * under the lock and prunes without it; files written after that copy are protected by the grace
 * period. Errors from single files are dropped, and such files wait for a later pruning.
 */
#include "core/media/media_folder.h"

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>

#include "core/base/file_io.h"
#include "core/base/utf8.h"
#include "core/media/media_request.h"

namespace mv {

namespace {

// Keys are lowered here exactly as string_set_contains lowers its query; changing only one side
// would make used files look unreferenced on Windows.
void add_key(MediaKeySet& keys, const std::optional<std::string>& rel_path) {
#ifdef _WIN32
  // Windows file names do not tell case apart: "user/A.png" there is the
  // file a.png, which must not be pruned as unreferenced.
  if (rel_path) keys.emplace(utf8_to_lower(media_reference_key(*rel_path)));
#else
  if (rel_path) keys.emplace(media_reference_key(*rel_path));
#endif
}

std::int64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

#ifndef _WIN32
std::int64_t nanoseconds_since_epoch(const struct timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
#endif

}  // namespace

fs::path media_dir(const fs::path& data_dir) { return ensure_dir_all(data_dir / "media"); }

fs::path media_user_dir(const fs::path& data_dir) { return ensure_dir_all(media_dir(data_dir) / "user"); }

// The result is a view into rel_path's text and must not outlive it. For example "//user/a.png"
// becomes "user/a.png", while "user//a.png" stays as it is.
std::string_view media_reference_key(std::string_view rel_path) {
  while (!rel_path.empty() && rel_path.front() == '/') rel_path.remove_prefix(1);
  return rel_path;
}

MediaKeySet referenced_media_keys(const TaskList& tasks) {
  MediaKeySet keys;
  for (const ReminderTask& task : tasks) {
    if (!task.custom_training) continue;
    for (const MediaAsset& asset : task.custom_training->media_assets) {
      add_key(keys, asset.local_rel_path);
      add_key(keys, asset.poster_rel_path);
    }
  }
  return keys;
}

bool string_set_contains(const MediaKeySet& set, std::string_view text) {
#ifdef _WIN32
  return set.find(utf8_to_lower(text)) != set.end();
#else
  return set.find(text) != set.end();
#endif
}

bool is_media_referenced(const MediaKeySet& keys, std::string_view rel_path) {
  return string_set_contains(keys, media_reference_key(rel_path));
}

std::error_code remove_media_file(const fs::path& path) {
  // unlink, not remove: a folder inside media/user is never deleted.
  if (::unlink(path.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

void prune_orphan_user_media(const fs::path& data_dir, const TaskList& tasks,
                             std::chrono::system_clock::time_point now) {
  const MediaKeySet keys = referenced_media_keys(tasks);
  const fs::path user_dir = media_user_dir(data_dir);
  const std::int64_t now_ns = nanoseconds_since_epoch(now);
  const std::int64_t grace_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(kMediaPruneGrace).count();
#ifdef _WIN32
  // Names come as UTF-16 there; the keys are UTF-8.
  std::error_code ec;
  // A failing increment sets ec, which ends the scan and leaves the remaining entries for a later
  // run.
  for (fs::directory_iterator it(user_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u8string u8 = it->path().filename().u8string();
    const std::string name(u8.begin(), u8.end());
    if (string_set_contains(keys, "user/" + name)) continue;
    std::error_code tec;
    const fs::file_time_type written = fs::last_write_time(it->path(), tec);
    if (tec) continue;
    const std::int64_t written_ns = nanoseconds_since_epoch(std::chrono::file_clock::to_sys(written));
    if (written_ns > now_ns || now_ns - written_ns < grace_ns) continue;
    (void)remove_media_file(it->path());
  }
#else
  DIR* dir = ::opendir(user_dir.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A name that is not valid UTF-8 is left alone rather than compared with the UTF-8 keys.
    if (!is_valid_utf8(name)) continue;
    if (string_set_contains(keys, "user/" + std::string(name))) continue;
    // The entry's own time: a link is judged (and deleted) as itself.
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::int64_t written_ns = nanoseconds_since_epoch(st.st_mtim);
    // The first test keeps files dated ahead of now. With the 1800 s grace, a file written 1799 s
    // ago stays and one written 1800 s ago goes. Temporaries left by an interrupted import go the
    // same way, as their names are not recorded in an asset.
    if (written_ns > now_ns || now_ns - written_ns < grace_ns) continue;
    (void)remove_media_file(user_dir / entry->d_name);
  }
  ::closedir(dir);
#endif
}

void prune_orphan_user_media(const fs::path& data_dir, const TaskList& tasks) {
  prune_orphan_user_media(data_dir, tasks, std::chrono::system_clock::now());
}

void remove_unreferenced_task_media(const fs::path& data_dir, const ReminderTask& removed,
                                    const TaskList& remaining) {
  if (!removed.custom_training) return;
  // The list must no longer hold the removed task, or its own references would keep its files. A
  // file that another task uses only as a poster counts as used too.
  const MediaKeySet keys = referenced_media_keys(remaining);
  const fs::path media = media_dir(data_dir);
  for (const MediaAsset& asset : removed.custom_training->media_assets) {
    if (!asset.local_rel_path || is_media_referenced(keys, *asset.local_rel_path)) continue;
    if (std::optional<fs::path> file = resolve_user_media_path(media, *asset.local_rel_path)) {
      (void)remove_media_file(*file);
    }
  }
}

void maintain_media_folder(const AppStateHandle& state) {
  fs::path data_dir;
  TaskList tasks;
  {
    // The lock is held just for the two copies and released at the end of this block, so the slow
    // folder scan does not hold up other users of the state.
    auto locked = state->lock();
    data_dir = locked->data_dir;
    tasks = clone_task_list(locked->tasks);
  }
  ensure_dir_all(data_dir);
  prune_orphan_user_media(data_dir, tasks);
}

void run_startup_maintenance(AppStateHandle state, Runtime& runtime, std::chrono::milliseconds delay) {
  // The work runs later, so the closure takes over the state handle instead of referring to this
  // function's parameter.
  runtime.spawn_after(delay, [state = std::move(state)] { maintain_media_folder(state); });
}

}  // namespace mv
