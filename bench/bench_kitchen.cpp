// Headless steps per second in the kitchen: all 63 pieces of food in place,
// the fridge open and the cursor moving over a different piece every step,
// so every piece queries the point and one of them types its label.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assets.h"
#include "game.h"
#include "minigames/kitchen/ingredients.h"
#include "platform/backend/headless/headless.h"
#include "platform/data.h"
#include "platform/platform.h"

namespace {

using namespace eng;

void BM_KitchenSteps(benchmark::State& state) {
  static auto data = load_data(GAME_DATA_DIR, LoadOptions{false});
  HeadlessOptions opt;
  opt.record_audio = false;
  HeadlessGame game(data, game::objects(), opt);
  game.start(game::start);
  room_goto(game::rm_game_4);
  game.step();
  // Open the fridge through its handle, so the food inside shows too.
  game.click_room(220, 80);
  game.step(2);

  std::vector<std::pair<double, double>> spots;
  with<game::obj_Ingredient>([&](game::obj_Ingredient& i) {
    double l, t, r, b;
    rt().instance_bounds(i, l, t, r, b);
    spots.push_back({(l + r) / 2, (t + b) / 2});
  });
  std::size_t k = 0;
  for (auto _ : state) {
    game.mouse_room(spots[k].first, spots[k].second);
    k = (k + 1) % spots.size();
    game.step();
  }
  state.counters["steps_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pieces"] = double(instance_number<game::obj_Ingredient>());
}
BENCHMARK(BM_KitchenSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
