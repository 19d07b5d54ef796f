// One scheduler tick over 100 enabled tasks, and building + encoding the
// dashboard's snapshot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "core/engine/scheduler_tick.h"
#include "core/engine/snapshot.h"

namespace {

// 10:00 UTC on 2026-03-09, a Monday: the first term is that day's midnight.
constexpr std::int64_t kNow = 1773014400 + 10 * 3600;

// The zone is set for the whole process, so that local time is UTC and kNow falls on the same date
// as the one history entry below.
mv::AppState hundred_tasks() {
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  mv::AppState st;
  st.settings = mv::default_settings();
  st.settings.language = "en";
  st.data_dir = "/nonexistent/morvanith-bench";
  for (int i = 0; i < 100; ++i) {
    mv::ReminderTask t;
    t.id = "custom-" + std::to_string(i);
    t.title = "Task " + std::to_string(i);
    t.enabled = true;
    t.sound = "drop";
    // Indices 0, 3 up to 99 give 34 fixed-time tasks; the other 66 get intervals from 21 (i = 1)
    // to 118 (i = 98).
    if (i % 3 == 0) {
      t.trigger = mv::FixedTimeTrigger{{"09:00", "13:30", "17:45"}, {1, 2, 3, 4, 5}};
    } else {
      t.trigger = mv::IntervalTrigger{static_cast<std::uint32_t>(20 + i), true};
    }
    if (i % 4 == 0) t.daily_goal = mv::QuotaGoal{8, "sets", 1, {1, 2}, true, true, std::nullopt};
    // Timer values run from 11:00:00 to 11:01:39, one second apart. The entry is keyed by t.id, so
    // it must be made before t is moved from.
    st.timers[t.id] = mv::TaskTimerEntry{kNow + 3600 + i, false, std::nullopt};
    st.tasks.push_back(std::move(t));
  }
  mv::DailyStats today;
  today.date = "2026-03-09";
  st.stats_history[today.date] = today;
  st.last_tick_at = kNow;
  return st;
}

void BM_TickHundredTasks(benchmark::State& s) {
  mv::AppState st = hundred_tasks();
  mv::TickInputs in;
  in.now = kNow;
  in.unbiased_secs = 1000;
  std::uint32_t counter = 1;  // never a multiple of 30: no file writes in the measurement
  for (auto _ : s) {
    in.now += 1;
    *in.unbiased_secs += 1;
    // One state serves all iterations, so the last tick is set again to one second before now,
    // whatever the previous call left there.
    st.last_tick_at = in.now - 1;
    auto out = mv::scheduler_tick_locked(st, in, counter, true, false);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_TickHundredTasks);

void BM_SnapshotAndJson(benchmark::State& s) {
  mv::AppState st = hundred_tasks();
  // Points into the map inside st, so st must outlive it; begin() is valid because hundred_tasks
  // stores one day.
  const mv::DailyStats* today = &st.stats_history.begin()->second;
  for (auto _ : s) {
    auto snap = mv::build_scheduler_snapshot(st, kNow, st.tasks, 5, "en", today);
    std::string json = mv::scheduler_snapshot_to_json(snap);
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_SnapshotAndJson);

}  // namespace
