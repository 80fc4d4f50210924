// A storm of random input in every room: mouse moves (often onto the room's
// own instances), clicks, drags, the arrow keys, Esc and Space, 100,000 steps
// in all, from a fixed seed. Whatever the storm leaves behind, each room must
// still answer a scripted player afterwards: the attic types and opens a
// memory, a memory can be won, the menu and the intro lead on, the outro ends
// the game. Run under AddressSanitizer and UndefinedBehaviorSanitizer in CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "players.h"

using namespace eng;
using namespace game;

namespace {

// CI plays one fixed storm of 100,000 steps over the eight rooms;
// SUNDRIK_MONKEY_SEED=n and SUNDRIK_MONKEY_STEPS=n (per room) play others,
// for a hunt by hand.
std::uint32_t seed_base() {
  const char* s = std::getenv("SUNDRIK_MONKEY_SEED");
  return s ? std::uint32_t(std::strtoul(s, nullptr, 10)) : 20261231u;
}

int storm_steps() {
  const char* s = std::getenv("SUNDRIK_MONKEY_STEPS");
  return s ? std::atoi(s) : 100000 / 8;
}

class Monkey {
 public:
  explicit Monkey(std::uint32_t seed) : rng_(seed) {}

  // One step of random input. The game may be a new one since the last step.
  void act(HeadlessGame& g) {
    if (&g != g_) held_ = false;
    g_ = &g;
    // Now and then a still spell, so what waits for a quiet moment (the
    // intro's last second, a cat, a fade) gets its turn too.
    if (quiet_ > 0) {
      --quiet_;
      g_->step();
      return;
    }
    if (pick(250) == 0) quiet_ = 30 + pick(150);
    const int r = pick(100);
    if (r < 35) {
      move();
    } else if (r < 50) {
      move();
      g_->click();
    } else if (r < 57) {
      if (held_) g_->release();
      else g_->press();
      held_ = !held_;
    } else if (r < 75) {
      // One arrow, or now and then several at once.
      const int n = pick(6) == 0 ? 2 + pick(3) : 1;
      for (int k = 0; k < n; ++k) g_->tap_key(vk_left + pick(4));
    } else if (r < 79) {
      g_->tap_key(vk_escape);
    } else if (r < 83) {
      g_->tap_key(vk_space);
    }
    g_->step();
  }

  void let_go() {
    if (held_ && g_) g_->release();
    held_ = false;
  }

 private:
  int pick(int n) { return int(rng_() % std::uint32_t(n)); }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

  // Anywhere in the room and a little past its edges, or onto one of its instances.
  void move() {
    const auto& all = rt().instance_order();
    if (!all.empty() && pick(3) == 0) {
      const Instance* i = all[std::size_t(pick(int(all.size())))];
      if (!i->destroyed()) {
        g_->mouse_room(i->x + uniform(-12, 12), i->y + uniform(-12, 12));
        return;
      }
    }
    const double w = room_width(), h = room_height();
    g_->mouse_room(uniform(-0.05 * w, 1.05 * w), uniform(-0.05 * h, 1.05 * h));
  }

  HeadlessGame* g_ = nullptr;
  std::mt19937 rng_;
  bool held_ = false;
  int quiet_ = 0;
};

struct Storm {
  Room room;
  const char* name;
};

// Back to `r` after the storm or the script took the game elsewhere: a fade
// under way ends first; a game that ended starts again.
void return_to(std::unique_ptr<HeadlessGame>& g, Room r, int& returns, int& restarts) {
  if (g->ended()) {
    g = scenario::start_in(r);
    ++restarts;
    return;
  }
  if (room() == r) return;
  for (int k = 0; k < 120 && instance_exists<obj_room_transition>() && !g->ended(); ++k) g->step();
  if (g->ended()) {
    g = scenario::start_in(r);
    ++restarts;
    return;
  }
  if (room() != r) {
    room_goto(r);
    g->step();
    ++returns;
  }
}

// The attic answers: it types what it has to say, the keepsakes light up
// and one of them opens its memory.
void attic_answers(HeadlessGame& g) {
  auto& hub = play::hub();
  if (hub.state == "transition") {
    // A keepsake was chosen in the storm: its memory types, a click opens it.
    const Room target = hub.target_room;
    play::hub_text_typed(g);
    g.click();
    play::settle_in(g, target, 200);
    return;
  }
  play::hub_listen(g);
  auto& toys = play::keepsake_for(rm_game_1);
  play::hover(g, toys);
  g.step(3);
  EXPECT_GT(toys.highlight_amount, 0);
  EXPECT_EQ(play::hub_text_typed(g), "Взглянув на... " + toys.my_text);
  play::click_on(g, toys);
  g.step(2);
  play::hub_text_typed(g);
  g.click();
  play::settle_in(g, rm_game_1, 200);
}

class MonkeyStorm : public ::testing::TestWithParam<Storm> {};

}  // namespace

TEST_P(MonkeyStorm, LeavesTheRoomAnsweringItsScriptedPlayer) {
  const Storm s = GetParam();
  auto g = scenario::start_in(s.room);
  Monkey monkey(seed_base() + std::uint32_t(s.room.index));
  int returns = 0, restarts = 0;
  for (int k = 0, n = storm_steps(); k < n; ++k) {
    return_to(g, s.room, returns, restarts);
    monkey.act(*g);
  }
  monkey.let_go();
  g->step();
  return_to(g, s.room, returns, restarts);
  RecordProperty("returns", returns);
  RecordProperty("restarts", restarts);
  ASSERT_EQ(room(), s.room);

  // The scripted player takes over.
  play::unpause(*g);
  Globals& f = global();
  if (s.room == rm_menu) {
    play::menu_start(*g);
  } else if (s.room == rm_intro) {
    play::intro_through(*g);
  } else if (s.room == rm_hub) {
    attic_answers(*g);
  } else if (s.room == rm_game_1) {
    f.done_tree = false;
    play::TreePlayer(*g).finish();
    EXPECT_TRUE(f.done_tree);
    EXPECT_EQ(f.story_stage, 1);
  } else if (s.room == rm_game_2) {
    f.done_snowflake = false;
    play::play_lesson(*g);
    EXPECT_TRUE(f.done_snowflake);
    EXPECT_EQ(f.story_stage, 2);
  } else if (s.room == rm_game_3) {
    f.done_garland = false;
    play::play_garland(*g);
    EXPECT_TRUE(f.done_garland);
    EXPECT_EQ(f.story_stage, 3);
  } else if (s.room == rm_game_4) {
    f.done_salad = false;
    play::play_kitchen(*g);
    EXPECT_TRUE(f.done_salad);
    EXPECT_EQ(f.story_stage, 4);
  } else if (s.room == rm_outro) {
    play::watch_outro(*g);
  }
  EXPECT_FALSE(f.pause);
}

INSTANTIATE_TEST_SUITE_P(EveryRoom, MonkeyStorm,
                         ::testing::Values(Storm{rm_menu, "Menu"}, Storm{rm_intro, "Intro"}, Storm{rm_hub, "Attic"},
                                           Storm{rm_game_1, "Tree"}, Storm{rm_game_2, "Lesson"},
                                           Storm{rm_game_3, "Garland"}, Storm{rm_game_4, "Kitchen"},
                                           Storm{rm_outro, "Outro"}),
                         [](const ::testing::TestParamInfo<Storm>& i) { return std::string(i.param.name); });
