/*
 * Computes fire times from interval, countdown and fixed-time triggers and edits the timer map
 * with them. sync_timers_with_tasks arms enabled tasks through initial_next_fire; apply_away_time
 * and update_timer_after_popup later move the entries on. Fixed times go through
 * compute_next_fire, which walks calendar days, turns each day and clock time into an instant with
 * resolve_local_time, and compares minute keys so that a time already handled is not chosen again.
 * The overloads taking an AppState forward to those taking its timer map.
 */
#include "core/engine/triggers.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

#include "core/base/clock.h"
#include "core/base/trim.h"

namespace mv {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// A fixed time missed by more than this is skipped rather than fired late.
constexpr std::int64_t kFixedTimeGraceSecs = 180;
// A snoozed interval keeps its postponement through absences shorter than this.
constexpr std::uint64_t kSnoozedAwayLimitSecs = 1800;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // therefore belong to the year before.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year, from 0. For 1 January, m + 9 is 10 and (153 * 10 + 2) / 5 is
  // 306, so doy is 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the sum is 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Inverse of days_from_civil, with the same March-based years. Day 0 gives era 4, doe 135080, yoe
// 369, doy 306 and mp 10, which is month 1, day 1; the final step then raises 1969 to 1970.
CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take the leap days out of doe first, so the division by 365 gives a year from
  // 0 to 399 even on the last day of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2 ? 1 : 0), m, d};
}

// 1 = Monday .. 7 = Sunday; 1970-01-01 was a Thursday.
int weekday_of(std::int64_t day_number) {
  // Day 0 gives remainder 3 and so 4, Thursday. In C++ the remainder of a negative number is not
  // positive, hence the correction below for early dates.
  std::int64_t r = (day_number + 3) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

std::int64_t day_number_of(const std::tm& local) {
  return days_from_civil(static_cast<std::int64_t>(local.tm_year) + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

// The local wall clock of an instant, as seconds counted like Unix time.
std::optional<std::int64_t> local_wall_seconds(std::int64_t ts) {
  auto local = local_datetime_from_unix(ts);
  if (!local) return std::nullopt;
  // Counts the local clock reading as if it were UTC, so that subtracting the true instant leaves
  // the zone offset. resolve_local_time relies on this.
  return day_number_of(*local) * kSecondsPerDay + local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
}

std::optional<std::string> format_minute_key(std::int64_t year, unsigned month, unsigned day, ClockTime t) {
  // A year outside four digits has no key, and compute_next_fire passes over a candidate without
  // one.
  if (year < 1 || year > 9999) return std::nullopt;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u", static_cast<int>(year), month, day,
                static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute));
  return std::string(buf);
}

// One or two ASCII digits at the front of s, consumed.
std::optional<unsigned> take_small_number(std::string_view& s) {
  std::size_t n = 0;
  unsigned value = 0;
  // Stops after two digits: in "123:00" the 3 is left over, and the caller's test for the colon
  // then fails.
  while (n < s.size() && n < 2 && s[n] >= '0' && s[n] <= '9') {
    value = value * 10 + static_cast<unsigned>(s[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return value;
}

std::optional<ClockTime> parse_clock_time(std::string_view text) {
  std::string_view s = trim_white_space(text);
  auto hour = take_small_number(s);
  if (!hour || *hour > 23 || s.empty() || s.front() != ':') return std::nullopt;
  s.remove_prefix(1);
  auto minute = take_small_number(s);
  // Anything left after the minute rejects the entry, so "8:5" is read as 08:05 but "08:30:00" is
  // dropped.
  if (!minute || *minute > 59 || !s.empty()) return std::nullopt;
  return ClockTime{static_cast<std::uint8_t>(*hour), static_cast<std::uint8_t>(*minute)};
}

std::int64_t minutes_from_now(std::int64_t now, std::uint32_t minutes) {
  // Raising 0 to 1 keeps a timer from being due the moment it is armed. The count is widened to 64
  // bits before the multiplication, which therefore cannot overflow.
  return saturating_add(now, static_cast<std::int64_t>(std::max<std::uint32_t>(minutes, 1)) * 60);
}

}  // namespace

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) {
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return r;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) {
    // The ends are swapped compared with the addition: taking away a negative number can only
    // overflow upwards.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return r;
}

std::optional<std::string> minute_key(std::int64_t ts) {
  auto local = local_datetime_from_unix(ts);
  if (!local) return std::nullopt;
  const ClockTime t{static_cast<std::uint8_t>(local->tm_hour), static_cast<std::uint8_t>(local->tm_min)};
  return format_minute_key(static_cast<std::int64_t>(local->tm_year) + 1900,
                           static_cast<unsigned>(local->tm_mon + 1), static_cast<unsigned>(local->tm_mday), t);
}

std::vector<ClockTime> parse_fixed_times(const std::vector<std::string>& times) {
  std::vector<ClockTime> out;
  out.reserve(times.size());
  for (const auto& text : times) {
    if (auto t = parse_clock_time(text)) out.push_back(*t);
  }
  return out;
}

std::optional<std::int64_t> resolve_local_time(std::int64_t day_number, ClockTime t) {
  const std::int64_t wall = day_number * kSecondsPerDay + t.hour * 3600 + t.minute * 60;
  // The offsets in force a day before and a day after cover both sides of any
  // single transition near this date; each guess is then checked by converting
  // back, which rejects a time inside a skipped hour and finds both instants
  // of a repeated one.
  std::optional<std::int64_t> best;
  for (std::int64_t probe : {wall - kSecondsPerDay, wall, wall + kSecondsPerDay}) {
    auto probe_wall = local_wall_seconds(probe);
    if (!probe_wall) continue;
    // With a local clock one hour ahead of UTC, offset is 3600 and the candidate is wall - 3600;
    // it counts only if converting it back shows wall again.
    const std::int64_t offset = *probe_wall - probe;
    const std::int64_t candidate = wall - offset;
    auto back = local_wall_seconds(candidate);
    if (!back || *back != wall) continue;
    if (!best || candidate < *best) best = candidate;
  }
  return best;
}

std::optional<std::int64_t> compute_next_fire(std::int64_t now, const std::vector<std::string>& times,
                                              const std::vector<std::uint8_t>& weekdays,
                                              const std::optional<std::string>& last_key) {
  if (times.empty() || weekdays.empty()) return std::nullopt;
  auto local_now = local_datetime_from_unix(now);
  if (!local_now) return std::nullopt;
  const std::int64_t today = day_number_of(*local_now);

  std::vector<ClockTime> valid = parse_fixed_times(times);
  if (valid.empty()) return std::nullopt;
  // The loop below returns its first hit, so the times of a day must be tried in ascending order.
  std::sort(valid.begin(), valid.end());
  valid.erase(std::unique(valid.begin(), valid.end()), valid.end());

  // Eight days are tried, not seven: if today is the only chosen weekday and its time has passed,
  // the next hit is at d = 7.
  for (std::int64_t d = 0; d <= 7; ++d) {
    const std::int64_t day = today + d;
    const int weekday = weekday_of(day);
    if (std::find(weekdays.begin(), weekdays.end(), weekday) == weekdays.end()) continue;
    const CivilDate date = civil_from_days(day);
    for (ClockTime t : valid) {
      auto instant = resolve_local_time(day, t);
      if (!instant) continue;
      auto key = format_minute_key(date.year, date.month, date.day, t);
      if (!key) continue;
      // When now is exactly 08:00:00, the 08:00 instant still passes the test below; the key is
      // what moves the search past a time already handled.
      if (last_key && *last_key == *key) continue;
      if (*instant >= now) return instant;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> initial_next_fire(std::int64_t now, const TriggerConfig& trigger) {
  if (const auto* interval = std::get_if<IntervalTrigger>(&trigger)) {
    return minutes_from_now(now, interval->every_minutes);
  }
  if (const auto* countdown = std::get_if<CountdownTrigger>(&trigger)) {
    return minutes_from_now(now, countdown->duration_minutes);
  }
  const auto& fixed = std::get<FixedTimeTrigger>(trigger);
  // A new timer has no handled time to exclude, so a fixed time equal to now is due at once.
  return compute_next_fire(now, fixed.times, fixed.weekdays, std::nullopt);
}

void apply_away_time(TimerMap& timers, const TaskList& tasks, std::int64_t now, std::int64_t shift,
                     std::uint64_t away_secs, std::uint64_t threshold_secs) {
  for (const auto& task : tasks) {
    if (!task.enabled) continue;
    TaskTimerEntry* entry = find_timer_entry(timers, task.id);
    if (!entry) continue;

    if (const auto* interval = std::get_if<IntervalTrigger>(&task.trigger)) {
      // With a threshold of 300 and 900 seconds away, a plain interval restarts, while a snoozed
      // one keeps its postponement because 900 is below 1800.
      const bool short_absence =
          away_secs < threshold_secs || (away_secs < kSnoozedAwayLimitSecs && entry->snoozed);
      if (short_absence) {
        if (shift != 0 && entry->next_fire_ts) entry->next_fire_ts = saturating_add(*entry->next_fire_ts, shift);
      } else {
        entry->next_fire_ts = minutes_from_now(now, interval->every_minutes);
        entry->snoozed = false;
      }
    } else if (const auto* fixed = std::get_if<FixedTimeTrigger>(&task.trigger)) {
      if (!entry->next_fire_ts) continue;
      // A fire time of 1000 is left in place up to now = 1180 and moves on from 1181.
      if (!(now > saturating_add(*entry->next_fire_ts, kFixedTimeGraceSecs))) continue;
      // The key must be taken before next_fire_ts is overwritten. It excludes the missed minute
      // from the search and is then stored as the last one handled.
      std::optional<std::string> missed = minute_key(*entry->next_fire_ts);
      entry->next_fire_ts = compute_next_fire(now, fixed->times, fixed->weekdays, missed);
      entry->last_fixed_minute_key = std::move(missed);
      entry->snoozed = false;
    }
    // Countdowns run on through an absence.
  }
}

void apply_away_time(AppState& state, std::int64_t now, std::int64_t shift, std::uint64_t away_secs,
                     std::uint64_t threshold_secs) {
  apply_away_time(state.timers, state.tasks, now, shift, away_secs, threshold_secs);
}

bool update_timer_after_popup(TimerMap& timers, std::int64_t now, const ReminderTask& task) {
  if (const auto* interval = std::get_if<IntervalTrigger>(&task.trigger)) {
    // The new interval counts from now, not from the time the popup was due.
    const TaskTimerEntry restarted{minutes_from_now(now, interval->every_minutes), false, std::nullopt};
    insert_timer_entry(timers, task.id, restarted);
    return false;
  }
  if (std::holds_alternative<CountdownTrigger>(task.trigger)) {
    // Removal alone would not finish the countdown: while the task stays enabled,
    // sync_timers_with_tasks would arm it again.
    remove_timer_entry(timers, task.id);
    return true;
  }
  const auto& fixed = std::get<FixedTimeTrigger>(task.trigger);
  const TaskTimerEntry* entry = find_timer_entry(timers, task.id);
  // A fixed time that fell due while the popup was open still fires after it.
  if (entry && !entry->snoozed && entry->last_fixed_minute_key && entry->next_fire_ts && *entry->next_fire_ts <= now) {
    return false;
  }
  // A key already stored is kept, since a snooze or a long popup can put now in a later minute
  // than the fixed time; without one the current minute is used.
  std::optional<std::string> key =
      entry && entry->last_fixed_minute_key ? entry->last_fixed_minute_key : minute_key(now);
  auto next = compute_next_fire(now, fixed.times, fixed.weekdays, key);
  insert_timer_entry(timers, task.id, TaskTimerEntry{next, false, std::move(key)});
  return false;
}

bool update_timer_after_popup(AppState& state, std::int64_t now, const ReminderTask& task) {
  return update_timer_after_popup(state.timers, now, task);
}

void sync_timers_with_tasks(TimerMap& timers, std::int64_t now, const TaskList& tasks) {
  std::erase_if(timers, [&](const auto& item) {
    return std::none_of(tasks.begin(), tasks.end(), [&](const ReminderTask& t) { return t.id == item.first; });
  });
  for (const auto& task : tasks) {
    if (!task.enabled) {
      // Dropping the entry means that a task enabled again later starts with a fresh fire time,
      // not with what was left of the old one.
      remove_timer_entry(timers, task.id);
    } else if (!find_timer_entry(timers, task.id)) {
      insert_timer_entry(timers, task.id, TaskTimerEntry{initial_next_fire(now, task.trigger), false, std::nullopt});
    }
  }
}

void sync_timers_with_tasks(AppState& state, std::int64_t now, const TaskList& tasks) {
  sync_timers_with_tasks(state.timers, now, tasks);
}

}  // namespace mv
