// Headless steps per second for a room of 100 instances that each draw a
// sprite and a short text and read the mouse every step.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/backend/headless/headless.h"
#include "platform/data.h"
#include "platform/platform.h"

namespace {

using namespace eng;

struct Busy : Instance {
  real seen = 0;
  void step() override { seen = mouse_x() + mouse_y(); }
  void draw() override {
    draw_self();
    draw_set_halign(fa_center);
    draw_text(x, y - 20, "Ёлка " + string(seen));
  }
};
struct Idle : Instance {
  bool apply_setting(std::string_view, const Value&) override { return true; }
};

void BM_HeadlessSteps(benchmark::State& state) {
  static auto data = load_data(FIXTURE_DIR);
  ObjectRegistry reg;
  reg.add<Busy>("obj_probe");
  reg.add<Idle>("obj_keeper");
  reg.add<Idle>("obj_setting");
  HeadlessOptions opt;
  opt.record_audio = false;
  HeadlessGame game(data, reg, opt);
  game.start();
  for (int k = 0; k < 98; ++k) instance_create_layer<Busy>(k * 3, 20 + k, "Instances");
  game.mouse_room(100, 80);
  for (auto _ : state) game.step();
  state.counters["steps_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["instances"] = double(instance_number<Busy>());
}
BENCHMARK(BM_HeadlessSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
