// What starting costs before the first frame: loading the game's data file
// (checked, nothing drawn or decoded), and what loading leaves for later: a
// sprite's masks when first asked for, a sound opened for playing.
#include <benchmark/benchmark.h>

#include "platform/data.h"

namespace {

using namespace eng;

void BM_LoadGameData(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_data(GAME_DATA_DIR));
}
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

// Every mask of every sprite, as if the game asked for all of them at once.
void BM_AllMasksOfTheGame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto data = load_data(GAME_DATA_DIR);
    state.ResumeTiming();
    for (const auto& s : data->sprites) {
      if (s) s->masks.prepare();
    }
  }
}
BENCHMARK(BM_AllMasksOfTheGame)->Unit(benchmark::kMillisecond);

}  // namespace
