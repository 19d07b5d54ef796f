// Per-day statistics ("stats.json"): counters per module kind, hourly counts,
// the day's last 60 log items and the progress ledger, for at most 400 dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_read.h"
#include "core/records/json_store.h"
#include "core/records/module_kind.h"
#include "core/records/task.h"
#include "core/records/timer_entry.h"

namespace mv {

struct WorkoutLogItem {
  std::string time;  // local "%H:%M"
  ModuleKind kind = ModuleKind::custom;
  std::string title;
  std::optional<std::string> mode_name;
  std::uint32_t duration_secs = 0;
  std::uint32_t water_ml = 0;
  bool operator==(const WorkoutLogItem&) const = default;
};

struct LedgerEntry {
  std::uint32_t value = 0;     // summed amounts (quota goals)
  std::uint32_t checkins = 0;  // number of logs (paced goals)
  std::optional<std::string> last_logged_at;
  bool operator==(const LedgerEntry&) const = default;
};

struct DailyStats {
  std::string date;
  std::uint32_t water_ml = 0;
  std::uint32_t completed_total = 0;
  std::uint32_t eye_rest_count = 0;
  std::uint32_t cervical_count = 0;
  std::uint32_t wrist_count = 0;
  std::uint32_t upper_back_count = 0;
  std::uint32_t standing_count = 0;
  std::uint32_t kegel_count = 0;
  std::uint32_t calf_raise_count = 0;
  std::uint32_t breathing_count = 0;
  std::uint32_t micro_check_count = 0;
  std::uint32_t chair_squat_count = 0;
  std::uint32_t hip_flexor_count = 0;
  std::uint32_t thoracic_rotation_count = 0;
  std::uint32_t ankle_pump_count = 0;
  std::uint32_t custom_count = 0;
  std::uint32_t active_seconds_trained = 0;
  std::vector<std::uint32_t> hourly_counts;
  std::vector<WorkoutLogItem> logs;
  std::map<std::string, LedgerEntry> progress_ledger;
  bool operator==(const DailyStats&) const = default;
};

// Local date "%Y-%m-%d" -> that day's statistics, ascending by key.
using StatsHistory = std::map<std::string, DailyStats>;

inline constexpr std::size_t kMaxStatsDates = 400;
inline constexpr std::size_t kMaxDayLogs = 60;
inline constexpr std::size_t kHoursPerDay = 24;
inline constexpr std::uint32_t kLedgerMax = 0xFFFFFFFFu;

// The day's counter of a module kind; null for hydration, which counts in
// water_ml instead.
std::uint32_t* kind_counter(DailyStats& day, ModuleKind kind);
const std::uint32_t* kind_counter(const DailyStats& day, ModuleKind kind);

fs::path stats_path(const fs::path& data_dir);

// The history on disk, read day by day: a day that fails to read is left out
// and the others kept. A missing or unreadable file, or one that is not a
// JSON object of days, is an empty history. A file with anything wrong is
// kept aside before a save may replace it (store_guard.h).
StatsHistory load_stats(const fs::path& data_dir);
Status save_stats(const fs::path& data_dir, const StatsHistory& history);

// That day's entry, created all-zero with `date` = key when absent.
DailyStats& stats_day_entry(StatsHistory& history, const std::string& date_key);

// Adds `amount` to the key's value and one check-in, both saturating.
void add_ledger_progress(DailyStats& day, const std::string& key, std::uint32_t amount, const std::string& time_text);

// Pads hourly_counts to 24, counts the hour (when below 24) and appends the
// item, keeping the last 60.
void record_workout_log(DailyStats& day, std::uint32_t hour, WorkoutLogItem item);

// One recording caller's change to today's statistics. The counters are
// plain 32-bit additions (they wrap); the ledger saturates.
struct StatsChange {
  std::uint32_t water_ml = 0;               // added to water_ml
  std::uint32_t completed = 0;              // added to completed_total
  std::optional<ModuleKind> counted_kind;   // that kind's counter + 1 (hydration has none)
  std::uint32_t trained_secs = 0;           // added to active_seconds_trained
  std::optional<std::string> ledger_key;    // none: no ledger progress
  std::uint32_t ledger_amount = 0;
  WorkoutLogItem log;                       // its `time` is set from the clock
};

// "stats.json" as this process last wrote it. While the file still carries
// this stamp it holds exactly the history in memory, so an update takes that
// history as its basis instead of reading the file again (a full history
// takes a tenth of a second to parse); any other writer changes the stamp.
struct StatsFileStamp {
  std::optional<FileStamp> saved;
};

// The one statistics update, run with the AppState lock held and given that
// state's data folder and in-memory history. The file is the basis of the
// change; only a missing file counts as an empty history, while an
// unreadable or invalid one (kept aside as "stats.json.invalid") leaves the
// in-memory history as the basis, so one bad byte cannot wipe the past.
// On success `history` becomes the saved history and today's entry is
// returned; on failure `history` is untouched and the save's error returned.
// With `known`, the file's state after the last update is kept there and an
// unchanged file is not read again.
Result<DailyStats> update_today_stats(const fs::path& data_dir, StatsHistory& history, std::int64_t now,
                                      const StatsChange& change, StatsFileStamp* known = nullptr);

// Restarts, for a full period from now, the interval timers of the enabled
// tasks whose goal counts under `ledger_key` and resets on logging.
void reset_interval_timers_for_ledger(TimerMap& timers, std::int64_t now, const TaskList& tasks,
                                      const std::string& ledger_key);

// Compact JSON of one day, the form the page receives.
std::string serialize_daily_stats(const DailyStats& day);

namespace json {
template <> struct Codec<WorkoutLogItem> { static WorkoutLogItem read(const Value&); static void write(Writer&, const WorkoutLogItem&); };
template <> struct Codec<LedgerEntry> { static LedgerEntry read(const Value&); static void write(Writer&, const LedgerEntry&); };
template <> struct Codec<DailyStats> { static DailyStats read(const Value&); static void write(Writer&, const DailyStats&); };
}  // namespace json

}  // namespace mv
