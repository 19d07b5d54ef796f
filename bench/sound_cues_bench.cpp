// Rendering a sound runs on the caller's thread (the scheduler worker or the
// main thread) every time one plays; the bowl is the longest recipe.
#include <benchmark/benchmark.h>

#include "core/engine/sound_cues.h"

namespace {

void render(benchmark::State& state, const mv::SoundRecipe& recipe) {
  for (auto _ : state) {
    auto wav = mv::synthesize_cue_wav(recipe.partials, recipe.total_secs, 0.72f);
    benchmark::DoNotOptimize(wav.data());
  }
}

void BM_SynthesizeBowl(benchmark::State& state) { render(state, *mv::named_sound_recipe("bowl")); }
void BM_SynthesizeDrop(benchmark::State& state) { render(state, *mv::named_sound_recipe("drop")); }
void BM_SynthesizeCompleteCue(benchmark::State& state) { render(state, mv::phase_cue_recipe("complete")); }

BENCHMARK(BM_SynthesizeBowl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesizeDrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesizeCompleteCue)->Unit(benchmark::kMillisecond);

}  // namespace
