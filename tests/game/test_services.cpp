// The shared services on the real data file: the start-up flags, the room
// transition and the achievement toasts.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets.h"
#include "game_fixture.h"
#include "services/achievements.h"
#include "services/room_transition.h"

using namespace eng;
using namespace game;

namespace {

// Alphas of the transition rectangles drawn in the last frame.
std::vector<double> fade_alphas(const std::vector<DrawCmd>& draws) {
  // Keeps the filled black GUI rectangles with their corner at (-1, -1), the shape the transition
  // draws, so each live transition adds one alpha per frame, in draw order.
  std::vector<double> out;
  for (const auto& c : draws) {
    if (c.kind == DrawKind::rect && c.target == DrawTarget::gui && c.x == -1 && c.y == -1 && c.colour == 0 &&
        !c.outline)
      out.push_back(c.alpha);
  }
  return out;
}

}  // namespace

// Each flag must already exist as a false global, and story_stage as 0, when the game has only
// just started in the menu.
TEST(Globals, StartValuesExistBeforeTheFirstCreate) {
  auto g = scenario::start();
  for (const char* name : {"kitchen_secret_found", "origami_achiv", "toys_achiv", "horse_found", "done_salad",
                           "done_tree", "done_snowflake", "done_garland", "pause"}) {
    EXPECT_TRUE(variable_global_exists(name)) << name;
    EXPECT_FALSE(variable_global_get(name).truthy()) << name;
  }
  EXPECT_EQ(variable_global_get("story_stage").as_real(), 0);
  EXPECT_EQ(room(), rm_menu);
  EXPECT_EQ(global().volume, 1);
}

TEST(RoomTransition, FadesThroughBlackOverSixtyFramesAndChangesRoomAtThirty) {
  auto g = scenario::start();
  room_transition(rm_hub, 1, 60);
  for (int frame = 1; frame <= 61; ++frame) {
    g->step();
    auto a = fade_alphas(g->draws());
    ASSERT_EQ(a.size(), 1u) << "frame " << frame;
    // Alpha climbs 1/30 per frame to 1 at frame 30, then falls back: frame 15 gives 0.5, frame 45
    // gives 1 - 15/30 = 0.5, and frame 61 clamps -1/30 to 0. The room changes on frame 30 itself;
    // on frame 61 the rectangle is still drawn once, at alpha 0, yet the object no longer exists
    // after that step.
    double expected = frame <= 30 ? frame / 30.0 : std::max(0.0, 1 - (frame - 30) / 30.0);
    EXPECT_NEAR(a[0], expected, 1e-9) << "frame " << frame;
    EXPECT_EQ(room(), frame < 30 ? rm_menu : rm_hub) << "frame " << frame;
    EXPECT_EQ(instance_exists<obj_room_transition>(), frame <= 60) << "frame " << frame;
  }
  g->step();
  EXPECT_TRUE(fade_alphas(g->draws()).empty());
  EXPECT_EQ(rt().draw_state().circle_precision, 64);
}

TEST(RoomTransition, TwoCallsMakeTwoIndependentFades) {
  auto g = scenario::start();
  room_transition(rm_intro, 1, 60);
  // The first fade starts 10 steps before the second, so it reaches frame 30 and changes the room
  // after 30 steps; the second reaches its own frame 30 ten steps later. At 70 steps the first has
  // ended while the second, at frame 60, still exists; by 80 both are gone.
  g->step(10);
  room_transition(rm_hub, 1, 60);
  g->step();
  EXPECT_EQ(fade_alphas(g->draws()).size(), 2u);
  g->step(19);  // the first reaches its half point
  EXPECT_EQ(room(), rm_intro);
  g->step(10);  // and the second
  EXPECT_EQ(room(), rm_hub);
  g->step(30);
  EXPECT_EQ(instance_number<obj_room_transition>(), 1);
  g->step(10);
  EXPECT_EQ(instance_number<obj_room_transition>(), 0);
}

TEST(RoomTransition, FollowsTheGuiSizeAndLeavesTheDrawStateAsItFoundIt) {
  auto g = scenario::start();  // the menu's GUI is 960 x 540
  room_transition(rm_intro, 1, 60);
  g->step();
  auto rect = std::find_if(g->draws().begin(), g->draws().end(),
                           [](const DrawCmd& c) { return c.kind == DrawKind::rect && c.x == -1; });
  ASSERT_NE(rect, g->draws().end());
  // The rectangle runs from -1 to one past the GUI size on each axis, 961 x 541 for 960 x 540, and
  // follows the new size once the intro has set it.
  EXPECT_EQ(rect->x2, 961);
  EXPECT_EQ(rect->y2, 541);
  g->step(31);  // the intro sets 640 x 360
  rect = std::find_if(g->draws().begin(), g->draws().end(),
                      [](const DrawCmd& c) { return c.kind == DrawKind::rect && c.x == -1; });
  ASSERT_NE(rect, g->draws().end());
  EXPECT_EQ(rect->x2, 641);
  EXPECT_EQ(rect->y2, 361);
  // Whatever draws after it in the frame sees the colour, alpha and filtering from before.
  draw_set_colour(4235519);
  draw_set_alpha(0.5);
  gpu_set_tex_filter(true);
  auto* t = find<obj_room_transition>();
  ASSERT_NE(t, nullptr);
  t->draw_gui_end();
  EXPECT_EQ(draw_get_colour(), 4235519);
  EXPECT_EQ(draw_get_alpha(), 0.5);
  EXPECT_TRUE(gpu_get_tex_filter());
}

TEST(RoomTransition, KeepsFadingWhilePaused) {
  auto g = scenario::start_in(rm_hub);
  // pause is set before the fade starts; the fade still changes room after 30 steps and ends
  // within 61.
  global().pause = true;
  room_transition(rm_game_1, 1, 60);
  g->step(30);
  EXPECT_EQ(room(), rm_game_1);
  g->step(31);
  EXPECT_FALSE(instance_exists<obj_room_transition>());
}

// --- achievements

namespace {
// First sprite draw of the toast panel in the list, or nullptr when no toast was drawn.
const DrawCmd* toast_panel(const std::vector<DrawCmd>& d) {
  for (const auto& c : d) {
    if (c.kind == DrawKind::sprite && c.sprite == spr_toast_panel.index) return &c;
  }
  return nullptr;
}
}  // namespace

TEST(Achievements, AToastEntersHoldsAndFadesIn186Steps) {
  auto g = scenario::start();
  auto& ach = the<obj_achiv_controller>();
  std::size_t before = rt().audio_log().size();
  ach.unlock_achievement("Лошадка", spr_ach_horse);
  EXPECT_EQ(scenario::sounds_played(rt(), before), std::vector<int>{snd_achievement.index});
  ASSERT_EQ(ach.ach_queue.size(), 1u);
  const achiv_toast& t = ach.ach_queue[0];
  real panel = sprite_get_width(spr_toast_panel);
  EXPECT_EQ(t.offset_x, 960);
  // The toast starts at the right edge, x 960, and heads for a target one panel width at scale 2.5
  // plus 100 pixels left of it.
  EXPECT_EQ(t.target_x, 960 - panel * 2.5 - 100);

  g->step(20);
  EXPECT_EQ(ach.ach_queue[0].alpha, 1);
  EXPECT_EQ(ach.ach_queue[0].state, "enter");
  g->step(11);  // 31 steps of entering
  EXPECT_EQ(ach.ach_queue[0].state, "hold");
  real stop = ach.ach_queue[0].offset_x;
  // Entering closes 15% of the remaining gap each step, so after 31 steps the gap left is (960 -
  // target)·0.85^31; the hold keeps that offset.
  EXPECT_NEAR(double(stop - ach.ach_queue[0].target_x), (960 - double(ach.ach_queue[0].target_x)) * std::pow(0.85, 31),
              1e-6);
  // 31 steps entering and 121 holding, then the fade; the toast is still queued after 185 steps
  // and leaves the queue on the 186th.
  g->step(121);
  EXPECT_EQ(ach.ach_queue[0].state, "fade_out");
  EXPECT_EQ(ach.ach_queue[0].offset_x, stop);
  g->step(33);
  EXPECT_EQ(ach.ach_queue.size(), 1u);
  g->step();  // the 186th step
  EXPECT_TRUE(ach.ach_queue.empty());
}

TEST(Achievements, TheToastIsDrawnAtMidHeightWithItsIconAndTitle) {
  auto g = scenario::start();
  auto& ach = the<obj_achiv_controller>();
  ach.unlock_achievement("Тыгыдык", spr_ach_toys);
  g->step(40);
  const DrawCmd* panel = toast_panel(g->draws());
  ASSERT_NE(panel, nullptr);
  // 270 is half of the 540-high GUI; the title sits 82 and the icon 50 pixels right of the panel's
  // x, the icon 10 below it.
  EXPECT_EQ(panel->y, 270);
  EXPECT_EQ(panel->xscale, 2.5);
  EXPECT_EQ(panel->target, DrawTarget::gui);
  const DrawCmd* title = scenario::text_drawn(g->draws(), "Тыгыдык");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, panel->x + 82);
  EXPECT_EQ(title->colour, 4235519);
  EXPECT_EQ(title->valign, fa_middle);
  bool icon = false;
  for (const auto& c : g->draws()) {
    if (c.kind == DrawKind::sprite && c.sprite == spr_ach_toys.index) {
      icon = true;
      EXPECT_EQ(c.x, panel->x + 50);
      EXPECT_EQ(c.y, 280);
    }
  }
  EXPECT_TRUE(icon);
  EXPECT_EQ(draw_get_alpha(), 1);
}

TEST(Achievements, TwoUnlocksInOneStepPlayTwiceAndShowOneAfterTheOther) {
  auto g = scenario::start();
  auto& ach = the<obj_achiv_controller>();
  std::size_t before = rt().audio_log().size();
  ach.unlock_achievement("Лошадка", spr_ach_horse);
  ach.unlock_achievement("Лошадка", spr_ach_horse);  // the same title twice shows twice
  EXPECT_EQ(scenario::count_of(scenario::sounds_played(rt(), before), snd_achievement.index), 2);
  // Only the front toast advances: after 185 steps the second still has timer 0 and its start
  // offset, and once the first leaves it starts from alpha 0 and needs its own 186 steps.
  g->step(185);
  ASSERT_EQ(ach.ach_queue.size(), 2u);
  EXPECT_EQ(ach.ach_queue[1].timer, 0);  // waiting with its start values
  EXPECT_EQ(ach.ach_queue[1].offset_x, 960);
  g->step();
  ASSERT_EQ(ach.ach_queue.size(), 1u);
  EXPECT_EQ(ach.ach_queue[0].alpha, 0);
  g->step(186);
  EXPECT_TRUE(ach.ach_queue.empty());
}

TEST(Achievements, KeepsItsStartPositionsFromTheGuiItWasUnlockedUnder) {
  auto g = scenario::start();
  auto& ach = the<obj_achiv_controller>();
  ach.unlock_achievement("GameJam", spr_ach_jam);  // unlocked at width 960
  // target_x is fixed at unlock from the 960 width, while the panel's y comes from the GUI height
  // at each draw, 360 for 720.
  real target = ach.ach_queue[0].target_x;
  display_set_gui_size(1280, 720);
  g->step(5);
  EXPECT_EQ(ach.ach_queue[0].target_x, target);
  EXPECT_EQ(toast_panel(g->draws())->y, 360);  // drawn at the new mid-height
}

TEST(Achievements, ToastsMoveWhilePausedAndAreInvisibleBeforeTheirFirstStep) {
  auto g = scenario::start_in(rm_hub);
  global().pause = true;
  auto& ach = the<obj_achiv_controller>();
  ach.unlock_achievement("Оригами", spr_ach_origami);
  // Drawn before its first Step: at alpha 0 at the right edge.
  rt().draw_state() = DrawState{};
  ach.draw_gui();
  const DrawCmd* p = toast_panel(g->backend().draws());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->alpha, 0);
  EXPECT_EQ(p->x, 960);
  g->step(186);
  EXPECT_TRUE(ach.ach_queue.empty());
}
