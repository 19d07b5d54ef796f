// Every statistics update reads, parses, serialises and writes the whole
// history, so its cost at the caps (400 dates, 60 log items a day) bounds
// how long a water log holds the state lock.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/json_read.h"
#include "core/stats.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// 400 dates, each at the caps: 24 hourly counts, 60 log items, a few ledger keys.
StatsHistory full_history() {
  StatsHistory history;
  for (int i = 0; i < 400; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", 2025 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);
    DailyStats& day = stats_day_entry(history, key);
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

class BenchDir {
 public:
  BenchDir() : path_(fs::temp_directory_path() / ("mv-stats-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_StatsSerialiseAndWrite(benchmark::State& state) {
  BenchDir dir;
  const StatsHistory history = full_history();
  for (auto _ : state) {
    Status st = save_stats(dir.path(), history);
    if (!st) state.SkipWithError(st.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(stats_path(dir.path()))));
}
BENCHMARK(BM_StatsSerialiseAndWrite)->Unit(benchmark::kMillisecond);

void BM_StatsReadAndParse(benchmark::State& state) {
  BenchDir dir;
  if (!save_stats(dir.path(), full_history())) state.SkipWithError("save failed");
  for (auto _ : state) {
    StatsHistory h = load_stats(dir.path());
    if (h.size() != 400) state.SkipWithError("history did not load");
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(stats_path(dir.path()))));
}
BENCHMARK(BM_StatsReadAndParse)->Unit(benchmark::kMillisecond);

// The two halves of the above without the file system, to tell where time goes.
void BM_StatsSerialiseOnly(benchmark::State& state) {
  const StatsHistory history = full_history();
  for (auto _ : state) benchmark::DoNotOptimize(json::to_json(history, json::Layout::Pretty));
}
BENCHMARK(BM_StatsSerialiseOnly)->Unit(benchmark::kMillisecond);

void BM_StatsParseOnly(benchmark::State& state) {
  const std::string text = json::to_json(full_history(), json::Layout::Pretty);
  for (auto _ : state) benchmark::DoNotOptimize(json::read_text<StatsHistory>(text));
}
BENCHMARK(BM_StatsParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mv
