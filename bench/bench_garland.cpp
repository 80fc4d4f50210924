// The garland's crossing pass over the largest ring, 22 wires, on the real
// data file: a tangled ring as the player first meets it, and a star whose
// wires nearly all reach the segment test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "assets.h"
#include "game.h"
#include "minigames/garland/garland.h"
#include "platform/backend/headless/headless.h"
#include "platform/data.h"

namespace {

using namespace eng;

std::unique_ptr<HeadlessGame> garland_level_7() {
  static auto data = load_data(GAME_DATA_DIR, LoadOptions{false});
  HeadlessOptions opt;
  opt.record_audio = false;
  auto g = std::make_unique<HeadlessGame>(data, game::objects(), opt);
  g->start(game::start);
  room_goto(game::rm_game_3);
  g->step();
  auto& c = the<game::obj_controller_garland>();
  c.current_level = 7;
  c.GenerateLevel(7);
  return g;
}

void run(benchmark::State& state, bool star) {
  auto g = garland_level_7();
  auto& c = the<game::obj_controller_garland>();
  const int n = int(c.bulbs_list.size());
  for (int i = 0; i < n; ++i) {
    Instance* b = instance_get(c.bulbs_list[std::size_t(i)]);
    if (star) {
      // Each wire jumps nearly across a circle.
      double a = 2 * pi * (i * 9 % n) / n;
      b->x = 320 + 140 * std::cos(a);
      b->y = 180 + 140 * std::sin(a);
    } else {
      b->x = irandom_range(32, 608);
      b->y = irandom_range(32, 328);
    }
  }
  int tested = 0;
  bool crossing = false;
  for (auto _ : state) {
    crossing = c.find_crossings(&tested);
    benchmark::DoNotOptimize(crossing);
  }
  state.counters["wires"] = double(n);
  state.counters["pairs_tested"] = double(tested);
  state.counters["crossing"] = crossing ? 1 : 0;
}

void BM_GarlandCrossingPass22Tangled(benchmark::State& state) { run(state, false); }
void BM_GarlandCrossingPass22Star(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_GarlandCrossingPass22Tangled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GarlandCrossingPass22Star)->Unit(benchmark::kMicrosecond);

}  // namespace
