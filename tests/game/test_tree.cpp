// The tree-decorating memory on the real data file: the box, the held and
// hung toys, the tree and the cat, the end, and one whole scripted game.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "assets.h"
#include "game_fixture.h"
#include "players.h"
#include "minigames/tree/tree_game.h"
#include "services/achievements.h"
#include "services/room_transition.h"

using namespace eng;
using namespace game;
using scenario::count_of;
using scenario::sounds_played;

namespace {

// Shortcuts to the room's controller, box and tree through `the`; every test calls them only after
// tree_game() has started the tree room.
obj_tree_game_controller& ctrl() { return the<obj_tree_game_controller>(); }
obj_box& box() { return the<obj_box>(); }
obj_tree& tree() { return the<obj_tree>(); }

// The tree room entered straight from the menu, with the hub's GUI size.
std::unique_ptr<HeadlessGame> tree_game() {
  // The GUI size is set after the room starts, so the HUD draws in the same GUI space it has when
  // the room is reached from the hub. The HUD positions checked in TreeDraw depend on this.
  auto g = scenario::start_in(rm_game_1);
  display_set_gui_size(960, 540);
  return g;
}

// Holds the button on the box until the toy comes out; the button stays down.
obj_toy_held& take_toy(HeadlessGame& g) {
  // The cursor goes to the box's origin, where a full 90-step hold brings out a toy. The loop
  // allows exactly that many steps and stops as soon as the toy exists.
  g.mouse_room(box().x, box().y);
  g.press();
  for (int k = 0; k < 90 && !find<obj_toy_held>(); ++k) g.step();
  obj_toy_held* toy = find<obj_toy_held>();
  assert(toy && "a toy comes out of the box");
  // The button is still pressed on return, so callers must release it themselves, for example
  // through let_go_at.
  return *toy;
}

// Moves the held toy to (x, y) and lets go there.
void let_go_at(HeadlessGame& g, real x, real y) {
  g.mouse_room(x, y);
  // Two steps with the button still down let the held toy follow the cursor to (x, y) before the
  // release. The step after the release lets it react to being let go.
  g.step(2);
  g.release();
  g.step();
}

// A toy hung on the tree at (x, y) without going through the box.
obj_toy_placed& add_hung(real x, real y, int frame = 0) {
  // The toy is made on the same layer the tests use for cats. Its offsets are measured from the
  // tree's current x and y, which is what a toy hung through the box gets, so it follows the tree
  // from then on.
  auto* t = instance_create_layer<obj_toy_placed>(x, y, "Instances_1");
  t->sprite_index = spr_toys;
  t->image_index = frame;
  t->tree_offset_x = x - tree().x;
  t->tree_offset_y = y - tree().y;
  return *t;
}

std::vector<obj_toy_placed*> hung_toys() {
  // These are raw pointers to live instances, so they are only valid until a later step destroys a
  // toy.
  std::vector<obj_toy_placed*> v;
  with<obj_toy_placed>([&](obj_toy_placed& t) { v.push_back(&t); });
  return v;
}

// The pitch set on each start of `sound` since `from`, in order.
std::vector<double> pitches_of(const Runtime& r, Sound sound, std::size_t from) {
  std::vector<double> out;
  const auto& log = r.audio_log();
  // Each play event of `sound` since index `from` is paired with the first later pitch event on
  // the same instance. A play with no pitch event adds nothing, so the result can be shorter than
  // the number of plays.
  for (std::size_t k = from; k < log.size(); ++k) {
    if (log[k].kind != AudioEvent::play || log[k].sound != sound.index) continue;
    for (std::size_t j = k + 1; j < log.size(); ++j) {
      if (log[j].kind == AudioEvent::pitch && log[j].inst == log[k].inst) {
        out.push_back(log[j].value);
        break;
      }
    }
  }
  return out;
}

// The last text command of the frame with this text (the white face of an outlined text).
const DrawCmd* last_text(const std::vector<DrawCmd>& draws, const std::string& text) {
  const DrawCmd* found = nullptr;
  for (const auto& c : draws) {
    // The loop keeps overwriting `found`, so the last match wins. An outlined text draws its
    // offset copies first and its face last.
    if (c.kind == DrawKind::text && c.text == text) found = &c;
  }
  return found;
}

}  // namespace

// --- the box

TEST(TreeBox, NinetyStepsOfHoldingBringOutOneToyWithARisingRustle) {
  auto g = tree_game();
  // Only audio events after this index count, so sounds from starting the room are ignored.
  std::size_t from = rt().audio_log().size();
  g->mouse_room(box().x, box().y);
  g->press();
  std::vector<SoundInst> rustles;
  // For steps 1 to 89 the hold time must equal the step number, one count per held step with no
  // skips.
  for (int k = 1; k <= 89; ++k) {
    g->step();
    ASSERT_EQ(box().hold_time, k);
    // A new rustle starts only once the last one has ended.
    int playing = 0;
    // The whole log is scanned, and each rustle instance that is still playing adds one to the
    // count.
    for (const auto& e : rt().audio_log()) {
      if (e.kind == AudioEvent::play && e.sound == snd_box_rustle.index) playing += audio_is_playing(e.inst);
    }
    EXPECT_LE(playing, 1) << "step " << k;
  }
  EXPECT_TRUE(box().is_holding);
  EXPECT_EQ(instance_number<obj_toy_held>(), 0);
  // The 90th held step completes the hold. The count resets to 0 and the toy comes out in that
  // same step.
  g->step();
  EXPECT_EQ(box().hold_time, 0);
  EXPECT_FALSE(box().is_holding);
  EXPECT_FALSE(audio_is_playing(snd_box_rustle));
  ASSERT_EQ(instance_number<obj_toy_held>(), 1);
  auto& toy = the<obj_toy_held>();
  EXPECT_EQ(toy.image_index, toy.toy_frame);
  EXPECT_GE(toy.toy_frame, 0);
  // Frames 0 to 18 are the nineteen toys the supply hands out.
  EXPECT_LE(toy.toy_frame, 18);
  EXPECT_TRUE(ctrl().holding_toy);
  EXPECT_EQ(ctrl().toys_placed, 1);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_success.index), 1);

  auto pitches = pitches_of(rt(), snd_box_rustle, from);
  ASSERT_GE(pitches.size(), 2u);
  // At hold time 1 the first rustle's pitch is 0.9 + 0.2 × 1/90 ≈ 0.9022. Each later rustle starts
  // at a larger hold time, so its pitch must be higher than the one before.
  EXPECT_NEAR(pitches[0], 0.9 + 0.2 / 90, 1e-9);
  for (std::size_t k = 1; k < pitches.size(); ++k) EXPECT_GT(pitches[k], pitches[k - 1]);

  // With the toy in hand the box gives nothing, shows no bar and stays silent.
  std::size_t later = rt().audio_log().size();
  // 120 steps is longer than a full 90-step hold, so a second toy would have appeared if the box
  // still worked while a toy is in hand.
  g->step(120);
  EXPECT_EQ(box().hold_time, 0);
  EXPECT_FALSE(box().is_holding);
  EXPECT_EQ(instance_number<obj_toy_held>(), 1);
  EXPECT_EQ(count_of(sounds_played(rt(), later), snd_box_rustle.index), 0);
  EXPECT_EQ(last_text(g->draws(), "Достаём..."), nullptr);
}

TEST(TreeBox, LettingGoOrLeavingTheBoxStartsTheHoldOver) {
  // Both ways of breaking off the hold are run against the same expectations: moving the cursor
  // off the box and releasing the button.
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "cursor moved off" : "button let go");
    auto g = tree_game();
    g->mouse_room(box().x, box().y);
    g->press();
    // Sixty held steps leave the hold two thirds done, with the rustle sounding.
    g->step(60);
    ASSERT_TRUE(audio_is_playing(snd_box_rustle));
    std::size_t from = rt().audio_log().size();
    if (leave) {
      // 200 pixels to the right is well past the box's edge, while the button stays down.
      g->mouse_room(box().x + 200, box().y);
    } else {
      g->release();
    }
    g->step();
    EXPECT_EQ(box().hold_time, 0);
    EXPECT_FALSE(box().is_holding);
    // An x scale of 1 means the box's throb has stopped and it is back at rest size.
    EXPECT_EQ(box().image_xscale, 1);
    EXPECT_FALSE(audio_is_playing(snd_box_rustle));
    bool stopped = false;
    // Only events after `from` are checked, so the test sees a stop issued for the rustle by this
    // break-off.
    for (std::size_t k = from; k < rt().audio_log().size(); ++k) {
      const auto& e = rt().audio_log()[k];
      stopped |= e.kind == AudioEvent::stop_asset && e.sound == snd_box_rustle.index;
    }
    EXPECT_TRUE(stopped);

    g->mouse_room(box().x, box().y);
    // In the release case the button must be pressed again. In the leave case it is still down
    // from before.
    if (!leave) g->press();
    // 89 steps and then one more means a whole new 90-step hold was needed, so nothing from the
    // broken-off hold carried over.
    g->step(89);
    EXPECT_EQ(instance_number<obj_toy_held>(), 0);
    g->step();
    EXPECT_EQ(instance_number<obj_toy_held>(), 1);
  }
}

TEST(TreeBox, TheHoldCountsOnlyInsideTheBoxsPulsingBounds) {
  auto g = tree_game();
  // Just outside the still box: nothing starts.
  g->mouse_room(box().bbox_right() + 3, box().y);
  g->press();
  g->step(10);
  EXPECT_FALSE(box().is_holding);

  // Just inside its edge: the box throbs and, shrinking, leaves the cursor out,
  // so the hold keeps starting over and never gives a toy.
  g->mouse_room(box().bbox_right() - 2, box().y);
  g->step();
  // One held step sets the throb to 1 + 0.1·sin 8° ≈ 1.0139. From then on the scale changes every
  // step.
  EXPECT_NEAR(double(box().image_xscale), 1 + std::sin(8 * pi / 180) * 0.1, 1e-9);
  real longest = 0;
  int restarts = 0;
  // Over 200 steps, the longest hold is tracked, along with every drop in hold time, each of which
  // is a restart.
  for (int k = 0; k < 200; ++k) {
    real before = box().hold_time;
    g->step();
    longest = max(longest, box().hold_time);
    if (box().hold_time < before) ++restarts;
  }
  // No hold reaches 90, because the shrinking box keeps leaving the cursor outside.
  EXPECT_LT(longest, 90);
  EXPECT_GE(restarts, 2);
  EXPECT_EQ(instance_number<obj_toy_held>(), 0);
}

TEST(TreeBox, TheCaptionSetsItsOwnFontAndAlignmentWhateverDrewBefore) {
  auto g = tree_game();
  g->mouse_room(box().x, box().y);
  g->press();
  // Thirty held steps give hold time 30. The paused steps that follow do not advance it (see
  // TreePause).
  g->step(30);
  global().pause = true;  // the pause overlay now draws last, in another font
  g->step(2);
  // While paused, the caption is still drawn, and it must keep its own font and alignment even
  // though the pause overlay draws after it.
  const DrawCmd* c = last_text(g->draws(), "Достаём...");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->font, fnt_hud.index);
  EXPECT_EQ(c->halign, fa_center);
  EXPECT_EQ(c->valign, fa_middle);
  EXPECT_EQ(c->colour, c_white);
  // The caption sits 20 pixels above a point one third of the box's height above its origin.
  real top = box().y - box().sprite_height() / 3;
  EXPECT_NEAR(c->x, double(box().x), 1e-9);
  EXPECT_NEAR(c->y, double(top - 20), 1e-9);
  int bars = 0;
  for (const auto& d : g->draws()) {
    if (d.kind == DrawKind::rect && d.colour == c_yellow) {
      ++bars;
      // The yellow bar is 100 pixels at a full hold. At hold time 30 it is 100 × 30 / 90 ≈ 33.33
      // wide.
      EXPECT_NEAR(d.x2 - d.x, 100 * 30 / 90.0, 1e-9);
    }
  }
  EXPECT_EQ(bars, 1);
}

// --- the toy supply and the end

TEST(TreeSupply, NineteenDifferentFramesThenNothingMore) {
  auto g = tree_game();
  std::set<int> seen;
  for (int k = 0; k < 19; ++k) {
    // The supply is drawn directly, without the box. Nineteen draws must give nineteen distinct
    // frames in 0 to 18.
    int f = ctrl().get_random_toy_frame();
    EXPECT_GE(f, 0);
    EXPECT_LE(f, 18);
    seen.insert(f);
  }
  EXPECT_EQ(seen.size(), 19u);
  // Once all frames are used, the supply returns -1.
  EXPECT_EQ(ctrl().get_random_toy_frame(), -1);

  // A completed hold then only starts the box over: no toy, no sound, no count.
  std::size_t from = rt().audio_log().size();
  g->mouse_room(box().x, box().y);
  g->press();
  // A full hold with the supply empty brings out no toy, but the hold still resets to 0.
  g->step(90);
  EXPECT_EQ(box().hold_time, 0);
  EXPECT_EQ(instance_number<obj_toy_held>(), 0);
  EXPECT_EQ(ctrl().toys_placed, 0);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_success.index), 0);
  g->step();
  // The button is still down, so the next step starts a new hold at 1.
  EXPECT_EQ(box().hold_time, 1);
}

TEST(TreeEnd, TheNineteenthToyDecidesTheAchievementAndTheGameEndsThreeHundredStepsLater) {
  struct Case {
    const char* name;
    int broken_before;
    bool already_unlocked;
    bool unlocks;
  };
  // The achievement unlocks only when no toy has been broken and it was not unlocked before.
  for (const Case& c : {Case{"none broken", 0, false, true}, Case{"one broken", 1, false, false},
                        Case{"unlocked on an earlier visit", 0, true, false}}) {
    SCOPED_TRACE(c.name);
    auto g = tree_game();
    global().toys_achiv = c.already_unlocked;
    // Eighteen frames are used up and eighteen toys counted, so the toy from the box is the
    // nineteenth and last.
    for (int k = 0; k < 18; ++k) ctrl().get_random_toy_frame();
    ctrl().toys_placed = 18;
    ctrl().toys_broken = c.broken_before;
    std::size_t from = rt().audio_log().size();
    take_toy(*g);
    EXPECT_EQ(ctrl().game_state, "finished");
    // The end alarm is set to 300 steps in the step the last toy comes out.
    EXPECT_EQ(ctrl().alarms[0], 300);
    EXPECT_EQ(global().toys_achiv, c.unlocks || c.already_unlocked);
    EXPECT_EQ(count_of(sounds_played(rt(), from), snd_achievement.index), c.unlocks ? 1 : 0);
    auto& queue = the<obj_achiv_controller>().ach_queue;
    EXPECT_EQ(queue.size(), c.unlocks ? 1u : 0u);
    if (c.unlocks) {
      EXPECT_EQ(queue[0].text, "Тыгыдык");
      EXPECT_EQ(queue[0].icon, spr_ach_toys);
    }

    // The last toy breaks on the floor: counted, but it takes nothing back.
    let_go_at(*g, 880, 480);
    g->step(60);
    EXPECT_EQ(ctrl().toys_broken, c.broken_before + 1);
    EXPECT_EQ(global().toys_achiv, c.unlocks || c.already_unlocked);

    // take_toy's last step set the alarm. let_go_at took 3 steps and then 60 more ran, 63 in all,
    // and 236 more make 299. The alarm must not have fired yet.
    g->step(300 - 63 - 1);
    EXPECT_FALSE(instance_exists<obj_room_transition>());
    EXPECT_FALSE(global().done_tree);
    // The 300th step fires the alarm. It marks the tree done, sets story stage 1 and starts a
    // transition.
    g->step();
    EXPECT_TRUE(instance_exists<obj_room_transition>());
    EXPECT_TRUE(global().done_tree);
    EXPECT_EQ(global().story_stage, 1);
    // Thirty steps later the transition has moved play to the hub.
    g->step(30);
    EXPECT_EQ(room(), rm_hub);
  }
}

// --- the cat's timing

TEST(TreeCat, TheNextCatComesHalfASecondSoonerForEachHungToyDownToThreeSeconds) {
  // The delay is 450 steps for one hung toy, 30 fewer for each extra toy, and never under 180. For
  // example, 9 toys give 450 − 8·30 = 210, and 14 would give 60 but are held at 180.
  for (auto [n, delay] : {std::pair{1, 450}, {2, 420}, {9, 210}, {10, 180}, {14, 180}}) {
    SCOPED_TRACE(n);
    auto g = tree_game();
    ctrl().toys_placed = 1;
    // The toys are spaced 14 pixels apart on one row across the tree.
    for (int k = 0; k < n; ++k) add_hung(470 + 14 * k, 380);
    // After delay − 1 steps the timer has counted exactly that many and no cat has come.
    g->step(delay - 1);
    EXPECT_EQ(ctrl().cat_spawn_timer, delay - 1);
    EXPECT_FALSE(instance_exists<obj_cat>());
    // The step that brings the timer to the delay spawns the cat and resets the timer to 0.
    g->step();
    EXPECT_EQ(ctrl().cat_spawn_timer, 0);
    EXPECT_TRUE(ctrl().cat_active);
    EXPECT_EQ(instance_number<obj_cat>(), 1);
  }
}

TEST(TreeCat, TheTimerKeepsItsCountWhileItsConditionsLapseAndNeedsAHungToy) {
  auto g = tree_game();
  ctrl().toys_placed = 1;
  // With toys_placed set but nothing hung on the tree, the timer does not count.
  g->step(50);
  EXPECT_EQ(ctrl().cat_spawn_timer, 0);  // no toy on the tree yet
  auto& t = add_hung(560, 300);
  g->step(100);
  EXPECT_EQ(ctrl().cat_spawn_timer, 100);
  // While the tree has no hung toy the timer stops, but it keeps the 100 it has.
  t.instance_destroy();
  g->step(60);
  EXPECT_EQ(ctrl().cat_spawn_timer, 100);
  add_hung(560, 300);
  // The finished state also stops the timer without resetting it. Setting it back to playing
  // resumes the count from 100.
  ctrl().game_state = "finished";
  g->step(60);
  EXPECT_EQ(ctrl().cat_spawn_timer, 100);
  ctrl().game_state = "playing";
  g->step();
  EXPECT_EQ(ctrl().cat_spawn_timer, 101);
}

TEST(TreeCat, WithoutATreeNoCatComesAndTheTimerStartsOver) {
  auto g = tree_game();
  ctrl().toys_placed = 1;
  add_hung(560, 300);
  // With the tree gone, a hung toy is not enough to bring a cat.
  tree().instance_destroy();
  g->step();
  // The two calls make 450 steps, the one-toy delay. The timer reaches it and resets to 0 without
  // a cat.
  g->step(449);
  EXPECT_EQ(ctrl().cat_spawn_timer, 0);
  EXPECT_FALSE(ctrl().cat_active);
  EXPECT_FALSE(instance_exists<obj_cat>());
  // The timer then counts again from zero.
  g->step(100);
  EXPECT_EQ(ctrl().cat_spawn_timer, 100);
}

TEST(TreeCat, CatsComeFromEitherSideWithOneOfThreeMeowsFasterWithMoreToysOut) {
  auto g = tree_game();
  ctrl().toys_placed = 7;
  std::size_t from = rt().audio_log().size();
  // spawn_cat is called 40 times directly. Each call adds one cat and plays one meow.
  for (int k = 0; k < 40; ++k) spawn_cat();
  std::set<double> starts;
  with<obj_cat>([&](obj_cat& c) {
    starts.insert(c.x);
    EXPECT_EQ(c.move_direction, c.x > 0 ? -1 : 1);
    // The speed is 2 plus 0.3 per toy placed: 2 + 7·0.3 = 4.1.
    EXPECT_EQ(c.move_speed, 2 + 7 * 0.3);
    EXPECT_EQ(c.y, tree().floor_y);
  });
  // Every cat starts at one of two fixed x values, and both appear over 40 random spawns.
  EXPECT_EQ(starts, (std::set<double>{-50, 1010}));
  auto played = sounds_played(rt(), from);
  EXPECT_EQ(played.size(), 40u);
  for (Sound s : {snd_cat_meow_1, snd_cat_meow_2, snd_cat_meow_3}) EXPECT_GT(count_of(played, s.index), 0);

  g->step();
  EXPECT_EQ(instance_number<obj_cat>(), 40);  // none is removed at its first step
  // Each sprite is drawn at double size and mirrored to face the way it runs.
  with<obj_cat>([](obj_cat& c) { EXPECT_EQ(c.image_xscale, c.move_direction * 2); });
}

// --- the jump

TEST(TreeCat, TheCatIsFiftyStepsInTheAirAndShakesTheTreeAtEachOfThemOverTheTrunk) {
  auto g = tree_game();
  real tx = tree().tree_x, floor_y = tree().floor_y;
  // The cat starts 81 pixels left of the trunk at speed 2. Its first step moves it to 79 left of
  // the trunk and starts the jump.
  auto* cat = instance_create_layer<obj_cat>(tx - 81, floor_y, "Instances_1");
  cat->move_speed = 2;
  ctrl().cat_active = true;
  std::size_t from = rt().audio_log().size();

  int airborne = 0, shakes = 0;
  // Fifty-one steps cover the 50 airborne steps and the first step back on the floor.
  for (int k = 1; k <= 51; ++k) {
    g->step();
    airborne += cat->jump_started;
    // Each step the controller's shake strength reads 12 counts as one shake from the cat.
    shakes += ctrl().tree_shake == 12;
    if (k == 1) {
      EXPECT_TRUE(cat->jump_started);
      EXPECT_EQ(count_of(sounds_played(rt(), from), snd_cat_jump.index), 1);
    }
    if (k == 20) {
      EXPECT_EQ(count_of(sounds_played(rt(), from), snd_cat_land.index), 0);
    }
    if (k == 21) {
      EXPECT_EQ(count_of(sounds_played(rt(), from), snd_cat_land.index), 1);
    }
    if (k == 25) {
      // After 25 steps the cat is at the top of its arc, 100 pixels above the floor.
      EXPECT_NEAR(double(cat->y), double(floor_y) - 100, 1e-9);
    }
    if (k == 50) {
      EXPECT_TRUE(cat->jump_started) << "the fiftieth arc, 1 up to rounding, is not above 1";
    }
  }
  EXPECT_EQ(airborne, 50);
  EXPECT_FALSE(cat->jump_started);
  EXPECT_EQ(cat->y, floor_y);
  // x = tx - 79 + 2 (k - 1) is within 30 of the trunk from the 26th airborne step on.
  EXPECT_EQ(shakes, 25);

  // Running on, it never jumps again, and leaves only beyond the far edge.
  for (int k = 0; k < 600 && instance_exists<obj_cat>(); ++k) {
    EXPECT_FALSE(cat->jump_started);
    g->step();
  }
  EXPECT_FALSE(instance_exists<obj_cat>());
  EXPECT_FALSE(ctrl().cat_active);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_cat_jump.index), 1);
}

// --- shaking

TEST(TreeShake, OneToyAtATimeFallsAndNeverOneAlreadyFalling) {
  auto g = tree_game();
  auto& a = add_hung(520, 300);
  auto& b = add_hung(600, 300);
  auto& c = add_hung(560, 220);
  // One step lets the newly added toys settle on the tree before the shake.
  g->step();
  ctrl().tree_shake = 3;
  // shake sets the controller's strength to its argument, replacing the 3, and starts one resting
  // toy falling.
  tree().shake(12);
  EXPECT_EQ(ctrl().tree_shake, 12);
  auto falling = [&] {
    int n = 0;
    for (auto* t : hung_toys()) n += t->falling;
    return n;
  };
  ASSERT_EQ(falling(), 1);
  obj_toy_placed* first = nullptr;
  for (auto* t : hung_toys()) {
    if (t->falling) first = t;
  }
  EXPECT_TRUE(first->should_catch);
  // A toy shaken off is marked to be catchable and starts falling at speed 0.
  EXPECT_EQ(first->fall_speed, 0);

  g->step(5);
  // Five steps later the first toy is still falling. A new shake passes over it, and no other toy
  // falls either.
  tree().shake(12);  // the shaken-off toy is still falling: nothing more falls
  EXPECT_EQ(falling(), 1);

  // With the falling toy gone, the next shake must pick one of the two that are still hanging and
  // leave the other.
  first->instance_destroy();
  g->step();
  tree().shake(12);
  EXPECT_EQ(falling(), 1);
  int rested = 0;
  for (auto* t : {&a, &b, &c}) rested += t != first && !t->falling;
  EXPECT_EQ(rested, 1);
}

TEST(TreeShake, WithOneRestingToyTheShakeAlwaysPicksItAndWithNoneOnlySetsTheStrength) {
  auto g = tree_game();
  // With no hung toy, shake only sets the strength.
  tree().shake(7);
  EXPECT_EQ(ctrl().tree_shake, 7);
  auto& t = add_hung(560, 300);
  for (int k = 0; k < 20; ++k) {
    // The flags are reset each round so the single toy is resting again. All 20 shakes must pick
    // it.
    t.falling = t.should_catch = false;
    tree().shake(12);
    EXPECT_TRUE(t.falling);
    EXPECT_TRUE(t.should_catch);
  }
}

// --- the swing

TEST(TreeToys, TheHeldToyLeansAgainstTheCursorsMoveAndSettlesBackUpright) {
  constexpr int clockwise = -1, anticlockwise = 1;  // the platform's angles grow anticlockwise
  struct Case {
    const char* name;
    std::vector<double> moves;  // the cursor's move in each step, in room pixels
    double angle;               // the toy's angle after the last of them
    int tilt;
  };
  // The angles follow two rules each step: speed = (speed + dx/2)·0.8, then angle = (angle −
  // speed)·0.6. For example, a push of 10 gives speed 4 and angle −2.4. The next still step gives
  // speed 3.2 and angle −3.36, and the one after gives 2.56 and −3.552.
  const Case cases[] = {
      {"pushed right", {10}, -2.4, clockwise},
      {"pushed right, still for two steps", {10, 0, 0}, -3.552, clockwise},
      {"pushed right, still for five steps", {10, 0, 0, 0, 0, 0}, -2.585856, clockwise},
      {"pushed left, still for a step", {-20, 0}, 6.72, anticlockwise},
      {"pulled steadily right", {5, 5, 5, 5}, -6.336, clockwise},
      {"pushed right, then harder left", {10, -30}, 3.84, anticlockwise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = tree_game();
    auto& held = take_toy(*g);
    g->step();  // the cursor has stood still on the box: the toy hangs upright
    ASSERT_EQ(held.swing_angle, 0);
    ASSERT_EQ(held.swing_speed, 0);
    // Each move is counted from the box's x, where take_toy left the cursor.
    real x = box().x;
    for (double dx : c.moves) {
      x += dx;
      g->mouse_room(x, box().y);
      g->step();
    }
    ASSERT_FALSE(held.falling);
    EXPECT_NEAR(double(held.image_angle), c.angle, 1e-6);
    int drawn = 0;
    for (const auto& d : g->draws()) {
      if (d.kind != DrawKind::sprite || d.sprite != spr_toys.index) continue;
      ++drawn;
      EXPECT_NEAR(d.angle, c.angle, 1e-6);
      EXPECT_EQ(d.angle < 0 ? clockwise : anticlockwise, c.tilt);
    }
    // The held toy's sprite is drawn twice, and both draws must show the same angle.
    EXPECT_EQ(drawn, 2);  // the platform's drawing and its own on top
  }
}

TEST(TreeToys, ADroppedToyTurnsByThreeTenthsOfItsSwingSpeedGiveOrTakeThreeDegreesAStep) {
  struct Case {
    double dx;  // the cursor's move in the step the button is let go
    double least, most;  // 0.3 of the swing speed 0.4 dx, give or take 3
  };
  // A cursor move of 100 in the release step gives swing speed (0 + 50)·0.8 = 40. A tenth less
  // than a third of that, 0.3·40, is 12, so the rotation must lie in 9 to 15. With no move it lies
  // in −3 to 3.
  for (const Case& c : {Case{100, 9, 15}, Case{-100, -15, -9}, Case{0, -3, 3}}) {
    SCOPED_TRACE(c.dx);
    auto g = tree_game();
    auto& held = take_toy(*g);
    g->step();
    ASSERT_EQ(held.swing_speed, 0);
    g->mouse_room(box().x + c.dx, box().y);
    g->release();
    g->step();
    ASSERT_TRUE(held.falling);
    EXPECT_GE(double(held.fall_rotation_speed), c.least);
    EXPECT_LE(double(held.fall_rotation_speed), c.most);
    real angle = held.image_angle;
    g->step(5);
    // While falling, the toy turns by its rotation speed every step, so five steps turn it five
    // times as far.
    EXPECT_NEAR(double(held.image_angle - angle), 5 * double(held.fall_rotation_speed), 1e-9);
  }
}

// --- hanging

TEST(TreeToys, LettingGoOverTheTreeHangsTheToyTenPixelsBelowTheCursor) {
  auto g = tree_game();
  auto& held = take_toy(*g);
  real frame = held.toy_frame;
  g->mouse_room(560, 300);
  // Two steps let the held toy follow the cursor onto the tree before the release.
  g->step(2);
  ctrl().tree_shake = 6;  // the tree jitters: offsets are taken from where it stands now
  std::size_t from = rt().audio_log().size();
  g->release();
  g->step();
  EXPECT_FALSE(instance_exists<obj_toy_held>());
  ASSERT_EQ(instance_number<obj_toy_placed>(), 1);
  auto& t = the<obj_toy_placed>();
  EXPECT_NEAR(double(t.x), 560, 1e-6);
  // The toy hangs 10 pixels below the cursor, at 310.
  EXPECT_NEAR(double(t.y), 310, 1e-6);
  EXPECT_EQ(t.image_index, frame);
  EXPECT_EQ(t.sprite_index, spr_toys);
  // The shake has moved the tree away from its rest x, so this checks that the offsets use the
  // displaced position.
  EXPECT_NE(tree().x, tree().tree_x);
  EXPECT_NEAR(double(t.tree_offset_x), 560 - double(tree().x), 1e-6);
  // The y offset is measured from the cursor's y plus 10, relative to the tree's current y.
  EXPECT_NEAR(double(t.tree_offset_y), 300 - double(tree().y) + 10, 1e-6);
  EXPECT_FALSE(ctrl().holding_toy);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_success.index), 1);

  // From then on it follows the tree.
  ctrl().tree_shake = 0;
  g->step(2);
  // With the shake cleared, the toy's x is the tree's x plus its stored offset.
  EXPECT_NEAR(double(t.x), double(tree().x + t.tree_offset_x), 1e-9);
}

TEST(TreeToys, AHungToyWithinThirtyPixelsOfTheCursorEvenAFallingOneMakesTheToyFall) {
  struct Case {
    double distance;
    bool falling;
    bool hangs;
  };
  // The other toy blocks hanging at 29.9 but not at exactly 30, and it blocks even when it is
  // falling.
  for (const Case& c : {Case{29.9, false, false}, Case{30, false, true}, Case{29.9, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.falling ? " falling" : " resting"));
    auto g = tree_game();
    take_toy(*g);
    g->mouse_room(560, 300);
    g->step(2);
    auto& other = add_hung(560 + c.distance, 300);
    // Both flags are set together, matching what a shake sets.
    other.falling = other.should_catch = c.falling;
    g->release();
    g->step();
    EXPECT_EQ(instance_number<obj_toy_placed>(), c.hangs ? 2 : 1);
    EXPECT_EQ(instance_exists<obj_toy_held>(), !c.hangs);
    if (!c.hangs) {
      EXPECT_TRUE(the<obj_toy_held>().falling);
      // The toy that fails to hang falls instead, and the controller still counts a toy in hand.
      EXPECT_TRUE(ctrl().holding_toy);
    }
  }
}

TEST(TreeToys, TheHangTestPlacesTheToysOwnTurnedMaskAtTheCursorItself) {
  struct Case {
    const char* name;
    real angle;  // the held toy's angle when let go
    int y_shift;  // 10: the mask touches the tree only 10 pixels lower
    bool hangs;
  };
  for (const Case& c : {Case{"upright, just beside the tree", 0, 0, false},
                        Case{"turned towards the tree", 90, 0, true},
                        Case{"touching only where the toy is drawn", 0, 10, false}}) {
    SCOPED_TRACE(c.name);
    auto g = tree_game();
    auto& held = take_toy(*g);
    // Frame 1 is used in every case, so the mask searches below run with the same sprite the
    // release uses.
    held.toy_frame = 1;  // the long icicle
    held.image_index = 1;
    // A cursor position where the cases differ, found with the toy's own mask.
    real cx = -1, cy = 300;
    held.image_angle = 0;
    if (c.y_shift) {
      // Beside a flank, where the tree widens within ten pixels below the toy.
      for (real y = 120; y < 420 && cx < 0; y += 2) {
        real x = 560;
        while (x > 300 && held.place_meeting<obj_tree>(x, y)) x -= 1;
        if (held.place_meeting<obj_tree>(x, y + 10)) cx = x, cy = y;
      }
    } else {
      // The search steps left from 560 to the first x where the upright mask misses the tree but
      // the mask turned 90° touches it.
      for (real x = 560; x > 300 && cx < 0; x -= 1) {
        held.image_angle = 0;
        bool upright = held.place_meeting<obj_tree>(x, cy);
        held.image_angle = 90;
        if (!upright && held.place_meeting<obj_tree>(x, cy)) cx = x;
      }
    }
    ASSERT_GT(cx, 0);
    g->mouse_room(cx, cy);
    g->step(2);
    // The swing settles the angle the next step: (150 - 0) * 0.6 = 90.
    held.swing_angle = c.angle / 0.6;
    // With no speed and no cursor move, the next step sets the angle to exactly the case's angle.
    held.swing_speed = 0;
    g->release();
    g->step();
    EXPECT_EQ(instance_number<obj_toy_placed>(), c.hangs ? 1 : 0);
  }
}

// --- falling and catching

TEST(TreeToys, FallingToysAreCaughtBelowFiftyOrFortyPixels) {
  struct Case {
    bool shaken;
    double distance;
    bool caught;
  };
  // A toy that was dropped is caught when the cursor is under 50 pixels from it. A toy that was
  // shaken off needs under 40.
  for (const Case& c : {Case{false, 49.9, true}, Case{false, 50, false}, Case{true, 39.9, true},
                        Case{true, 40, false}}) {
    SCOPED_TRACE(testing::Message() << (c.shaken ? "shaken off " : "dropped ") << c.distance);
    auto g = tree_game();
    Instance* toy = nullptr;
    real frame = 0;
    if (c.shaken) {
      // The toy is added at a known spot with frame 11, so the caught toy's frame can be checked.
      auto& t = add_hung(560, 250, 11);
      frame = 11;
      g->step();
      tree().shake(12);
      toy = &t;
    } else {
      auto& held = take_toy(*g);
      frame = held.toy_frame;
      // The point (200, 150) is off the tree, so the release makes the toy fall.
      let_go_at(*g, 200, 150);
      ASSERT_TRUE(held.falling);
      toy = &held;
      g->step(5);
      g->mouse_room(300, 400);  // the cursor wanders while the toy falls
    }
    g->step(10);
    real fall_speed = c.shaken ? static_cast<obj_toy_placed*>(toy)->fall_speed
                               : static_cast<obj_toy_held*>(toy)->fall_speed;
    // The fall speed grows by 0.1 each step before it is applied. So y + fall_speed + 0.1 is where
    // the toy will be after the coming step, and the press lands level with it, `distance` pixels
    // to the side.
    real next_y = toy->y + fall_speed + 0.1;
    g->mouse_room(toy->x + c.distance, next_y);
    g->press();
    g->step();
    if (c.shaken) {
      EXPECT_EQ(instance_exists<obj_toy_placed>(), !c.caught);
      EXPECT_EQ(instance_exists<obj_toy_held>(), c.caught);
      EXPECT_EQ(ctrl().holding_toy, c.caught);
      if (c.caught) {
        auto& held = the<obj_toy_held>();
        EXPECT_EQ(held.toy_frame, frame);
        EXPECT_EQ(held.image_index, frame);
        // Catching a shaken-off toy brings back its old frame and does not count as a new toy from
        // the box.
        EXPECT_EQ(ctrl().toys_placed, 0);  // not a new toy out of the box
      }
    } else {
      auto& held = the<obj_toy_held>();
      EXPECT_EQ(held.falling, !c.caught);
      if (c.caught) {
        EXPECT_EQ(held.fall_speed, 0);
        // Catching carries the falling toy's current angle over into its swing angle.
        EXPECT_EQ(held.swing_angle, held.image_angle);
        real speed = held.swing_speed, angle = held.swing_angle;
        g->step();
        // The toy is back on the cursor, 10 pixels below it.
        EXPECT_NEAR(double(held.y), double(mouse_y()) + 10, 1e-9);  // on the cursor again
        // Its first swing takes the cursor's whole move since the toy was let go.
        double pushed = (double(speed) + c.distance * 0.5) * 0.8;
        EXPECT_NEAR(double(held.swing_speed), pushed, 1e-6);
        EXPECT_NEAR(double(held.swing_angle), (double(angle) - pushed) * 0.6, 1e-6);
      }
    }
  }
}

TEST(TreeToys, AShakenOffToyCannotBeCaughtWhileAnotherIsInHand) {
  auto g = tree_game();
  auto& t = add_hung(560, 250);
  g->step();
  tree().shake(12);
  // With a toy counted as in hand, a press on the falling toy's next position must not catch it.
  ctrl().holding_toy = true;
  g->step(3);
  g->mouse_room(t.x, t.y + t.fall_speed + 0.1);
  g->press();
  g->step();
  EXPECT_TRUE(instance_exists<obj_toy_placed>());
  EXPECT_FALSE(instance_exists<obj_toy_held>());
}

TEST(TreeToys, AToyFallsFiveHundredthsOfNTimesNPlusOnePixelsInNSteps) {
  auto g = tree_game();
  auto& held = take_toy(*g);
  g->mouse_room(200, 100);
  g->step(3);
  // Three steps let the toy settle under the cursor at (200, 100) before the release.
  real x0 = held.x, y0 = held.y;  // where it hangs below the cursor
  g->release();
  for (int n = 1; n <= 60; ++n) {
    real angle = held.image_angle;
    g->step();
    ASSERT_TRUE(held.falling);
    // The speed grows by 0.1 and is added each step, so n steps fall 0.1·(1 + … + n) = 0.05·n(n +
    // 1). For example, 3 steps fall 0.1 + 0.2 + 0.3 = 0.6.
    EXPECT_NEAR(double(held.y - y0), 0.05 * n * (n + 1), 1e-9) << n;
    EXPECT_EQ(held.x, x0);
    if (n > 1) {
      // From the second falling step on, each step's turn equals the rotation speed.
      EXPECT_NEAR(double(held.image_angle - angle), double(held.fall_rotation_speed), 1e-9);
    }
  }

  // A shaken-off toy falls the same way, straight down and without turning.
  auto& t = add_hung(560, 250);
  g->step();
  tree().shake(12);
  real tx = t.x, ty = t.y;
  for (int n = 1; n <= 40; ++n) {
    g->step();
    EXPECT_NEAR(double(t.y - ty), 0.05 * n * (n + 1), 1e-9) << n;
    EXPECT_EQ(t.x, tx);
    EXPECT_EQ(t.image_angle, 0);
  }
}

TEST(TreeToys, ADroppedToyBreaksAudiblyAndAShakenOffOneSilently) {
  auto g = tree_game();
  auto& held = take_toy(*g);
  // The toy is let go over the lower right of the room, away from the tree, so it falls until it
  // breaks.
  let_go_at(*g, 880, 480);
  std::size_t from = rt().audio_log().size();
  int steps = 0;
  // The 200-step cap ends the loop even if the toy never breaks.
  while (instance_exists<obj_toy_held>() && steps < 200) {
    g->step();
    ++steps;
    if (instance_exists<obj_toy_held>()) {
      EXPECT_LE(double(held.y), 590 + 1e-9);  // it breaks in the step it passes 50 below the room
    }
  }
  EXPECT_EQ(ctrl().toys_broken, 1);
  EXPECT_FALSE(ctrl().holding_toy);
  // The break sets the scale to 1.8, and one HUD step eases it to 1 + 0.8·0.85 = 1.68.
  EXPECT_NEAR(double(ctrl().scale_broken), 1 + 0.8 * 0.85, 1e-9);  // set to 1.8, eased once by the HUD
  auto pitches = pitches_of(rt(), snd_toy_break, from);
  ASSERT_EQ(pitches.size(), 1u);
  // The break sound's pitch is set somewhere in 0.8 to 1.2.
  EXPECT_GE(pitches[0], 0.8);
  EXPECT_LE(pitches[0], 1.2);

  add_hung(560, 300);
  g->step();
  tree().shake(12);
  // With a toy counted as in hand, the shaken-off toy can only fall. It must not clear that count
  // when it breaks.
  ctrl().holding_toy = true;
  from = rt().audio_log().size();
  // Falling 0.05·n(n + 1) pixels, the toy passes about 290 pixels in roughly 76 steps, well within
  // 120.
  g->step(120);
  EXPECT_FALSE(instance_exists<obj_toy_placed>());
  EXPECT_EQ(ctrl().toys_broken, 2);
  EXPECT_TRUE(ctrl().holding_toy);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_toy_break.index), 0);
}

// --- drawing

TEST(TreeDraw, TheHudCountsAndTheTreeDrawsEachHungToyASecondTimeBeneathAFlashingOne) {
  auto g = tree_game();
  ctrl().toys_placed = 7;
  ctrl().toys_broken = 2;
  add_hung(520, 300, 3);
  auto& shaken = add_hung(600, 300, 7);
  g->step();
  // The flags are set directly, so frame 7 is drawn as a toy shaken off, while frame 3 stays
  // hanging.
  shaken.falling = shaken.should_catch = true;
  g->step(5);
  const DrawCmd* placed = last_text(g->draws(), "7 / 19");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->font, fnt_hud.index);
  EXPECT_EQ(placed->colour, c_white);
  // The placed count is drawn at (70, 60) in GUI space, and the broken count at (100, 150).
  EXPECT_EQ(placed->x, 70);
  EXPECT_EQ(placed->y, 60);
  const DrawCmd* broken = last_text(g->draws(), "2");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->x, 100);
  EXPECT_EQ(broken->y, 150);

  std::vector<const DrawCmd*> three, seven;
  for (const auto& c : g->draws()) {
    // The toy sprites are split by frame, in drawing order.
    if (c.kind == DrawKind::sprite && c.sprite == spr_toys.index) (c.frame == 3 ? three : seven).push_back(&c);
  }
  ASSERT_EQ(three.size(), 2u);
  ASSERT_EQ(seven.size(), 2u);
  EXPECT_EQ(three[0]->colour, c_white);
  EXPECT_EQ(seven[0]->colour, c_white);  // the tree's plain drawing first
  // The flashing colour mixes white toward red by |sin(current_time / 200)|. This uses the same
  // clock the draw read in this frame.
  real f = abs(sin(current_time() / 200));
  EXPECT_EQ(seven[1]->colour, merge_color(c_white, c_red, f));  // then its own, over it
}

// --- pause

TEST(TreePause, TheStepsStandStillButTheEndAlarmAndTheHudGoOn) {
  auto g = tree_game();
  ctrl().toys_placed = 1;
  add_hung(560, 300);
  g->step(40);
  // These values are set just before the pause, so the test can check which of them change while
  // paused.
  ctrl().tree_shake = 5;
  ctrl().scale_placed = 1.8;
  ctrl().alarms[0] = 20;
  real timer = ctrl().cat_spawn_timer, hue = ctrl().tint_hue, x = tree().x;
  global().pause = true;
  // Pressing on the box while paused must not start a hold.
  g->mouse_room(box().x, box().y);
  g->press();
  // Nineteen paused steps leave the alarm, set to 20, one step from firing.
  g->step(19);
  EXPECT_EQ(box().hold_time, 0);
  EXPECT_EQ(ctrl().cat_spawn_timer, timer);
  EXPECT_EQ(ctrl().tree_shake, 5);
  EXPECT_EQ(ctrl().tint_hue, hue);
  EXPECT_EQ(tree().x, x);
  // The HUD eases the scale in each of the 19 steps, 1 + 0.8·0.85^19, even though paused.
  EXPECT_NEAR(double(ctrl().scale_placed), 1 + 0.8 * std::pow(0.85, 19), 1e-9);
  EXPECT_FALSE(instance_exists<obj_room_transition>());
  // The 20th step fires the end alarm while still paused.
  g->step();
  EXPECT_TRUE(instance_exists<obj_room_transition>());
  EXPECT_TRUE(global().done_tree);
}

TEST(TreePause, TheCatsAlarmAndRunAndAShakenOffToysFlashingGoOn) {
  auto g = tree_game();
  auto& t = add_hung(600, 300, 5);
  // The cat is 81 pixels left of the trunk, as in the jump test, so its first step starts the
  // jump.
  auto* cat = instance_create_layer<obj_cat>(tree().tree_x - 81, tree().floor_y, "Instances_1");
  g->step();
  ASSERT_TRUE(cat->jump_started);
  // A toy is shaken off two steps before the pause, so it is falling and flashing when the pause
  // begins.
  tree().shake(12);
  g->step(2);
  global().pause = true;
  std::size_t from = rt().audio_log().size();
  real cx = cat->x, cy = cat->y, ty = t.y;
  std::set<int> colours, frames;
  for (int k = 0; k < 40; ++k) {
    g->step();
    frames.insert(int(cat->image_index));
    for (const auto& c : g->draws()) {
      if (c.kind == DrawKind::sprite && c.sprite == spr_toys.index && c.frame == 5) colours.insert(c.colour);
    }
  }
  // Paused, the cat keeps its position while its frame keeps changing.
  EXPECT_EQ(cat->x, cx);
  EXPECT_EQ(cat->y, cy);
  EXPECT_EQ(frames.size(), 4u);  // it runs on the spot
  EXPECT_EQ(t.y, ty);
  // Forty paused steps must show at least five different flash colours for the falling toy.
  EXPECT_GE(colours.size(), 5u);
  // The cat's landing sound still plays once during the pause.
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_cat_land.index), 1);
}

// --- a whole game

TEST(TreeGame, AScriptedPlayerHangsAllNineteenToysAndReturnsToTheHub) {
  auto g = tree_game();
  play::TreePlayer p(*g);
  // The scripted player needs at least 24 entries from spots() before it starts.
  ASSERT_GE(p.spots(), 24u);
  std::set<int> frames;
  // Nineteen takes empty the supply and end the game.
  for (int k = 0; k < 19; ++k) p.take_and_hang();
  EXPECT_EQ(ctrl().game_state, "finished");
  EXPECT_TRUE(global().toys_achiv);
  // The limit of 330 steps covers the 300-step end alarm and the 30-step transition.
  for (int k = 0; k < 330 && room() == rm_game_1; ++k) {
    // rescue() returning false means it did nothing, so the game is stepped instead.
    if (!p.rescue()) g->step();
    if (room() == rm_game_1 && instance_exists<obj_tree_game_controller>()) {
      EXPECT_EQ(ctrl().toys_broken, 0);
    }
    // A new snapshot of the hung frames is taken only while all 19 toys are on the tree and none
    // has been shaken off.
    if (room() == rm_game_1 && instance_number<obj_toy_placed>() == 19 && !p.shaken_off()) {
      frames.clear();
      with<obj_toy_placed>([&](obj_toy_placed& t) { frames.insert(int(t.image_index)); });
    }
  }
  EXPECT_EQ(frames.size(), 19u);  // nineteen different toys on the tree at once
  EXPECT_GT(p.rescued, 0);        // the cats came and were dealt with
  EXPECT_EQ(p.dropped, 0);
  EXPECT_EQ(room(), rm_hub);
  EXPECT_TRUE(global().done_tree);
  EXPECT_EQ(global().story_stage, 1);
}
