// SHA-256 alone over a 50 MiB video in the 64 KiB pieces of an import by
// path: the share of an import that the engine decides.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/base/sha256.h"
#include "sha256_engines.h"

namespace mv {
namespace {

constexpr std::size_t kVideoBytes = 50u * 1024 * 1024;
constexpr std::size_t kPiece = 65536;

const std::string& video() {
  static const std::string bytes = [] {
    std::string s(kVideoBytes, '\0');
    std::mt19937_64 rng(7);
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  }();
  return bytes;
}

void BM_Sha256_50MiB(benchmark::State& state) {
  const bench::BenchEngine& engine = bench::kBenchEngines[static_cast<std::size_t>(state.range(0))];
  const std::string_view bytes = video();
  for (auto _ : state) {
    Sha256 hash(engine.factory);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) hash.update(bytes.substr(at, kPiece));
    benchmark::DoNotOptimize(hash.finish());
  }
  state.SetLabel(engine.name);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVideoBytes));
}
BENCHMARK(BM_Sha256_50MiB)->Apply(bench::per_engine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mv
