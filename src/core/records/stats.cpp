/*
 * Keeps the per-day statistics and applies each logged activity to them. An update takes the file
 * as its basis, changes today's entry in a working copy, trims old days, saves, and only then
 * replaces the caller's history, so a failed save leaves that history untouched. Reading is
 * tolerant by day, and the codecs at the end define the JSON form. Separately, logging towards a
 * ledger key can restart the interval timers of the tasks that share it.
 */
#include "core/records/stats.h"

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

#include "core/base/clock.h"
#include "core/base/trim.h"
#include "core/records/goals.h"

namespace mv {

namespace {

// Compares b with the room left instead of testing the sum, which could already have wrapped: with
// a two below kLedgerMax and b at 5, 5 > 2 gives kLedgerMax.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return b > kLedgerMax - a ? kLedgerMax : a + b;
}

// Guards the upper end only, which is enough for its use here: the timer code adds a period of at
// least 60 seconds.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
  return a + b;
}

// Shared by the const and non-const accessors.
template <typename Day>
auto counter_of(Day& day, ModuleKind kind) -> decltype(&day.custom_count) {
  switch (kind) {
    // Hydration has no counter of its own; its amount goes into water_ml.
    case ModuleKind::hydration: return nullptr;
    case ModuleKind::eye_rest: return &day.eye_rest_count;
    case ModuleKind::cervical: return &day.cervical_count;
    case ModuleKind::wrist: return &day.wrist_count;
    case ModuleKind::upper_back: return &day.upper_back_count;
    case ModuleKind::standing: return &day.standing_count;
    case ModuleKind::kegel: return &day.kegel_count;
    case ModuleKind::calf_raise: return &day.calf_raise_count;
    case ModuleKind::breathing: return &day.breathing_count;
    case ModuleKind::micro_check: return &day.micro_check_count;
    case ModuleKind::chair_squat: return &day.chair_squat_count;
    case ModuleKind::hip_flexor: return &day.hip_flexor_count;
    case ModuleKind::thoracic_rotation: return &day.thoracic_rotation_count;
    case ModuleKind::ankle_pump: return &day.ankle_pump_count;
    case ModuleKind::custom: return &day.custom_count;
  }
  return nullptr;
}

}  // namespace

// Null for hydration, so callers must test the pointer before counting.
std::uint32_t* kind_counter(DailyStats& day, ModuleKind kind) { return counter_of(day, kind); }
const std::uint32_t* kind_counter(const DailyStats& day, ModuleKind kind) { return counter_of(day, kind); }

fs::path stats_path(const fs::path& data_dir) { return data_dir / "stats.json"; }

namespace {

// Day by day: a day that fails to read costs that day, not the history. The
// file still counts as invalid, so its bytes are kept aside; `value` holds the
// days that did read.
Loaded<StatsHistory> read_history(const fs::path& data_dir) {
  const fs::path path = stats_path(data_dir);
  StoreText file = read_store_file(path);
  if (file.state != StoreState::Ok) {
    note_store_read(path, file.state, file.problem, nullptr);
    // No value at all, unlike the return at the end, which carries a history even when the state
    // is Invalid.
    return {file.state, std::nullopt, file.problem};
  }
  StatsHistory history;
  std::string problem;
  auto doc = json::parse_strict(file.text);
  if (!doc) {
    problem = doc.error();
  } else if (!doc->is_object()) {
    // The document is known not to be an object; this read is made only to get the codec's own
    // error text.
    problem = json::read_value<StatsHistory>(*doc).error();
  } else {
    for (const auto& [key, value] : doc->as_object()) {
      auto day = json::read_value<DailyStats>(value);
      if (day) {
        history.insert_or_assign(key, std::move(day).value());
      } else if (problem.empty()) {
        // Only the first failing day is reported; later ones are dropped just the same.
        problem = "the day \"" + key + "\": " + day.error();
      }
    }
  }
  // One bad day is enough to make the whole file Invalid, although the days that did read are
  // returned with it.
  const StoreState state = problem.empty() ? StoreState::Ok : StoreState::Invalid;
  note_store_read(path, state, problem, &file.text);
  return {state, std::move(history), problem};
}

}  // namespace

// Gives the readable days even from an invalid file, and an empty history when the file is missing
// or yields no text. The caller can't tell these cases apart.
StatsHistory load_stats(const fs::path& data_dir) {
  auto loaded = read_history(data_dir);
  return loaded.value ? std::move(*loaded.value) : StatsHistory{};
}

Status save_stats(const fs::path& data_dir, const StatsHistory& history) {
  return save_store(stats_path(data_dir), history);
}

DailyStats& stats_day_entry(StatsHistory& history, const std::string& date_key) {
  auto [it, inserted] = history.try_emplace(date_key);
  // The date is set only on a new entry; a day already present keeps the date it has.
  if (inserted) it->second.date = date_key;
  return it->second;
}

void add_ledger_progress(DailyStats& day, const std::string& key, std::uint32_t amount, const std::string& time_text) {
  // The first use of a key creates its entry, starting from the LedgerEntry defaults.
  LedgerEntry& entry = day.progress_ledger[key];
  entry.value = saturating_add(entry.value, amount);
  // One check-in per call, whatever the amount: logging 250 and then 300 adds 550 to the value and
  // 2 to the check-ins.
  entry.checkins = saturating_add(entry.checkins, 1u);
  entry.last_logged_at = time_text;
}

void record_workout_log(DailyStats& day, std::uint32_t hour, WorkoutLogItem item) {
  // A longer list read from the file is left as it is.
  if (day.hourly_counts.size() < kHoursPerDay) day.hourly_counts.resize(kHoursPerDay, 0);
  // An hour outside the day is not counted, but its item is still logged below.
  if (hour < kHoursPerDay) day.hourly_counts[hour] += 1u;
  day.logs.push_back(std::move(item));
  if (day.logs.size() > kMaxDayLogs) {
    // Drops from the front, so the newest kMaxDayLogs items stay in the order they were added.
    day.logs.erase(day.logs.begin(), day.logs.end() - static_cast<std::ptrdiff_t>(kMaxDayLogs));
  }
}

// Applies one change to today's entry and returns that day as saved. On an error the caller's
// history is as it was. A null known means that the file is read every time.
Result<DailyStats> update_today_stats(const fs::path& data_dir, StatsHistory& history, std::int64_t now,
                                      const StatsChange& change, StatsFileStamp* known) {
  auto local = local_datetime_from_unix(now);
  if (!local) return make_error("the local time of " + std::to_string(now) + " is out of range");
  const std::string date_key = format_datetime(*local, "%Y-%m-%d");
  const std::string time_text = format_datetime(*local, "%H:%M");
  const auto hour = static_cast<std::uint32_t>(local_hour(*local));

  // The file is the basis of every change. Only a file that is really
  // absent means "no history yet"; one that cannot be read or parsed falls
  // back to what this process last saved (read_history has kept its bytes
  // aside, and the save refuses to replace one that cannot be read).
  StatsHistory next;
  const fs::path path = stats_path(data_dir);
  // A stamp must be held and must equal the file's present one; otherwise the file may have
  // changed since the last update and is read again.
  if (known && known->saved && known->saved == file_stamp(path)) {
    next = history;  // the file is still what the last update wrote
  } else {
    auto loaded = read_history(data_dir);
    if (loaded.state == StoreState::Ok) {
      next = std::move(*loaded.value);
    } else if (loaded.state != StoreState::Missing) {
      // The days that could be read from an invalid file are not used here; the history in memory
      // takes their place. A missing file matches neither branch and leaves next empty, so
      // deleting the file really does start over.
      next = history;
    }
  }
  // Cleared before the work and set again only after a successful save, so a failure in between
  // forces the next update to read the file.
  if (known) known->saved.reset();

  DailyStats& today = stats_day_entry(next, date_key);
  today.water_ml += change.water_ml;
  today.completed_total += change.completed;
  if (change.counted_kind) {
    // For hydration the pointer is null, and the activity shows only in the totals, the ledger and
    // the log.
    if (std::uint32_t* counter = kind_counter(today, *change.counted_kind)) *counter += 1u;
  }
  today.active_seconds_trained += change.trained_secs;
  if (change.ledger_key) add_ledger_progress(today, *change.ledger_key, change.ledger_amount, time_text);
  WorkoutLogItem item = change.log;
  // Replaces whatever time the caller put in the item, so the log and the ledger entry carry the
  // same minute.
  item.time = time_text;
  record_workout_log(today, hour, std::move(item));
  // Copied now because today refers into next, which the trimming below may shrink and which is
  // moved away after the save.
  DailyStats result = today;

  while (next.size() > kMaxStatsDates) next.erase(next.begin());

  Status saved = save_stats(data_dir, next);
  if (!saved) return make_error(saved.error());
  // Must follow the save: memory may only take over what the file already holds.
  history = std::move(next);
  if (known) known->saved = file_stamp(path);
  return result;
}

void reset_interval_timers_for_ledger(TimerMap& timers, std::int64_t now, const TaskList& tasks,
                                      const std::string& ledger_key) {
  // A blank key stands for no ledger, so no timer is touched.
  if (trim_white_space(ledger_key).empty()) return;
  for (const ReminderTask& task : tasks) {
    if (!task.enabled) continue;
    const auto* interval = std::get_if<IntervalTrigger>(&task.trigger);
    if (!interval) continue;
    if (task.daily_goal) {
      // Both the goal's kind and its flag are resolved by the generic lambda, so each goal type
      // must have reset_timer_on_log. A task without a daily goal skips this test and is reset
      // whenever its key matches.
      const bool resets = std::visit([](const auto& g) { return g.reset_timer_on_log; }, *task.daily_goal);
      if (!resets) continue;
    }
    if (goal_ledger_key(task) != ledger_key) continue;
    // An interval of 0 counts as one minute, so the timer can't fall due at once. Widening before
    // the multiplication keeps large minute counts from overflowing 32 bits.
    const std::int64_t period = std::int64_t{std::max<std::uint32_t>(interval->every_minutes, 1)} * 60;
    // The new period runs from now, not from the old due time: at now = 1000 with 45 minutes, it
    // ends at 1000 + 2700 = 3700.
    insert_timer_entry(timers, task.id, TaskTimerEntry{saturating_add(now, period), false, std::nullopt});
  }
}

std::string serialize_daily_stats(const DailyStats& day) { return json::to_json(day); }

namespace json {

namespace {

constexpr std::array<std::string_view, 6> kLogFields = {"time",      "kind",          "title",
                                                        "mode_name", "duration_secs", "water_ml"};
constexpr std::array<std::string_view, 3> kLedgerFields = {"value", "checkins", "last_logged_at"};
constexpr std::array<std::string_view, 21> kDayFields = {
    "date",              "water_ml",          "completed_total",  "eye_rest_count",
    "cervical_count",    "wrist_count",       "upper_back_count", "standing_count",
    "kegel_count",       "calf_raise_count",  "breathing_count",  "micro_check_count",
    "chair_squat_count", "hip_flexor_count",  "thoracic_rotation_count", "ankle_pump_count",
    "custom_count",      "active_seconds_trained", "hourly_counts", "logs",
    "progress_ledger"};

// The unsigned counters, named by kDayFields[1] to kDayFields[17].
constexpr std::array<std::uint32_t DailyStats::*, 17> kDayCounters = {
    &DailyStats::water_ml,          &DailyStats::completed_total,    &DailyStats::eye_rest_count,
    &DailyStats::cervical_count,    &DailyStats::wrist_count,        &DailyStats::upper_back_count,
    &DailyStats::standing_count,    &DailyStats::kegel_count,        &DailyStats::calf_raise_count,
    &DailyStats::breathing_count,   &DailyStats::micro_check_count,  &DailyStats::chair_squat_count,
    &DailyStats::hip_flexor_count,  &DailyStats::thoracic_rotation_count, &DailyStats::ankle_pump_count,
    &DailyStats::custom_count,      &DailyStats::active_seconds_trained};

}  // namespace

// Every member except mode_name is required; the ledger and day codecs below use defaults instead.
WorkoutLogItem Codec<WorkoutLogItem>::read(const Value& v) {
  Fields f(v, kLogFields, "struct WorkoutLogItem");
  WorkoutLogItem item;
  item.time = f.required<std::string>("time");
  item.kind = f.required<ModuleKind>("kind");
  item.title = f.required<std::string>("title");
  item.mode_name = f.optional<std::string>("mode_name");
  item.duration_secs = f.required<std::uint32_t>("duration_secs");
  item.water_ml = f.required<std::uint32_t>("water_ml");
  return item;
}

void Codec<WorkoutLogItem>::write(Writer& w, const WorkoutLogItem& item) {
  w.begin_object();
  w.key("time"); w.string(item.time);
  w.key("kind"); Codec<ModuleKind>::write(w, item.kind);
  w.key("title"); w.string(item.title);
  // The key is written even when there is no mode name, unlike last_logged_at in a ledger entry,
  // which is left out.
  w.key("mode_name"); Codec<std::optional<std::string>>::write(w, item.mode_name);
  w.key("duration_secs"); w.unsigned_integer(item.duration_secs);
  w.key("water_ml"); w.unsigned_integer(item.water_ml);
  w.end_object();
}

LedgerEntry Codec<LedgerEntry>::read(const Value& v) {
  Fields f(v, kLedgerFields, "struct LedgerEntry");
  LedgerEntry e;
  e.value = f.with_default<std::uint32_t>("value", 0);
  e.checkins = f.with_default<std::uint32_t>("checkins", 0);
  e.last_logged_at = f.optional<std::string>("last_logged_at");
  return e;
}

void Codec<LedgerEntry>::write(Writer& w, const LedgerEntry& e) {
  w.begin_object();
  w.key("value"); w.unsigned_integer(e.value);
  w.key("checkins"); w.unsigned_integer(e.checkins);
  if (e.last_logged_at) {
    w.key("last_logged_at");
    w.string(*e.last_logged_at);
  }
  w.end_object();
}

DailyStats Codec<DailyStats>::read(const Value& v) {
  Fields f(v, kDayFields, "struct DailyStats");
  DailyStats d;
  // An absent date reads as empty and is not filled in from the day's key in the history.
  d.date = f.with_default<std::string>("date", "");
  for (std::size_t i = 0; i < kDayCounters.size(); ++i) {
    // The + 1 steps over "date" at index 0: i = 0 pairs water_ml with kDayFields[1], and i = 16
    // pairs active_seconds_trained with kDayFields[17]. A counter out of step in either table
    // would be stored under another one's name.
    d.*kDayCounters[i] = f.with_default<std::uint32_t>(kDayFields[i + 1], 0);
  }
  d.hourly_counts = f.with_default<std::vector<std::uint32_t>>("hourly_counts", {});
  d.logs = f.with_default<std::vector<WorkoutLogItem>>("logs", {});
  d.progress_ledger = f.with_default<std::map<std::string, LedgerEntry>>("progress_ledger", {});
  return d;
}

void Codec<DailyStats>::write(Writer& w, const DailyStats& d) {
  w.begin_object();
  w.key("date"); w.string(d.date);
  // Uses the same pairing as the read, so a new counter has to be added at the matching place in
  // both tables, and their sizes raised.
  for (std::size_t i = 0; i < kDayCounters.size(); ++i) {
    w.key(kDayFields[i + 1]);
    w.unsigned_integer(d.*kDayCounters[i]);
  }
  w.key("hourly_counts"); Codec<std::vector<std::uint32_t>>::write(w, d.hourly_counts);
  w.key("logs"); Codec<std::vector<WorkoutLogItem>>::write(w, d.logs);
  w.key("progress_ledger"); Codec<std::map<std::string, LedgerEntry>>::write(w, d.progress_ledger);
  w.end_object();
}

}  // namespace json

}  // namespace mv
