// The live scheduler view the dashboard shows every second, and the short
// duration and tooltip texts in both languages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/records/goals.h"

namespace mv {

struct RuntimeTaskStatus {
  std::string task_id;
  std::optional<std::int64_t> seconds_remaining;
  std::string next_fire_label;
  bool snoozed = false;
  DailyState daily_state = DailyState::active;
  std::optional<std::uint32_t> progress_current;
  std::optional<std::uint32_t> progress_target;
  std::optional<std::string> progress_unit;
  bool operator==(const RuntimeTaskStatus&) const = default;
};

struct SchedulerSnapshot {
  std::vector<RuntimeTaskStatus> statuses;
  std::optional<std::string> nearest_task_title;
  std::optional<std::int64_t> nearest_seconds;
  std::optional<std::int64_t> dnd_remaining_secs;
  std::uint64_t system_idle_secs = 0;
  bool screen_locked = false;
  bool fullscreen_busy = false;
  bool operator==(const SchedulerSnapshot&) const = default;
};

// The caller holds the lock; `today` is today's statistics entry or null.
SchedulerSnapshot build_scheduler_snapshot(const AppState& state, std::int64_t now, const TaskList& tasks,
                                           std::uint64_t idle_secs, const std::string& language,
                                           const DailyStats* today);

std::string scheduler_snapshot_to_json(const SchedulerSnapshot& snapshot);

// "59s", "01:00", "25h 01m" / "59秒", "01:00", "25小时01分".
std::string format_duration_label(std::uint64_t secs, const std::string& language);
// "due now", "< 1 min", "2 min", then the duration label.
std::string format_remaining_short(std::int64_t secs, const std::string& language);
// The short name of a task in the tooltip and as the nearest task.
std::string short_task_title(const ReminderTask& task, const std::string& language);
// The notification-area tooltip for a snapshot.
std::string tooltip_text(const SchedulerSnapshot& snapshot, const std::string& language);

namespace json {
template <> struct Codec<RuntimeTaskStatus> { static void write(Writer&, const RuntimeTaskStatus&); };
template <> struct Codec<SchedulerSnapshot> { static void write(Writer&, const SchedulerSnapshot&); };
}  // namespace json

}  // namespace mv
