// Per-day statistics ("stats.json"): counters per module kind, hourly counts,
// the day's last 60 log items and the progress ledger, for at most 400 dates.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.h"
#include "core/json_store.h"
#include "core/module_kind.h"
#include "core/task.h"
#include "core/timer_entry.h"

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

inline StatsHistory clone_stats_history(const StatsHistory& h) { return h; }

namespace json {
template <> struct Codec<WorkoutLogItem> { static WorkoutLogItem read(const Value&); static void write(Writer&, const WorkoutLogItem&); };
template <> struct Codec<LedgerEntry> { static LedgerEntry read(const Value&); static void write(Writer&, const LedgerEntry&); };
template <> struct Codec<DailyStats> { static DailyStats read(const Value&); static void write(Writer&, const DailyStats&); };
}  // namespace json

}  // namespace mv
