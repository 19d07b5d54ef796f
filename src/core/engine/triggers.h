// Triggers and timers: turns a task's trigger into fire times and keeps the
// timer map in step with the task list. Every function here works on the
// state it is handed; callers already hold the AppState lock.
//
// Local clock times, weekdays and minute keys follow the operating system's
// time-zone rules for the date concerned. A local time skipped by a
// daylight-saving change is passed over; one that occurs twice takes its
// earlier instant.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/records/task.h"
#include "core/records/timer_entry.h"

namespace mv {

// Instants in the timer map may come from a file on disk, so every shift of
// one clamps instead of overflowing.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);
std::int64_t saturating_sub(std::int64_t a, std::int64_t b);

// A local clock time of a fixed-time trigger.
struct ClockTime {
  std::uint8_t hour = 0;    // 0 to 23
  std::uint8_t minute = 0;  // 0 to 59
  auto operator<=>(const ClockTime&) const = default;
};

// "%Y-%m-%d %H:%M" of the instant's local date-time; nothing outside the
// calendar's range.
std::optional<std::string> minute_key(std::int64_t ts);

// The times that parse as "%H:%M" after trimming white space, in their
// original order; the rest are dropped.
std::vector<ClockTime> parse_fixed_times(const std::vector<std::string>& times);

// The earliest instant at which the local clock shows the given date and time
// (day_number counts days from 1970-01-01); nothing when that local time does
// not exist on that date.
std::optional<std::int64_t> resolve_local_time(std::int64_t day_number, ClockTime t);

// The next fixed clock time at or after now within today and the seven days
// after it, skipping the candidate whose minute key equals last_key.
std::optional<std::int64_t> compute_next_fire(std::int64_t now, const std::vector<std::string>& times,
                                              const std::vector<std::uint8_t>& weekdays,
                                              const std::optional<std::string>& last_key);

// The first fire time of a newly armed timer; 0 minutes counts as 1.
std::optional<std::int64_t> initial_next_fire(std::int64_t now, const TriggerConfig& trigger);

// Adjusts the timers of enabled tasks after the user was away for away_secs.
// Interval timers keep their remaining time (shifted by shift) after a short
// absence and restart after a long one; missed fixed times move on.
void apply_away_time(TimerMap& timers, const TaskList& tasks, std::int64_t now, std::int64_t shift,
                     std::uint64_t away_secs, std::uint64_t threshold_secs);
void apply_away_time(AppState& state, std::int64_t now, std::int64_t shift, std::uint64_t away_secs,
                     std::uint64_t threshold_secs);

// Re-arms a task's timer after its popup ended. True when the task was a
// countdown, which is now finished: the caller switches the task off.
bool update_timer_after_popup(TimerMap& timers, std::int64_t now, const ReminderTask& task);
bool update_timer_after_popup(AppState& state, std::int64_t now, const ReminderTask& task);

// Drops the timers of unknown and disabled tasks and arms every enabled task
// that has none. Existing timers of enabled tasks are kept as they are.
void sync_timers_with_tasks(TimerMap& timers, std::int64_t now, const TaskList& tasks);
void sync_timers_with_tasks(AppState& state, std::int64_t now, const TaskList& tasks);

}  // namespace mv
