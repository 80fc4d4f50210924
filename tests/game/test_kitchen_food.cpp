// The kitchen's food, fridge and sticker on the real data file: the room's
// pieces, hover labels, clicks, the fridge's door and rumble, the jam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets.h"
#include "kitchen_fixture.h"
#include "services/achievements.h"
#include "services/room_transition.h"

using namespace eng;
using namespace game;
using namespace kitchen_test;
using scenario::count_of;
using scenario::sounds_played;

namespace {

// Pitches set on the fridge's rumble since `from` (the music sets its own every step).
std::vector<double> rumble_pitches(std::size_t from) {
  // The scan starts at the beginning of the log so that a rumble begun before `from` is known;
  // only pitch events at or after `from` on a rumble's instance are returned.
  const auto& log = rt().audio_log();
  std::vector<SoundInst> rumbles;
  std::vector<double> out;
  for (std::size_t k = 0; k < log.size(); ++k) {
    if (log[k].kind == AudioEvent::play && log[k].sound == snd_fridge_rumble.index) rumbles.push_back(log[k].inst);
    if (k >= from && log[k].kind == AudioEvent::pitch &&
        std::find(rumbles.begin(), rumbles.end(), log[k].inst) != rumbles.end())
      out.push_back(log[k].value);
  }
  return out;
}

// Returns the first rounded rectangle drawn on the GUI layer, or null when none is drawn.
const DrawCmd* label_plate(const std::vector<DrawCmd>& draws) {
  for (const auto& c : draws) {
    if (c.kind == DrawKind::roundrect && c.target == DrawTarget::gui) return &c;
  }
  return nullptr;
}

// The piece of food with this id (first in instance order) and where it lies.
obj_Ingredient* first_piece(const std::string& id, bool in_fridge) {
  for (obj_Ingredient* p : pieces()) {
    // The jam is left out, so an id lookup never returns it.
    if (p->my_id == id && p->is_in_fridge == in_fridge && !p->is_easter_egg) return p;
  }
  return nullptr;
}

obj_Ingredient* jam() {
  for (obj_Ingredient* p : pieces()) {
    if (p->is_easter_egg) return p;
  }
  return nullptr;
}

void click_on(HeadlessGame& g, const Instance& inst) {
  // The press lands on a point inside the instance's mask, and one step is run so that the press
  // is handled.
  Point p = inside(inst);
  g.click_room(p.x, p.y);
  g.step();
}

}  // namespace

// --- the room

TEST(KitchenRoom, PlacesTheSixtyThreePiecesInTheirOrderWithTheirSettings) {
  auto g = kitchen();
  struct Row {
    const char* id;
    const char* name;
    // 'i' sets is_in_fridge, 'o' sets is_on_fridge, 'e' sets neither.
    char where;  // i inside, o on top, e elsewhere
    std::vector<int> pieces;
  };
  const Row rows[] = {
      {"potato", "Картошка", 'e', {0, 16, 17, 18, 19}},   {"mayo", "Мазик", 'i', {1, 14, 59}},
      {"herring", "Селедка", 'i', {2, 37}},                {"fish", "Консервы", 'i', {3, 33}},
      {"beet", "Свекла", 'e', {4, 22, 23}},                {"egg", "Яйки", 'i', {5, 13, 29, 60, 61, 62}},
      {"peas", "Горошек", 'e', {6, 25, 26, 43}},           {"sausage", "Колбаса", 'i', {7, 31}},
      {"cheese", "Сыр", 'i', {8, 32}},                     {"onion", "Лук", 'e', {9, 15, 21}},
      {"pickle", "Огурчики", 'i', {10, 34, 35, 36}},       {"carrot", "Морковь", 'e', {11, 20, 24}},
      {"butter", "Сливочное", 'i', {12, 30}},              {"", "Мёд", 'e', {27, 28}},
      {"", "Помидорка", 'e', {38}},                        {"", "Груша", 'e', {39, 42}},
      {"", "Лимон", 'i', {40}},                            {"", "Томат", 'e', {41}},
      {"", "Яблоко", 'e', {44}},                           {"", "Чайный гриб", 'i', {45}},
      {"", "Неизвестно", 'i', {46, 58}},                   {"", "Мандарин", 'o', {47, 48, 49, 50}},
      {"", "Мандарин", 'e', {51}},                         {"", "Батон", 'e', {52}},
      {"", "Уксус", 'i', {53}},                            {"", "Перец", 'i', {54, 55, 56}},
      {"", "Джем (Новогодний <3)", 'e', {57}},
  };
  auto p = pieces();
  ASSERT_EQ(p.size(), 63u);
  int seen = 0;
  for (const Row& row : rows) {
    for (int n : row.pieces) {
      ++seen;
      // Indices are the pieces' instance order; seen must reach 63, one for each piece.
      EXPECT_EQ(p[n]->my_id, row.id) << n;
      EXPECT_EQ(p[n]->my_name, row.name) << n;
      EXPECT_EQ(p[n]->is_in_fridge, row.where == 'i') << n;
      EXPECT_EQ(p[n]->is_on_fridge, row.where == 'o') << n;
      // Only piece 57 is the jam.
      EXPECT_EQ(p[n]->is_easter_egg, n == 57) << n;
      // image_speed 0 keeps each piece on its frame without animating.
      EXPECT_EQ(p[n]->image_speed, 0) << n;
    }
  }
  EXPECT_EQ(seen, 63);
  EXPECT_EQ(instance_number<obj_Fridge>(), 1);
  EXPECT_EQ(instance_number<obj_dekal>(), 1);
}

TEST(KitchenRoom, NoTwoPiecesOverlapAndFoodInTheFridgeStaysOffItsDoor) {
  auto g = kitchen();
  // The door is opened and the steps let the shake run out, so the open mask is used and the
  // fridge is back in place.
  click_fridge(*g);  // open, so the door's mask is the open one
  g->step(20);
  ASSERT_EQ(fridge().image_index, 1);
  double fl, ft, fr, fb;
  rt().instance_bounds(fridge(), fl, ft, fr, fb);
  // The open door's inside begins 85 right of the fridge's x, a value this test sets itself.
  const double door_left = fridge().x + 85;  // where the open door's inside begins
  for (obj_Ingredient* p : pieces()) {
    // Overlapping masks would let one click reach two pieces, or an unseen
    // piece in the fridge answer for a visible one.
    EXPECT_FALSE(p->place_meeting<obj_Ingredient>(p->x, p->y)) << p->my_name << " at " << p->x << "," << p->y;
    double l, t, r, b;
    rt().instance_bounds(*p, l, t, r, b);
    if (p->is_in_fridge) {
      EXPECT_GE(l, fl) << p->my_name;
      // Food in the fridge must lie within the fridge's left and top bounds and end left of the
      // door's inside.
      EXPECT_LT(r, door_left) << p->my_name;
      EXPECT_GE(t, ft) << p->my_name;
    } else if (p->is_on_fridge) {
      // Food on top must end less than 4 below the fridge's top.
      EXPECT_LT(b, ft + 4) << p->my_name;
    }
  }
}

// --- hover labels

TEST(KitchenFood, TheFoodUnderTheCursorTypesItsNameInADarkLabel) {
  auto g = kitchen();
  // Pieces 17 and 15 are a potato and an onion in the table of the first test.
  obj_Ingredient* potato = pieces()[17];
  obj_Ingredient* onion = pieces()[15];
  hover(*g, *potato);
  g->step();
  EXPECT_TRUE(potato->hover_active);
  // On the first hovered step the label is active but nothing is typed and no plate is drawn.
  EXPECT_EQ(potato->hover_text_current, "");
  EXPECT_EQ(label_plate(g->draws()), nullptr);
  g->step();
  EXPECT_EQ(potato->hover_text_current, "К");
  g->step(14);
  EXPECT_EQ(potato->hover_text_current, "Картошка");
  g->step(5);
  // hover_char_index stops at 8, the length of the name, while the cursor stays.
  EXPECT_EQ(potato->hover_char_index, 8);  // complete: nothing changes while the cursor stays

  real mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
  draw_set_font(fnt_body);
  real tw = string_width("Картошка"), th = string_height("Картошка");
  const DrawCmd* plate = label_plate(g->draws());
  ASSERT_NE(plate, nullptr);
  // The text is offset 20 right of and 20 above the cursor, and the plate extends 8 beyond it on
  // every side: black at alpha 0.8 with corner radius 10, filled.
  EXPECT_NEAR(plate->x, mx + 20 - 8, 1e-9);
  EXPECT_NEAR(plate->y, my - 20 - 8, 1e-9);
  EXPECT_NEAR(plate->x2, mx + 20 + tw + 8, 1e-9);
  EXPECT_NEAR(plate->y2, my - 20 + th + 8, 1e-9);
  EXPECT_EQ(plate->colour, c_black);
  EXPECT_NEAR(plate->alpha, 0.8, 1e-9);
  EXPECT_EQ(plate->rx, 10);
  EXPECT_FALSE(plate->outline);
  const DrawCmd* text = scenario::text_drawn(g->draws(), "Картошка");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->colour, c_white);
  EXPECT_EQ(text->alpha, 1);
  EXPECT_NEAR(text->x, mx + 20, 1e-9);

  // Moving on clears the first piece at once; the next types from its start.
  hover(*g, *onion);
  g->step();
  // Moving to another piece clears the first piece's text and index within the same step.
  EXPECT_FALSE(potato->hover_active);
  EXPECT_EQ(potato->hover_text_current, "");
  EXPECT_EQ(potato->hover_char_index, 0);
  EXPECT_TRUE(onion->hover_active);
  int active = 0;
  for (obj_Ingredient* p : pieces()) active += p->hover_active ? 1 : 0;
  // Only one piece's label is active at a time.
  EXPECT_EQ(active, 1);
}

TEST(KitchenFood, TheLabelFlipsAtTheRightAndTopEdgesAndANamelessPieceShowsNone) {
  struct Case {
    double x, y;  // where the piece is moved (room)
    bool left, below;
  };
  // x 316 and y 9 put the piece near the room's right and top edges; there the text flips left of
  // the cursor by its width plus 20, or below it by 20.
  const Case cases[] = {{60, 120, false, false}, {316, 60, true, false}, {60, 9, false, true}, {316, 9, true, true}};
  for (const Case& c : cases) {
    auto g = kitchen();
    obj_Ingredient* potato = pieces()[19];
    potato->x = c.x;
    potato->y = c.y;
    hover(*g, *potato);
    g->step(20);
    real mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
    draw_set_font(fnt_body);
    real tw = string_width("Картошка");
    const DrawCmd* text = scenario::text_drawn(g->draws(), "Картошка");
    ASSERT_NE(text, nullptr) << c.x << "," << c.y;
    EXPECT_NEAR(text->x, c.left ? mx - tw - 20 : mx + 20, 1e-9) << c.x << "," << c.y;
    EXPECT_NEAR(text->y, c.below ? my + 20 : my - 20, 1e-9) << c.x << "," << c.y;
  }
  auto g = kitchen();
  obj_Ingredient* potato = pieces()[19];
  // With an empty name the label is still active, but no plate is drawn.
  potato->my_name = "";
  hover(*g, *potato);
  g->step(10);
  EXPECT_TRUE(potato->hover_active);
  EXPECT_EQ(label_plate(g->draws()), nullptr);
}

TEST(KitchenFood, AnUnseenPieceInTheClosedFridgeTypesButShowsNothingAndLetsTheDoorOpen) {
  auto g = kitchen_at_choice();
  cook(*g, "olivier");
  obj_Ingredient* egg = first_piece("egg", true);
  ASSERT_NE(egg, nullptr);
  hover(*g, *egg);
  // An invisible piece in the closed fridge still types its name, yet draws no plate.
  g->step(4);
  EXPECT_FALSE(egg->visible);
  EXPECT_TRUE(egg->hover_active);
  EXPECT_EQ(egg->hover_text_current, "Яй");
  EXPECT_EQ(label_plate(g->draws()), nullptr);

  std::size_t from = rt().audio_log().size();
  // The click reaches the fridge instead of the egg: the door opens with one clack, the egg is
  // kept and becomes visible in that same frame, and its plate appears.
  g->click();
  g->step();
  EXPECT_TRUE(instance_exists(egg->id()));
  EXPECT_EQ(fridge().image_index, 1);  // the click opened the door instead
  EXPECT_TRUE(egg->visible);           // and the egg shows in the same frame
  EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{snd_clack.index});
  EXPECT_NE(label_plate(g->draws()), nullptr);

  // Now the egg takes the click; the door stays open.
  g->step();
  InstId taken = egg->id();
  from = rt().audio_log().size();
  g->click();
  g->step();
  EXPECT_FALSE(instance_exists(taken));
  EXPECT_EQ(fridge().image_index, 1);
  EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{snd_success.index});
}

TEST(KitchenFood, AVisiblePieceOverTheFridgeKeepsItsDoorShut) {
  auto g = kitchen();
  obj_Ingredient* mandarin = pieces()[47];
  ASSERT_TRUE(mandarin->is_on_fridge);
  // A point inside both the mandarin and the fridge.
  double l, t, r, b;
  rt().instance_bounds(*mandarin, l, t, r, b);
  Point both{-1, -1};
  // Rows are searched from the mandarin's bottom upward in steps of 0.25 until a point lies inside
  // both masks.
  for (double y = b; y >= t && both.x < 0; y -= 0.25) {
    for (double x = l; x <= r; x += 0.25) {
      if (rt().instance_contains(*mandarin, x, y) && rt().instance_contains(fridge(), x, y)) {
        both = {x, y};
        break;
      }
    }
  }
  // The test needs such a shared point; a click there must reach only the mandarin.
  ASSERT_GE(both.x, 0);
  std::size_t from = rt().audio_log().size();
  g->click_room(both.x, both.y);
  g->step(2);
  EXPECT_EQ(fridge().image_index, 0);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_clack.index), 0);
  // The mandarin is a decoy, so it is not taken, and the door stays shut with no clack.
  EXPECT_TRUE(instance_exists(mandarin->id()));  // a decoy stays
}

TEST(KitchenFood, ClicksTakeOnlyWhatTheSaladStillNeeds) {
  auto g = kitchen_at_choice();
  // Before cooking nothing is taken.
  obj_Ingredient* beet = first_piece("beet", false);
  // Before cooking, a needed kind of food is not taken.
  click_on(*g, *beet);
  g->step();
  EXPECT_TRUE(instance_exists(beet->id()));
  cook(*g, "shuba");
  // The door is opened so the mayo in the fridge is visible and clickable.
  click_fridge(*g);
  struct Click {
    obj_Ingredient* piece;
    bool taken;
  };
  auto p = pieces();
  const Click clicks[] = {
      {p[27], false},  // honey, a decoy
      {p[17], false},  // potato, another salad's
      {p[4], true},    // beet
      {p[22], false},  // a second beet
      {p[1], true},    // mayo, in the open fridge
      {p[14], false},  // a second mayo
  };
  for (const Click& c : clicks) {
    InstId id = c.piece->id();
    std::size_t from = rt().audio_log().size();
    click_on(*g, *c.piece);
    g->step();
    EXPECT_EQ(instance_exists(id), !c.taken);
    EXPECT_EQ(count_of(sounds_played(rt(), from), snd_success.index), c.taken ? 1 : 0);
    // The door stays open through every click, taken or not.
    EXPECT_EQ(fridge().image_index, 1);
  }
}

TEST(KitchenFood, LeftPressedTestsPauseThenVisibilityThenTheJamThenAsksTheManager) {
  auto g = kitchen_at_choice();
  cook(*g, "olivier");
  obj_Ingredient* potato = first_piece("potato", false);
  obj_Ingredient* egg = first_piece("egg", true);
  obj_Ingredient* j = jam();
  // Paused: nothing, not even the jam.
  global().pause = true;
  for (obj_Ingredient* piece : {potato, j}) {
    click_on(*g, *piece);
    g->step();
    EXPECT_TRUE(instance_exists(piece->id()));
  }
  EXPECT_FALSE(global().kitchen_secret_found);
  global().pause = false;
  // Unseen: nothing (the fridge opens instead).
  click_on(*g, *egg);
  // click_on has already run the step: the egg is still there and the door is now open.
  EXPECT_TRUE(instance_exists(egg->id()));
  EXPECT_EQ(fridge().image_index, 1);
  // Seen and needed: taken.
  g->step(2);
  InstId egg_id = egg->id();
  click_on(*g, *egg);
  EXPECT_FALSE(instance_exists(egg_id));
}

TEST(KitchenFood, TheJamGivesGameJamOnceInWhateverStateAndIsADecoyAfterwards) {
  for (const char* state : {"intro", "choice", "cooking", "next_dish"}) {
    auto g = kitchen();
    // 119 steps reach "choice"; cooking and finishing mimosa reach the later states.
    if (std::string(state) != "intro") g->step(119);
    if (std::string(state) == "cooking" || std::string(state) == "next_dish") cook(*g, "mimosa");
    if (std::string(state) == "next_dish") finish_salad(*g);
    ASSERT_EQ(manager().state, state);
    auto& toasts = the<obj_achiv_controller>().ach_queue;
    ASSERT_TRUE(toasts.empty());
    InstId j = jam()->id();
    std::size_t from = rt().audio_log().size();
    click_on(*g, *jam());
    // In every state the jam is removed at once, sets kitchen_secret_found, queues one "GameJam"
    // toast with its icon and plays only the achievement sound, leaving the state unchanged.
    EXPECT_FALSE(instance_exists(j)) << state;
    EXPECT_TRUE(global().kitchen_secret_found) << state;
    ASSERT_EQ(toasts.size(), 1u) << state;
    EXPECT_EQ(toasts[0].text, "GameJam");
    EXPECT_EQ(toasts[0].icon, spr_ach_jam);
    EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{snd_achievement.index});
    EXPECT_EQ(manager().state, state);

    // The kitchen again: the jam is back, and now only a decoy.
    room_restart();
    g->step(2);
    obj_Ingredient* again = jam();
    ASSERT_NE(again, nullptr);
    click_on(*g, *again);
    g->step();
    EXPECT_TRUE(instance_exists(again->id()));
    EXPECT_EQ(toasts.size(), 1u);
  }
}

// --- the fridge and the sticker

TEST(Fridge, ADoorClickShakesFifteenStepsAtOneWithARumbleAtPitchOnePointTwo) {
  auto g = kitchen();
  g->step(5);
  obj_Fridge& f = fridge();
  // With this seed no idle rumble starts in these first steps, so the click's shake is the only
  // one.
  ASSERT_EQ(f.shake_timer, 0);  // no idle rumble in these first steps with this seed
  std::size_t from = rt().audio_log().size();
  click_fridge(*g);  // press, then one step more
  EXPECT_EQ(f.image_index, 1);
  // The shake starts at 15 and two steps have run, leaving 13, with an amount of 1.
  EXPECT_EQ(f.shake_timer, 13);
  EXPECT_EQ(f.shake_amount, 1);
  std::vector<int> played = sounds_played(rt(), from);
  // The click plays the clack and starts a rumble, and its pitch is set once, to 1.2.
  EXPECT_EQ(played, (std::vector<int>{snd_clack.index, snd_fridge_rumble.index}));
  auto pitches = rumble_pitches(from);
  ASSERT_EQ(pitches.size(), 1u);
  EXPECT_NEAR(pitches[0], 1.2, 1e-9);
  obj_dekal& sticker = the<obj_dekal>();
  // The sticker hides while the door is open.
  EXPECT_FALSE(sticker.visible);
  for (int k = 0; k < 13; ++k) {
    g->step();
    EXPECT_LE(std::fabs(f.x - f.base_x), 1.0);
    EXPECT_LE(std::fabs(f.y - f.base_y), 1.0);
    for (obj_Ingredient* p : pieces()) {
      if (!p->is_in_fridge && !p->is_on_fridge) continue;
      // Food in or on the fridge moves with it by 1.2 times the fridge's offset, while the fridge
      // itself moves at most 1 from its base.
      EXPECT_NEAR(p->x, p->xstart + (f.x - f.base_x) * 1.2, 1e-9);
      EXPECT_NEAR(p->y, p->ystart + (f.y - f.base_y) * 1.2, 1e-9);
    }
  }
  EXPECT_EQ(f.shake_timer, 0);
  EXPECT_TRUE(audio_is_playing(snd_fridge_rumble));
  from = rt().audio_log().size();
  // Once the timer reaches 0, the next step puts the fridge back at its base and stops the rumble;
  // the sticker is back at its start.
  g->step();  // the first resting step: back in place, the rumble stopped
  EXPECT_EQ(f.x, f.base_x);
  EXPECT_EQ(f.y, f.base_y);
  EXPECT_FALSE(audio_is_playing(snd_fridge_rumble));
  EXPECT_EQ(sticker.x, sticker.xstart);
}

TEST(Fridge, RumblesByItselfAboutOnceInTwoHundredAndOneRestingStepsAndTheStickerShakesAlong) {
  auto g = kitchen();
  obj_Fridge& f = fridge();
  obj_dekal& sticker = the<obj_dekal>();
  int rumbles = 0, resting = 0;
  bool sticker_followed = true;
  for (int k = 0; k < 12000; ++k) {
    // A resting step is one that starts with the timer at 0; an idle rumble sets the timer to 30
    // with an amount of 0.5.
    bool was_resting = f.shake_timer == 0;
    g->step();
    if (was_resting) {
      ++resting;
      if (f.shake_timer == 30) {
        ++rumbles;
        EXPECT_EQ(f.shake_amount, 0.5);
      }
    } else if (std::fabs(sticker.x - (sticker.xstart + (f.x - f.base_x) * 1.2)) > 1e-9) {
      sticker_followed = false;
    }
  }
  EXPECT_TRUE(sticker_followed);
  // 1 in 201 of the resting steps, with a wide margin.
  double expected = resting / 201.0;
  EXPECT_GT(rumbles, expected * 0.6);
  EXPECT_LT(rumbles, expected * 1.4);
}

TEST(Fridge, ADoorClickDuringAnIdleRumbleKeepsThatSoundAndItsPitch) {
  auto g = kitchen();
  obj_Fridge& f = fridge();
  // Steps run until an idle rumble starts, for at most 5000 steps.
  for (int k = 0; k < 5000 && f.shake_timer == 0; ++k) g->step();
  ASSERT_EQ(f.shake_timer, 30);
  std::size_t from = rt().audio_log().size();
  g->step(3);
  EXPECT_EQ(count_of(sounds_played(rt(), from), snd_fridge_rumble.index), 1);
  // Within three steps the idle rumble's sound plays once, its pitch set to 1.0.
  EXPECT_EQ(rumble_pitches(from), std::vector<double>{1.0});
  from = rt().audio_log().size();
  click_fridge(*g);
  EXPECT_EQ(f.shake_amount, 1);
  EXPECT_EQ(f.shake_timer, 13);
  // A click during that rumble still sets amount 1 and timer 13, but plays only the clack: no new
  // rumble and no new pitch, and the old sound keeps playing.
  EXPECT_EQ(sounds_played(rt(), from), std::vector<int>{snd_clack.index});
  EXPECT_TRUE(rumble_pitches(from).empty());
  EXPECT_TRUE(audio_is_playing(snd_fridge_rumble));
}

TEST(Fridge, WhilePausedNothingMovesNoClickCountsAndTheLabelStays) {
  auto g = kitchen();
  obj_Ingredient* potato = pieces()[17];
  hover(*g, *potato);
  g->step(6);
  click_fridge(*g);  // the door opens and the fridge starts shaking
  obj_Fridge& f = fridge();
  g->step(3);
  global().pause = true;
  g->step();
  real fx = f.x, fy = f.y, timer = f.shake_timer;
  hover(*g, *pieces()[21]);
  g->step(5);
  // While paused the fridge keeps its place and timer, the second click leaves the door open, and
  // the rumble keeps playing.
  click_fridge(*g);
  EXPECT_EQ(f.x, fx);
  EXPECT_EQ(f.y, fy);
  EXPECT_EQ(f.shake_timer, timer);
  EXPECT_EQ(f.image_index, 1);
  EXPECT_TRUE(audio_is_playing(snd_fridge_rumble));
  // The sticker does not wait for the pause: it hides while the door is open.
  EXPECT_FALSE(the<obj_dekal>().visible);
}

// --- the whole memory

TEST(KitchenPlay, CooksAllThreeSaladsByClickingAndReturnsToTheAttic) {
  auto g = kitchen();
  g->step(119);
  for (const char* salad : {"olivier", "shuba", "mimosa"}) {
    cook(*g, salad);
    auto needed = *manager().current_items_needed;
    for (const needed_item& item : needed) {
      // A piece outside the fridge is preferred; only if there is none is one inside the fridge
      // used.
      obj_Ingredient* piece = first_piece(item.id, false);
      if (!piece) piece = first_piece(item.id, true);
      ASSERT_NE(piece, nullptr) << item.id;
      bool want_open = piece->is_in_fridge;
      // The door is clicked only when its state differs from where the piece lies: open for food
      // in the fridge, shut otherwise.
      if ((fridge().image_index == 1) != want_open) click_fridge(*g);
      InstId id = piece->id();
      click_on(*g, *piece);
      g->step();
      EXPECT_FALSE(instance_exists(id)) << item.id;
    }
    EXPECT_EQ(manager().state, "next_dish");
    EXPECT_EQ(manager().completed_salads.back(), salad);
    // The 60-step wait brings the next salad's buttons, or "finish" after the third.
    g->step(60);
  }
  EXPECT_EQ(manager().state, "finish");
  // 120 steps after the finish set done_salad and story_stage 4; 30 more finish the fade and reach
  // rm_hub.
  g->step(120);
  EXPECT_TRUE(global().done_salad);
  EXPECT_EQ(global().story_stage, 4);
  g->step(30);
  EXPECT_EQ(room(), rm_hub);
}
