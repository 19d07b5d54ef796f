// Every statistics update reads, parses, serialises and writes the whole
// history, so its cost at the caps (400 dates, 60 log items a day) bounds
// how long a water log holds the state lock.
#include <benchmark/benchmark.h>

#include "full_history.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/base/clock.h"
#include "core/base/json_read.h"
#include "core/records/stats.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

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
  const StatsHistory history = bench::full_history(unix_now());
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
  if (!save_stats(dir.path(), bench::full_history(unix_now()))) state.SkipWithError("save failed");
  for (auto _ : state) {
    StatsHistory h = load_stats(dir.path());
    if (h.size() != 400) state.SkipWithError("history did not load");
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(stats_path(dir.path()))));
}
BENCHMARK(BM_StatsReadAndParse)->Unit(benchmark::kMillisecond);

// One water log at the caps, as the command runs it: with the file as the
// last update left it (`known`, the usual case) or written by someone else
// since, so that it must be read again.
void BM_StatsUpdate(benchmark::State& state) {
  const bool known = state.range(0) != 0;
  BenchDir dir;
  const std::int64_t now = unix_now();
  StatsHistory history = bench::full_history(now);
  if (!save_stats(dir.path(), history)) state.SkipWithError("save failed");
  StatsFileStamp stamp;
  StatsChange change;
  change.water_ml = 150;
  change.log = WorkoutLogItem{"", ModuleKind::hydration, "Water", std::nullopt, 0, 150};
  for (auto _ : state) {
    if (!known) stamp.saved.reset();
    auto today = update_today_stats(dir.path(), history, now, change, &stamp);
    if (!today) state.SkipWithError(today.error().c_str());
  }
}
BENCHMARK(BM_StatsUpdate)->Arg(1)->Arg(0)->ArgName("file_unchanged")->Unit(benchmark::kMillisecond);

// The two halves of the above without the file system, to tell where time goes.
void BM_StatsSerialiseOnly(benchmark::State& state) {
  const StatsHistory history = bench::full_history(unix_now());
  for (auto _ : state) benchmark::DoNotOptimize(json::to_json(history, json::Layout::Pretty));
}
BENCHMARK(BM_StatsSerialiseOnly)->Unit(benchmark::kMillisecond);

void BM_StatsParseOnly(benchmark::State& state) {
  const std::string text = json::to_json(bench::full_history(unix_now()), json::Layout::Pretty);
  for (auto _ : state) benchmark::DoNotOptimize(json::read_text<StatsHistory>(text));
}
BENCHMARK(BM_StatsParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mv
