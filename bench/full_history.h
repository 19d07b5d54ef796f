// A statistics history at its caps, shared by the benchmarks that read,
// write or send it: 400 dates, each with 24 hourly counts, 60 log items and a
// few ledger keys.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/base/clock.h"
#include "core/records/stats.h"

namespace mv::bench {

// The dates are the 400 days that end on the day of `now`.
inline StatsHistory full_history(std::int64_t now) {
  StatsHistory history;
  for (int i = 0; i < 400; ++i) {
    DailyStats& day = stats_day_entry(history, date_key_at(now - std::int64_t{i} * 86400));
    day.water_ml = 1800;
    day.completed_total = 60;
    day.eye_rest_count = 12;
    day.wrist_count = 8;
    day.kegel_count = 5;
    day.active_seconds_trained = 1260;
    day.hourly_counts.assign(24, 0);
    for (int h = 8; h < 20; ++h) day.hourly_counts[static_cast<std::size_t>(h)] = 5;
    for (int n = 0; n < 60; ++n) {
      char time[8];
      std::snprintf(time, sizeof time, "%02d:%02d", 8 + n / 5, (n * 11) % 60);
      const bool water = n % 3 == 0;
      day.logs.push_back(WorkoutLogItem{time, water ? ModuleKind::hydration : ModuleKind::eye_rest,
                                        water ? "饮水记录" : "Eye rest 20-20-20",
                                        water ? std::nullopt : std::optional<std::string>("远眺"),
                                        water ? 0u : 20u, water ? 200u : 0u});
    }
    day.progress_ledger = {
        {"hydration", {1800, 9, "19:40"}},
        {"kind:eye_rest", {12, 12, "19:20"}},
        {"kind:kegel", {5, 5, "17:05"}},
        {"builtin-wrist#unit:min", {16, 8, "18:30"}},
    };
  }
  return history;
}

}  // namespace mv::bench
