// Headless steps per second at the busiest moment of each room, held there
// for as long as the benchmark runs, and the time of one whole playthrough
// by the scripted player. (The kitchen's is in bench_kitchen.cpp.)
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

#include "players.h"
#include "services/achievements.h"
#include "services/achievements_sheet.h"

namespace {

using namespace eng;
using namespace game;

// With its sounds: the mixing is part of every step.
std::shared_ptr<const DataFile> bench_data() { return scenario::data(); }

std::unique_ptr<HeadlessGame> game_in(Room r) {
  HeadlessOptions opt;
  opt.record_audio = false;
  auto g = std::make_unique<HeadlessGame>(bench_data(), game::objects(), opt);
  g->start(game::start);
  if (room() != r) {
    room_goto(r);
    g->step();
  }
  return g;
}

// Steps the game once per iteration; `keep` runs before each step and holds
// the moment (moves the cursor, tops up what the room uses up).
void run(benchmark::State& state, HeadlessGame& g, const std::function<void(std::int64_t)>& keep) {
  std::int64_t k = 0;
  for (auto _ : state) {
    keep(k++);
    g.step();
  }
  if (g.ended()) state.SkipWithError("the game ended");
  state.counters["steps_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The title menu with the cursor going from control to control, every one a
// hover and a sound.
void BM_MenuSteps(benchmark::State& state) {
  auto g = game_in(rm_menu);
  g->step(2);
  auto& m = the<obj_menu_controller>();
  const double spots[][2] = {{m.gui_w / 8, m.buttons[0].y}, {50, m.volume_y}, {220, m.volume_y}, {600, 300}};
  run(state, *g, [&](std::int64_t k) {
    const auto& s = spots[k % 4];
    g->mouse_gui(s[0], s[1]);
  });
}
BENCHMARK(BM_MenuSteps)->Unit(benchmark::kMicrosecond);

// The intro's last caption typing over all three pictures.
void BM_IntroSteps(benchmark::State& state) {
  auto g = game_in(rm_intro);
  auto& in = the<obj_intro_controller>();
  while (in.current_phase < 3) {
    for (int k = 0; k < 600 && !in.text_complete; ++k) g->step();
    g->click();
    g->step(2);
  }
  run(state, *g, [&](std::int64_t) {
    if (in.text_complete) {  // type it again
      in.text_progress = 0;
      in.text_timer = 0;
      in.text_complete = false;
    }
  });
}
BENCHMARK(BM_IntroSteps)->Unit(benchmark::kMicrosecond);

// The attic in play: the sheet open, a toast sliding, the cursor going from
// keepsake to keepsake, each lit and typing its words.
void BM_AtticSteps(benchmark::State& state) {
  auto g = game_in(rm_hub);
  play::hub_listen(*g);
  play::click_on(*g, the<obj_paper>());
  g->step(2);
  std::vector<std::pair<double, double>> keepsakes;
  with<obj_Memory_Item>([&](obj_Memory_Item& m) {
    if (auto p = play::point_on(m)) keepsakes.push_back(*p);
  });
  auto& toasts = the<obj_achiv_controller>();
  run(state, *g, [&](std::int64_t k) {
    if (k % 20 == 0) {
      const auto& p = keepsakes[std::size_t(k / 20) % keepsakes.size()];
      g->mouse_room(p.first, p.second);
    }
    if (toasts.ach_queue.empty()) toasts.unlock_achievement("Лошадка", spr_ach_horse);
  });
  state.counters["sheet_open"] = the<obj_paper>().is_open;
}
BENCHMARK(BM_AtticSteps)->Unit(benchmark::kMicrosecond);

// The tree hung with all nineteen toys, a twentieth swinging on the cursor,
// and a cat always on its way.
void BM_TreeSteps(benchmark::State& state) {
  auto g = game_in(rm_game_1);
  display_set_gui_size(960, 540);
  play::TreePlayer player(*g);
  auto& tree = the<obj_tree>();
  const auto& spots = player.branch_spots();
  auto top_up = [&] {
    for (std::size_t s = 0; s < spots.size() && instance_number<obj_toy_placed>() < 19; ++s) {
      bool clear = true;
      with<obj_toy_placed>([&](obj_toy_placed& t) {
        clear &= point_distance(t.tree_offset_x + tree.tree_x, t.tree_offset_y + tree.y, spots[s].x, spots[s].y) >= 32;
      });
      if (!clear) continue;
      auto* t = instance_create_layer<obj_toy_placed>(spots[s].x, spots[s].y, "Instances_1");
      t->sprite_index = spr_toys;
      t->image_index = int(s % 19);
      t->tree_offset_x = spots[s].x - tree.tree_x;
      t->tree_offset_y = spots[s].y - tree.y;
    }
  };
  top_up();
  g->mouse_room(120, 150);
  g->press();  // held throughout: the toy stays on the cursor
  g->step();
  auto* held = instance_create_layer<obj_toy_held>(120, 150, "Instances_1");
  held->toy_frame = 5;
  held->image_index = 5;
  the<obj_tree_game_controller>().holding_toy = true;
  the<obj_tree_game_controller>().toys_placed = 1;
  run(state, *g, [&](std::int64_t k) {
    g->mouse_room(120 + 60 * std::cos(k * 0.05), 150 + 30 * std::sin(k * 0.05));
    if (!instance_exists<obj_cat>()) spawn_cat();
    if (k % 30 == 0) top_up();
  });
  state.counters["toys_hung"] = instance_number<obj_toy_placed>();
}
BENCHMARK(BM_TreeSteps)->Unit(benchmark::kMicrosecond);

// The teacher's words typing, the countdown running, the paper on the desk.
void BM_LessonSteps(benchmark::State& state) {
  auto g = game_in(rm_game_2);
  auto& c = the<obj_origami_controller>();
  run(state, *g, [&](std::int64_t) {
    if (c.text_complete) {  // type it again
      c.text_progress = 0;
      c.text_timer = 0;
      c.text_complete = false;
    }
  });
}
BENCHMARK(BM_LessonSteps)->Unit(benchmark::kMicrosecond);

// The last ring, 22 bulbs, tangled, with one bulb dragged round in circles:
// while the button is held every step tests the wires again.
void BM_GarlandSteps(benchmark::State& state) {
  auto g = game_in(rm_game_3);
  auto& c = the<obj_controller_garland>();
  c.current_level = 7;
  c.GenerateLevel(7);
  play::until(*g, [&] { return c.game_state == "playing"; }, 900, "the last ring");
  for (int i = 0; i < int(c.bulbs_list.size()); ++i) {
    Instance* b = instance_get(c.bulbs_list[std::size_t(i)]);
    double a = 2 * pi * (i * 9 % 22) / 22;  // a star: nearly every wire crosses
    b->x = 320 + 140 * std::cos(a);
    b->y = 180 + 140 * std::sin(a);
  }
  obj_Bulb& dragged = play::bulb(0);
  double px = 0, py = 0;
  if (!play::grab_point(dragged, px, py)) {
    state.SkipWithError("no point to grab the bulb by");
    return;
  }
  g->mouse_room(px, py);
  g->press();
  g->step();
  if (!dragged.dragging) {
    state.SkipWithError("the bulb was not grabbed");
    return;
  }
  run(state, *g, [&](std::int64_t k) { g->mouse_room(px + 40 * std::cos(k * 0.1), py + 40 * std::sin(k * 0.1)); });
  state.counters["bulbs"] = double(c.bulbs_list.size());
  state.counters["still_playing"] = c.game_state == "playing";
}
BENCHMARK(BM_GarlandSteps)->Unit(benchmark::kMicrosecond);

// The outro's third picture with the spoken lines rising and fading, the
// lines coming round again so the moment lasts.
void BM_OutroSteps(benchmark::State& state) {
  auto g = game_in(rm_outro);
  auto& o = the<obj_outro_controller>();
  play::until(*g, [&] { return o.state == "show_frame_2" && o.phrase_objects.size() >= 3; }, 2000, "three lines");
  run(state, *g, [&](std::int64_t) {
    if (o.current_phrase_index >= 4) o.current_phrase_index = 0;
  });
  state.counters["lines"] = double(o.phrase_objects.size());
}
BENCHMARK(BM_OutroSteps)->Unit(benchmark::kMicrosecond);

// One whole playthrough, from a new game at the title menu to its end.
void BM_Playthrough(benchmark::State& state) {
  std::int64_t frames = 0;
  for (auto _ : state) {
    HeadlessOptions opt;
    opt.record_audio = false;
    HeadlessGame g(bench_data(), game::objects(), opt);
    g.start(game::start);
    try {
      play::whole_game(g);
    } catch (const play::Stuck& e) {
      state.SkipWithError(e.what());
      return;
    }
    frames = g.runtime().frame_number();
  }
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_Playthrough)->Unit(benchmark::kMillisecond);

}  // namespace
