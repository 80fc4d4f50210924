// Scripted players for the whole game, on the headless backend: the story
// (menu, intro, attic) and one player per memory. They find what to click
// from the instances themselves (positions and masks), so they follow the
// art and the fonts wherever they go. They need no test framework: a player
// that cannot go on throws play::Stuck, which a test reports as a failure and
// a benchmark as an error.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets.h"
#include "game_fixture.h"
#include "minigames/garland/garland.h"
#include "minigames/kitchen/handheld.h"
#include "minigames/kitchen/ingredients.h"
#include "minigames/kitchen/kitchen.h"
#include "minigames/snowflake/lesson.h"
#include "minigames/tree/tree_game.h"
#include "services/achievements_sheet.h"
#include "services/room_transition.h"
#include "story/horse_epilog.h"
#include "story/hub.h"
#include "story/intro.h"
#include "story/keepsakes.h"
#include "story/menu.h"
#include "story/outro.h"

namespace play {

using namespace eng;
using namespace game;

struct Stuck : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void stuck(const std::string& what) {
  throw Stuck(what + " (room " + std::to_string(room().index) + ", frame " +
              std::to_string(rt().frame_number()) + ")");
}

// Steps until `done` holds, at most `limit` steps; the steps taken.
inline int until(HeadlessGame& g, const std::function<bool()>& done, int limit, const std::string& what) {
  for (int k = 0; k <= limit; ++k) {
    if (done()) return k;
    if (g.ended()) stuck("the game ended while waiting for " + what);
    g.step();
  }
  stuck("gave up waiting for " + what);
}

// Whether the last drawn frame has a text command with exactly this text.
inline bool shown(const HeadlessGame& g, const std::string& text) {
  return scenario::text_drawn(g.draws(), text) != nullptr;
}

// Whether any instance but `except` has the room point in its mask.
inline bool covered(double x, double y, const Instance* except = nullptr) {
  for (const Instance* i : rt().instance_order()) {
    if (i != except && !i->destroyed() && rt().instance_contains(*i, x, y)) return true;
  }
  return false;
}

// A point of the room inside the instance's collision mask, as near the
// middle of its box as can be found, and where no other instance lies if
// there is such a point; none when the mask is empty.
inline std::optional<std::pair<double, double>> point_on(const Instance& inst) {
  double l, t, r, b;
  if (!rt().instance_bounds(inst, l, t, r, b)) return std::nullopt;
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  std::optional<std::pair<double, double>> best, best_alone;
  double best_d = 1e18, best_alone_d = 1e18;
  const double step = std::max(0.5, std::min(r - l, b - t) / 40);
  for (double y = t + step / 2; y < b; y += step) {
    for (double x = l + step / 2; x < r; x += step) {
      const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d >= best_d && d >= best_alone_d) continue;
      if (!rt().instance_contains(inst, x, y)) continue;
      if (d < best_d) {
        best = std::make_pair(x, y);
        best_d = d;
      }
      if (d < best_alone_d && !covered(x, y, &inst)) {
        best_alone = std::make_pair(x, y);
        best_alone_d = d;
      }
    }
  }
  return best_alone ? best_alone : best;
}

// A point of the room where no instance lies, for the cursor to rest on.
inline std::pair<double, double> empty_spot() {
  const double w = room_width(), h = room_height();
  for (double y = h * 0.05; y < h; y += h / 20) {
    for (double x = w * 0.05; x < w; x += w / 20) {
      if (!covered(x, y)) return {x, y};
    }
  }
  stuck("no spot of the room is free of instances");
}

inline void rest(HeadlessGame& g) {
  auto p = empty_spot();
  g.mouse_room(p.first, p.second);
}

// The cursor over the instance for the next step.
inline void hover(HeadlessGame& g, const Instance& inst) {
  auto p = point_on(inst);
  if (!p) stuck("an instance with an empty mask cannot be pointed at");
  g.mouse_room(p->first, p->second);
}

inline void click_on(HeadlessGame& g, const Instance& inst) {
  hover(g, inst);
  g.click();
}

// In the rooms the pause overlay answers in, Esc until it is down.
inline void unpause(HeadlessGame& g) {
  for (int k = 0; k < 4 && global().pause; ++k) {
    g.release();
    g.tap_key(vk_escape);
    g.step(2);
  }
  if (global().pause) stuck("Esc does not lift the pause");
}

// Until the room is `r` and no fade is left on the screen.
inline int settle_in(HeadlessGame& g, Room r, int limit = 600) {
  return until(
      g, [r] { return room() == r && !instance_exists<obj_room_transition>(); }, limit,
      "room " + std::to_string(r.index));
}

// ------------------------------------------------------------------ story

// The title menu's "Подняться", found from the menu's own button list.
inline void menu_start(HeadlessGame& g) {
  until(g, [] { return instance_exists<obj_menu_controller>(); }, 2, "the menu");
  g.step(2);  // drawn once, so its font is the one the buttons are measured in
  auto& m = the<obj_menu_controller>();
  g.click_gui(m.gui_w / 8, m.buttons.at(0).y);
  settle_in(g, rm_intro, 120);
}

// The intro's captions, each clicked away once complete, from wherever the
// intro stands; `seen` gets each caption as it was drawn when complete.
inline void intro_through(HeadlessGame& g, std::vector<std::string>* seen = nullptr) {
  g.release();
  for (int k = 0; k < 8 && room() == rm_intro; ++k) {
    auto* in = find<obj_intro_controller>();
    if (!in || in->current_phase >= in->total_phases) break;  // a click now only puts the attic off
    until(g, [&] { return room() != rm_intro || in->text_complete; }, 600, "an intro caption");
    if (room() != rm_intro) break;
    g.step();
    if (seen) {
      for (const auto& c : g.draws()) {
        if (c.kind == DrawKind::text && c.target == DrawTarget::gui) seen->push_back(c.text);
      }
    }
    g.click();
    g.step(2);
  }
  settle_in(g, rm_hub, 300);
}

inline obj_Hub_Manager& hub() { return the<obj_Hub_Manager>(); }
inline obj_Hub_TextBox* hub_textbox() { return instance_get<obj_Hub_TextBox>(hub().my_textbox); }

// The attic's text once the text box has typed it all (the box appears two
// seconds into each visit).
inline std::string hub_text_typed(HeadlessGame& g) {
  until(g, [] { return hub_textbox() != nullptr; }, 200, "the attic's text box");
  until(g, [] { return hub_textbox()->finished_typing; }, 1200, "the attic's text");
  return hub_textbox()->text_to_show;
}

// Clicks through what the attic says (the opening lines or a remark) until
// the keepsakes answer; `said` gets every text as typed. The clicks land
// where nothing takes them.
inline void hub_listen(HeadlessGame& g, std::vector<std::string>* said = nullptr) {
  rest(g);
  for (int k = 0; k < 8 && hub().state != "interactive"; ++k) {
    std::string t = hub_text_typed(g);
    if (said) said->push_back(t);
    g.click();
    g.step(2);
  }
  if (hub().state != "interactive") stuck("the attic never became interactive");
}

inline obj_Memory_Item& keepsake_for(Room r) {
  obj_Memory_Item* found = nullptr;
  with<obj_Memory_Item>([&](obj_Memory_Item& m) {
    if (m.my_scene == r && !found) found = &m;
  });
  if (!found) stuck("no keepsake opens room " + std::to_string(r.index));
  return *found;
}

struct MemoryOpening {
  std::string hover_text, memory_text;
};

// Points at the keepsake of room `r`, clicks it, reads its memory, clicks
// on, and waits in the memory's room.
inline MemoryOpening open_memory(HeadlessGame& g, Room r) {
  MemoryOpening o;
  obj_Memory_Item& m = keepsake_for(r);
  hover(g, m);
  g.step();
  o.hover_text = hub_text_typed(g);
  click_on(g, m);
  g.step(2);
  if (hub().state != "transition") stuck("a click on the keepsake did not choose it");
  o.memory_text = hub_text_typed(g);
  g.click();
  settle_in(g, r, 200);
  return o;
}

// ------------------------------------------------------------------ the tree

// Takes each toy out, hangs it on a free branch, catches every toy the cats
// shake off and hangs it again. With no free branch left it lets the toy fall.
class TreePlayer {
 public:
  explicit TreePlayer(HeadlessGame& g) : g_(g) {
    // Spots well inside the tree's mask, in rows far enough apart for the 30-pixel rule.
    obj_tree& t = tree();
    for (int row = 0; row < 8; ++row) {
      real y = 110 + row * 44;
      for (real x = t.x - 230 + (row % 2) * 23; x <= t.x + 230; x += 46) {
        if (position_meeting(x, y + 20, t.id()) && position_meeting(x - 16, y + 20, t.id()) &&
            position_meeting(x + 16, y + 20, t.id()))
          spots_.push_back({x, y});
      }
    }
  }

  static obj_tree& tree() { return the<obj_tree>(); }
  static obj_tree_game_controller& ctrl() { return the<obj_tree_game_controller>(); }
  static obj_box& box() { return the<obj_box>(); }

  struct Spot {
    real x, y;
  };
  // Where toys are hung: well inside the tree, far enough apart.
  const std::vector<Spot>& branch_spots() const { return spots_; }
  std::size_t spots() const { return spots_.size(); }

  static obj_toy_placed* shaken_off() {
    obj_toy_placed* found = nullptr;
    with<obj_toy_placed>([&](obj_toy_placed& t) {
      if (t.should_catch) found = &t;
    });
    return found;
  }

  // Catches a shaken-off toy and hangs it again; false if there was none to catch.
  bool rescue() {
    if (!shaken_off() || ctrl().holding_toy) return false;
    g_.release();
    g_.step();
    obj_toy_placed* t = shaken_off();
    if (!t) return false;
    g_.mouse_room(t->x, t->y + t->fall_speed + 0.1);
    g_.press();
    g_.step();
    if (!instance_exists<obj_toy_held>()) return false;
    ++rescued;
    hang();
    return true;
  }

  // Hangs the toy in hand on a free spot; a toy that falls instead (the
  // shaking tree brought a neighbour too close) is caught and tried again.
  void hang() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      std::optional<Spot> s = free_spot();
      if (!s) {
        // The tree is full: the toy goes to the floor.
        g_.mouse_room(tree().x, 20);
        g_.step(2);
        g_.release();
        g_.step();
        until(g_, [] { return !instance_exists<obj_toy_held>(); }, 300, "a dropped toy to land");
        ++dropped;
        return;
      }
      g_.mouse_room(s->x, s->y);
      g_.step(2);
      int before = instance_number<obj_toy_placed>();
      g_.release();
      g_.step();
      if (instance_number<obj_toy_placed>() == before + 1) return;
      auto* held = find<obj_toy_held>();
      if (!held) break;
      g_.mouse_room(held->x, held->y + held->fall_speed + 0.1);
      g_.press();
      g_.step(4);
    }
    stuck("a toy could not be hung");
  }

  // One toy out of the box (or the one already in hand) and onto the tree.
  void take_and_hang() {
    for (int tries = 0;; ++tries) {
      if (tries > 200) stuck("the box gives no toy");
      while (rescue()) {
      }
      if (instance_exists<obj_toy_held>()) break;
      g_.mouse_room(box().x, box().y);
      g_.press();
      bool out = false;
      for (int k = 0; k < 90 && !out; ++k) {
        g_.step();
        out = instance_exists<obj_toy_held>();
        if (!out && shaken_off()) break;
      }
      if (out) break;
    }
    hang();
  }

  // Plays on until the game is over and the attic is back.
  void finish() {
    g_.release();
    g_.step();
    for (int k = 0; k < 40 && room() == rm_game_1 && ctrl().game_state == "playing"; ++k) take_and_hang();
    if (room() == rm_game_1 && ctrl().game_state == "playing") stuck("nineteen toys never came out");
    for (int k = 0; k < 700 && (room() != rm_hub || instance_exists<obj_room_transition>()); ++k) {
      if (room() != rm_game_1 || !rescue()) g_.step();
    }
    settle_in(g_, rm_hub, 10);
  }

  int rescued = 0, dropped = 0;

 private:
  std::optional<Spot> free_spot() const {
    for (const Spot& s : spots_) {
      bool clear = true;
      with<obj_toy_placed>([&](obj_toy_placed& t) {
        clear &= point_distance(t.tree_offset_x + tree().tree_x, t.tree_offset_y + tree().y, s.x, s.y) >= 32;
      });
      if (clear) return s;
    }
    return std::nullopt;
  }

  HeadlessGame& g_;
  std::vector<Spot> spots_;
};

// ------------------------------------------------------------------ the lesson

// Presses each row as the teacher asks, as soon as the words are typed, until
// the lesson is over and the attic is back.
inline void play_lesson(HeadlessGame& g) {
  g.release();
  for (int k = 0; k < 20000 && room() == rm_game_2; ++k) {
    auto* c = find<obj_origami_controller>();
    if (c && c->game_state == "playing" && c->text_complete && !c->input_locked && c->current_stage < 9) {
      const auto& combo = c->stages.at(std::size_t(int(c->current_stage))).combo;
      const int key = combo.at(std::size_t(int(c->current_input)));
      g.backend().push({InputEvent::key_down, 0, 0, key});
      g.backend().push_later({InputEvent::key_up, 0, 0, key});
    }
    g.step();
  }
  settle_in(g, rm_hub, 200);
}

// ------------------------------------------------------------------ the garland

inline obj_controller_garland& garland() { return the<obj_controller_garland>(); }

inline obj_Bulb& bulb(int i) {
  auto* b = instance_get<obj_Bulb>(garland().bulbs_list.at(std::size_t(i)));
  if (!b) stuck("bulb " + std::to_string(i) + " of the ring is gone");
  return *b;
}

// A point of the bulb's mask that the point query gives to this bulb.
inline bool grab_point(const obj_Bulb& b, double& px, double& py) {
  for (double dy = 0; dy <= 24; dy += 2) {
    for (double dx : {0.0, -2.0, 2.0, -4.0, 4.0}) {
      double x = b.x + dx, y = b.y + 12 + (dy <= 12 ? dy : 12 - dy);
      if (position_meeting(x, y, b.id()) && instance_position<obj_Bulb>(x, y) == b.id()) {
        px = x;
        py = y;
        return true;
      }
    }
  }
  return false;
}

// Drags a bulb with the mouse so that its position ends at (tx, ty): press on
// it, move, release, one step each.
inline bool drag_to(HeadlessGame& g, obj_Bulb& b, double tx, double ty) {
  double px, py;
  if (!grab_point(b, px, py)) return false;
  g.mouse_room(px, py);
  g.press();
  g.step();
  if (!b.dragging) return false;
  g.mouse_room(px + tx - b.x, py + ty - b.y);
  g.step();
  g.release();
  g.step();
  return true;
}

// A bulb still dragging with the button up (let go during a pause) takes
// every press; a click where it is lets it go there.
inline void drop_stray_bulb(HeadlessGame& g) {
  with<obj_Bulb>([&](obj_Bulb& b) {
    if (!b.dragging) return;
    g.mouse_room(b.x - b.drag_offset_x, b.y - b.drag_offset_y);
    g.click();
    g.step(2);
  });
}

// Untangles the ring in play: every bulb to its place on an ellipse, in ring
// order, with the mouse. True once the ring is won.
inline bool untangle(HeadlessGame& g) {
  const int n = int(garland().bulbs_list.size());
  auto target = [n](int i, double& x, double& y) {
    double a = 2 * pi * i / n;
    x = std::round(320 + 250 * std::cos(a));
    y = std::round(185 + 125 * std::sin(a));
  };
  for (int round = 0; round < 6 && garland().game_state == "playing"; ++round) {
    drop_stray_bulb(g);
    for (int i = 0; i < n && garland().game_state == "playing"; ++i) {
      double x, y;
      target(i, x, y);
      obj_Bulb& b = bulb(i);
      if (b.x == x && b.y == y) continue;
      if (!drag_to(g, b, x, y)) {
        // Hidden under a bulb that went before it: move that one aside for
        // now and this one home at once, or they would swap places forever.
        double px = b.x, py = b.y + 12;
        if (auto* over = instance_get<obj_Bulb>(instance_position<obj_Bulb>(px, py))) {
          drag_to(g, *over, over->x, over->y + 40 < 300 ? over->y + 40 : over->y - 40);
          drag_to(g, b, x, y);
        }
      }
    }
  }
  g.step();
  return garland().game_state == "finished";
}

// Plays the rings left until the attic is back; the number of rings won.
inline int play_garland(HeadlessGame& g) {
  g.release();
  g.step();
  int won = 0;
  while (room() == rm_game_3 && instance_exists<obj_controller_garland>() &&
         garland().game_state != "finished") {
    until(g, [] { return room() != rm_game_3 || garland().game_state == "playing"; }, 900, "a ring in play");
    if (room() != rm_game_3) break;
    const real level = garland().current_level;
    if (!untangle(g)) stuck("ring " + std::to_string(int(level)) + " stays tangled");
    ++won;
    if (level < garland().max_levels) {
      until(g, [] { return room() != rm_game_3 || garland().game_state == "intro"; }, 900, "the next ring");
    }
  }
  settle_in(g, rm_hub, 600);
  return won;
}

// ------------------------------------------------------------------ the kitchen

inline obj_Kitchen_Manager& kitchen() { return the<obj_Kitchen_Manager>(); }

inline bool fridge_open() { return the<obj_Fridge>().image_index == 1; }

// A click on the fridge where nothing else lies.
inline void toggle_fridge(HeadlessGame& g) {
  const bool was = fridge_open();
  click_on(g, the<obj_Fridge>());
  g.step(2);
  if (fridge_open() == was) stuck("the fridge's door does not answer");
}

// The piece of food with this id that can be taken, inside the fridge or out.
inline obj_Ingredient* piece_for(const std::string& id) {
  obj_Ingredient* out = nullptr;
  with<obj_Ingredient>([&](obj_Ingredient& p) {
    if (!out && p.my_id == id && !p.is_easter_egg) out = &p;
  });
  return out;
}

inline obj_Ingredient* jam() {
  obj_Ingredient* out = nullptr;
  with<obj_Ingredient>([&](obj_Ingredient& p) {
    if (p.is_easter_egg) out = &p;
  });
  return out;
}

// Takes one piece of food, opening or shutting the fridge as it needs.
inline void take(HeadlessGame& g, obj_Ingredient& p) {
  if (p.is_in_fridge != fridge_open()) toggle_fridge(g);
  click_on(g, p);
  g.step();
  rest(g);  // off the food, so no label covers the next piece
  g.step();
}

// Cooks every salad left until the attic is back.
inline void play_kitchen(HeadlessGame& g) {
  g.release();
  g.step();
  if (instance_exists<obj_tetris>()) {
    rest(g);
    g.click();  // any click puts the handheld game away
    g.step(2);
  }
  for (int k = 0; k < 20000 && room() == rm_game_4; ++k) {
    auto& m = kitchen();
    if (m.state == "choice" && instance_exists<obj_Button>()) {
      auto* b = find<obj_Button>();
      const std::string key = b->salad_key;
      g.click_gui(b->x, b->y);
      g.step();
      rest(g);
      g.step();
      if (m.state != "cooking" || m.current_salad_key != key) stuck("the salad button did not start " + key);
    } else if (m.state == "cooking") {
      std::string want;
      for (const needed_item& item : *m.current_items_needed) {
        if (!item.found) {
          want = item.id;
          break;
        }
      }
      obj_Ingredient* p = piece_for(want);
      if (!p) stuck("nothing left in the kitchen for " + want);
      InstId id = p->id();
      take(g, *p);
      if (instance_exists(id)) stuck("a click did not take the " + want);
    } else {
      g.step();
    }
  }
  settle_in(g, rm_hub, 300);
}

// ------------------------------------------------------------------ the ending

// Watches the outro to its end; `lines` gets every text drawn, once each, in
// the order they first showed.
inline int watch_outro(HeadlessGame& g, std::vector<std::string>* lines = nullptr) {
  int steps = 0;
  for (; steps < 5000 && !g.ended(); ++steps) {
    g.step();
    if (!lines || !g.backend().drew_last_frame()) continue;
    for (const auto& c : g.draws()) {
      if (c.kind != DrawKind::text) continue;
      bool have = false;
      for (const auto& l : *lines) have |= l == c.text;
      if (!have) lines->push_back(c.text);
    }
  }
  if (!g.ended()) stuck("the outro never ended the game");
  return steps;
}

// ------------------------------------------------------------------ all of it

// The whole game from the title menu to its end, every memory in the
// keepsakes' order, with the horse, the jam, the sheet and the epilog.
inline void whole_game(HeadlessGame& g) {
  menu_start(g);
  intro_through(g);
  hub_listen(g);
  if (auto* horse = find<obj_horse>()) {
    click_on(g, *horse);
    g.step(2);
  }
  for (Room r : {rm_game_1, rm_game_2, rm_game_3, rm_game_4}) {
    rest(g);
    g.step();
    open_memory(g, r);
    if (r == rm_game_1) {
      TreePlayer(g).finish();
    } else if (r == rm_game_2) {
      play_lesson(g);
    } else if (r == rm_game_3) {
      play_garland(g);
    } else {
      if (obj_Ingredient* j = jam()) take(g, *j);
      play_kitchen(g);
    }
    hub_listen(g);
  }
  click_on(g, the<obj_paper>());
  g.step(2);
  rest(g);
  g.click();
  g.step(2);
  click_on(g, the<obj_epilog>());
  settle_in(g, rm_outro, 100);
  watch_outro(g);
}

}  // namespace play
