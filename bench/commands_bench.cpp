// The dashboard reads the whole state after every "state-changed": the
// bootstrap read copies the settings and the task list under the lock, takes
// the history's day texts (written again only for days that changed) and
// writes them all as one compact JSON text after it.
// Measured at the caps: 400 full dates and 60 tasks.
#include <benchmark/benchmark.h>

#include "full_history.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/commands/bootstrap.h"
#include "core/engine/triggers.h"
#include "core/ports/presence.h"
#include "core/records/catalogue.h"

namespace mv {
namespace {

class QuietPresence final : public platform::Presence {
 public:
  PresenceReadings read(bool) override { return {}; }
};

// The fourteen built-ins and 46 custom tasks with goals and a picture each.
TaskList sixty_tasks() {
  TaskList tasks = builtin_catalogue();
  for (int i = 0; tasks.size() < 60; ++i) {
    ReminderTask t;
    t.id = "custom-" + std::to_string(10000000 + i);
    t.kind = ModuleKind::custom;
    t.title = "自定义训练 " + std::to_string(i);
    t.subtitle = "A routine of my own with a longer description";
    t.icon = "sparkle";
    t.enabled = i % 2 == 0;
    t.trigger = i % 3 == 0 ? TriggerConfig{FixedTimeTrigger{{"09:30", "14:00"}, {1, 2, 3, 4, 5}}}
                           : TriggerConfig{IntervalTrigger{30u + static_cast<std::uint32_t>(i), true}};
    t.sound = "chime";
    t.daily_goal = QuotaGoal{10, "次", 1, {1, 2, 5}, true, true, std::nullopt};
    MediaAsset picture;
    picture.id = "m" + std::to_string(i);
    picture.mime = "image/png";
    picture.local_rel_path = "user/0123456789abcdef0123.png";
    picture.sha256 = std::string(64, 'a');
    picture.size_bytes = 123456;
    t.custom_training = CustomTrainingSpec{TrainingMode::guided, {picture}, 3,
                                           {CustomTrainingPhase{"p1", "Hold", "Breathe out", 10, "hold", "m"}}};
    tasks.push_back(std::move(t));
  }
  return tasks;
}

struct BootstrapFixture {
  BootstrapFixture() {
    const std::int64_t now = unix_now();
    AppState st;
    st.settings = default_settings();
    st.tasks = sixty_tasks();
    st.stats_history = bench::full_history(now);
    sync_timers_with_tasks(st.timers, now, st.tasks);
    shared = std::make_unique<SharedAppState>(std::move(st));
  }
  App app() {
    App a;
    a.presence = &presence;
    return a;
  }
  std::unique_ptr<SharedAppState> shared;
  QuietPresence presence;
};

// The whole command: presence, the copy under the lock, the JSON text.
void BM_GetBootstrapDataEncoded(benchmark::State& bench) {
  BootstrapFixture f;
  std::size_t bytes = 0;
  for (auto _ : bench) {
    std::string text = serialize_bootstrap_data(get_bootstrap_data(f.app(), *f.shared));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  bench.counters["json_bytes"] = static_cast<double>(bytes);
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_GetBootstrapDataEncoded)->Unit(benchmark::kMillisecond);

// The usual read after a "state-changed": today's entry has a new log, the
// 399 past days are as they were.
void BM_GetBootstrapDataAfterTodayChanged(benchmark::State& bench) {
  BootstrapFixture f;
  const std::string today = date_key_at(unix_now());
  for (auto _ : bench) {
    {
      auto st = f.shared->lock();
      DailyStats& day = st->stats_history[today];
      day.water_ml += 1;
      day.logs.back().duration_secs += 1;
    }
    std::string text = serialize_bootstrap_data(get_bootstrap_data(f.app(), *f.shared));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_GetBootstrapDataAfterTodayChanged)->Unit(benchmark::kMillisecond);

// The first read after start: every day is written.
void BM_GetBootstrapDataFirstRead(benchmark::State& bench) {
  BootstrapFixture f;
  for (auto _ : bench) {
    f.shared->lock()->stats_json_cache.clear();
    std::string text = serialize_bootstrap_data(get_bootstrap_data(f.app(), *f.shared));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_GetBootstrapDataFirstRead)->Unit(benchmark::kMillisecond);

// Its two halves: how long the lock is held, and the writing after it.
void BM_BootstrapCopyUnderLock(benchmark::State& bench) {
  BootstrapFixture f;
  for (auto _ : bench) {
    BootstrapData data = get_bootstrap_data(f.app(), *f.shared);
    benchmark::DoNotOptimize(&data);
  }
}
BENCHMARK(BM_BootstrapCopyUnderLock)->Unit(benchmark::kMillisecond);

void BM_BootstrapWriteJson(benchmark::State& bench) {
  BootstrapFixture f;
  const BootstrapData data = get_bootstrap_data(f.app(), *f.shared);
  for (auto _ : bench) {
    std::string text = serialize_bootstrap_data(data);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_BootstrapWriteJson)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mv
