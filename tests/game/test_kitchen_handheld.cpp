// The handheld console in the kitchen and its three-lane car game on the
// real data file: opening and closing, the countdown, steering, cars, crashes.
#include <gtest/gtest.h>

#include <set>

#include "assets.h"
#include "kitchen_fixture.h"
#include "minigames/kitchen/handheld.h"

using namespace eng;
using namespace game;
using namespace kitchen_test;
using scenario::count_of;
using scenario::sounds_played;

namespace {

// The kitchen's single console; it stays in the room, and only its visibility changes while the
// game is open.
obj_kitchen_tetris& console() { return the<obj_kitchen_tetris>(); }
// Null when no game exists, so the tests use it to tell whether the handheld is open.
obj_tetris* handheld() { return find<obj_tetris>(); }

// Clicks the console; the game exists once this returns (30 steps after the click's).
void open_handheld(HeadlessGame& g) {
  // The click's own step sets the console's alarm 0 to 30, and the game appears when that alarm
  // runs out, so 1 + 30 = 31 steps are needed.
  hover(g, console());
  g.click();
  g.step(31);
  ASSERT_NE(handheld(), nullptr);
  // Moves the GUI pointer off the console to the point that later clicks use to close the game.
  g.mouse_gui(1270, 560);
}

// Opens the game and runs its countdown to the end: play starts.
obj_tetris& playing(HeadlessGame& g) {
  open_handheld(g);
  // Capped at 400 steps so a countdown that never finishes fails the checks below instead of
  // hanging.
  for (int k = 0; k < 400 && !handheld()->countdown_done; ++k) g.step();
  EXPECT_TRUE(handheld()->game_running);
  return *handheld();
}

// A car after this step's move at `y` in `lane`; the speed is 3, so a step moves 0.3.
void put_car(obj_tetris& t, int lane, double y_after, bool scores = true) {
  // Stored 0.3 higher because the next step moves every car by speed / 10 before the crash and
  // exit checks. Lane 1 gives x 9, matching player_x = lane * 9. For example, put_car(t, 1, 24)
  // stores 23.7, which reaches 24.0 in that step.
  ds_list_add(t.enemies, tetris_enemy{lane * 9.0, y_after - 0.3, scores});
}

}  // namespace

TEST(Handheld, TheConsoleHidesAndTheGameComesThirtyStepsLaterAtTheTopCentre) {
  auto g = kitchen();
  hover(*g, console());
  g->click();
  g->step();
  EXPECT_FALSE(console().visible);
  // Alarm 0 counts the thirty steps until the game is created.
  EXPECT_EQ(console().alarms[0], 30);
  // A click on the hidden console changes nothing.
  g->step(4);
  g->click();
  g->step();
  // Five steps have passed since the alarm was set, so 30 has become 25, and the second click did
  // not restart it.
  EXPECT_EQ(console().alarms[0], 25);
  g->mouse_gui(1270, 560);
  // Brings the alarm to 1; the game is created in the following step.
  g->step(24);
  EXPECT_EQ(handheld(), nullptr);
  g->step();
  obj_tetris* t = handheld();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 160);
  EXPECT_EQ(t->y, 0);
  EXPECT_EQ(t->layer_name(), "Instances");
  EXPECT_FALSE(t->countdown_done);
  // The player starts in the middle lane, lane 1, so x is 1 * 9.
  EXPECT_EQ(t->player_x, 9);
  EXPECT_EQ(t->player_y, 32);
  EXPECT_EQ(ds_list_size(t->enemies), 0);
}

TEST(Handheld, AClickInTheStepTheGameIsCreatedClosesItAtOnce) {
  auto g = kitchen();
  hover(*g, console());
  g->click();
  g->step(30);
  // The alarm fires in the next step, which also handles this click, so the new game closes at
  // once and the console shows again.
  EXPECT_EQ(console().alarms[0], 1);
  g->click_gui(1270, 560);
  g->step();
  EXPECT_EQ(console().alarms[0], -1);
  EXPECT_EQ(handheld(), nullptr);
  EXPECT_TRUE(console().visible);
}

TEST(Handheld, TheCountdownsLastStepDoesNothingElseThenPlayStarts) {
  auto g = kitchen();
  open_handheld(*g);
  obj_tetris& t = *handheld();
  EXPECT_EQ(t.sprite_index, spr_handheld_game);
  EXPECT_EQ(t.image_number(), 4);
  while (double(t.image_index) + 1.0 / 64 < 2.9999) g->step();
  EXPECT_FALSE(t.countdown_done);
  g->tap_key(vk_left);
  g->step();
  EXPECT_TRUE(t.countdown_done);
  EXPECT_TRUE(t.game_running);
  EXPECT_EQ(t.image_speed, 0);
  EXPECT_EQ(double(t.image_index), 3.0);  // exactly the plain screen, drawn whole
  // A key tapped in the step the countdown ends is ignored, and no distance is covered in that
  // step.
  EXPECT_EQ(t.player_pos, 1);             // the key was not read
  EXPECT_EQ(t.dist_since_last_spawn, 0);
  g->tap_key(vk_left);
  g->step();
  EXPECT_EQ(t.player_pos, 0);
  EXPECT_EQ(t.player_x, 0);
  // At speed 3 each step covers 0.3 of distance.
  EXPECT_NEAR(t.dist_since_last_spawn, 0.3, 1e-9);
  g->step(100);
  EXPECT_EQ(t.image_index, 3);
}

TEST(Handheld, LeftIsAppliedBeforeRightAndTheCarStaysOnTheRoad) {
  auto g = kitchen();
  obj_tetris& t = playing(*g);
  struct Case {
    int from;
    bool left, right;
    int to;
  };
  // Left is applied before right and the lane is clamped to 0..2. From 0, left stays at 0 and then
  // right gives 1. From 2, left gives 1 and then right gives 2 again. From 1, left gives 0 and
  // right returns to 1.
  const Case cases[] = {{0, true, true, 1}, {2, true, true, 2}, {1, true, true, 1}, {0, true, false, 0},
                        {2, false, true, 2}, {1, false, true, 2}, {1, true, false, 0}};
  for (const Case& c : cases) {
    t.player_pos = c.from;
    if (c.left) g->tap_key(vk_left);
    if (c.right) g->tap_key(vk_right);
    g->step();
    EXPECT_EQ(t.player_pos, c.to) << c.from << c.left << c.right;
    EXPECT_EQ(t.player_x, c.to * 9);
    // Lets the keys come up so the next tap counts as a new press.
    g->step();  // the keys come up
    // Swapping in a fresh list drops any cars that spawned, so none can crash into the player
    // between cases.
    ds_list_create<tetris_enemy>().swap(t.enemies);
  }
}

TEST(Handheld, ACarInThePlayersLaneCrashesBetweenTwentyFourAndThirtyFour) {
  struct Case {
    double y;
    int lane;
    bool crash;
  };
  // The player stays in lane 1, so a crash happens only for y in [24, 34] in that lane.
  const Case cases[] = {{23.9, 1, false}, {24, 1, true}, {30, 1, true}, {34, 1, true},
                        {34.1, 1, false}, {30, 0, false}, {30, 2, false}};
  for (const Case& c : cases) {
    // A new kitchen for each case, since a crash starts the kitchen over.
    auto g = kitchen_at_choice();
    cook(*g, "olivier");
    obj_tetris& t = playing(*g);
    // With zero distance, no wave spawns during the checked step.
    t.dist_since_last_spawn = 0;
    put_car(t, c.lane, c.y);
    g->step();
    if (c.crash) {
      // The kitchen starts over in that very step: nothing of it is drawn.
      EXPECT_FALSE(g->backend().drew_last_frame()) << c.y;
      EXPECT_EQ(handheld(), nullptr) << c.y;
      EXPECT_EQ(manager().state, "intro") << c.y;
      EXPECT_TRUE(console().visible);
      EXPECT_EQ(instance_number<obj_Ingredient>(), 63);
    } else {
      ASSERT_NE(handheld(), nullptr) << c.y;
      EXPECT_TRUE(handheld()->game_running) << c.y;
      EXPECT_EQ(manager().state, "cooking");
    }
  }
}

TEST(Handheld, CarsMoveLastToFirstSoTwoLeavingTogetherBothCount) {
  auto g = kitchen();
  obj_tetris& t = playing(*g);
  t.player_pos = 0;
  // The player is in lane 0, so the lane 1 and lane 2 cars pass without a crash.
  put_car(t, 1, 46.1);
  put_car(t, 2, 46.1);
  // Both cars at 46.1 score, and the speed rises by 0.05 for each: 3 + 2 * 0.05 = 3.1. The car at
  // 46.05 leaves too but adds nothing.
  put_car(t, 1, 46.05, false);  // the second car of a wave never scores
  put_car(t, 2, 10);
  g->tap_key(vk_left);
  g->step();
  EXPECT_EQ(t.score_lines, 2);
  EXPECT_NEAR(t.enemy_speed, 3.1, 1e-9);
  ASSERT_EQ(ds_list_size(t.enemies), 1);
  EXPECT_NEAR(ds_list_find_value(t.enemies, 0).y, 10, 1e-9);
  // A car exactly at the bottom edge has not left yet.
  put_car(t, 2, 46);
  // Resets the speed to 3 so the move is 0.3 and the car lands exactly on 46.
  t.enemy_speed = 3;
  g->step();
  EXPECT_EQ(ds_list_size(t.enemies), 2);
}

TEST(Handheld, SpeedGrowsByFiveHundredthsAWaveUpToNine) {
  auto g = kitchen();
  obj_tetris& t = playing(*g);
  t.player_pos = 0;
  // 8.98 + 0.05 = 9.03, which is capped at 9. The car at y 46 leaves in each step because any move
  // takes it past 46.
  t.enemy_speed = 8.98;
  ds_list_add(t.enemies, tetris_enemy{18, 46, true});
  g->step();
  EXPECT_EQ(double(t.enemy_speed), 9.0);
  ds_list_add(t.enemies, tetris_enemy{18, 46, true});
  g->step();
  EXPECT_EQ(double(t.enemy_speed), 9.0);
}

TEST(Handheld, WavesComeEveryTwentyFourOfDistanceWithOneLaneAlwaysFree) {
  auto g = kitchen();
  obj_tetris& t = playing(*g);
  int singles = 0, pairs = 0;
  std::set<int> lanes;
  for (int wave = 0; wave < 60; ++wave) {
    // Lane 5 is off the road, so no car can hit the player.
    t.player_pos = 5;  // off the road, so nothing crashes
    ds_list_create<tetris_enemy>().swap(t.enemies);
    // 23.8 + 0.3 = 24.1 reaches the spawn distance of 24. The distance is then reset to 0 rather
    // than carried over as 0.1.
    t.dist_since_last_spawn = 23.8;
    t.enemy_speed = 3;
    g->step();
    EXPECT_EQ(t.dist_since_last_spawn, 0);  // the excess is dropped
    int n = ds_list_size(t.enemies);
    ASSERT_TRUE(n == 1 || n == 2);
    const tetris_enemy& first = ds_list_find_value(t.enemies, 0);
    EXPECT_TRUE(first.score_giver);
    EXPECT_EQ(first.y, -12);
    lanes.insert(int(first.x / 9));
    if (n == 2) {
      const tetris_enemy& second = ds_list_find_value(t.enemies, 1);
      EXPECT_FALSE(second.score_giver);
      // A second car always takes another lane, so one lane stays free.
      EXPECT_NE(second.x, first.x);
      EXPECT_EQ(second.y, -12);
      ++pairs;
    } else {
      ++singles;
    }
  }
  // Sixty random waves are expected to give both singles and pairs and to use all three lanes.
  EXPECT_GT(singles, 10);
  EXPECT_GT(pairs, 10);
  EXPECT_EQ(lanes.size(), 3u);
  // New cars first move in the next step.
  t.player_pos = 5;
  g->step();
  // Cars spawn at -12 and do not move in their spawn step: -12 + 0.3 = -11.7.
  EXPECT_NEAR(ds_list_find_value(t.enemies, 0).y, -11.7, 1e-9);
}

TEST(Handheld, DrawsTheScreenCarsScoreAndOverlayInThatOrderAndHidesTheKitchenPanels) {
  auto g = kitchen_at_choice();
  obj_tetris& t = playing(*g);
  t.player_pos = 2;
  ds_list_add(t.enemies, tetris_enemy{0, 5, true});
  t.score_lines = 7;
  g->step();
  const auto& draws = g->draws();
  std::vector<const DrawCmd*> mine;
  for (const auto& c : draws) {
    if (c.target != DrawTarget::room) continue;
    if (c.sprite == spr_handheld_game.index || c.sprite == spr_car_player.index ||
        c.sprite == spr_car_oncoming.index || c.sprite == spr_handheld_overlay.index ||
        (c.kind == DrawKind::text && c.text == "7"))
      mine.push_back(&c);
  }
  // The platform's own drawing of the game, then Draw End's five.
  ASSERT_EQ(mine.size(), 6u);
  // First comes the platform's default draw of the countdown sprite; Draw End then redraws frame
  // 3.
  EXPECT_EQ(mine[0]->sprite, spr_handheld_game.index);
  EXPECT_EQ(mine[1]->sprite, spr_handheld_game.index);
  EXPECT_EQ(mine[1]->frame, 3);
  EXPECT_EQ(mine[2]->sprite, spr_car_player.index);
  // Lane 2 is x 18. With the game at x 160 and a car offset of -20, that gives 158. The y of 35 is
  // player_y 32 + 3.
  EXPECT_NEAR(mine[2]->x, 160 + 18 - 20, 1e-9);
  EXPECT_NEAR(mine[2]->y, 35, 1e-9);
  EXPECT_EQ(mine[3]->sprite, spr_car_oncoming.index);
  EXPECT_NEAR(mine[3]->x, 140, 1e-9);
  // The lane 0 car: 160 + 0 - 20 = 140. Its y is 5, moved 0.3 in this step, plus the same +3
  // offset.
  EXPECT_NEAR(mine[3]->y, 5 + 0.3 + 3, 1e-9);
  EXPECT_EQ(mine[4]->text, "7");
  EXPECT_EQ(mine[4]->x, 168);
  EXPECT_EQ(mine[4]->y, 10);
  EXPECT_EQ(mine[4]->font, fnt_small.index);
  EXPECT_EQ(mine[4]->valign, fa_middle);
  EXPECT_EQ(mine[5]->sprite, spr_handheld_overlay.index);
  // Neither kitchen panel is drawn anywhere while the game is open.
  for (const auto& c : draws) {
    EXPECT_NE(c.sprite, spr_button_panel.index);
    EXPECT_NE(c.sprite, spr_recipe_plate.index);
  }
}

TEST(Handheld, AButtonUnderTheGameStillTakesItsPressAndAnyClickClosesTheGame) {
  auto g = kitchen_at_choice();
  playing(*g);
  std::size_t from = rt().audio_log().size();
  // Clicks a kitchen button that lies under the game. The button still works, choosing the salad
  // and playing its sound, and the click also closes the game.
  g->click_gui(740, 670);
  g->step();
  EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{snd_button_click.index});
  EXPECT_EQ(manager().state, "cooking");
  EXPECT_EQ(manager().current_salad_key, "mimosa");
  EXPECT_EQ(handheld(), nullptr);
  EXPECT_TRUE(console().visible);
}

TEST(Handheld, AClickOnFoodDuringPlayTakesItAndClosesTheGame) {
  auto g = kitchen_at_choice();
  cook(*g, "shuba");
  playing(*g);
  // The click on a piece takes it away and also closes the game.
  obj_Ingredient* carrot = pieces()[20];
  InstId id = carrot->id();
  hover(*g, *carrot);
  g->click();
  g->step();
  EXPECT_FALSE(instance_exists(id));
  EXPECT_EQ(handheld(), nullptr);
}

TEST(Handheld, WhilePausedNothingMovesButClicksStillOpenAndCloseIt) {
  auto g = kitchen();
  obj_tetris& t = playing(*g);
  put_car(t, 0, 5);
  // While paused, no key is read and no car moves, so the car stays at its stored 4.7.
  global().pause = true;
  g->tap_key(vk_left);
  g->step(10);
  EXPECT_EQ(t.player_pos, 1);
  EXPECT_NEAR(ds_list_find_value(t.enemies, 0).y, 4.7, 1e-9);
  // Opening and closing still work under pause.
  g->click_gui(1270, 560);
  g->step();
  EXPECT_EQ(handheld(), nullptr);
  hover(*g, console());
  g->click();
  g->step(31);
  EXPECT_NE(handheld(), nullptr);
}

TEST(Handheld, ACountdownThatRunsOutDuringAPauseStartsPlayWithTheNextStep) {
  auto g = kitchen();
  open_handheld(*g);
  obj_tetris& t = *handheld();
  global().pause = true;
  // The countdown animation runs past its end and stops on frame 3, but the countdown is not
  // marked done while paused.
  g->step(400);  // past the end: the animation wraps and stops
  EXPECT_FALSE(t.countdown_done);
  EXPECT_EQ(t.image_speed, 0);
  EXPECT_EQ(t.image_index, 3);  // resting on the last frame, not the first
  global().pause = false;
  // The first unpaused step finishes the countdown and starts play.
  g->step();
  EXPECT_TRUE(t.countdown_done);
  EXPECT_TRUE(t.game_running);
}
