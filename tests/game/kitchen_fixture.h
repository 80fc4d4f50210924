// Helpers for the kitchen's scenario tests: the room started as the game
// starts it (the services come from the menu), its objects, and short cuts
// through the salad choice.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets.h"
#include "game_fixture.h"
#include "minigames/kitchen/ingredients.h"
#include "minigames/kitchen/kitchen.h"
#include "minigames/kitchen/textbox.h"

namespace kitchen_test {

using namespace eng;
using namespace game;

inline obj_Kitchen_Manager& manager() { return the<obj_Kitchen_Manager>(); }
inline obj_TextBox& textbox() { return *instance_get<obj_TextBox>(manager().my_textbox); }

inline std::vector<obj_Button*> buttons() {
  std::vector<obj_Button*> v;
  with<obj_Button>([&](obj_Button& b) { v.push_back(&b); });
  return v;
}

// The kitchen, one step in, the cursor resting where nothing lies.
inline std::unique_ptr<HeadlessGame> kitchen() {
  auto g = scenario::start_in(game::rm_game_4);
  g->mouse_gui(1270, 560);
  return g;
}

// The kitchen once the salad buttons have appeared.
inline std::unique_ptr<HeadlessGame> kitchen_at_choice() {
  auto g = kitchen();
  g->step(119);
  EXPECT_EQ(manager().state, "choice");
  return g;
}

// Clicks the button of salad `key`; afterwards the cursor rests again.
inline void cook(HeadlessGame& g, const std::string& key) {
  for (obj_Button* b : buttons()) {
    if (b->salad_key != key) continue;
    g.click_gui(b->x, b->y);
    g.step();
    g.mouse_gui(1270, 560);
    g.step();
    ASSERT_EQ(manager().state, "cooking");
    ASSERT_EQ(manager().current_salad_key, key);
    return;
  }
  FAIL() << "no button for " << key;
}

// Ticks every item of the salad being cooked.
inline void finish_salad(HeadlessGame&) {
  auto items = *manager().current_items_needed;
  for (const auto& item : items) manager().CheckIngredient(item.id, InstId());
  ASSERT_EQ(manager().state, "next_dish");
}

// A click on every button while paused starts nothing.
inline void cook_while_paused_is_refused(HeadlessGame& g) {
  for (obj_Button* b : buttons()) {
    g.click_gui(b->x, b->y);
    g.step(2);
  }
  EXPECT_EQ(manager().state, "choice");
  g.mouse_gui(1270, 560);
}

// The pieces of food still in the kitchen, in instance order.
inline std::vector<obj_Ingredient*> pieces() {
  std::vector<obj_Ingredient*> v;
  with<obj_Ingredient>([&](obj_Ingredient& i) { v.push_back(&i); });
  return v;
}

inline obj_Fridge& fridge() { return the<obj_Fridge>(); }

// A point of the room inside the instance's mask, as near its box's centre as can be.
struct Point {
  double x, y;
};
inline Point inside(const Instance& inst) {
  double l, t, r, b;
  EXPECT_TRUE(rt().instance_bounds(inst, l, t, r, b));
  Point best{l, t};
  double best_d = 1e9, cx = (l + r) / 2, cy = (t + b) / 2;
  for (double y = t; y <= b; y += 0.25) {
    for (double x = l; x <= r; x += 0.25) {
      double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d < best_d && rt().instance_contains(inst, x, y)) {
        best = {x, y};
        best_d = d;
      }
    }
  }
  EXPECT_LT(best_d, 1e9) << "the mask is empty";
  return best;
}

// The cursor over an instance, for the next step.
inline void hover(HeadlessGame& g, const Instance& inst) {
  Point p = inside(inst);
  g.mouse_room(p.x, p.y);
}

// A click that lands on nothing but the fridge's door handle.
inline void click_fridge(HeadlessGame& g) {
  g.click_room(220, 80);
  g.step(2);
}

inline const DrawCmd* recipe_plate(const std::vector<DrawCmd>& draws) {
  for (const auto& c : draws) {
    if (c.kind == DrawKind::sprite_stretched && c.sprite == game::spr_recipe_plate.index) return &c;
  }
  return nullptr;
}

}  // namespace kitchen_test
